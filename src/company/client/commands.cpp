#include "company/client/commands.hpp"

#include <limits>
#include <utility>

#include "company/client/http.hpp"
#include "company/client/member.hpp"
#include "ipc/blocking.hpp"
#include "presentation/presentation.hpp"
#include "util/clock.hpp"
#include "util/json_compact.hpp"
#include "util/json_read.hpp"
#include "util/json_string.hpp"
#include "util/small_file.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace {

using namespace company;
using json = nlohmann::json;

// A cache file is at most a list or one presentation of a few megabytes.
constexpr std::size_t cache_file_limit = 64u << 20;

void reject_code(Call &c, std::string_view codigo) {
    c.reply.reject(client_error(codigo));
}

// Runs `work(c, member)` as one job on the blocking pool; "interno" when it fails.
template <class Work> void member_job(Call &c, Work work) {
    run_blocking(
        c,
        [work = std::move(work)](Call &call) mutable {
            if (call.app == nullptr || call.app->company_member == nullptr) {
                reject_code(call, "interno");
                return;
            }
            work(call, *call.app->company_member);
        },
        client_error("interno"));
}

// The refusal of a request made with session `s`: a 401 forgets it first.
void reject_status(Call &c, const EmpresaMembro &m, const Sessao &s, std::uint16_t status) {
    if (status == 401)
        forget_if_current(m, s);
    reject_code(c, code_for_status(status));
}

std::optional<std::string> token_of(const Sessao &s) {
    return s.token;
}

// Makes sure the secret store takes a session before a join spends an invitation: a store
// that refuses would leave the new member on the server with no session here.
// A store that cannot be read now is not written either: the probe would replace the session
// it may hold (a locked keyring that still takes writes).
bool store_accepts_sessions(const EmpresaMembro &m) {
    std::lock_guard lock(m.session_lock());
    const auto current = m.store().read_checked();
    if (!current)
        return false;
    if (*current)
        return m.store().gravar(**current).has_value();
    // No session yet: a text that reads as no session, forgotten again by the join's end.
    return m.store().gravar("{}").has_value();
}

// Undoes the probe of a failed join when nothing else was stored meanwhile.
void drop_probe(const EmpresaMembro &m) {
    std::lock_guard lock(m.session_lock());
    if (auto current = m.store().ler(); current && *current == "{}")
        (void)m.store().gravar("");
}

void join(Call &c, const EmpresaMembro &m, const std::string &endereco, const std::string &codigo,
          const std::string &nome) {
    auto base = normalizar_endereco(endereco);
    if (!base) {
        reject_code(c, "endereco");
        return;
    }
    if (!store_accepts_sessions(m)) {
        reject_code(c, "keyring");
        return;
    }
    const json body{{"codigo", std::string(trim_spaces(codigo))},
                    {"nome", std::string(trim_spaces(nome))}};
    HttpClient client;
    const auto r = client.requisicao(*base, "POST", "/v1/entrar", std::nullopt, &body);
    if (!r.ok())
        drop_probe(m);
    if (!r.answered()) {
        reject_code(c, "sem-conexao");
        return;
    }
    if (r.kind == Resposta::Kind::refusal) {
        if (r.status == 429) {
            reject_code(c, "tentativas");
            return;
        }
        if (r.status != 400) {
            reject_code(c, "resposta");
            return;
        }
        const std::string *erro = json_string_member(r.body, "erro");
        const std::string e = erro != nullptr ? *erro : std::string();
        reject_code(c, e == "revogado"  ? "convite-revogado"
                       : e == "vencido" ? "convite-vencido"
                       : e == "usado"   ? "convite-usado"
                                        : "convite-invalido");
        return;
    }
    const std::string *token = json_string_member(r.body, "token");
    const json *membro = json_member(r.body, "membro");
    const json *empresa = json_member(r.body, "empresa");
    auto mem = membro != nullptr ? member_from_json(*membro) : fail("missing");
    auto emp = empresa != nullptr ? company_from_json(*empresa) : fail("missing");
    if (token == nullptr || !mem || !emp) {
        drop_probe(m);
        reject_code(c, "resposta");
        return;
    }
    const Sessao s{*base, *token, std::move(*mem), std::move(*emp)};
    if (!substituir_sessao(m, s)) {
        drop_probe(m);
        reject_code(c, "keyring");
        return;
    }
    c.reply.resolve_text(info_da_sessao(s, true));
}

