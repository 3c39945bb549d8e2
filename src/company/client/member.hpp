// What the member side keeps between commands: the stored session (in the member session
// store, a `Cofre`), the company's cache folder with its project list and the local copies of
// presentations, and the shared pieces of the member commands (address normalisation, the
// path-segment encoding, the refusal mapping). Headless; every call may be made from any
// thread except the GTK main thread (the secret store and the HTTP client block).
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "company/store/records.hpp"
#include "secrets/secret_vault.hpp"
#include "util/fd.hpp"
#include "util/result.hpp"

namespace brindlecote {

// The member side's managed state, built once. `session_lock` orders every read-change-write
// of the stored session (join, refresh, leave, a 401), so a refresh that ends after a leave
// never stores the session again. It also guards `pending`: the host's own session when the
// secret store refused it (a keyring locked at the first start), stored by the first session
// operation that finds the store taking it.
class EmpresaMembro {
  public:
    EmpresaMembro(std::filesystem::path cache_root, std::shared_ptr<Cofre> store)
        : m_cache_root(std::move(cache_root)), m_store(std::move(store)) {}

    [[nodiscard]] const std::filesystem::path &cache_root() const { return m_cache_root; }
    [[nodiscard]] Cofre &store() const { return *m_store; }
    [[nodiscard]] std::mutex &session_lock() const { return m_session_lock; }
    // The session text waiting to be stored; only under `session_lock`.
    [[nodiscard]] std::optional<std::string> &pending() const { return m_pending; }

  private:
    const std::filesystem::path m_cache_root;
    const std::shared_ptr<Cofre> m_store;
    mutable std::mutex m_session_lock;
    mutable std::optional<std::string> m_pending;
};

} // namespace brindlecote

namespace brindlecote::company {

using brindlecote::EmpresaMembro;

struct Sessao {
    std::string endereco;
    std::string token;
    Membro membro;
    Empresa empresa;
    bool operator==(const Sessao &) const = default;
};

// The stored text: compact, keys endereco, token, membro, empresa in this order.
[[nodiscard]] std::string session_text(const Sessao &s);
// Any key order, unknown keys ignored, all four required, a repeated key refused.
[[nodiscard]] std::optional<Sessao> session_from_text(std::string_view text);

// {membro, empresa, endereco, conectado} as compact text in that order; never the token.
[[nodiscard]] std::string info_da_sessao(const Sessao &s, bool conectado);

// The member-side rejection {"codigo": code}.
[[nodiscard]] nlohmann::json client_error(std::string_view code);

// --- the stored session (each takes the session lock itself) ---

[[nodiscard]] std::optional<Sessao> carregar_sessao(const EmpresaMembro &m);
// The stored session, none, or a failure when the secret store could not be read (a locked or
// slow keyring), which is not the same as being in no company.
[[nodiscard]] Result<std::optional<Sessao>> load_session_checked(const EmpresaMembro &m);
// Replaces the stored session; a session of another company loses its cache folder. Fails
// when the secret store refuses the session (nothing is then stored).
[[nodiscard]] Result<void> substituir_sessao(const EmpresaMembro &m, const Sessao &nova);
// As `substituir_sessao`; when the secret store refuses the session, it is kept in memory and
// stored by the first later session operation that finds the store taking it (a pending one is
// dropped by a join or a leave meanwhile).
void replace_session_when_possible(const EmpresaMembro &m, const Sessao &nova);
// Forgets the stored session and deletes its cache folder. Fails when the secret store could
// not forget it (a locked keyring): the session is then still stored and its cache kept.
[[nodiscard]] Result<void> esquecer_sessao(const EmpresaMembro &m);
// A 401 to a request made with `used`: forgets the stored session only while it is still
// that one (a join that happened meanwhile is kept).
void forget_if_current(const EmpresaMembro &m, const Sessao &used);
// A refresh's new member record: stored only while the stored session is still `used`.
// Returns the session as stored afterwards (none when it was left or replaced meanwhile).
[[nodiscard]] std::optional<Sessao> update_member(const EmpresaMembro &m, const Sessao &used,
                                                  const std::optional<Membro> &membro);

// --- the cache ---

[[nodiscard]] std::filesystem::path pasta_da_empresa(const std::filesystem::path &cache_root,
                                                     std::string_view company_id);
[[nodiscard]] std::filesystem::path caminho_copia_local(const std::filesystem::path &cache_root,
                                                        std::string_view company_id,
                                                        std::string_view project_id);
// Writes `bytes` whole through a uniquely named temporary file and a rename, creating the
// folders (0700; the file 0600). Fails with "interno". Readers see the old or the new file
// whole, never part of one. Not flushed to the disk: these files are caches, and one that a
// power cut leaves old or unreadable reads as missing, which costs a fetch, not data.
// With `replaced`, the file being replaced is held open there, so that its blocks are released
// when the caller drops it (once the command has answered) and not inside the rename, where
// releasing them waits on the file system's journal: milliseconds on a busy disk.
[[nodiscard]] Result<void> escrever_arquivo(const std::filesystem::path &target,
                                            std::string_view bytes, UniqueFd *replaced = nullptr);
// The local copy of `arquivo`, the presentation file as compact JSON text; `replaced` as for
// `escrever_arquivo`.
[[nodiscard]] Result<void> guardar_copia_local(const std::filesystem::path &cache_root,
                                               std::string_view company_id,
                                               std::string_view project_id,
                                               const VersaoInfo &versao, std::string_view arquivo,
                                               UniqueFd *replaced = nullptr);

// --- texts ---

// The server's base address from what a person typed, or "endereco".
[[nodiscard]] Result<std::string> normalizar_endereco(std::string_view typed);
// Every byte but ASCII letters, digits and "-._~" as %XX (upper-case hex).
[[nodiscard]] std::string codificar_segmento(std::string_view text);

// The refusal code of a request made with the stored session: 401 "removido" (the caller
// forgets the session), 403 "sem-permissao", 404 "nao-encontrado", 413 "arquivo", else
// "resposta".
[[nodiscard]] std::string_view code_for_status(std::uint16_t status);

// The project list of an answer or of `lista.json`, when it reads as one.
[[nodiscard]] std::optional<std::vector<ProjetoInfo>> read_project_list(const nlohmann::json &v);
// Compact text of a list, keys of each element in field order.
[[nodiscard]] std::string project_list_text(const std::vector<ProjetoInfo> &projetos);

} // namespace brindlecote::company
