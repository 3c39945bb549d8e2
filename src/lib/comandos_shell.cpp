/*
 * Answers the page's "plugin:" commands from a small fixed table and leaves other names to the
 * next dispatcher. Bodies run on the calling thread and answer before returning.
 */
#include "lib/comandos_shell.hpp"

#include "configuracao.hpp"
#include "platform/plataforma.hpp"

namespace brindlecote {

namespace {

constexpr std::string_view prefixo_shell = "plugin:";

// Opens an address in the system's default handler; only https and mailto addresses.
void abrir_url(Chamada &c) {
    BRINDLECOTE_ARG(url, Argumentos(c.pedido).texto("url"), c);
    // The address is checked before the platform is looked up, so a disallowed one gets this
    // refusal even with no platform present.
    if (!endereco_permitido(url)) {
        c.resposta.rejeitar("not allowed to open " + url);
        return;
    }
    if (c.app == nullptr || c.app->plataforma == nullptr) {
        c.resposta.rejeitar("failed");
        return;
    }
    if (auto aberto = c.app->plataforma->abrir_endereco(url); !aberto) {
        c.resposta.rejeitar(aberto.error().codigo);
        return;
    }
    c.resposta.resolver(nullptr);
}

void versao(Chamada &c) { c.resposta.resolver(config::versao); }

struct ComandoShell {
    std::string_view nome;
    void (*corpo)(Chamada &);
};

constexpr ComandoShell comandos[] = {
    {"plugin:opener|open_url", &abrir_url},
    {"plugin:app|version", &versao},
};

} // namespace

// Returns false, with the call untouched, only for names outside the prefix. An unknown name under
// the prefix is still claimed and rejected here, so true means answered, not found.
bool atender_comando_shell(Chamada &chamada) {
    const std::string_view nome = chamada.pedido.comando;
    if (!nome.starts_with(prefixo_shell))
        return false;
    for (const auto &c : comandos) {
        if (c.nome == nome) {
            c.corpo(chamada);
            return true;
        }
    }
    chamada.resposta.rejeitar("Command " + chamada.pedido.comando + " not found");
    return true;
}

} // namespace brindlecote
