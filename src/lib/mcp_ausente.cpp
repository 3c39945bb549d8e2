#include <cstdio>

namespace brindlecote {

// The MCP server is not part of this build yet: say so instead of speaking a fake protocol.
int servir_mcp() {
    std::fputs("brindlecote: the MCP server is not available in this build\n", stderr);
    return 2;
}

} // namespace brindlecote
