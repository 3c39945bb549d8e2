/*
 * Answers the page's requests about the AI integration by joining arguments, exchange folder and
 * reply. Each command reads its arguments from the request, finds the folder through troca_de,
 * calls the matching mcp function and settles the reply. Functions that can fail go through
 * responder, while plain listings and the status are resolved directly. No state is kept here;
 * what lasts is in the folder and the app object.
 */
#include "mcp/comandos.hpp"

#include "mcp/app.hpp"

namespace brindlecote {

namespace {

// Worked out anew for each command: empty when data_dir is empty or its "mcp" folder fails the
// ownership and permission checks, so a change to the folder takes effect at the next command.
std::optional<mcp::fs::path> troca_de(const Call &c) { return mcp::pasta_mcp(c.app->data_dir); }

// `valor` is built before `r` is tested, so callers must not read a failed result while making it.
template <class T> void responder(Call &c, const Result<T> &r, const json &valor) {
    if (!r) {
        c.reply.reject(r.error().code);
        return;
    }
    c.reply.resolve(valor);
}

} // namespace

void comando_mcp_status(Call &c) { c.reply.resolve(mcp::status(troca_de(c), c.app->data_dir)); }

void comando_mcp_set(Call &c) {
    BRINDLECOTE_ARG(on, Args(c.request).boolean("on"), c);
    BRINDLECOTE_ARG(until, Args(c.request).text_or_null("until"), c);
    responder(c, mcp::ligar(troca_de(c), on, until), nullptr);
}

void comando_mcp_publish(Call &c) {
    BRINDLECOTE_ARG(name, Args(c.request).text("name"), c);
    BRINDLECOTE_ARG(snapshot, Args(c.request).any("snapshot"), c);
    const auto r = mcp::publicar(troca_de(c), name, snapshot);
    // The test guards *r, which holds no value after a failure; responder then ignores the empty
    // json.
    responder(c, r, r ? json(*r) : json());
}

void comando_mcp_requests(Call &c) {
    BRINDLECOTE_ARG(desde, Args(c.request).u64("desde"), c);
    c.reply.resolve(mcp::listar_pedidos(troca_de(c), desde, c.app->mcp));
}

void comando_mcp_request_set(Call &c) {
    BRINDLECOTE_ARG(id, Args(c.request).text("id"), c);
    BRINDLECOTE_ARG(desde, Args(c.request).u64("desde"), c);
    BRINDLECOTE_ARG(situacao, Args(c.request).text("situacao"), c);
    BRINDLECOTE_ARG(resultado, Args(c.request).any_or_null("resultado"), c);
    BRINDLECOTE_ARG(mensagem, Args(c.request).text_or_null("mensagem"), c);
    const auto troca = troca_de(c);
    // atualizar_pedido takes a path, not an optional, so the missing case is settled here. The
    // same message also covers a folder that exists but was refused.
    if (!troca) {
        c.reply.reject("no data dir");
        return;
    }
    const auto r = mcp::atualizar_pedido(*troca, id, desde, situacao, resultado, mensagem);
    responder(c, r, r ? json(*r) : json());
}

void comando_mcp_proposals(Call &c) { c.reply.resolve(mcp::propostas_abertas(troca_de(c))); }

void comando_mcp_proposal_set(Call &c) {
    BRINDLECOTE_ARG(projeto, Args(c.request).text("projeto"), c);
    BRINDLECOTE_ARG(id, Args(c.request).text("id"), c);
    BRINDLECOTE_ARG(situacao, Args(c.request).text("situacao"), c);
    BRINDLECOTE_ARG(problemas, Args(c.request).any_or_null("problemas"), c);
    BRINDLECOTE_ARG(mensagem, Args(c.request).text_or_null("mensagem"), c);
    responder(c, mcp::atualizar_proposta(troca_de(c), projeto, id, situacao, problemas, mensagem),
              nullptr);
}

} // namespace brindlecote
