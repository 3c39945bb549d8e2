// The shell's own commands ("plugin:<area>|<operation>"), which the page calls like any other
// command but which never reach the dispatcher's table: the opener (https and mailto only) and
// the application version. Runs on whichever thread delivers the request.
#pragma once

#include "ipc/call.hpp"

namespace brindlecote {

// Answers `call` and returns true when it names a shell command ("plugin:" prefix): known ones
// run, unknown ones reject "Command <name> not found". Returns false, untouched, for any other
// name.
[[nodiscard]] bool serve_shell_command(Call &call);

} // namespace brindlecote
