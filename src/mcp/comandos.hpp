// Bodies of the page's mcp_* commands. All run at once on the "ipc" thread.
#pragma once

#include "lib/chamada.hpp"

namespace brindlecote {

void comando_mcp_status(Chamada &c);
void comando_mcp_set(Chamada &c);
void comando_mcp_publish(Chamada &c);
void comando_mcp_requests(Chamada &c);
void comando_mcp_request_set(Chamada &c);
void comando_mcp_proposals(Chamada &c);
void comando_mcp_proposal_set(Chamada &c);

} // namespace brindlecote
