#include "app/mode.hpp"

#include <cstdio>
#include <cstring>

namespace brindlecote {

int executar_desktop(int argc, char **argv);
int servir_mcp();

bool wants_mcp(std::span<char *const> argumentos) {
    for (const char *a : argumentos) {
        if (a != nullptr && std::strcmp(a, "--mcp") == 0)
            return true;
    }
    return false;
}

bool tem_background(std::span<const std::string> argumentos) {
    for (const auto &a : argumentos)
        if (a == "--background")
            return true;
    return false;
}

int run(int argc, char **argv) {
    // Nothing of the desktop role may run before this test: MCP processes sit beside the app.
    if (wants_mcp(std::span<char *const>(argv, static_cast<std::size_t>(argc))))
        return servir_mcp();
    return executar_desktop(argc, argv);
}

} // namespace brindlecote