void refresh(Call &c, const EmpresaMembro &m) {
    const auto loaded = load_session_checked(m);
    if (!loaded) {
        // Not "no company": the keyring may answer once it is unlocked, and the page asks again.
        reject_code(c, "keyring");
        return;
    }
    const auto &s = *loaded;
    if (!s) {
        c.reply.resolve(nullptr);
        return;
    }
    HttpClient client;
    const auto r = client.requisicao(s->endereco, "GET", "/v1/eu", token_of(*s), nullptr);
    if (!r.answered()) {
        c.reply.resolve_text(info_da_sessao(*s, false));
        return;
    }
    if (!r.ok()) {
        reject_status(c, m, *s, r.status);
        return;
    }
    std::optional<Membro> membro;
    if (const json *v = json_member(r.body, "membro"))
        if (auto read = member_from_json(*v))
            membro = std::move(*read);
    const auto stored = update_member(m, *s, membro);
    if (!stored) {
        c.reply.resolve(nullptr); // left while the server answered
        return;
    }
    // A join of another company meanwhile: its record, not yet heard from its server.
    const bool same = stored->token == s->token && stored->endereco == s->endereco;
    c.reply.resolve_text(info_da_sessao(*stored, same));
}

// The stored session of a command that needs one; rejects with "keyring" when the secret store
// cannot be read and with "sem-empresa" when it holds none.
std::optional<Sessao> session_or_reject(Call &c, const EmpresaMembro &m) {
    auto loaded = load_session_checked(m);
    if (!loaded) {
        reject_code(c, "keyring");
        return std::nullopt;
    }
    if (!*loaded)
        reject_code(c, "sem-empresa");
    return std::move(*loaded);
}

// The project list of a success answer, or none ("resposta").
std::optional<std::vector<ProjetoInfo>> list_of(const Resposta &r) {
    return read_project_list(r.body);
}

const ProjetoInfo *find_project(const std::vector<ProjetoInfo> &list, std::string_view id) {
    for (const auto &p : list)
        if (p.id == id)
            return &p;
    return nullptr;
}

enum class Listed { yes, no_answer, rejected };

// Asks the server for the company's project list. A refused status or an unreadable list rejects
// the call here; a server that did not answer is left to the caller, as each falls back in its
// own way (the cached list, the local copy, "sem-conexao").
Listed fetch_list(Call &c, const EmpresaMembro &m, const Sessao &s, HttpClient &client,
                  std::vector<ProjetoInfo> &out) {
    const auto r = client.requisicao(s.endereco, "GET", "/v1/projetos", token_of(s), nullptr);
    if (!r.answered())
        return Listed::no_answer;
    if (!r.ok()) {
        reject_status(c, m, s, r.status);
        return Listed::rejected;
    }
    auto list = list_of(r);
    if (!list) {
        reject_code(c, "resposta");
        return Listed::rejected;
    }
    out = std::move(*list);
    return Listed::yes;
}

void list_projects(Call &c, const EmpresaMembro &m) {
    const auto s = session_or_reject(c, m);
    if (!s)
        return;
    const auto file = pasta_da_empresa(m.cache_root(), s->empresa.id) / "lista.json";
    HttpClient client;
    auto answer = [&](std::string_view list_text, bool conectado) {
        std::string out;
        out.reserve(list_text.size() + 40);
        out += "{\"projetos\":";
        out += list_text;
        out += conectado ? ",\"conectado\":true}" : ",\"conectado\":false}";
        c.reply.resolve_text(std::move(out));
    };
    std::vector<ProjetoInfo> list;
    const Listed listed = fetch_list(c, m, *s, client, list);
    if (listed == Listed::rejected)
        return;
    if (listed == Listed::no_answer) {
        if (auto text = read_small_file(-1, file.c_str(), cache_file_limit))
            if (auto v = parse_json(*text))
                if (auto l = read_project_list(*v))
                    list = std::move(*l);
        answer(project_list_text(list), false);
        return;
    }
    const std::string text = project_list_text(list);
    // A list unchanged since the last listing (most refreshes) is already in the file byte for
    // byte: reading it back costs far less than replacing it, which takes two journal
    // operations of the file system.
    const bool unchanged =
        read_small_file(-1, file.c_str(), text.size(), false).value_or(std::string()) == text;
    UniqueFd replaced; // the old list's blocks go once the answer is out
    if (!unchanged && !escrever_arquivo(file, text, &replaced)) {
        reject_code(c, "interno");
        return;
    }
    answer(text, true);
}

