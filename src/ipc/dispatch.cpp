#include "ipc/dispatch.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

namespace brindlecote {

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
        command->body(call);
        return true;
    }
    // Task: the request moves whole into the task; nothing waits for it or cancels it.
    boost::asio::post(*call.app->runtime,
                      [c = std::move(call), body = command->body]() mutable { body(c); });
    return true;
}

} // namespace brindlecote
