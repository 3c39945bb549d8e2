// Bodies of the frame's own commands.
#pragma once

#include "lib/chamada.hpp"

namespace brindlecote {

// app_idioma {lang}: stores the page's language and puts the tray in step; answers null.
void comando_app_idioma(Chamada &chamada);

// Puts the tray in step with the company server: present while a server runs, absent otherwise.
void montar_bandeja(App &app);

} // namespace brindlecote
