// The page's mcp_* commands: their bodies and their entries in the application's command table.
// All run at once on the "ipc" thread; mcp_requests leaves the sweep of the request folder to the
// blocking pool.
#pragma once

#include "ipc/dispatch.hpp"

namespace brindlecote {

void mcp_status_command(Call &c);
void mcp_set_command(Call &c);
void mcp_publish_command(Call &c);
void mcp_requests_command(Call &c);
void mcp_request_set_command(Call &c);
void mcp_proposals_command(Call &c);
void mcp_proposal_set_command(Call &c);

// The MCP commands' rows of the command table: the application's table is made of these and the
// other libraries' rows, and the MCP tests dispatch these with the same rules.
inline constexpr Command mcp_commands[] = {
    {"mcp_status", Mode::now, &mcp_status_command},
    {"mcp_set", Mode::now, &mcp_set_command},
    {"mcp_publish", Mode::now, &mcp_publish_command},
    {"mcp_requests", Mode::now, &mcp_requests_command},
    {"mcp_request_set", Mode::now, &mcp_request_set_command},
    {"mcp_proposals", Mode::now, &mcp_proposals_command},
    {"mcp_proposal_set", Mode::now, &mcp_proposal_set_command},
};

} // namespace brindlecote
