#include "app/app_commands.hpp"

#include "app/language.hpp"

namespace brindlecote {

void command_app_idioma(Call &call) {
    BRINDLECOTE_ARG(lang, Args(call.request).text("lang"), call);
    if (call.app->language != nullptr)
        call.app->language->set(lang);
    montar_bandeja(*call.app);
    call.reply.resolve(nullptr);
}

void command_update_available(Call &call) {
    call.reply.resolve(true);
}

void montar_bandeja(App &app) {
    // No company server can run yet, so there is never a tray to show.
    (void)app;
}

} // namespace brindlecote
