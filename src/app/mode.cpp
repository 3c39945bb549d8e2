#include "app/mode.hpp"

#include <cstdio>
#include <cstring>

namespace brindlecote {

int run_desktop(int argc, char **argv);
int servir_mcp();

bool wants_mcp(std::span<char *const> arguments) {
    for (const char *a : arguments) {
        if (a != nullptr && std::strcmp(a, "--mcp") == 0)
            return true;
    }
    return false;
}

bool tem_background(std::span<const std::string> arguments) {
    for (const auto &a : arguments)
        if (a == "--background")
            return true;
    return false;
}

int run(int argc, char **argv) {
    // Nothing of the desktop role may run before this test: MCP processes sit beside the app.
    if (wants_mcp(std::span<char *const>(argv, static_cast<std::size_t>(argc))))
        return servir_mcp();
    return run_desktop(argc, argv);
}

} // namespace brindlecote
