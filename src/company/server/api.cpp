/*
 * Turns one HTTP-style request, given as method, path, token and body, into an answer or an error
 * code, and maps codes to HTTP statuses. The path is split into segments, matched against a fixed
 * route table, and the body is parsed and checked before the state's lock is taken. Under that
 * lock the caller's session and roles are looked up, and the store is read or changed through the
 * one connection in the shared state. An exception under the lock marks that state broken, and
 * later requests that check it get "interno". `authorize_request` can refuse a request from its
 * method, path and token alone; dispatching repeats the check, since the lock is released in
 * between.
 */
#include "company/server/api.hpp"

#include <vector>

#include "company/store/operations.hpp"
#include "presentation/presentation.hpp"
#include "util/clock.hpp"
#include "util/hex.hpp"
#include "util/json_compact.hpp"
#include "util/json_read.hpp"
#include "util/utf8.hpp"

namespace brindlecote::company {

namespace {

using json = nlohmann::json;

// The result is never empty and its views point into `path`, which must outlive them. Empty
// segments are kept: "/v1/eu/" gives "v1", "eu" and "", three segments, so it doesn't match the
// two-segment GET route.
std::vector<std::string_view> split_segments(std::string_view path) {
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    std::vector<std::string_view> out;
    for (;;) {
        const auto slash = path.find('/');
        out.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos)
            return out;
        path.remove_prefix(slash + 1);
    }
}

// The single list of accepted method and path shapes. `route` and `caller_of` index `s[1]` and
// `s[2]` without checking sizes, so they may run only after this returned true; a new route needs
// an entry here as well as a branch there.
bool known_route(std::string_view method, const std::vector<std::string_view> &s) {
    if (s.empty() || s[0] != "v1")
        return false;
    if (method == "DELETE")
        return s.size() == 3 && (s[1] == "membros" || s[1] == "convites");
    if (method == "PATCH")
        return s.size() == 3 && s[1] == "membros";
    if (method == "GET")
        return (s.size() == 2 &&
                (s[1] == "eu" || s[1] == "membros" || s[1] == "convites" || s[1] == "projetos")) ||
               (s.size() == 4 && s[1] == "projetos" && s[3] == "ultima");
    if (method == "POST")
        return (s.size() == 2 && (s[1] == "entrar" || s[1] == "convites")) ||
               (s.size() == 3 && s[1] == "projetos");
    return false;
}

bool is_join(std::string_view method, const std::vector<std::string_view> &s) {
    return method == "POST" && s.size() == 2 && s[0] == "v1" && s[1] == "entrar";
}

// Whole seconds from the state's own clock when one is set, else from the system's. 1999 ms gives
// 1, and a negative reading gives 0.
std::int64_t now_seconds(const EstadoServidor &e) {
    if (!e.wall_ms)
        return wall_clock_seconds();
    const std::int64_t ms = e.wall_ms();
    return ms < 0 ? 0 : ms / 1000;
}

Result<json> ler_corpo_json(const RequisicaoApi &req) {
    auto v = parse_json(req.body);
    if (!v)
        return fail("invalido");
    return std::move(*v);
}

// The field as sent, when it is a string with at most 200 characters and not blank.
Result<std::string> texto_obrigatorio(const json &body, const char *key) {
    const std::string *t = json_string_member(body, key);
    if (t == nullptr || trim_spaces(*t).empty() || count_chars(*t) > 200)
        return fail("invalido");
    // Blankness is judged on a trimmed view, but the text is returned as sent, outer spaces
    // included. The limit counts characters, so 200 accented letters pass although they take more
    // than 200 bytes.
    return *t;
}

// "papeis" of the body (missing counts as null) read as a role list.
std::optional<std::vector<Papel>> roles_of_body(const json &body) {
    // Static so that both arms of the conditional below are lasting objects and the role list
    // isn't copied to be read.
    static const json null_value = nullptr;
    const json *v = json_member(body, "papeis");
    auto p = roles_from_json(v != nullptr ? *v : null_value);
    if (!p)
        return std::nullopt;
    return std::move(*p);
}

template <class T> json json_list(const std::vector<T> &items) {
    // An explicit array, because a default `json` is null and an empty list must go out as [].
    json out = json::array();
    for (const auto &i : items)
        out.push_back(as_json(i));
    return out;
}

// Does the costly part of a publication, checking and rebuilding the file, with no lock held. It
// moves "arquivo" out of `body`, so that value must not be read for the file afterwards. A bad
// name is reported before a bad or missing file.
Result<Publication> prepare_publication(Result<json> &body, std::size_t body_size) {
    if (!body)
        return std::unexpected(body.error());
    BRINDLECOTE_TRY(nome, texto_obrigatorio(*body, "nome"));
    // Checked first because `operator[]` on a mutable object would insert a null for a missing
    // key, and would throw on an array or a string.
    if (!body->is_object() || !body->contains("arquivo"))
        return fail("arquivo");
    auto file = verificar_arquivo(std::move((*body)["arquivo"]));
    if (!file)
        return fail("arquivo");
    // Written once into room made up front: the rebuilt file is about the body's size, a
    // little more when its commits gain the keys that the rebuild always writes.
    std::string text = compact_json(*file, body_size + body_size / 4 + 4096);
    return Publication{std::move(nome), std::move(*file), std::move(text)};
}

// Exchanges an invitation code for a token, with a limit on failures that is shared by all
// callers, since the counter lives in the server state. Needs the server lock, which guards the
// counter, the window start and the connection.
ApiOutcome join_company(EstadoServidor &e, const Empresa &company, ReadBody &read) {
    const auto now = e.monotonic_now();
    // A fixed window, not a sliding one: the first join at least 60 seconds after the window's
    // start opens a new one with a zero count. Refused tries neither add to the count nor prolong
    // the window.
    if (now - e.inicio_janela >= std::chrono::seconds(60)) {
        e.falhas_entrada = 0;
        e.inicio_janela = now;
    }
    // Tested before the body is looked at, so once the limit is reached even a valid code gets
    // "tentativas" until the window ends.
    if (e.falhas_entrada >= max_join_failures)
        return fail("tentativas");
    auto &body = read.value;
    if (!body)
        return std::unexpected(body.error());
    BRINDLECOTE_TRY(codigo, texto_obrigatorio(*body, "codigo"));
    BRINDLECOTE_TRY(nome, texto_obrigatorio(*body, "nome"));
    auto joined = usar_convite(e.conexao, codigo, nome, now_seconds(e));
    if (joined)
        return ApiAnswer{200, json{{"token", joined->token},
                                   {"membro", as_json(joined->member)},
                                   {"empresa", as_json(company)}}};
    // Only a code that `usar_convite` turned down counts; a malformed body has already returned
    // above, and a success leaves the count as it is.
    ++e.falhas_entrada;
    // The invitation's state is the answer's code; a store failure is internal.
    const std::string &code = joined.error().code;
    if (code == "invalido" || code == "usado" || code == "vencido" || code == "revogado")
        return fail(code);
    return fail("interno", code);
}

// The member that the request's token signs in, when that member may use the route `s`.
Result<Membro> caller_of(EstadoServidor &e, const RequisicaoApi &req,
                         const std::vector<std::string_view> &s) {
    if (!req.token)
        return fail("sessao");
    auto session = sessao_por_token(e.conexao, *req.token);
    // Two layers: the outer result fails when the lookup itself failed, the inner one is empty
    // when no session matches the token.
    if (!session)
        return fail("interno");
    if (!*session)
        return fail("sessao");
    const Membro &caller = **session;
    const bool admin = has_role(caller.papeis, Papel::admin);
    // Members and invitations are for administrators whatever the method, listing included.
    // Reading projects and "eu" needs only a session.
    if ((s[1] == "membros" || s[1] == "convites") && !admin)
        return fail("papel");
    if (req.method == "POST" && s[1] == "projetos" && !admin &&
        !has_role(caller.papeis, Papel::dev))
        return fail("papel");
    // Returned by value, because `caller` refers into the local `session`.
    return caller;
}

// The large values of a request, freed after the server lock is released: taking apart a
// file of megabytes would hold the other requests up.
struct Leftovers {
    std::string text;
};

// Runs under the server lock with a route that `known_route` accepted. The branches rely on that
// and on their order: each one leaves fewer shapes for those below, and the last needs no test.
ApiOutcome route(EstadoServidor &e, const Empresa &company, const RequisicaoApi &req,
                 const std::vector<std::string_view> &s, ReadBody &read, Leftovers &leftovers) {
    const std::string_view method = req.method;
    // Comes before the session lookup because someone joining has no token yet.
    if (method == "POST" && s[1] == "entrar")
        return join_company(e, company, read);

    BRINDLECOTE_TRY(session, caller_of(e, req, s));
    const Membro &caller = session;

    if (method == "GET" && s.size() == 2) {
        if (s[1] == "eu")
            return ApiAnswer{200, json{{"membro", as_json(caller)}, {"empresa", as_json(company)}}};
        if (s[1] == "membros") {
            auto l = listar_membros(e.conexao);
            return l ? ApiOutcome(ApiAnswer{200, json_list(*l)}) : fail("interno");
        }
        if (s[1] == "convites") {
            auto l = listar_convites(e.conexao);
            return l ? ApiOutcome(ApiAnswer{200, json_list(*l)}) : fail("interno");
        }
        // "projetos" is the one two-segment GET left here.
        auto l = listar_projetos_publicados(e.conexao);
        return l ? ApiOutcome(ApiAnswer{200, json_list(*l)}) : fail("interno");
    }
    if (method == "PATCH") {
        auto &body = read.value;
        // The body was parsed before the lock, but its error is reported only now, so a caller
        // without a session or the role gets "sessao" or "papel" rather than a remark on the body.
        if (!body)
            return std::unexpected(body.error());
        auto papeis = roles_of_body(*body);
        if (!papeis)
            return fail("papeis");
        auto id = decodificar_segmento(s[2]);
        if (!id)
            return fail("invalido");
        if (!definir_papeis(e.conexao, *id, *papeis))
            return fail("membro");
        return ApiAnswer{204, nullptr};
    }
    if (method == "DELETE") {
        auto id = decodificar_segmento(s[2]);
        if (!id)
            return fail("invalido");
        if (s[1] == "membros")
            return remover_membro(e.conexao, *id) ? ApiOutcome(ApiAnswer{204, nullptr})
                                                  : fail("membro");
        return revogar_convite(e.conexao, *id) ? ApiOutcome(ApiAnswer{204, nullptr})
                                               : fail("convite");
    }
    if (method == "POST" && s[1] == "convites") {
        auto &body = read.value;
        if (!body)
            return std::unexpected(body.error());
        auto papeis = roles_of_body(*body);
        if (!papeis)
            return fail("papeis");
        auto c = criar_convite(e.conexao, *papeis, now_seconds(e));
        if (!c)
            return fail("papeis");
        return ApiAnswer{200, json{{"codigo", c->codigo}, {"expira_em", c->expira_em}}};
    }
    if (method == "POST") { // /v1/projetos/{id}
        auto &publication = read.publication;
        if (!publication)
            return std::unexpected(publication.error());
        auto id = decodificar_segmento(s[2]);
        if (!id)
            return fail("invalido");
        // Stores the text prepared before the lock, so no serialising of a large file happens
        // while other requests wait.
        auto n = publicar_versao(e.conexao, *id, publication->nome, caller.id, publication->text,
                                 now_seconds(e));
        // The host changes roles and removes members on its own connection, so the caller
        // checked above may have lost the right to publish by the time the publication's
        // transaction runs: a refusal like the check's own, not a failure of the server.
        if (!n && n.error().code == publish_role_missing)
            return fail("papel");
        if (!n && n.error().code == publish_member_gone)
            return fail("sessao");
        if (!n)
            return fail("interno");
        return ApiAnswer{200, json{{"numero", *n}}};
    }
    // GET /v1/projetos/{id}/ultima
    auto id = decodificar_segmento(s[2]);
    if (!id)
        return fail("invalido");
    auto latest = latest_version_with_info(e.conexao, *id);
    if (!latest)
        return fail("interno");
    if (!*latest)
        return fail("nao-encontrado");
    auto value = parse_json((*latest)->arquivo);
    // Moved out only after parsing, which reads it. The text then outlives the lock along with
    // `leftovers`.
    leftovers.text = std::move((*latest)->arquivo);
    if (!value)
        return fail("interno");
    // The version travels with the file, so a publication between the member's list and
    // this read cannot make the member label the newer file with the older number.
    ApiAnswer answer{200, std::move(*value)};
    answer.versao = as_json((*latest)->versao).dump(-1, ' ', true);
    return answer;
}

} // namespace

