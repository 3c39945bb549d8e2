#include "app/app_commands.hpp"

#include "app/language.hpp"

namespace brindlecote {

void command_app_idioma(Call &chamada) {
    BRINDLECOTE_ARG(lang, Args(chamada.request).text("lang"), chamada);
    if (chamada.app->language != nullptr)
        chamada.app->language->definir(lang);
    montar_bandeja(*chamada.app);
    chamada.reply.resolve(nullptr);
}

void command_update_available(Call &call) {
    call.reply.resolve(true);
}

void montar_bandeja(App &app) {
    // No company server can run yet, so there is never a tray to show.
    (void)app;
}

} // namespace brindlecote
