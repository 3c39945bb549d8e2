#include "app/dispatcher.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "app/app_commands.hpp"
#include "app/shell_commands.hpp"
#include "company/client/commands.hpp"
#include "company/host/commands.hpp"
#include "folder/commands.hpp"
#include "git/commands.hpp"
#include "github/commands.hpp"
#include "mcp/commands.hpp"
#include "save/file_save.hpp"
#include "update/commands.hpp"

namespace brindlecote {

namespace {

// The application's own commands.
constexpr Command own_commands[] = {
    {"app_idioma", Mode::now, &command_app_idioma},
    {"update_available", Mode::now, &command_update_available},
    {"update_install", Mode::task, &command_update_install},
};

// `parts` one after another, as one table.
template <std::size_t... N> constexpr auto joined(const Command (&...parts)[N]) {
    std::array<Command, (N + ...)> all{};
    std::size_t at = 0;
    ((std::copy(std::begin(parts), std::end(parts), all.begin() + at), at += N), ...);
    return all;
}

// Every command that is built. Names not listed here answer "Command <name> not found". The
// folder, git, GitHub, MCP, saving and company rows come from their libraries, so that their
// tests dispatch these very rows.
constexpr auto table =
    joined(own_commands, mcp_commands, folder_commands, git_commands, github_commands,
           save_commands, company_member_commands, company_host_commands);

} // namespace

const Command *find_command(std::string_view name) {
    return find_in(table, name);
}

bool despachar_comando(Call &call) {
    return dispatch_with_table(table, call);
}

void serve_request(Call call) {
    if (serve_shell_command(call) || despachar_comando(call))
        return;
    call.reply.reject("Command " + call.request.command + " not found");
}

} // namespace brindlecote
