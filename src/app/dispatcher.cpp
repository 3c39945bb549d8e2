#include "app/dispatcher.hpp"

#include "folder/commands.hpp"
#include "git/commands.hpp"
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
    {"folder_recent", Mode::now, &folder_recent_command},
    {"folder_reopen", Mode::now, &folder_reopen_command},
    {"folder_forget", Mode::now, &folder_forget_command},
    {"folder_tree", Mode::now, &folder_tree_command},
    {"folder_read", Mode::now, &folder_read_command},
    {"git_branches", Mode::now, &git_branches_command},
    {"git_log", Mode::now, &git_log_command},
    {"git_commit", Mode::now, &git_commit_command},
    {"git_churn", Mode::now, &git_churn_command},
    {"folder_pick", Mode::task, &folder_pick_command},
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
