/*
 * Builds the per-user data folder path from environment variables alone, without creating it or
 * checking that it exists.
 */
#include "platform/pastas.hpp"

#include <cstdlib>

#include "configuracao.hpp"

namespace brindlecote {

std::optional<std::filesystem::path> pasta_dados_app() {
    const char *xdg = std::getenv("XDG_DATA_HOME");
    // An empty or relative value fails this test and falls through to HOME.
    if (xdg != nullptr && xdg[0] == '/')
        return std::filesystem::path(xdg) / config::identificador;
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".local" / "share" / config::identificador;
    return std::nullopt;
}

} // namespace brindlecote