// `arquivo`: the file as compact JSON text.
void answer_opened(Call &c, std::string_view arquivo, const VersaoInfo &versao, bool conectado) {
    std::string out;
    out.reserve(arquivo.size() + arquivo.size() / 8 + 160);
    out += "{\"arquivo\":";
    append_json_string(out, arquivo);
    out += ",\"versao\":";
    out += as_text(versao);
    out += conectado ? ",\"conectado\":true}" : ",\"conectado\":false}";
    c.reply.resolve_text(std::move(out));
}

void open_local_copy(Call &c, const EmpresaMembro &m, const Sessao &s, std::string_view projeto) {
    const auto path = caminho_copia_local(m.cache_root(), s.empresa.id, projeto);
    auto text = read_small_file(-1, path.c_str(), cache_file_limit);
    auto value = text ? parse_json(*text) : fail("missing");
    const json *versao = value ? json_member(*value, "versao") : nullptr;
    auto v = versao != nullptr ? version_from_json(*versao) : fail("missing");
    if (!v) {
        reject_code(c, "sem-cache");
        return;
    }
    const json *arquivo = json_member(*value, "arquivo");
    answer_opened(c, arquivo != nullptr ? compact_json(*arquivo) : "null", *v, false);
}

void open_project(Call &c, const EmpresaMembro &m, const std::string &projeto) {
    const auto s = session_or_reject(c, m);
    if (!s)
        return;
    HttpClient client;
    std::vector<ProjetoInfo> list;
    const Listed listed = fetch_list(c, m, *s, client, list);
    if (listed == Listed::rejected)
        return;
    if (listed == Listed::no_answer) {
        open_local_copy(c, m, *s, projeto);
        return;
    }
    const ProjetoInfo *entry = find_project(list, projeto);
    if (entry == nullptr) {
        reject_code(c, "nao-encontrado");
        return;
    }
    const auto f = client.requisicao(s->endereco, "GET",
                                     "/v1/projetos/" + codificar_segmento(projeto) + "/ultima",
                                     token_of(*s), nullptr);
    if (!f.answered()) {
        open_local_copy(c, m, *s, projeto);
        return;
    }
    if (!f.ok()) {
        reject_status(c, m, *s, f.status);
        return;
    }
    if (!apresentacao_valida(f.body)) {
        reject_code(c, "resposta");
        return;
    }
    // The version the file answer names itself wins over the list read before it: another
    // member may have published in between.
    VersaoInfo versao = entry->ultima;
    if (!f.versao.empty())
        if (auto named = parse_json(f.versao))
            if (auto v = version_from_json(*named))
                versao = std::move(*v);
    // One compact text serves the local copy and the answer; the old copy's blocks go once the
    // answer is out.
    const std::string text = compact_json(f.body);
    UniqueFd replaced;
    if (!guardar_copia_local(m.cache_root(), s->empresa.id, projeto, versao, text, &replaced)) {
        reject_code(c, "interno");
        return;
    }
    answer_opened(c, text, versao, true);
}

// The rebuilt form the server stores of a file, for recognising an earlier publication of it.
std::optional<json> stored_form(const json &file) {
    return verificar_arquivo(file);
}

// A publication whose answer was lost and that the user retries: the newest version is this
// member's, right after the base, and holds the very file being sent again. Then that version
// is the answer and nothing is published twice.
bool own_earlier_publication(HttpClient &client, const Sessao &s, std::string_view projeto,
                             const ProjetoInfo &entry, std::uint32_t base, const json &file) {
    if (entry.ultima.publicada_por != s.membro.nome || entry.ultima.numero != base + 1)
        return false;
    const auto f = client.requisicao(s.endereco, "GET",
                                     "/v1/projetos/" + codificar_segmento(projeto) + "/ultima",
                                     s.token, nullptr);
    if (!f.ok())
        return false;
    if (!f.versao.empty()) {
        auto named = parse_json(f.versao);
        auto v = named ? version_from_json(*named) : fail("missing");
        if (!v || v->numero != entry.ultima.numero)
            return false;
    }
    const auto mine = stored_form(file);
    return mine && *mine == f.body;
}

