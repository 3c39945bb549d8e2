// Bodies of the frame's own commands.
#pragma once

#include "ipc/call.hpp"

namespace brindlecote {

// app_idioma {lang}: stores the page's language and puts the tray in step; answers null.
void command_app_idioma(Call &call);

// Puts the tray in step with the company server: present while a server runs, absent otherwise.
void montar_bandeja(App &app);

} // namespace brindlecote
