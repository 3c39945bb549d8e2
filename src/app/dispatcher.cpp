#include "app/dispatcher.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "folder/commands.hpp"
#include "git/commands.hpp"
#include "app/app_commands.hpp"
#include "app/shell_commands.hpp"
#include "mcp/comandos.hpp"

namespace brindlecote {

namespace {

// The application's own commands and the MCP commands.
constexpr Command own_commands[] = {
    {"app_idioma", Mode::now, &command_app_idioma},
    {"mcp_status", Mode::now, &comando_mcp_status},
    {"mcp_set", Mode::now, &comando_mcp_set},
    {"mcp_publish", Mode::now, &comando_mcp_publish},
    {"mcp_requests", Mode::now, &comando_mcp_requests},
    {"mcp_request_set", Mode::now, &comando_mcp_request_set},
    {"mcp_proposals", Mode::now, &comando_mcp_proposals},
    {"mcp_proposal_set", Mode::now, &comando_mcp_proposal_set},
};

// `parts` one after another, as one table.
template <std::size_t... N> constexpr auto joined(const Command (&...parts)[N]) {
    std::array<Command, (N + ...)> all{};
    std::size_t at = 0;
    ((std::copy(std::begin(parts), std::end(parts), all.begin() + at), at += N), ...);
    return all;
}

// Every command that is built. Names not listed here answer "Command <name> not found". The
// folder and git rows come from their libraries, so that their tests dispatch these very rows.
constexpr auto table = joined(own_commands, folder_commands, git_commands);

} // namespace

const Command *find_command(std::string_view name) { return find_in(table, name); }

bool despachar_comando(Call &call) { return dispatch_with_table(table, call); }

void serve_request(Call call) {
    if (serve_shell_command(call) || despachar_comando(call))
        return;
    call.reply.reject("Command " + call.request.command + " not found");
}

} // namespace brindlecote