void publish(Call &c, const EmpresaMembro &m, const std::string &projeto, const std::string &nome,
             const std::string &arquivo, std::optional<std::uint32_t> base, bool forcar) {
    const auto s = session_or_reject(c, m);
    if (!s)
        return;
    auto file = parse_json(arquivo);
    if (!file || !apresentacao_valida(*file)) {
        reject_code(c, "arquivo");
        return;
    }
    HttpClient client;
    std::vector<ProjetoInfo> list;
    const Listed listed = fetch_list(c, m, *s, client, list);
    if (listed == Listed::rejected)
        return;
    if (listed == Listed::no_answer) {
        reject_code(c, "sem-conexao");
        return;
    }
    const std::uint32_t from = base.value_or(0);
    if (const ProjetoInfo *entry = find_project(list, projeto);
        entry != nullptr && entry->ultima.numero > from && !forcar) {
        if (own_earlier_publication(client, *s, projeto, *entry, from, *file)) {
            c.reply.resolve(entry->ultima.numero);
            return;
        }
        c.reply.reject(json{{"codigo", "conflito"},
                            {"numero", entry->ultima.numero},
                            {"publicada_por", entry->ultima.publicada_por}});
        return;
    }
    // Keys in ascending byte order: arquivo, nome. The file's compact text inside the body is
    // also the local copy's.
    std::string body;
    body.reserve(arquivo.size() + nome.size() + 64);
    body += "{\"arquivo\":";
    const std::size_t file_at = body.size();
    append_compact_json(body, *file);
    const std::size_t file_size = body.size() - file_at;
    body += ",\"nome\":";
    body += json(nome).dump();
    body += '}';
    const auto p = client.request_with_body_text(
        s->endereco, "POST", "/v1/projetos/" + codificar_segmento(projeto), token_of(*s), &body);
    if (!p.answered()) {
        reject_code(c, "sem-conexao");
        return;
    }
    if (!p.ok()) {
        reject_status(c, m, *s, p.status);
        return;
    }
    const json *numero = json_member(p.body, "numero");
    if (numero == nullptr || !numero->is_number_integer() ||
        (numero->is_number_unsigned()
             ? numero->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()
             : numero->get<std::int64_t>() < 0)) {
        reject_code(c, "resposta");
        return;
    }
    const auto n = static_cast<std::uint32_t>(numero->get<std::uint64_t>());
    const VersaoInfo versao{n, static_cast<std::int64_t>(wall_clock_seconds()), s->membro.nome};
    // The publication has happened and a copy that cannot be kept is no failure, so the member
    // has the number before the copy is written.
    c.reply.resolve(n);
    (void)guardar_copia_local(m.cache_root(), s->empresa.id, projeto, versao,
                              std::string_view(body).substr(file_at, file_size));
}

} // namespace

void empresa_entrar_command(Call &c) {
    Args args(c.request);
    BRINDLECOTE_ARG(endereco, args.text("endereco"), c);
    BRINDLECOTE_ARG(codigo, args.text("codigo"), c);
    BRINDLECOTE_ARG(nome, args.text("nome"), c);
    member_job(c,
               [endereco = std::move(endereco), codigo = std::move(codigo), nome = std::move(nome)](
                   Call &call, const EmpresaMembro &m) { join(call, m, endereco, codigo, nome); });
}

void empresa_eu_command(Call &c) {
    member_job(c, [](Call &call, const EmpresaMembro &m) { refresh(call, m); });
}

void empresa_sair_command(Call &c) {
    member_job(c, [](Call &call, const EmpresaMembro &m) {
        // A leave the keyring refused would come back once it answers: the page says so.
        if (!esquecer_sessao(m)) {
            reject_code(call, "keyring");
            return;
        }
        call.reply.resolve(nullptr);
    });
}

void empresa_projetos_command(Call &c) {
    member_job(c, [](Call &call, const EmpresaMembro &m) { list_projects(call, m); });
}

void empresa_abrir_command(Call &c) {
    BRINDLECOTE_ARG(projeto, Args(c.request).text("projeto"), c);
    member_job(c, [projeto = std::move(projeto)](Call &call, const EmpresaMembro &m) {
        open_project(call, m, projeto);
    });
}

void empresa_publicar_command(Call &c) {
    Args args(c.request);
    BRINDLECOTE_ARG(projeto, args.text("projeto"), c);
    BRINDLECOTE_ARG(nome, args.text("nome"), c);
    BRINDLECOTE_ARG(arquivo, args.text("arquivo"), c);
    BRINDLECOTE_ARG(base, args.u32_or_null("base"), c);
    BRINDLECOTE_ARG(forcar, args.boolean("forcar"), c);
    member_job(c, [projeto = std::move(projeto), nome = std::move(nome),
                   arquivo = std::move(arquivo), base, forcar](Call &call, const EmpresaMembro &m) {
        publish(call, m, projeto, nome, arquivo, base, forcar);
    });
}

} // namespace brindlecote
