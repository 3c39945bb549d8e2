#include "lib/configuracao_app.hpp"

#include "configuracao.hpp"

namespace brindlecote {

Resultado<ContextoGerado> contexto_gerado() {
    ContextoGerado c;
    c.pacote = {config::nome_produto, config::versao, config::identificador, config::descricao};
    c.politica = politica_documentos();
    c.atualizacao = {std::string(config::update_host) + "/downloads/latest.json",
                     config::update_pubkey};
    c.arquivos = &tabela_pagina();
    // Every route falls back to the entry document; without it the window could show nothing.
    if (servir_de(*c.arquivos, "/index.html").caminho != "/index.html")
        return falha("no-page", "the embedded page has no /index.html");
    return c;
}

} // namespace brindlecote
