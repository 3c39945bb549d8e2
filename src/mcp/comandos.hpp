// Bodies of the page's mcp_* commands. All run at once on the "ipc" thread.
#pragma once

#include "ipc/call.hpp"

namespace brindlecote {

void comando_mcp_status(Call &c);
void comando_mcp_set(Call &c);
void comando_mcp_publish(Call &c);
void comando_mcp_requests(Call &c);
void comando_mcp_request_set(Call &c);
void comando_mcp_proposals(Call &c);
void comando_mcp_proposal_set(Call &c);

} // namespace brindlecote
