#include "lib/despachar_comando.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "lib/comandos_app.hpp"

namespace brindlecote {

namespace {

// Every command that is built. Names not listed here answer "Command <name> not found".
constexpr Comando tabela[] = {
    {"app_idioma", Modo::agora, &comando_app_idioma},
};

} // namespace

const Comando *achar_comando(std::string_view nome) {
    for (const auto &c : tabela) {
        if (c.nome.size() == nome.size() && c.nome == nome)
            return &c;
    }
    return nullptr;
}

bool despachar_comando(Chamada &chamada) {
    const Comando *comando = achar_comando(chamada.pedido.comando);
    if (comando == nullptr)
        return false;
    if (comando->modo == Modo::agora) {
        comando->corpo(chamada);
        return true;
    }
    // Task: the request moves whole into the task; nothing waits for it or cancels it.
    boost::asio::post(*chamada.app->runtime,
                      [c = std::move(chamada), corpo = comando->corpo]() mutable { corpo(c); });
    return true;
}

void atender_pedido(Chamada chamada) {
    if (despachar_comando(chamada))
        return;
    chamada.resposta.rejeitar("Command " + chamada.pedido.comando + " not found");
}

} // namespace brindlecote
