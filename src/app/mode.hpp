// Process entry: picks the MCP role or the desktop role from the command line.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace brindlecote {

// True when any argument, the program path included, is exactly "--mcp".
[[nodiscard]] bool wants_mcp(std::span<char *const> arguments);

// True when any argument is exactly "--background" (a start at login).
[[nodiscard]] bool tem_background(std::span<const std::string> arguments);

// Runs the program; returns the process exit code.
int run(int argc, char **argv);

} // namespace brindlecote
