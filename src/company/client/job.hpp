// One company command's work as one job on the blocking pool (inline when the application has
// none, as in tests). A job that throws answers `on_failure` (the member side's
// {"codigo":"interno"}, the host side's "interno") and writes the reason to standard error.
#pragma once

#include <cstdio>
#include <exception>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "ipc/call.hpp"

namespace brindlecote::company {

template <class Work> void blocking_job(Call &c, nlohmann::json on_failure, Work work) {
    auto run = [work = std::move(work), on_failure = std::move(on_failure)](Call &call) mutable {
        try {
            work(call);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "brindlecote: %s failed: %s\n", call.request.command.c_str(),
                         e.what());
            call.reply.reject(on_failure);
        } catch (...) {
            call.reply.reject(on_failure);
        }
    };
    if (c.app == nullptr || c.app->blocking == nullptr) {
        run(c);
        return;
    }
    boost::asio::post(*c.app->blocking,
                      [c = std::move(c), run = std::move(run)]() mutable { run(c); });
}

} // namespace brindlecote::company
