/*
 * Routes each page request to its command body. Shell commands are tried first, then the table,
 * and a name neither one claims is rejected as not found. Table entries run either on the calling
 * thread or as a task posted to the runtime. Ownership of the call follows the same path: it stays
 * with the caller for an immediate command and moves into the task for a posted one.
 */
#include "lib/despachar_comando.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "folder/comandos.hpp"
#include "git/comandos.hpp"
#include "lib/comandos_app.hpp"
#include "lib/comandos_shell.hpp"
#include "mcp/comandos.hpp"

namespace brindlecote {

namespace {

// Every command that is built. Names not listed here answer "Command <name> not found".
constexpr Comando tabela[] = {
    {"app_idioma", Modo::agora, &comando_app_idioma},
    {"mcp_status", Modo::agora, &comando_mcp_status},
    {"mcp_set", Modo::agora, &comando_mcp_set},
    {"mcp_publish", Modo::agora, &comando_mcp_publish},
    {"mcp_requests", Modo::agora, &comando_mcp_requests},
    {"mcp_request_set", Modo::agora, &comando_mcp_request_set},
    {"mcp_proposals", Modo::agora, &comando_mcp_proposals},
    {"mcp_proposal_set", Modo::agora, &comando_mcp_proposal_set},
    {"folder_recent", Modo::agora, &comando_folder_recent},
    {"folder_reopen", Modo::agora, &comando_folder_reopen},
    {"folder_forget", Modo::agora, &comando_folder_forget},
    {"folder_tree", Modo::agora, &comando_folder_tree},
    {"folder_read", Modo::agora, &comando_folder_read},
    {"git_branches", Modo::agora, &comando_git_branches},
    {"git_log", Modo::agora, &comando_git_log},
    {"git_commit", Modo::agora, &comando_git_commit},
    {"git_churn", Modo::agora, &comando_git_churn},
    {"folder_pick", Modo::tarefa, &comando_folder_pick},
};

const Comando *achar_em(std::span<const Comando> lista, std::string_view nome) {
    for (const auto &c : lista) {
        if (c.nome.size() == nome.size() && c.nome == nome)
            return &c;
    }
    return nullptr;
}

} // namespace

const Comando *achar_comando(std::string_view nome) { return achar_em(tabela, nome); }

bool despachar_comando(Chamada &chamada) { return despachar_com_tabela(tabela, chamada); }

// On false the call is untouched and the caller still has to answer it. On true with a task
// command it has been moved from, so the caller must not use it again. Task commands need non-null
// `app` and `runtime`.
bool despachar_com_tabela(std::span<const Comando> lista, Chamada &chamada) {
    const Comando *comando = achar_em(lista, chamada.pedido.comando);
    if (comando == nullptr)
        return false;
    // The body runs to its end here, holding up the calling thread, so long work belongs in a
    // task.
    if (comando->modo == Modo::agora) {
        comando->corpo(chamada);
        return true;
    }
    // Task: the request moves whole into the task; nothing waits for it or cancels it.
    boost::asio::post(*chamada.app->runtime,
                      [c = std::move(chamada), corpo = comando->corpo]() mutable { corpo(c); });
    return true;
}

// Owns the call, so an immediate body that returns without answering still gets "failed" when the
// reply is destroyed here.
void atender_pedido(Chamada chamada) {
    // The order matters: the shell step claims the whole "plugin:" prefix, so a table entry with
    // such a name would not be reached from here.
    if (atender_comando_shell(chamada) || despachar_comando(chamada))
        return;
    chamada.resposta.rejeitar("Command " + chamada.pedido.comando + " not found");
}

} // namespace brindlecote
