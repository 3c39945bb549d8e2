#include "ipc/blocking.hpp"

#include <string>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "util/exception_log.hpp"

namespace brindlecote {

void run_guarded(std::string_view name, CommandWork &work, Call &call,
                 const json &refusal) noexcept {
    try {
        work(call);
        return;
    } catch (...) {
        log_current_exception("command", name);
    }
    call.reply.reject(refusal);
}

void run_blocking(Call &call, CommandWork work, json refusal) {
    if (call.app == nullptr || call.app->blocking == nullptr) {
        run_guarded(call.request.command, work, call, refusal);
        return;
    }
    // The pool is taken before the call moves: the order of post's arguments is unspecified.
    auto &pool = *call.app->blocking;
    boost::asio::post(pool, [c = std::move(call), work = std::move(work),
                             refusal = std::move(refusal)]() mutable {
        // The name is kept apart: the work may move the call on.
        const std::string name = c.request.command;
        run_guarded(name, work, c, refusal);
    });
}

} // namespace brindlecote
