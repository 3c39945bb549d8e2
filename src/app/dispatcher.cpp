#include "app/dispatcher.hpp"

#include "folder/comandos.hpp"
#include "git/comandos.hpp"
#include "app/app_commands.hpp"
#include "app/shell_commands.hpp"
#include "mcp/comandos.hpp"

namespace brindlecote {

namespace {

// Every command that is built. Names not listed here answer "Command <name> not found".
constexpr Command table[] = {
    {"app_idioma", Mode::now, &command_app_idioma},
    {"mcp_status", Mode::now, &comando_mcp_status},
    {"mcp_set", Mode::now, &comando_mcp_set},
    {"mcp_publish", Mode::now, &comando_mcp_publish},
    {"mcp_requests", Mode::now, &comando_mcp_requests},
    {"mcp_request_set", Mode::now, &comando_mcp_request_set},
    {"mcp_proposals", Mode::now, &comando_mcp_proposals},
    {"mcp_proposal_set", Mode::now, &comando_mcp_proposal_set},
    {"folder_recent", Mode::now, &comando_folder_recent},
    {"folder_reopen", Mode::now, &comando_folder_reopen},
    {"folder_forget", Mode::now, &comando_folder_forget},
    {"folder_tree", Mode::now, &comando_folder_tree},
    {"folder_read", Mode::now, &comando_folder_read},
    {"git_branches", Mode::now, &comando_git_branches},
    {"git_log", Mode::now, &comando_git_log},
    {"git_commit", Mode::now, &comando_git_commit},
    {"git_churn", Mode::now, &comando_git_churn},
    {"folder_pick", Mode::task, &comando_folder_pick},
};

} // namespace

const Command *find_command(std::string_view name) { return find_in(table, name); }

bool despachar_comando(Call &call) { return dispatch_with_table(table, call); }

void serve_request(Call call) {
    if (serve_shell_command(call) || despachar_comando(call))
        return;
    call.reply.reject("Command " + call.request.command + " not found");
}

} // namespace brindlecote
