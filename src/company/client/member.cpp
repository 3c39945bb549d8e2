/*
 * Keeps the member's session in the secret store and the local copies of presentations on disk,
 * and shapes the texts both are kept in. The session operations take session_lock() and then call
 * helpers that expect it to be held already. A session the store refused can wait as text in
 * pending(), and the loading and member-update paths try to store it again before they read. Each
 * company's copies sit in a folder named from a hash of its id, so the session must be read before
 * it is overwritten or its folder can no longer be found. The rest turns typed addresses, path
 * segments, statuses and project lists into checked values.
 */
#include "company/client/member.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <system_error>

#include "util/atomic_write.hpp"
#include "util/hex.hpp"
#include "util/json_compact.hpp"
#include "util/json_read.hpp"
#include "util/json_strict.hpp"
#include "util/sha256.hpp"
#include "util/utf8.hpp"

namespace brindlecote::company {

namespace {

using json = nlohmann::json;

// Best effort: the error_code overload does not throw on a file system error, and the code is
// dropped, so a folder that cannot be deleted simply stays.
void remove_folder(const std::filesystem::path &folder) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// Stores `s`; a refusal of the secret store is the caller's to report.
Result<void> salvar_sessao(Cofre &store, const Sessao &s) {
    return store.gravar(session_text(s));
}

// No text and a text that does not parse both come out as nullopt. Where a failed read must be
// told apart, load_session_checked is the one to use.
std::optional<Sessao> load_unlocked(Cofre &store) {
    auto text = store.ler();
    if (!text)
        return std::nullopt;
    return session_from_text(*text);
}

// The member record is left out on purpose of the comparison: update_member changes it while the
// session stays the same one.
bool same_session(const Sessao &a, const Sessao &b) {
    return a.token == b.token && a.endereco == b.endereco && a.empresa.id == b.empresa.id;
}

// Forgets `stored`, the stored session, and its cache folder; the store's refusal is returned.
Result<void> forget_unlocked(const EmpresaMembro &m, const std::optional<Sessao> &stored) {
    // A pending session left here would be stored by the next load and undo the forgetting.
    m.pending().reset();
    if (stored)
        remove_folder(pasta_da_empresa(m.cache_root(), stored->empresa.id));
    return m.store().gravar("");
}

// Replaces the stored session by `nova`, under the session lock; a session of another company
// loses its cache folder. Fails when the store refuses it.
Result<void> replace_unlocked(const EmpresaMembro &m, const Sessao &nova) {
    // Read before the write, which overwrites the only record of the old company's id.
    const auto old = load_unlocked(m.store());
    BRINDLECOTE_CHECK(salvar_sessao(m.store(), nova));
    if (old && old->empresa.id != nova.empresa.id)
        remove_folder(pasta_da_empresa(m.cache_root(), old->empresa.id));
    return {};
}

// Stores the pending session when the store takes it now; under the session lock.
void store_pending_unlocked(const EmpresaMembro &m) {
    if (!m.pending())
        return;
    const auto pending = session_from_text(*m.pending());
    // A text that does not parse can never be stored, so it is dropped. One that parses is dropped
    // only once the store took it; a refusal leaves it for the next call.
    if (!pending || replace_unlocked(m, *pending))
        m.pending().reset();
}

// Creates `folder` and its missing parents, private to the user.
bool make_private_folders(const std::filesystem::path &folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec))
        return true;
    // Ends the recursion at the root, or at a relative path's first component, which must
    // therefore exist already.
    if (!folder.has_parent_path() || folder.parent_path() == folder)
        return false;
    if (!make_private_folders(folder.parent_path()))
        return false;
    // Mode 0700 applies only to folders created here; existing parents keep their own mode.
    if (::mkdir(folder.c_str(), 0700) == 0)
        return true;
    // mkdir also fails when another thread or process created the folder since the check above,
    // and that counts as success.
    return std::filesystem::is_directory(folder, ec);
}

} // namespace

// Contains the bearer token, so it belongs in the secret store or pending() and not in an answer
// to the page; info_da_sessao is the form without it. Its keys must match those session_from_text
// looks for.
std::string session_text(const Sessao &s) {
    std::string out = "{\"endereco\":";
    out += json(s.endereco).dump();
    out += ",\"token\":";
    out += json(s.token).dump();
    out += ",\"membro\":";
    out += as_text(s.membro);
    out += ",\"empresa\":";
    out += as_text(s.empresa);
    out += '}';
    return out;
}

std::optional<Sessao> session_from_text(std::string_view text) {
    auto v = parse_json_unique_keys(text);
    if (!v || !v->is_object())
        return std::nullopt;
    const std::string *endereco = json_string_member(*v, "endereco");
    const std::string *token = json_string_member(*v, "token");
    const json *membro = json_member(*v, "membro");
    const json *empresa = json_member(*v, "empresa");
    if (endereco == nullptr || token == nullptr || membro == nullptr || empresa == nullptr)
        return std::nullopt;
    auto m = member_from_json(*membro);
    auto e = company_from_json(*empresa);
    if (!m || !e)
        return std::nullopt;
    // Copies the two strings out, since the pointers refer into the parsed value, which ends with
    // this function.
    return Sessao{*endereco, *token, std::move(*m), std::move(*e)};
}

