/*
 * Builds the path from the environment alone: an unset, empty or relative XDG_DATA_HOME falls
 * through to HOME, and nothing on disk is checked.
 */
#include "platform/data_dir.hpp"

#include <cstdlib>

#include "config.hpp"

namespace brindlecote {

std::optional<std::filesystem::path> app_data_dir() {
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return std::filesystem::path(xdg) / config::identifier;
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".local" / "share" / config::identifier;
    return std::nullopt;
}

} // namespace brindlecote
