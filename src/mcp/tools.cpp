// The sixteen tools: six that read the published snapshots, two that hand a script to the
// studio and wait for its verdict, eight that leave a request for the open app and wait for it.
#include <algorithm>
#include <array>
#include <thread>

#include <fmt/format.h>

#include "mcp/server.hpp"
#include "util/json_read.hpp"
#include "util/random.hpp"
#include "util/utf8.hpp"

namespace brindlecote::mcp {

namespace {

using steady = std::chrono::steady_clock;

// Counted in bytes, 200 × 1024. It caps the script text of a proposal and, separately, the
// arguments of an app request in compact form.
constexpr std::size_t limit_200kb = 204'800;

// Names that go to the app through a request file. chamar_ferramenta looks here first, and the
// name itself is written as the request's `acao`, so a name changed here changes what the app is
// asked for.
constexpr std::array<std::string_view, 8> app_tools = {
    "estado_app", "listar_pastas_recentes", "abrir_projeto", "ler_projeto",
    "ir_para",    "editar_apresentacao",    "exportar",      "mudar_idioma"};

std::string in_quotes(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// The order of the listing: a reading time given as a text first, the latest first; two
// without one keep their order (the sort is stable).
bool read_later(const json *a, const json *b) {
    // Texts compare byte by byte, which follows time order while the times share one format and
    // zone. When neither side has a text the answer is false both ways, as the sort's strict
    // ordering requires.
    const bool ta = a != nullptr && a->is_string(), tb = b != nullptr && b->is_string();
    if (!ta || !tb)
        return ta && !tb;
    return a->get_ref<const std::string &>() > b->get_ref<const std::string &>();
}

// Every readable snapshot, newest reading first; equal or missing times keep listing order.
std::vector<json> listar_snapshots(const fs::path &exchange) {
    // A file that does not parse is skipped without a word, so one damaged snapshot does not hide
    // the others.
    std::vector<json> list;
    for (const auto &t : read_json_files(exchange / "projetos")) {
        if (auto v = parse_json_text(t))
            list.push_back(std::move(*v));
    }
    std::stable_sort(list.begin(), list.end(), [](const json &a, const json &b) {
        return read_later(json_member(a, "lidoEm"), json_member(b, "lidoEm"));
    });
    return list;
}

// What listar_projetos shows of one snapshot.
struct SnapshotSummary {
    // Both values are kept as JSON, not text, because they are shown just as the snapshot holds
    // them, null included.
    json project;
    json read_at;
    std::size_t parts = 0;
    std::size_t scenes = 0;
};

// Takes the summary from a parsed document. SummaryReader must give the same result for the same
// text, since summarise_snapshot uses whichever of the two fits; a `partes` or `cenas` that is not
// an array counts 0 in both.
SnapshotSummary summary_of(const json &s) {
    const json *parts = json_member(s, "partes");
    const json *scenes = json_member(s, "cenas");
    return {member_or_null(s, "projeto"), member_or_null(s, "lidoEm"),
            parts && parts->is_array() ? parts->size() : 0,
            scenes && scenes->is_array() ? scenes->size() : 0};
}

// Reads a snapshot's summary as the parser goes, keeping only the root object's `projeto` and
// `lidoEm` and the element counts of `partes` and `cenas` (a later member of the same name
// wins, as in the parsed document). Stops, marked `compound`, at a `projeto` or `lidoEm` that
// is an array or an object: the caller then parses the whole file to copy it.
class SummaryReader final : public nlohmann::json_sax<json> {
  public:
    // Tells a deliberate stop from a syntax error, since the walk ends with false in both cases.
    [[nodiscard]] bool compound() const { return m_compound; }
    // Callable on an expiring reader only: the summary is moved out, and the reader is spent
    // afterwards.
    [[nodiscard]] SnapshotSummary summary() && { return std::move(m_summary); }

    bool null() override {
        return scalar([] { return json(nullptr); });
    }
    bool boolean(bool v) override {
        return scalar([v] { return json(v); });
    }
    bool number_integer(number_integer_t v) override {
        return scalar([v] { return json(v); });
    }
    bool number_unsigned(number_unsigned_t v) override {
        return scalar([v] { return json(v); });
    }
    bool number_float(number_float_t v, const string_t &) override {
        return scalar([v] { return json(v); });
    }
    bool string(string_t &v) override {
        // The parser lets a handler move the string away. The move sits inside the lambda, so it
        // happens only when scalar() wants the value.
        return scalar([&v] { return json(std::move(v)); });
    }
    // JSON text has no binary values; the handler interface demands the method all the same.
    bool binary(binary_t &) override {
        return scalar([] { return json(); });
    }
    bool start_object(std::size_t) override { return start(false); }
    bool start_array(std::size_t) override { return start(true); }
    bool end_object() override { return end(); }
    bool end_array() override { return end(); }
    bool key(string_t &k) override {
        // Keys at deeper levels are ignored, so a `projeto` inside a part cannot replace the root
        // one. At most one of the two pointers is set, and an unrelated root key clears both, or
        // its value would land in the previous member.
        if (m_depth == 1) {
            m_copy = k == "projeto"  ? &m_summary.project
                     : k == "lidoEm" ? &m_summary.read_at
                                     : nullptr;
            m_count = k == "partes" ? &m_summary.parts : k == "cenas" ? &m_summary.scenes : nullptr;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string &,
                     const nlohmann::detail::exception &) override {
        // Ends the walk with m_compound still false, which makes summarise_snapshot leave the file
        // out.
        return false;
    }

  private:
    // A member of the root object sits at level 1, an element of its arrays at level 2.
    bool root_member() const { return m_depth == 1 && m_root_is_object; }
    // m_counting is set on entering a counted root array, so level 2 with it set means a direct
    // element of that array.
    bool in_counted_array() const { return m_depth == 2 && m_counting != nullptr; }

    // Takes a maker instead of a value, so no json is built for the scalars that are thrown away.
    // A scalar in a counted member resets its count: after "partes":[1,2] a second "partes":null
    // leaves 0.
    template <class F> bool scalar(F &&make) {
        if (root_member()) {
            if (m_copy != nullptr)
                *m_copy = make();
            else if (m_count != nullptr)
                *m_count = 0;
        } else if (in_counted_array()) {
            ++*m_counting;
        }
        return true;
    }
    // Handles both kinds of opening bracket. For {"partes":[{"id":1},[2]]} the root moves to level
    // 1 and the array to level 2 with counting on; the inner object and the inner array each add
    // one, while `id` and 2 sit at level 3 and add nothing, so the count is 2.
    bool start(bool is_array) {
        if (m_depth == 0) {
            m_root_is_object = !is_array;
        } else if (root_member()) {
            if (m_copy != nullptr) {
                m_compound = true;
                return false;
            }
            // The count restarts even when the value is an object, because a repeated member
            // replaces the earlier one; only an array turns counting on.
            if (m_count != nullptr) {
                *m_count = 0;
                if (is_array)
                    m_counting = m_count;
            }
        } else if (in_counted_array()) {
            ++*m_counting;
        }
        ++m_depth;
        return true;
    }
    bool end() {
        // Closing an element returns to level 2 and keeps counting on; closing the counted array
        // itself returns to level 1 and turns it off.
        if (--m_depth == 1)
            m_counting = nullptr;
        return true;
    }

    SnapshotSummary m_summary;
    std::size_t m_depth = 0;
    bool m_root_is_object = false;
    bool m_compound = false;
    // This pointer and the two below aim into this reader's own m_summary, so a copied or moved
    // reader would go on writing to the old one.
    json *m_copy = nullptr;            // the member being read, when it is copied
    std::size_t *m_count = nullptr;    // the member being read, when it is counted
    std::size_t *m_counting = nullptr; // the count that the current array's elements add to
};

// The summary of a snapshot's text; none when the text is not one JSON value (the same files
// that listar_snapshots leaves out).
std::optional<SnapshotSummary> summarise_snapshot(std::string_view text) {
    if (!utf8_valid(text))
        return std::nullopt;
    SummaryReader reader;
    if (walk_json(text, reader))
        return std::move(reader).summary();
    // A failed walk that is not compound means bad text. A compound stop says nothing about the
    // text after it, so the full parse below can still refuse the file.
    if (!reader.compound())
        return std::nullopt;
    const auto value = parse_json_no_bom(text);
    if (!value)
        return std::nullopt;
    return summary_of(*value);
}

// Returns a pointer into `list`, which must outlive it, or null when no name matches. When several
// snapshots share a name the first wins, and in the order of listar_snapshots that is the latest
// reading.
const json *achar_snapshot(const std::vector<json> &list, std::string_view name) {
    for (const auto &s : list) {
        const std::string *p = json_string_member(s, "projeto");
        if (p != nullptr && same_project(*p, name))
            return &s;
    }
    return nullptr;
}

// Cuts each item down to `keys`. Every key is written for every item, so the results have one
// shape whatever an item lacks.
json summarise(const json &list, std::initializer_list<std::string_view> keys) {
    json output = json::array();
    for (const auto &item : list) {
        json r = json::object();
        for (const auto c : keys)
            r[std::string(c)] = member_or_null(item, c);
        output.push_back(std::move(r));
    }
    return output;
}

Result<json> listar_projetos(const fs::path &exchange) {
    // Every file is read and parsed whole at each call, but only the four members shown are
    // kept: the listing builds no snapshot document.
    std::vector<SnapshotSummary> list;
    for (const auto &t : read_json_files(exchange / "projetos")) {
        if (auto r = summarise_snapshot(t))
            list.push_back(std::move(*r));
    }
    // Also reached when files exist but none can be summarised. The answer is then an object with
    // guidance, while the normal answer is a bare array.
    if (list.empty()) {
        return json{
            {"comoAdicionar",
             "Nenhum projeto foi lido no Brindlecote com a integração ligada. Peça à pessoa para, "
             "no app do Brindlecote: (1) conferir que \"Integrar com IA\" está ligado, (2) abrir o "
             "projeto (um repositório do GitHub ou uma pasta do computador) e (3) clicar em \"Ler "
             "o repositório\" ou \"Ler a pasta\" (ou \"Ler de novo\"). Depois chame "
             "listar_projetos outra vez."},
            {"projetos", json::array()}};
    }
    // Sorts by the same rule as listar_snapshots, so of two entries with one name the upper is the
    // one the project tools will use.
    std::stable_sort(list.begin(), list.end(),
                     [](const SnapshotSummary &a, const SnapshotSummary &b) {
                         return read_later(&a.read_at, &b.read_at);
                     });
    json output = json::array();
    for (auto &r : list) {
        output.push_back({{"projeto", std::move(r.project)},
                          {"lidoEm", std::move(r.read_at)},
                          {"partes", r.parts},
                          {"cenas", r.scenes}});
    }
    return output;
}

// propor_roteiro: writes the proposal and waits a little for the studio's verdict.
Result<json> propor_roteiro(const fs::path &exchange, const json &s, const json &arguments,
                            const Waits &waits) {
    const std::string *script = json_string_member(arguments, "roteiro");
    if (script == nullptr)
        return fail("Falta o roteiro (o conteúdo do brindlecote.json).");
    // The size is tested before the parse, so an oversized script is refused without the cost of
    // reading it.
    if (script->size() > limit_200kb)
        return fail("O roteiro passa de 200 KB: encurte os textos.");
    // Only the JSON syntax is checked and the parsed value is dropped; the script travels on as
    // the text received, and its content is for the app to judge.
    if (!parse_json_no_bom(*script))
        return fail("O roteiro não é um JSON válido. Envie só o conteúdo do "
                    "brindlecote.json, sem texto em volta.");
    // The dereference holds because achar_snapshot matches only snapshots whose `projeto` is a
    // text. The snapshot's spelling is used from here on, not the caller's, which may differ in
    // letter case.
    const std::string &project = *json_string_member(s, "projeto");
    const std::string id = fmt::format("{:x}", wall_clock_ms());
    if (auto r = create_folders(exchange / "propostas"); !r)
        return std::unexpected(r.error());
    // `criadoEm` is in whole seconds here, while requests to the app carry it in milliseconds.
    const json proposal{{"criadoEm", wall_clock_ms() / 1000},
                        {"id", id},
                        {"projeto", project},
                        {"roteiro", *script},
                        {"situacao", "pendente"}};
    // The path depends on the project name alone, so a new proposal replaces the project's
    // previous one, whatever its state.
    if (auto r = write_file(caminho_proposta(exchange, project), compact(proposal)); !r)
        return std::unexpected(r.error());

    const auto deadline = steady::now() + waits.proposal;
    for (;;) {
        // A file that is missing or unreadable at this moment counts as no verdict yet, and the
        // loop goes on.
        if (const auto p = ler_proposta(exchange, project)) {
            const std::string *pid = json_string_member(*p, "id");
            const std::string *status = json_string_member(*p, "situacao");
            // A later call for the same project may have replaced the file. Its verdict carries
            // another id and must not be reported as this script's; this call then waits out its
            // time and answers `pendente`.
            if (pid != nullptr && *pid == id && status != nullptr) {
                if (*status == "aplicado")
                    return json{{"avisos", member_or_null(*p, "problemas")},
                                {"proximoPasso", "O roteiro passou na conferência e já está na "
                                                 "apresentação: a pessoa deixou o app aplicar "
                                                 "sozinho."},
                                {"situacao", "aplicado"}};
                if (*status == "valido")
                    return json{{"avisos", member_or_null(*p, "problemas")},
                                {"proximoPasso",
                                 "O roteiro passou na conferência. A pessoa vê no app do "
                                 "Brindlecote e decide se aplica; consulte situacao_roteiro "
                                 "depois."},
                                {"situacao", "valido"}};
                if (*status == "problemas")
                    return json{{"problemas", member_or_null(*p, "problemas")},
                                {"proximoPasso", member_or_null(*p, "mensagem")},
                                {"situacao", "problemas"}};
            }
        }
        // Tested after the read, so the file is looked at at least once even with a zero wait, and
        // a verdict that lands during the last sleep is still seen. The proposal stays on disk.
        if (steady::now() >= deadline)
            return json{{"proximoPasso",
                         "O app do Brindlecote precisa estar aberto para conferir o roteiro. Ele "
                         "fica guardado e é conferido quando o app abrir; consulte "
                         "situacao_roteiro depois."},
                        {"situacao", "pendente"}};
        // The pause shrinks near the end: with 100 ms left it is 101 ms instead of 400, which puts
        // the last read just past the deadline.
        std::this_thread::sleep_for(
            std::min<steady::duration>(std::chrono::milliseconds(400),
                                       deadline - steady::now() + std::chrono::milliseconds(1)));
    }
}

// Runs the tools that work on one project. The project is resolved before the tool name is looked
// at, so an unknown tool with a bad project gets the project's failure.
Result<json> project_tool(const fs::path &exchange, std::string_view name, const json &arguments,
                          const Waits &waits) {
    const std::string *project = json_string_member(arguments, "projeto");
    if (project == nullptr)
        return fail("Falta o nome do projeto (veja listar_projetos).");
    // `s` points into `list`, so the list has to stay alive until the answer has been copied out
    // of it.
    const auto list = listar_snapshots(exchange);
    const json *s = achar_snapshot(list, *project);
    if (s == nullptr)
        return fail("Projeto " + in_quotes(*project) +
                    " não encontrado. Abra-o no app do Brindlecote e leia de novo, ou "
                    "veja listar_projetos.");
    if (name == "resumo_projeto") {
        json r = json::object();
        for (const char *c : {"projeto", "lidoEm", "resumo", "linguagens", "partes", "servicos",
                              "rotas", "agentes", "paginas", "funcionalidades"})
            r[c] = member_or_null(*s, c);
        return r;
    }
    // Parts are cut down to three members to keep the map small, while links and services are
    // passed on whole.
    if (name == "mapa") {
        const json *parts = json_member(*s, "partes");
        return json{{"partes", parts && parts->is_array()
                                   ? summarise(*parts, {"id", "nome", "camada"})
                                   : json(nullptr)},
                    {"ligacoes", member_or_null(*s, "ligacoes")},
                    {"servicos", member_or_null(*s, "servicos")}};
    }
    if (name == "listar_cenas") {
        const json *scenes = json_member(*s, "cenas");
        if (scenes && scenes->is_array())
            return summarise(*scenes, {"id", "titulo", "resumo"});
        // A snapshot without a list of scenes answers null, which stays distinct from an empty
        // list.
        return json(nullptr);
    }
    if (name == "descrever_cena") {
        const std::string *scene = json_string_member(arguments, "cena");
        if (scene == nullptr)
            return fail("Falta o id da cena (veja listar_cenas).");
        const json *scenes = json_member(*s, "cenas");
        if (scenes && scenes->is_array()) {
            for (const auto &c : *scenes) {
                const std::string *id = json_string_member(c, "id");
                // Scene ids must match exactly, letter case included, unlike project names, which
                // ignore ASCII case.
                if (id != nullptr && *id == *scene)
                    return c;
            }
        }
        // Also the answer when the snapshot has no list of scenes at all.
        return fail("Cena " + in_quotes(*scene) + " não encontrada.");
    }
    if (name == "instrucoes_roteiro") {
        if (const std::string *t = json_string_member(*s, "instrucoesRoteiro"))
            return json(*t);
        return fail(
            "Este projeto foi lido por uma versão antiga do app: leia de novo no Brindlecote.");
    }
    if (name == "propor_roteiro")
        return propor_roteiro(exchange, *s, arguments, waits);
    if (name == "situacao_roteiro") {
        // Reads the proposal as it stands now, without waiting. This is how a verdict that came
        // after propor_roteiro gave up is picked up.
        const auto p = ler_proposta(exchange, *json_string_member(*s, "projeto"));
        if (!p)
            return fail("Nenhum roteiro foi proposto para este projeto ainda.");
        return json{{"mensagem", member_or_null(*p, "mensagem")},
                    {"problemas", member_or_null(*p, "problemas")},
                    {"situacao", member_or_null(*p, "situacao")}};
    }
    // Names that no branch knows end here, so a tool added to the catalogue without a branch would
    // too.
    return fail("Ferramenta desconhecida: " + std::string(name));
}

// Writes a pending request for the app; answers its id.
Result<std::string> criar_pedido(const fs::path &exchange, std::string_view name,
                                 const json &arguments, std::uint64_t wait_ms) {
    // The folder is made on demand, since the first request may come before anything else has
    // created it.
    if (auto r = create_folders(exchange / "pedidos"); !r)
        return std::unexpected(r.error());
    auto id = random_hex(16);
    if (!id)
        return std::unexpected(id.error());
    // One clock reading serves both times, so their difference is exactly wait_ms. pedido_valido
    // accepts a span of 1 to 60000 ms, so a longer wait would make requests it refuses; the
    // default 55000 fits.
    const std::uint64_t created = wall_clock_ms();
    const json request{{"acao", name},        {"args", arguments},
                       {"criadoEm", created}, {"expiraEm", created + wait_ms},
                       {"id", *id},           {"situacao", "pendente"}};
    // Dereferenced without a test: caminho_pedido accepts only 32 hex digits, the length that 16
    // bytes make, so the id above must keep that size.
    const auto path = *caminho_pedido(exchange, *id);
    // Held until the return, so another holder of this lock cannot see the request half created.
    auto lock = RequestLock::take(path);
    if (!lock)
        return std::unexpected(lock.error());
    if (auto r = write_file(path, compact(request)); !r)
        return std::unexpected(r.error());
    return id;
}

// Polls the request every 40 ms until the app answers or the wait ends. An answer, once read, is
// removed with the request; a request still claimed at the end stays (the app may answer it
// late, and sweeps it later).
Result<json> aguardar_pedido(const fs::path &exchange, const std::string &id,
                             std::uint64_t wait_ms) {
    const auto path = *caminho_pedido(exchange, id);
    const auto deadline = steady::now() + std::chrono::milliseconds(wait_ms);
    // One more second for a round that could not settle the request. With a 15000 ms wait, a lock
    // still busy at the deadline is tried again until 16000 ms.
    const auto grace_end = deadline + std::chrono::seconds(1);
    for (;;) {
        // Sampled before the file is read, so when it is true the state seen below is from after
        // the deadline.
        const bool late = steady::now() >= deadline;
        // Set when this round settles nothing: the lock was not obtained, or an expired request
        // could not be removed.
        bool blocked = false;
        {
            // Reading the state and removing the file happen under one lock, so a request cannot
            // be claimed between the two. The inner block releases it before the sleep, or the
            // other side would be shut out for most of the wait.
            auto lock = RequestLock::take(path);
            if (!lock) {
                blocked = true;
            } else {
                // A request that is gone or unreadable ends the wait at once, since no answer can
                // come through it.
                const auto request = ler_json(path);
                if (!request)
                    return fail("Pedido cancelado. Envie de novo com o app aberto.");
                const std::string *status = json_string_member(*request, "situacao");
                // A missing state becomes an empty text, which is treated like an unclaimed
                // request and removed at the deadline.
                const std::string state = status ? *status : std::string();
                if (state == "feito" || state == "erro") {
                    // Read: no one needs the answer any more. A removal that fails is left to
                    // the app's sweep.
                    std::error_code ec;
                    fs::remove(path, ec);
                }
                // Finished states are tested before `late`, so an answer that arrives at the last
                // moment is delivered and not reported as a timeout.
                if (state == "feito")
                    return member_or_null(*request, "resultado");
                if (state == "erro") {
                    if (const std::string *m = json_string_member(*request, "mensagem"))
                        return fail(*m);
                    return fail("A ação falhou no app.");
                }
                // Given as a value and not as a failure, because the action is under way and
                // sending it again could run it twice.
                if (late && state == "fazendo")
                    return json{{"id", id},
                                {"mensagem", "Ainda fazendo; veja estado_app. Não envie a mesma "
                                             "ação de novo."},
                                {"situacao", "fazendo"}};
                // The failure text promises that the request will not run later, so it is returned
                // only when the removal really took the file away. Otherwise the loop retries
                // within the grace second.
                if (late && state != "fazendo") {
                    std::error_code ec;
                    if (fs::remove(path, ec) && !ec)
                        return fail("O app não respondeu a tempo. O pedido foi apagado e não será "
                                    "executado depois. Abra o app e envie de novo.");
                    blocked = true;
                }
            }
        }
        // The file may remain on disk after this answer; pedido_valido refuses it once its
        // `expiraEm` has passed.
        if (blocked && late && steady::now() > grace_end)
            return fail("Pedido indisponível; não será executado depois. Abra o app e "
                        "envie outro pedido.");
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
}

// Hands one action to the app: checks the arguments, picks the wait, writes the request, then
// polls for its answer.
Result<json> app_tool(const fs::path &exchange, std::string_view name, const json &arguments,
                      const Waits &waits) {
    // Measured in compact form, the form in which the arguments are written to the request file.
    if (!arguments.is_object() || compact(arguments).size() > limit_200kb)
        return fail("Argumentos inválidos ou maiores que 200 KB.");
    // Only a JSON true in `ler` gives abrir_projeto the long wait; the text "true" or the number 1
    // leaves it with the short one.
    const json *read_after = json_member(arguments, "ler");
    const bool long_wait =
        name == "ler_projeto" || (name == "abrir_projeto" && read_after &&
                                  read_after->is_boolean() && read_after->get<bool>());
    // The same wait sets the request's expiry and the polling time, so the request lapses at about
    // the moment this side stops waiting.
    const std::uint64_t wait = long_wait ? waits.long_ms : waits.short_ms;
    auto id = criar_pedido(exchange, name, arguments, wait);
    if (!id)
        return std::unexpected(id.error());
    return aguardar_pedido(exchange, *id, wait);
}

} // namespace

// Sorts the tools into three routes. listar_projetos is taken out before project_tool because it
// has no `projeto` argument, which that function demands first; every other name, unknown ones
// included, goes there.
Result<json> chamar_ferramenta(const fs::path &exchange, std::string_view name,
                               const json &arguments, const Waits &waits) {
    if (std::find(app_tools.begin(), app_tools.end(), name) != app_tools.end())
        return app_tool(exchange, name, arguments, waits);
    if (name == "listar_projetos")
        return listar_projetos(exchange);
    return project_tool(exchange, name, arguments, waits);
}

} // namespace brindlecote::mcp