std::string info_da_sessao(const Sessao &s, bool conectado) {
    std::string out = "{\"membro\":";
    out += as_text(s.membro);
    out += ",\"empresa\":";
    out += as_text(s.empresa);
    out += ",\"endereco\":";
    out += json(s.endereco).dump();
    out += conectado ? ",\"conectado\":true}" : ",\"conectado\":false}";
    return out;
}

json client_error(std::string_view code) {
    return json{{"codigo", code}};
}

// The result comes from the store alone: while the store still refuses the pending session,
// whatever it held before is returned.
std::optional<Sessao> carregar_sessao(const EmpresaMembro &m) {
    std::lock_guard lock(m.session_lock());
    store_pending_unlocked(m);
    return load_unlocked(m.store());
}

// Unlike carregar_sessao, hands a failed read back as an error. A successful read without a usable
// session is an empty optional.
Result<std::optional<Sessao>> load_session_checked(const EmpresaMembro &m) {
    std::lock_guard lock(m.session_lock());
    store_pending_unlocked(m);
    BRINDLECOTE_TRY(text, m.store().read_checked());
    if (!text)
        return std::optional<Sessao>{};
    return session_from_text(*text);
}

Result<void> substituir_sessao(const EmpresaMembro &m, const Sessao &nova) {
    std::lock_guard lock(m.session_lock());
    BRINDLECOTE_CHECK(replace_unlocked(m, nova));
    m.pending().reset(); // the newer session wins
    return {};
}

// For callers that cannot act on a refusal: the session is kept as pending, replacing any earlier
// pending one, and later loads retry it.
void replace_session_when_possible(const EmpresaMembro &m, const Sessao &nova) {
    std::lock_guard lock(m.session_lock());
    if (replace_unlocked(m, nova))
        m.pending().reset();
    else
        m.pending() = session_text(nova);
}

// The pending session is dropped even when the store then refuses and the stored one stays.
Result<void> esquecer_sessao(const EmpresaMembro &m) {
    std::lock_guard lock(m.session_lock());
    m.pending().reset();
    const auto stored = load_unlocked(m.store());
    // The cache goes only once the session is gone: a leave the store refused keeps both.
    BRINDLECOTE_CHECK(m.store().gravar(""));
    if (stored)
        remove_folder(pasta_da_empresa(m.cache_root(), stored->empresa.id));
    return {};
}

// Compares with the stored session first, because a new join may have replaced it while the
// request using the old one was under way; that newer session and its cache must survive.
void forget_if_current(const EmpresaMembro &m, const Sessao &used) {
    std::lock_guard lock(m.session_lock());
    const auto stored = load_unlocked(m.store());
    if (stored && !same_session(*stored, used))
        return;
    // The company of the refused session loses its cache even when it was already forgotten.
    if (!stored)
        remove_folder(pasta_da_empresa(m.cache_root(), used.empresa.id));
    (void)forget_unlocked(m, stored);
}

// Returns the session now stored, which may differ from the one used, or be none; in those cases
// nothing is written. The lock spans read and write, so no join slips in between. A refused write
// is ignored, and the returned session still carries the new member.
std::optional<Sessao> update_member(const EmpresaMembro &m, const Sessao &used,
                                    const std::optional<Membro> &membro) {
    std::lock_guard lock(m.session_lock());
    store_pending_unlocked(m);
    auto stored = load_unlocked(m.store());
    if (!stored || !same_session(*stored, used))
        return stored;
    if (membro)
        stored->membro = *membro;
    (void)salvar_sessao(m.store(), *stored);
    return stored;
}

// Hashing keeps separators or dots in an id out of the path. Changing the prefix or the 32-digit
// cut would orphan existing folders, which are found only by recomputing this name.
std::filesystem::path pasta_da_empresa(const std::filesystem::path &cache_root,
                                       std::string_view company_id) {
    std::string text = "empresa:";
    text += company_id;
    return cache_root / to_hex(sha256(text)).substr(0, 32);
}

std::filesystem::path caminho_copia_local(const std::filesystem::path &cache_root,
                                          std::string_view company_id,
                                          std::string_view project_id) {
    return pasta_da_empresa(cache_root, company_id) / (to_hex(sha256(project_id)) + ".json");
}

