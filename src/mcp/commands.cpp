/*
 * Carries out the page's commands for the AI integration: reads the arguments, finds the exchange
 * folder, calls the mcp function and answers once. The request keys stay in Portuguese ("desde",
 * "situacao") though the local names are English, so renaming a local must not touch the key.
 * Listing requests is the one command that goes on after its answer, handing the slower cleaning
 * to the blocking pool through state held by the app.
 */
#include "mcp/commands.hpp"

#include "ipc/blocking.hpp"
#include "mcp/app.hpp"

namespace brindlecote {

namespace {

// For a data_dir of /a/b this gives /a/b/mcp, or nothing when data_dir is empty or the folder may
// not be used.
std::optional<mcp::fs::path> exchange_of(const Call &c) {
    return mcp::pasta_mcp(c.app->data_dir);
}

// Sends only the error's code to the page, not its detail. Commands with nothing to return pass
// nullptr, which the page receives as JSON null.
template <class T> void answer_with(Call &c, const Result<T> &r, const json &value) {
    if (!r) {
        c.reply.reject(r.error().code);
        return;
    }
    c.reply.resolve(value);
}

} // namespace

void mcp_status_command(Call &c) {
    c.reply.resolve(mcp::status(exchange_of(c), c.app->data_dir));
}

void mcp_set_command(Call &c) {
    BRINDLECOTE_ARG(on, Args(c.request).boolean("on"), c);
    BRINDLECOTE_ARG(until, Args(c.request).text_or_null("until"), c);
    answer_with(c, mcp::set_switch(exchange_of(c), on, until), nullptr);
}

void mcp_publish_command(Call &c) {
    BRINDLECOTE_ARG(name, Args(c.request).text("name"), c);
    BRINDLECOTE_ARG(snapshot, Args(c.request).any("snapshot"), c);
    const auto r = mcp::publish(exchange_of(c), name, snapshot);
    answer_with(c, r, r ? json(*r) : json());
}

void mcp_requests_command(Call &c) {
    BRINDLECOTE_ARG(since, Args(c.request).u64("desde"), c);
    const auto exchange = exchange_of(c);
    mcp::RequestMemory *memory = c.app->mcp;
    // Answered before any sweep is considered, so the page never waits for one.
    c.reply.resolve(mcp::list_requests(exchange, since, memory));
    if (!exchange || memory == nullptr)
        return;
    // The files the listing left unread and the removals it found due: one sweep at a time, on
    // the blocking pool, the call (already answered) taken along for the pool's guard.
    auto turn = memory->take_sweep();
    // Without a turn there is nothing more to do: the listing has already been sent.
    if (!turn)
        return;
    // The task may run after this function has returned, so it owns a copy of the path and the
    // turn itself. `memory` is only a pointer and must outlive the task. The turn lasts as long as
    // the lambda that holds it.
    run_blocking(c, [exchange = *exchange, memory, turn = std::move(*turn)](Call &) {
        mcp::sweep_requests(exchange, *memory);
    });
}

void mcp_request_set_command(Call &c) {
    BRINDLECOTE_ARG(id, Args(c.request).text("id"), c);
    BRINDLECOTE_ARG(since, Args(c.request).u64("desde"), c);
    BRINDLECOTE_ARG(status, Args(c.request).text("situacao"), c);
    BRINDLECOTE_ARG(result, Args(c.request).any_or_null("resultado"), c);
    BRINDLECOTE_ARG(message, Args(c.request).text_or_null("mensagem"), c);
    const auto exchange = exchange_of(c);
    // Checked before the dereference below; the other commands pass the optional on as it is.
    if (!exchange) {
        c.reply.reject("no data dir");
        return;
    }
    const auto r = mcp::atualizar_pedido(*exchange, id, since, status, result, message);
    answer_with(c, r, r ? json(*r) : json());
}

void mcp_proposals_command(Call &c) {
    c.reply.resolve(mcp::open_proposals(exchange_of(c)));
}

void mcp_proposal_set_command(Call &c) {
    BRINDLECOTE_ARG(project, Args(c.request).text("projeto"), c);
    BRINDLECOTE_ARG(id, Args(c.request).text("id"), c);
    BRINDLECOTE_ARG(status, Args(c.request).text("situacao"), c);
    BRINDLECOTE_ARG(problems, Args(c.request).any_or_null("problemas"), c);
    BRINDLECOTE_ARG(message, Args(c.request).text_or_null("mensagem"), c);
    answer_with(c, mcp::atualizar_proposta(exchange_of(c), project, id, status, problems, message),
                nullptr);
}

} // namespace brindlecote
