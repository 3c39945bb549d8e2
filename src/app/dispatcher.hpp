// The one door from the page to the back end: the application's table of every command that is
// built, and the shell's side of a request.
#pragma once

#include <span>
#include <string_view>

#include "ipc/dispatch.hpp"

namespace brindlecote {

// Finds `name` in the application's command table; null when absent.
[[nodiscard]] const Command *find_command(std::string_view name);

// `dispatch_with_table` over the application's table: true when the name is in it (answered,
// or moved onto the runtime), false and `call` untouched otherwise.
[[nodiscard]] bool despachar_comando(Call &call);

// The shell's side of a request: its own "plugin:" commands first, then the dispatcher, and
// "Command <name> not found" for names neither knows.
void serve_request(Call call);

} // namespace brindlecote
