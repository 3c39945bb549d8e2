#include "folder/comandos.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <system_error>

#include "folder/arvore.hpp"
#include "folder/folders.hpp"
#include "folder/leitor.hpp"
#include "folder/recentes.hpp"
#include "platform/plataforma.hpp"
#include "util/json_texto.hpp"

namespace brindlecote {

namespace {

// Opens a canonical folder: first in the recent list, then registered.
void abrir_e_responder(Chamada &c, const std::filesystem::path &canonica) {
    remember_recent(c.app->pasta_dados, canonica);
    auto info = open_folder(canonica, *c.app->folders);
    if (!info) {
        c.resposta.rejeitar(info.error().codigo);
        return;
    }
    c.resposta.resolver_texto(folder_info_json(*info));
}

void escolher_pasta(Chamada &c) {
    if (c.app->plataforma == nullptr) {
        c.resposta.rejeitar("no folder dialog");
        return;
    }
    const auto escolhida = c.app->plataforma->escolher_pasta();
    if (!escolhida) {
        c.resposta.resolver(nullptr);
        return;
    }
    std::error_code ec;
    const auto canonica = std::filesystem::canonical(*escolhida, ec);
    if (ec) {
        c.resposta.rejeitar(ec.message());
        return;
    }
    abrir_e_responder(c, canonica);
}

} // namespace

void comando_folder_pick(Chamada &c) {
    if (c.app->bloqueante == nullptr) {
        escolher_pasta(c);
        return;
    }
    boost::asio::post(*c.app->bloqueante,
                      [c = std::move(c)]() mutable { escolher_pasta(c); });
}

void comando_folder_recent(Chamada &c) {
    std::string s = "[";
    for (const auto &caminho : load_recent(c.app->pasta_dados)) {
        if (s.size() > 1)
            s += ',';
        std::error_code ec;
        const bool existe = std::filesystem::is_directory(caminho, ec) && !ec;
        s += "{\"name\":";
        anexar_json_texto(s, folder_name(caminho));
        s += ",\"path\":";
        anexar_json_texto(s, caminho);
        s += existe ? ",\"exists\":true}" : ",\"exists\":false}";
    }
    s += ']';
    c.resposta.resolver_texto(std::move(s));
}

void comando_folder_reopen(Chamada &c) {
    BRINDLECOTE_ARG(indice, Argumentos(c.pedido).indice("index"), c);
    const auto lista = load_recent(c.app->pasta_dados);
    if (indice >= lista.size()) {
        c.resposta.rejeitar("unknown folder");
        return;
    }
    std::error_code ec;
    const auto canonica = std::filesystem::canonical(lista[indice], ec);
    if (ec) {
        c.resposta.rejeitar("gone");
        return;
    }
    abrir_e_responder(c, canonica);
}

void comando_folder_forget(Chamada &c) {
    BRINDLECOTE_ARG(indice, Argumentos(c.pedido).indice("index"), c);
    (void)forget_recent(c.app->pasta_dados, indice);
    c.resposta.resolver(nullptr);
}

void comando_folder_tree(Chamada &c) {
    BRINDLECOTE_ARG(id, Argumentos(c.pedido).indice("id"), c);
    auto raiz = folder_by_id(*c.app->folders, id);
    if (!raiz) {
        c.resposta.rejeitar(raiz.error().codigo);
        return;
    }
    c.resposta.resolver_texto(listar_arvore_json(*raiz));
}

void comando_folder_read(Chamada &c) {
    BRINDLECOTE_ARG(id, Argumentos(c.pedido).indice("id"), c);
    BRINDLECOTE_ARG(caminhos, Argumentos(c.pedido).lista_textos("paths"), c);
    auto raiz = folder_by_id(*c.app->folders, id);
    if (!raiz) {
        c.resposta.rejeitar(raiz.error().codigo);
        return;
    }
    c.resposta.resolver_texto(ler_arquivos_json(*raiz, caminhos));
}

} // namespace brindlecote