// Codes outside the table, such as "invalido", "papeis" or "usado", are treated as the request's
// own mistake and give 400.
unsigned status_for(std::string_view code) {
    static constexpr std::pair<std::string_view, unsigned> statuses[] = {
        {"tamanho", 413},    {"tempo", 408},  {"interno", 500}, {"nao-encontrado", 404},
        {"tentativas", 429}, {"sessao", 401}, {"papel", 403},   {"origem", 403},
    };
    for (const auto &[c, status] : statuses)
        if (c == code)
            return status;
    return 400;
}

// Decodes one segment, once, after the path was split: "a%2Fb" becomes "a/b" and stays a single
// id, and "%2541" becomes "%41". None for a broken escape, an empty result, a NUL or invalid
// UTF-8.
std::optional<std::string> decodificar_segmento(std::string_view seg) {
    std::string out;
    for (std::size_t i = 0; i < seg.size(); ++i) {
        if (seg[i] != '%') {
            out += seg[i];
            continue;
        }
        // Both digits must be inside the segment: "%41" has size 3 and passes at i = 0, "%4" has
        // size 2 and fails.
        if (i + 2 >= seg.size())
            return std::nullopt;
        const int a = hex_value(seg[i + 1]);
        const int b = hex_value(seg[i + 2]);
        if (a < 0 || b < 0)
            return std::nullopt;
        out += static_cast<char>(a * 16 + b);
        i += 2;
    }
    // UTF-8 is checked on the whole result because a character may span escapes: "%C3%A9" is valid
    // only once both bytes are joined.
    if (out.empty() || out.find('\0') != std::string::npos || !utf8_valid(out))
        return std::nullopt;
    return out;
}

