/*
 * Answers the page's "plugin:" commands by looking the name up in a small table and running its
 * body on the calling thread. Each body must settle the reply itself, as `serve_shell_command`
 * then returns true without checking.
 */
#include "app/shell_commands.hpp"

#include "config.hpp"
#include "platform/platform.hpp"

namespace brindlecote {

namespace {

constexpr std::string_view shell_prefix = "plugin:";

// Opens an address in the system's default handler; only https and mailto addresses.
void open_url(Call &c) {
    BRINDLECOTE_ARG(url, Args(c.request).text("url"), c);
    // Checked before the platform is looked at, so a refused address gets this message even when
    // there is no platform.
    if (!address_allowed(url)) {
        c.reply.reject("not allowed to open " + url);
        return;
    }
    if (c.app == nullptr || c.app->platform == nullptr) {
        c.reply.reject("failed");
        return;
    }
    if (auto opened = c.app->platform->open_address(url); !opened) {
        c.reply.reject(opened.error().code);
        return;
    }
    c.reply.resolve(nullptr);
}

void version_text(Call &c) {
    c.reply.resolve(config::version);
}

struct ShellCommand {
    std::string_view name;
    void (*body)(Call &);
};

constexpr ShellCommand commands[] = {
    {"plugin:opener|open_url", &open_url},
    {"plugin:app|version", &version_text},
};

} // namespace

bool serve_shell_command(Call &call) {
    const std::string_view name = call.request.command;
    if (!name.starts_with(shell_prefix))
        return false;
    for (const auto &c : commands) {
        if (c.name == name) {
            c.body(call);
            return true;
        }
    }
    // The whole prefix is claimed here: an unknown "plugin:" name is rejected and still returns
    // true, so `serve_request` does not answer it again.
    call.reply.reject("Command " + call.request.command + " not found");
    return true;
}

} // namespace brindlecote
