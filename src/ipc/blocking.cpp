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

namespace {

// Runs the guarded work on `pool`, or at once on the calling thread when there is none.
void run_on(boost::asio::thread_pool *pool, Call &call, CommandWork work, json refusal) {
    if (pool == nullptr) {
        run_guarded(call.request.command, work, call, refusal);
        return;
    }
    // The pool is taken before the call moves: the order of post's arguments is unspecified.
    boost::asio::post(*pool, [c = std::move(call), work = std::move(work),
                              refusal = std::move(refusal)]() mutable {
        // The name is kept apart: the work may move the call on.
        const std::string name = c.request.command;
        run_guarded(name, work, c, refusal);
    });
}

} // namespace

void run_blocking(Call &call, CommandWork work, json refusal) {
    run_on(call.app != nullptr ? call.app->blocking : nullptr, call, std::move(work),
           std::move(refusal));
}

void run_git_blocking(Call &call, CommandWork work) {
    run_on(call.app != nullptr ? call.app->git : nullptr, call, std::move(work), "failed");
}

} // namespace brindlecote
