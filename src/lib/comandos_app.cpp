#include "lib/comandos_app.hpp"

#include "lib/idioma.hpp"

namespace brindlecote {

void comando_app_idioma(Chamada &chamada) {
    BRINDLECOTE_ARG(lang, Argumentos(chamada.pedido).texto("lang"), chamada);
    if (chamada.app->idioma != nullptr)
        chamada.app->idioma->definir(lang);
    montar_bandeja(*chamada.app);
    chamada.resposta.resolver(nullptr);
}

void montar_bandeja(App &app) {
    // No company server can run yet, so there is never a tray to show.
    (void)app;
}

} // namespace brindlecote
