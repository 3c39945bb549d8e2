// Bodies of the frame's own commands.
#pragma once

#include "ipc/call.hpp"

namespace brindlecote {

// app_idioma {lang}: stores the page's language and puts the tray in step; answers null.
void command_app_idioma(Call &call);

// update_available: always true; whether an update exists is for the update command to find.
void command_update_available(Call &call);

// update_install: a newer release, checked and signed, replaces the program, which then starts
// again (no answer); false when there is nothing newer; a text on any failure.
void command_update_install(Call &call);

// Puts the tray in step with the company server: present while a server runs, absent otherwise.
void montar_bandeja(App &app);

} // namespace brindlecote
