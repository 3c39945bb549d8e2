#include "mcp/comandos.hpp"

#include "mcp/app.hpp"

namespace brindlecote {

namespace {

std::optional<mcp::fs::path> troca_de(const Chamada &c) { return mcp::pasta_mcp(c.app->pasta_dados); }

template <class T> void responder(Chamada &c, const Resultado<T> &r, const json &valor) {
    if (!r) {
        c.resposta.rejeitar(r.error().codigo);
        return;
    }
    c.resposta.resolver(valor);
}

} // namespace

void comando_mcp_status(Chamada &c) { c.resposta.resolver(mcp::status(troca_de(c), c.app->pasta_dados)); }

void comando_mcp_set(Chamada &c) {
    BRINDLECOTE_ARG(on, Argumentos(c.pedido).booleano("on"), c);
    BRINDLECOTE_ARG(until, Argumentos(c.pedido).texto_ou_nulo("until"), c);
    responder(c, mcp::ligar(troca_de(c), on, until), nullptr);
}

void comando_mcp_publish(Chamada &c) {
    BRINDLECOTE_ARG(name, Argumentos(c.pedido).texto("name"), c);
    BRINDLECOTE_ARG(snapshot, Argumentos(c.pedido).qualquer("snapshot"), c);
    const auto r = mcp::publicar(troca_de(c), name, snapshot);
    responder(c, r, r ? json(*r) : json());
}

void comando_mcp_requests(Chamada &c) {
    BRINDLECOTE_ARG(desde, Argumentos(c.pedido).u64("desde"), c);
    c.resposta.resolver(mcp::listar_pedidos(troca_de(c), desde, c.app->mcp));
}

void comando_mcp_request_set(Chamada &c) {
    BRINDLECOTE_ARG(id, Argumentos(c.pedido).texto("id"), c);
    BRINDLECOTE_ARG(desde, Argumentos(c.pedido).u64("desde"), c);
    BRINDLECOTE_ARG(situacao, Argumentos(c.pedido).texto("situacao"), c);
    BRINDLECOTE_ARG(resultado, Argumentos(c.pedido).qualquer_ou_nulo("resultado"), c);
    BRINDLECOTE_ARG(mensagem, Argumentos(c.pedido).texto_ou_nulo("mensagem"), c);
    const auto troca = troca_de(c);
    if (!troca) {
        c.resposta.rejeitar("no data dir");
        return;
    }
    const auto r = mcp::atualizar_pedido(*troca, id, desde, situacao, resultado, mensagem);
    responder(c, r, r ? json(*r) : json());
}

void comando_mcp_proposals(Chamada &c) { c.resposta.resolver(mcp::propostas_abertas(troca_de(c))); }

void comando_mcp_proposal_set(Chamada &c) {
    BRINDLECOTE_ARG(projeto, Argumentos(c.pedido).texto("projeto"), c);
    BRINDLECOTE_ARG(id, Argumentos(c.pedido).texto("id"), c);
    BRINDLECOTE_ARG(situacao, Argumentos(c.pedido).texto("situacao"), c);
    BRINDLECOTE_ARG(problemas, Argumentos(c.pedido).qualquer_ou_nulo("problemas"), c);
    BRINDLECOTE_ARG(mensagem, Argumentos(c.pedido).texto_ou_nulo("mensagem"), c);
    responder(c, mcp::atualizar_proposta(troca_de(c), projeto, id, situacao, problemas, mensagem),
              nullptr);
}

} // namespace brindlecote