// Uses only the method and the path, so the limit is known before the body has been read.
std::size_t body_limit(const RequisicaoApi &req) {
    return is_join(req.method, split_segments(req.path)) ? max_join_body_bytes : max_body_bytes;
}

bool is_join(const RequisicaoApi &req) {
    return is_join(req.method, split_segments(req.path));
}

// Needs no body, so it can run before one is read. Success is no lasting permission: the session
// or role may change before dispatch, which looks both up again.
Result<void> authorize_request(EstadoServidor &state, const RequisicaoApi &req) {
    const auto s = split_segments(req.path);
    // A join has no session to look up: its small body is read without waiting for the lock.
    if (is_join(req.method, s))
        return {};
    std::lock_guard lock(state.lock);
    if (state.broken)
        return fail("interno");
    if (!known_route(req.method, s))
        return fail("nao-encontrado");
    try {
        BRINDLECOTE_CHECK(caller_of(state, req, s));
        return {};
    } catch (...) {
        // Only an exception breaks the state; a refusal from `caller_of` is an ordinary error and
        // leaves it usable.
        state.broken = true;
        throw;
    }
}

// Whether the route of `method` on the path split into `s` reads a body.
static bool route_reads_body(std::string_view method, const std::vector<std::string_view> &s) {
    return (method == "POST" || method == "PATCH") && known_route(method, s);
}

