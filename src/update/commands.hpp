// Bodies of the update commands: whether to look for an update, and the update itself.
#pragma once

#include "ipc/call.hpp"

namespace brindlecote {

// update_available: always true; whether an update exists is for the update command to find.
void command_update_available(Call &call);

// update_install: a newer release, checked and signed, replaces the program, which then starts
// again (no answer); false when there is nothing newer; a text on any failure. Its work runs on
// the blocking pool.
void command_update_install(Call &call);

} // namespace brindlecote