// When `replaced` is given, it must be opened before the write, while the path still names the old
// file. With no old file the open fails, the descriptor is -1 and the write goes on.
Result<void> escrever_arquivo(const std::filesystem::path &target, std::string_view bytes,
                              UniqueFd *replaced) {
    if (!make_private_folders(target.parent_path()))
        return fail("interno", "cannot create " + target.parent_path().string());
    // A path descriptor keeps the old file's inode, never reads it, and never waits on a FIFO
    // or follows a link planted in its place.
    if (replaced != nullptr)
        replaced->reset(::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (auto written = write_atomic(target, bytes, 0600, false); !written)
        return fail("interno", written.error().detail);
    return {};
}

Result<void> guardar_copia_local(const std::filesystem::path &cache_root,
                                 std::string_view company_id, std::string_view project_id,
                                 const VersaoInfo &versao, std::string_view arquivo,
                                 UniqueFd *replaced) {
    // Keys in ascending byte order: arquivo, projeto, versao.
    std::string text;
    text.reserve(arquivo.size() + project_id.size() + 128);
    text += "{\"arquivo\":";
    // Inserted without quoting or checking, so the caller must pass complete JSON text; the
    // project id, by contrast, is escaped.
    text += arquivo;
    text += ",\"projeto\":";
    text += json(project_id).dump();
    text += ",\"versao\":";
    text += as_text(versao);
    text += '}';
    return escrever_arquivo(caminho_copia_local(cache_root, company_id, project_id), text,
                            replaced);
}

// "servidor/" loses its slash and gains the http scheme and port 4787; "servidor:80" and
// "servidor/api" gain the scheme only. The scheme comparison is case-sensitive, so "HTTP" is
// refused.
Result<std::string> normalizar_endereco(std::string_view typed) {
    const std::string_view trimmed = trim_spaces(typed);
    std::string scheme = "http";
    std::string_view rest = trimmed;
    if (const auto sep = trimmed.find("://"); sep != std::string_view::npos) {
        scheme = std::string(trimmed.substr(0, sep));
        if (scheme != "http" && scheme != "https")
            return fail("endereco");
        rest = trimmed.substr(sep + 3);
    }
    // The HTTP client joins base and path without a separator, so a final slash here would be
    // doubled.
    while (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    const auto slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (host.empty())
        return fail("endereco");
    // White space anywhere in the rest: a trimmed text of valid UTF-8 keeps its inner spaces.
    if (!utf8_valid(rest) || rest.find_first_of("#?@") != std::string_view::npos)
        return fail("endereco");
    // Steps by whole characters, taking the length from the lead byte; the UTF-8 check above
    // guarantees the sequence is complete. A character that trims to nothing is white space, so
    // the same rule serves the ends and the middle.
    for (std::size_t i = 0; i < rest.size();) {
        std::size_t len = 1;
        const auto u = static_cast<unsigned char>(rest[i]);
        if (u >= 0xF0)
            len = 4;
        else if (u >= 0xE0)
            len = 3;
        else if (u >= 0xC0)
            len = 2;
        const std::string_view one = rest.substr(i, len);
        if (trim_spaces(one).empty())
            return fail("endereco");
        i += len;
    }
    bool has_port = false;
    // Colons inside brackets belong to an IPv6 host, so only one right after the bracket marks a
    // port: in "[a:b]:80" the bracket is at 4 and the colon at 5.
    if (const auto bracket = host.rfind(']'); bracket != std::string_view::npos)
        has_port = bracket + 1 < host.size() && host[bracket + 1] == ':';
    else
        has_port = host.find(':') != std::string_view::npos;
    if (scheme == "http" && slash == std::string_view::npos && !has_port)
        return "http://" + std::string(host) + ":4787";
    return scheme + "://" + std::string(rest);
}

std::string codificar_segmento(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        // Unsigned, so a byte above 0x7F cannot give a negative index into the digits. The two
        // bytes C3 A9 become "%C3%A9", and a slash becomes "%2F", which keeps it inside one
        // segment.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
            continue;
        }
        out += '%';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string_view code_for_status(std::uint16_t status) {
    switch (status) {
    case 401:
        return "removido";
    case 403:
        return "sem-permissao";
    case 404:
        return "nao-encontrado";
    case 413:
        return "arquivo";
    default:
        return "resposta";
    }
}

// All or nothing: one malformed entry rejects the whole list, while an empty array is a valid
// empty list.
std::optional<std::vector<ProjetoInfo>> read_project_list(const json &v) {
    if (!v.is_array())
        return std::nullopt;
    std::vector<ProjetoInfo> out;
    out.reserve(v.size());
    for (const auto &item : v) {
        auto p = project_from_json(item);
        if (!p)
            return std::nullopt;
        out.push_back(std::move(*p));
    }
    return out;
}

std::string project_list_text(const std::vector<ProjetoInfo> &projetos) {
    std::string out = "[";
    for (const auto &p : projetos) {
        // More than the opening bracket means an entry was already written, so a comma is due.
        if (out.size() > 1)
            out += ',';
        out += as_text(p);
    }
    out += ']';
    return out;
}

} // namespace brindlecote::company