bool reads_body(const RequisicaoApi &req) {
    return route_reads_body(req.method, split_segments(req.path));
}

// Takes no state and no lock, so large bodies can be parsed in parallel. For a route without a
// body `value` and `publication` keep their defaults, which `route` doesn't look at.
ReadBody read_body(const RequisicaoApi &req) {
    ReadBody read;
    const auto s = split_segments(req.path);
    if (!route_reads_body(req.method, s))
        return read;
    read.value = ler_corpo_json(req);
    // A parse error in `value` is carried over into `publication`, the only one of the two that
    // the publishing route reads.
    if (req.method == "POST" && s[1] == "projetos")
        read.publication = prepare_publication(read.value, req.body.size());
    return read;
}

ApiOutcome despachar_requisicao(EstadoServidor &state, const Empresa &company,
                                const RequisicaoApi &req) {
    return despachar_requisicao(state, company, req, read_body(req));
}

// `read` must come from `read_body` on this same request, since `route` trusts that the part its
// route needs was filled in.
ApiOutcome despachar_requisicao(EstadoServidor &state, const Empresa &company,
                                const RequisicaoApi &req, ReadBody read) {
    // Declared before the lock, so freed after it (and `read`, a parameter, after this call).
    Leftovers leftovers;
    const auto s = split_segments(req.path);
    const bool known = known_route(req.method, s);
    // Locals are destroyed in reverse order, so the lock goes before `s` and `leftovers`;
    // declaring it earlier would free the large text while it is still held.
    std::lock_guard lock(state.lock);
    if (state.broken)
        return fail("interno");
    if (!known)
        return fail("nao-encontrado");
    try {
        return route(state, company, req, s, read, leftovers);
    } catch (...) {
        state.broken = true;
        throw;
    }
}

} // namespace brindlecote::company
