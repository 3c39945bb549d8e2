#include "ipc/dispatch.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "ipc/blocking.hpp"

namespace brindlecote {

namespace {

// Runs one command's body guarded: a body that throws before answering gets the "failed"
// refusal, the reason goes to standard error, and the thread (the "ipc" thread, a runtime
// worker) goes on serving the next request.
void run_body(std::string_view name, void (*body)(Call &), Call &call) noexcept {
    static const json failed = "failed";
    CommandWork work(body);
    run_guarded(name, work, call, failed);
}

} // namespace

const Command *find_in(std::span<const Command> table, std::string_view name) {
    for (const auto &c : table) {
        if (c.name.size() == name.size() && c.name == name)
            return &c;
    }
    return nullptr;
}

bool dispatch_with_table(std::span<const Command> table, Call &call) {
    const Command *command = find_in(table, call.request.command);
    if (command == nullptr)
        return false;
    if (command->mode == Mode::now) {
        run_body(command->name, command->body, call);
        return true;
    }
    // Task: the request moves whole into the task; nothing waits for it or cancels it.
    // The runtime is taken before the call moves: the order of post's arguments is unspecified.
    auto &runtime = *call.app->runtime;
    boost::asio::post(runtime, [c = std::move(call), name = command->name,
                                body = command->body]() mutable { run_body(name, body, c); });
    return true;
}

} // namespace brindlecote
