/*
 * Handles the folder commands: picking, listing, reopening and forgetting recent folders, and
 * reading the tree or files of an open one. Picking and reopening both resolve a canonical path
 * and end in the same helper, which records and opens the folder. Tree and read requests instead
 * look up an already open folder by id. Answers go out through the call's reply, as JSON text,
 * null or a rejection code.
 */
#include "folder/comandos.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <system_error>

#include "folder/arvore.hpp"
#include "folder/folders.hpp"
#include "folder/leitor.hpp"
#include "folder/recentes.hpp"
#include "platform/platform.hpp"
#include "util/json_string.hpp"

namespace brindlecote {

namespace {

// Opens a canonical folder: first in the recent list, then registered.
void abrir_e_responder(Call &c, const std::filesystem::path &canonica) {
    remember_recent(c.app->data_dir, canonica);
    auto info = open_folder(canonica, *c.app->folders);
    // The folder has already been passed to the recent list here, and a failed open does not take
    // it back.
    if (!info) {
        c.reply.reject(info.error().code);
        return;
    }
    c.reply.resolve_text(folder_info_json(*info));
}

void escolher_pasta(Call &c) {
    if (c.app->platform == nullptr) {
        c.reply.reject("no folder dialog");
        return;
    }
    const auto escolhida = c.app->platform->pick_folder();
    // No choice is answered with null rather than a rejection, so the page can tell it from an
    // error.
    if (!escolhida) {
        c.reply.resolve(nullptr);
        return;
    }
    std::error_code ec;
    const auto canonica = std::filesystem::canonical(*escolhida, ec);
    if (ec) {
        c.reply.reject(ec.message());
        return;
    }
    abrir_e_responder(c, canonica);
}

} // namespace

void comando_folder_pick(Call &c) {
    // Without a pool the dialog runs in the calling thread, and the reply is made before this
    // returns.
    if (c.app->blocking == nullptr) {
        escolher_pasta(c);
        return;
    }
    // The call moves into the task, which may answer after this function has returned; `c` must
    // not be used afterwards. The lambda is mutable because escolher_pasta takes a non-const
    // reference.
    boost::asio::post(*c.app->blocking,
                      [c = std::move(c)]() mutable { escolher_pasta(c); });
}

void comando_folder_recent(Call &c) {
    std::string s = "[";
    for (const auto &caminho : load_recent(c.app->data_dir)) {
        if (s.size() > 1)
            s += ',';
        std::error_code ec;
        // A folder that is gone stays in the answer with "exists" false, so positions still match
        // the stored list that reopening indexes.
        const bool existe = std::filesystem::is_directory(caminho, ec) && !ec;
        s += "{\"name\":";
        append_json_string(s, folder_name(caminho));
        s += ",\"path\":";
        append_json_string(s, caminho);
        s += existe ? ",\"exists\":true}" : ",\"exists\":false}";
    }
    s += ']';
    c.reply.resolve_text(std::move(s));
}

void comando_folder_reopen(Call &c) {
    BRINDLECOTE_ARG(indice, Args(c.request).index("index"), c);
    const auto lista = load_recent(c.app->data_dir);
    // The list is loaded afresh, so the index counts in its present order; with 3 entries, 0 to 2
    // pass and 3 is rejected.
    if (indice >= lista.size()) {
        c.reply.reject("unknown folder");
        return;
    }
    std::error_code ec;
    const auto canonica = std::filesystem::canonical(lista[indice], ec);
    if (ec) {
        c.reply.reject("gone");
        return;
    }
    abrir_e_responder(c, canonica);
}

void comando_folder_forget(Call &c) {
    BRINDLECOTE_ARG(indice, Args(c.request).index("index"), c);
    (void)forget_recent(c.app->data_dir, indice);
    c.reply.resolve(nullptr);
}

void comando_folder_tree(Call &c) {
    BRINDLECOTE_ARG(id, Args(c.request).index("id"), c);
    auto raiz = folder_by_id(*c.app->folders, id);
    if (!raiz) {
        c.reply.reject(raiz.error().code);
        return;
    }
    c.reply.resolve_text(listar_arvore_json(*raiz));
}

void comando_folder_read(Call &c) {
    BRINDLECOTE_ARG(id, Args(c.request).index("id"), c);
    BRINDLECOTE_ARG(caminhos, Args(c.request).text_list("paths"), c);
    auto raiz = folder_by_id(*c.app->folders, id);
    if (!raiz) {
        c.reply.reject(raiz.error().code);
        return;
    }
    c.reply.resolve_text(ler_arquivos_json(*raiz, caminhos));
}

} // namespace brindlecote
