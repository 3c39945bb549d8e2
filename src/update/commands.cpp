#include "update/commands.hpp"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "company/host/host.hpp"
#include "config.hpp"
#include "ipc/blocking.hpp"
#include "platform/restart.hpp"
#include "update/install.hpp"

namespace brindlecote {

// A build without the key that verifies packages can never install one, so the page is told
// not to offer the update at all.
void command_update_available(Call &call) {
    call.reply.resolve(std::string_view(config::update_pubkey).empty() ? false : true);
}

namespace {

void update_now(Call &call) {
    // The running program's folder, read before anything in it is replaced.
    std::error_code ec;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        call.reply.reject("cannot find the program's folder: " + ec.message());
        return;
    }
    const UpdateSettings settings{update_endpoint(config::update_host), config::update_pubkey,
                                  config::version};
    const auto folder = executable.parent_path();
    App &app = *call.app;
    auto done = update_and_restart(settings, folder, [&app, &folder]() -> Result<void> {
        // The server's thread and store are closed properly; servidor.json is left as it is,
        // so the new program turns the server on again.
        if (app.company_host != nullptr)
            company::stop_on_exit(*app.company_host);
        return exec_program(folder / program_file);
    });
    if (!done) {
        call.reply.reject(done.error().code);
        return;
    }
    call.reply.resolve(*done);
}

} // namespace

void command_update_install(Call &call) {
    run_blocking(call, update_now);
}

} // namespace brindlecote
