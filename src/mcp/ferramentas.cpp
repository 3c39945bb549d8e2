// The sixteen tools: six that read the published snapshots, two that hand a script to the
// studio and wait for its verdict, eight that leave a request for the open app and wait for it.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/random.h>
#include <thread>

#include <fmt/format.h>

#include "mcp/servidor.hpp"
#include "util/utf8.hpp"

namespace brindlecote::mcp {

namespace {

using relogio = std::chrono::steady_clock;

// Routes a tool call by name along one of three paths, which reach the app only through JSON files
// under the folder `troca`. Listing and project tools read the snapshots in `projetos` again on
// each call, so nothing is cached between calls. A script is stored under `propostas` and an app
// action under `pedidos`; the call then polls that same file until its `situacao` changes or the
// wait runs out. Proposals are matched by the id written into them, while requests have a file of
// their own and are touched only under its lock. Failures travel back as the error side of the
// result, with text meant for the assistant to show or act on.
constexpr std::size_t limite_200kb = 204'800;

// Names tested first by chamar_ferramenta, so these tools work without any snapshot. An app tool
// left out of this array would fall through to ferramenta_de_projeto, which asks for a project and
// then reports the name as unknown.
constexpr std::array<std::string_view, 8> ferramentas_app = {
    "estado_app", "listar_pastas_recentes", "abrir_projeto", "ler_projeto",
    "ir_para",    "editar_apresentacao",    "exportar",      "mudar_idioma"};

// The pointer leads into `obj` and lasts only as long as that document does, so do not call this
// on a temporary. A value that is not an object is treated like one without the member, which lets
// callers pass array items unchecked.
const json *membro(const json &obj, std::string_view chave) {
    if (!obj.is_object())
        return nullptr;
    const auto it = obj.find(chave);
    return it == obj.end() ? nullptr : &*it;
}

// A missing member and one stored as null both come out as null, so answers built with this keep a
// fixed set of keys whatever the snapshot lacks.
json copia(const json &obj, std::string_view chave) {
    const json *m = membro(obj, chave);
    return m ? *m : json(nullptr);
}

// Null both for a missing member and for one of another type, so one test covers the two. The text
// is borrowed from `obj`, not copied.
const std::string *texto(const json &obj, std::string_view chave) {
    const json *m = membro(obj, chave);
    return m && m->is_string() ? &m->get_ref<const std::string &>() : nullptr;
}

std::string aspas(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The order of the listing: a reading time given as a text first, the latest first; two
// without one keep their order (the sort is stable).
bool lido_antes(const json *a, const json *b) {
    // The two callers mark a missing time differently: listar_snapshots passes a null pointer,
    // listar_projetos a pointer to a JSON null. Both must count as having no time.
    const bool ta = a != nullptr && a->is_string(), tb = b != nullptr && b->is_string();
    if (!ta || !tb)
        return ta && !tb;
    // Compares bytes, not dates: "2025-03-02T00:00:00.000Z" comes before
    // "2025-03-01T12:00:00.000Z" in the list because its text is greater. This matches time order
    // only while the times share one format. Equal texts give false both ways, as the sort
    // requires.
    return a->get_ref<const std::string &>() > b->get_ref<const std::string &>();
}

// Every readable snapshot, newest reading first; equal or missing times keep listing order.
std::vector<json> listar_snapshots(const fs::path &troca) {
    std::vector<json> lista;
    for (const auto &t : ler_arquivos_json(troca / "projetos")) {
        if (auto v = ler_json_texto(t))
            lista.push_back(std::move(*v));
    }
    // achar_snapshot takes the first match, so this order is what makes the newest reading win
    // when two files name the same project.
    std::stable_sort(lista.begin(), lista.end(), [](const json &a, const json &b) {
        return lido_antes(membro(a, "lidoEm"), membro(b, "lidoEm"));
    });
    return lista;
}

// What listar_projetos shows of one snapshot.
struct ResumoSnapshot {
    json projeto;
    json lido_em;
    std::size_t partes = 0;
    std::size_t cenas = 0;
};

// Must give the same result as LeitorResumo for the same text, since resumir_snapshot uses either
// one: a `partes` or `cenas` that is not an array counts as 0.
ResumoSnapshot resumo_de(const json &s) {
    const json *partes = membro(s, "partes");
    const json *cenas = membro(s, "cenas");
    return {copia(s, "projeto"), copia(s, "lidoEm"), partes && partes->is_array() ? partes->size() : 0,
            cenas && cenas->is_array() ? cenas->size() : 0};
}

// Reads a snapshot's summary as the parser goes, keeping only the root object's `projeto` and
// `lidoEm` and the element counts of `partes` and `cenas` (a later member of the same name
// wins, as in the parsed document). Stops, marked `composto`, at a `projeto` or `lidoEm` that
// is an array or an object: the caller then parses the whole file to copy it.
class LeitorResumo final : public nlohmann::json_sax<json> {
  public:
    [[nodiscard]] bool composto() const { return m_composto; }
    [[nodiscard]] ResumoSnapshot resumo() && { return std::move(m_r); }

    bool null() override { return escalar([] { return json(nullptr); }); }
    bool boolean(bool v) override { return escalar([v] { return json(v); }); }
    bool number_integer(number_integer_t v) override { return escalar([v] { return json(v); }); }
    bool number_unsigned(number_unsigned_t v) override { return escalar([v] { return json(v); }); }
    bool number_float(number_float_t v, const string_t &) override {
        return escalar([v] { return json(v); });
    }
    // The text is moved out of the parser's buffer, but only when the member is being kept: the
    // lambda does not run for a text that is skipped or merely counted.
    bool string(string_t &v) override { return escalar([&v] { return json(std::move(v)); }); }
    bool binary(binary_t &) override { return escalar([] { return json(); }); }
    bool start_object(std::size_t) override { return inicio(false); }
    bool start_array(std::size_t) override { return inicio(true); }
    bool end_object() override { return fim(); }
    bool end_array() override { return fim(); }
    bool key(string_t &k) override {
        // Keys deeper than the root object are ignored, so a `projeto` inside a scene changes
        // nothing. Both pointers are set again at each root key, which leaves at most one non-null
        // and clears the choice made for the previous member. They point into this object's own
        // m_r, so the reader must not be copied or moved while parsing.
        if (m_nivel == 1) {
            m_copia = k == "projeto" ? &m_r.projeto : k == "lidoEm" ? &m_r.lido_em : nullptr;
            m_conta = k == "partes" ? &m_r.partes : k == "cenas" ? &m_r.cenas : nullptr;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override {
        return false;
    }

  private:
    // A member of the root object sits at level 1, an element of its arrays at level 2.
    bool membro_da_raiz() const { return m_nivel == 1 && m_raiz_objeto; }
    bool elemento_contado() const { return m_nivel == 2 && m_contando != nullptr; }

    // Handles a value with no children. For a root member it stores the value, or sets the count
    // to 0 when `partes` or `cenas` is not an array; that also discards the count of an earlier
    // member with the same name. Inside a counted array it adds one element.
    template <class F> bool escalar(F &&criar) {
        if (membro_da_raiz()) {
            if (m_copia != nullptr)
                *m_copia = criar();
            else if (m_conta != nullptr)
                *m_conta = 0;
        } else if (elemento_contado()) {
            ++*m_contando;
        }
        return true;
    }
    // Uses the level before entering, so a container is judged as a member or element of its
    // parent. For {"partes":[{"id":1},[2,3]]} the outer array sets the count to 0 and starts
    // counting at level 2; the object and the inner array add one each, and their contents sit at
    // level 3 and add nothing, giving 2.
    bool inicio(bool arranjo) {
        if (m_nivel == 0) {
            m_raiz_objeto = !arranjo;
        } else if (membro_da_raiz()) {
            if (m_copia != nullptr) {
                // Set before returning false, because the false alone looks to the caller like
                // text that was refused.
                m_composto = true;
                return false;
            }
            if (m_conta != nullptr) {
                *m_conta = 0;
                // An object under `partes` or `cenas` leaves m_contando null, so its members are
                // not counted and the result stays 0.
                if (arranjo)
                    m_contando = m_conta;
            }
        } else if (elemento_contado()) {
            ++*m_contando;
        }
        ++m_nivel;
        return true;
    }
    bool fim() {
        // Back at level 1 the counted array has ended. Without the reset, the contents of the next
        // root member would be added to its count.
        if (--m_nivel == 1)
            m_contando = nullptr;
        return true;
    }

    ResumoSnapshot m_r;
    std::size_t m_nivel = 0;
    bool m_raiz_objeto = false;
    bool m_composto = false;
    json *m_copia = nullptr;          // the member being read, when it is copied
    std::size_t *m_conta = nullptr;   // the member being read, when it is counted
    std::size_t *m_contando = nullptr; // the count that the current array's elements add to
};

// The summary of a snapshot's text; none when the text is not one JSON value (the same files
// that listar_snapshots leaves out).
std::optional<ResumoSnapshot> resumir_snapshot(std::string_view texto) {
    if (!utf8_valid(texto))
        return std::nullopt;
    LeitorResumo leitor;
    // False has two meanings here, bad text or a reader that stopped itself, and composto() tells
    // them apart.
    if (percorrer_json(texto, leitor))
        return std::move(leitor).resumo();
    if (!leitor.composto())
        return std::nullopt;
    // The first pass stopped partway, so the rest of the text has not been checked yet; this full
    // parse can still refuse it.
    const auto valor = analisar_json(texto);
    if (!valor)
        return std::nullopt;
    return resumo_de(*valor);
}

// Snapshots whose `projeto` is not a text are skipped, so a result that is not null has one and
// callers may dereference texto(*s, "projeto"). The pointer leads into `lista`, which must outlive
// it.
const json *achar_snapshot(const std::vector<json> &lista, std::string_view nome) {
    for (const auto &s : lista) {
        const std::string *p = texto(s, "projeto");
        if (p != nullptr && mesmo_projeto(*p, nome))
            return &s;
    }
    return nullptr;
}

// Yields one object per item, in the same order. An item that is not an object still yields an
// entry, with null under every key.
json resumir(const json &lista, std::initializer_list<std::string_view> chaves) {
    json saida = json::array();
    for (const auto &item : lista) {
        json r = json::object();
        for (const auto c : chaves)
            r[std::string(c)] = copia(item, c);
        saida.push_back(std::move(r));
    }
    return saida;
}

SaidaFerramenta listar_projetos(const fs::path &troca) {
    // Every file is read and parsed whole at each call, but only the four members shown are
    // kept: the listing builds no snapshot document.
    std::vector<ResumoSnapshot> lista;
    for (const auto &t : ler_arquivos_json(troca / "projetos")) {
        if (auto r = resumir_snapshot(t))
            lista.push_back(std::move(*r));
    }
    // The answer changes shape here: an object with instructions when there is nothing to list, a
    // plain array otherwise. It is a success, not an error.
    if (lista.empty()) {
        return json{
            {"comoAdicionar",
             "Nenhum projeto foi lido no Brindlecote com a integração ligada. Peça à pessoa para, "
             "no app do Brindlecote: (1) conferir que \"Integrar com IA\" está ligado, (2) abrir o "
             "projeto (um repositório do GitHub ou uma pasta do computador) e (3) clicar em \"Ler "
             "o repositório\" ou \"Ler a pasta\" (ou \"Ler de novo\"). Depois chame "
             "listar_projetos outra vez."},
            {"projetos", json::array()}};
    }
    std::stable_sort(lista.begin(), lista.end(),
                     [](const ResumoSnapshot &a, const ResumoSnapshot &b) {
                         return lido_antes(&a.lido_em, &b.lido_em);
                     });
    json saida = json::array();
    for (auto &r : lista) {
        saida.push_back({{"projeto", std::move(r.projeto)},
                         {"lidoEm", std::move(r.lido_em)},
                         {"partes", r.partes},
                         {"cenas", r.cenas}});
    }
    return saida;
}

// propor_roteiro: writes the proposal and waits a little for the studio's verdict.
SaidaFerramenta propor_roteiro(const fs::path &troca, const json &s, const json &argumentos,
                               const Esperas &esperas) {
    const std::string *roteiro = texto(argumentos, "roteiro");
    if (roteiro == nullptr)
        return std::unexpected("Falta o roteiro (o conteúdo do brindlecote.json).");
    // Counts bytes, not characters, and accepts exactly 204,800. It comes before the parse so that
    // an oversized text is turned away without being parsed.
    if (roteiro->size() > limite_200kb)
        return std::unexpected("O roteiro passa de 200 KB: encurte os textos.");
    // The parsed value is thrown away: the proposal stores the script as the text received, so its
    // spacing and key order reach the studio unchanged.
    if (!analisar_json(*roteiro))
        return std::unexpected("O roteiro não é um JSON válido. Envie só o conteúdo do "
                               "brindlecote.json, sem texto em volta.");
    const std::string &projeto = *texto(s, "projeto");
    // The time in milliseconds written in hexadecimal, for example 1000 becomes "3e8". The loop
    // below uses it to recognise its own proposal.
    const std::string id = fmt::format("{:x}", agora_ms());
    if (auto r = criar_pastas(troca / "propostas"); !r)
        return std::unexpected(r.error().code);
    // In seconds, unlike the `criadoEm` of a request, which criar_pedido writes in milliseconds.
    const json proposta{{"criadoEm", agora_ms() / 1000},
                        {"id", id},
                        {"projeto", projeto},
                        {"roteiro", *roteiro},
                        {"situacao", "pendente"}};
    // The path depends only on the project, so a new proposal takes the place of the previous one,
    // verdict included.
    if (auto r = gravar_arquivo(caminho_proposta(troca, projeto), compacto(proposta)); !r)
        return std::unexpected(r.error().code);

    const auto prazo = relogio::now() + esperas.proposta;
    for (;;) {
        if (const auto p = ler_proposta(troca, projeto)) {
            const std::string *pid = texto(*p, "id");
            const std::string *situacao = texto(*p, "situacao");
            // Another call may have replaced the file in the meantime. Its verdict must not be
            // reported as ours, so a different id is ignored and this call ends as `pendente` at
            // the deadline. A `situacao` other than the three below also keeps the loop waiting.
            if (pid != nullptr && *pid == id && situacao != nullptr) {
                if (*situacao == "aplicado")
                    return json{{"avisos", copia(*p, "problemas")},
                                {"proximoPasso", "O roteiro passou na conferência e já está na "
                                                 "apresentação: a pessoa deixou o app aplicar "
                                                 "sozinho."},
                                {"situacao", "aplicado"}};
                if (*situacao == "valido")
                    return json{{"avisos", copia(*p, "problemas")},
                                {"proximoPasso",
                                 "O roteiro passou na conferência. A pessoa vê no app do "
                                 "Brindlecote e decide se aplica; consulte situacao_roteiro "
                                 "depois."},
                                {"situacao", "valido"}};
                if (*situacao == "problemas")
                    return json{{"problemas", copia(*p, "problemas")},
                                {"proximoPasso", copia(*p, "mensagem")},
                                {"situacao", "problemas"}};
            }
        }
        // Tested after the read, so the file is looked at once even with a wait of zero. The
        // proposal stays on disk for situacao_roteiro to find.
        if (relogio::now() >= prazo)
            return json{{"proximoPasso",
                         "O app do Brindlecote precisa estar aberto para conferir o roteiro. Ele "
                         "fica guardado e é conferido quando o app abrir; consulte "
                         "situacao_roteiro depois."},
                        {"situacao", "pendente"}};
        // Shortens the last pause so the call does not overrun by a whole step: with 150 ms left
        // it sleeps about 151 ms instead of 400. The extra millisecond puts the next check past
        // the deadline, after one final read.
        std::this_thread::sleep_for(std::min<relogio::duration>(
            std::chrono::milliseconds(400), prazo - relogio::now() + std::chrono::milliseconds(1)));
    }
}

// Finds the project before looking at the tool name, so an unknown tool is reported as such only
// when `projeto` names a known project. `s` points into the local `lista`, so each answer has to
// be a copy.
SaidaFerramenta ferramenta_de_projeto(const fs::path &troca, std::string_view nome,
                                      const json &argumentos, const Esperas &esperas) {
    const std::string *projeto = texto(argumentos, "projeto");
    if (projeto == nullptr)
        return std::unexpected("Falta o nome do projeto (veja listar_projetos).");
    const auto lista = listar_snapshots(troca);
    const json *s = achar_snapshot(lista, *projeto);
    if (s == nullptr)
        return std::unexpected("Projeto " + aspas(*projeto) +
                               " não encontrado. Abra-o no app do Brindlecote e leia de novo, ou "
                               "veja listar_projetos.");
    if (nome == "resumo_projeto") {
        json r = json::object();
        for (const char *c : {"projeto", "lidoEm", "resumo", "linguagens", "partes", "servicos",
                              "rotas", "agentes", "paginas", "funcionalidades"})
            r[c] = copia(*s, c);
        return r;
    }
    if (nome == "mapa") {
        const json *partes = membro(*s, "partes");
        return json{{"partes", partes && partes->is_array()
                                   ? resumir(*partes, {"id", "nome", "camada"})
                                   : json(nullptr)},
                    {"ligacoes", copia(*s, "ligacoes")},
                    {"servicos", copia(*s, "servicos")}};
    }
    if (nome == "listar_cenas") {
        const json *cenas = membro(*s, "cenas");
        if (cenas && cenas->is_array())
            return resumir(*cenas, {"id", "titulo", "resumo"});
        // A snapshot without a scene list answers null rather than an error, which differs from a
        // list that is present but empty.
        return json(nullptr);
    }
    if (nome == "descrever_cena") {
        const std::string *cena = texto(argumentos, "cena");
        if (cena == nullptr)
            return std::unexpected("Falta o id da cena (veja listar_cenas).");
        const json *cenas = membro(*s, "cenas");
        if (cenas && cenas->is_array()) {
            for (const auto &c : *cenas) {
                const std::string *id = texto(c, "id");
                if (id != nullptr && *id == *cena)
                    return c;
            }
        }
        return std::unexpected("Cena " + aspas(*cena) + " não encontrada.");
    }
    if (nome == "instrucoes_roteiro") {
        if (const std::string *t = texto(*s, "instrucoesRoteiro"))
            return json(*t);
        return std::unexpected(
            "Este projeto foi lido por uma versão antiga do app: leia de novo no Brindlecote.");
    }
    if (nome == "propor_roteiro")
        return propor_roteiro(troca, *s, argumentos, esperas);
    if (nome == "situacao_roteiro") {
        // Looks up by the name stored in the snapshot, as propor_roteiro does when writing, not by
        // the spelling the assistant sent.
        const auto p = ler_proposta(troca, *texto(*s, "projeto"));
        if (!p)
            return std::unexpected("Nenhum roteiro foi proposto para este projeto ainda.");
        return json{{"mensagem", copia(*p, "mensagem")},
                    {"problemas", copia(*p, "problemas")},
                    {"situacao", copia(*p, "situacao")}};
    }
    return std::unexpected("Ferramenta desconhecida: " + std::string(nome));
}

// Writes a pending request for the app; answers its id.
std::expected<std::string, std::string> criar_pedido(const fs::path &troca, std::string_view nome,
                                                     const json &argumentos,
                                                     std::uint64_t espera_ms) {
    if (auto r = criar_pastas(troca / "pedidos"); !r)
        return std::unexpected(r.error().code);
    unsigned char bytes[16];
    std::size_t lidos = 0;
    // getrandom may be interrupted by a signal or return fewer bytes than asked, so the loop goes
    // on from where it stopped until all 16 are filled.
    while (lidos < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + lidos, sizeof bytes - lidos, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::unexpected(std::string(std::strerror(errno)));
        lidos += static_cast<std::size_t>(n);
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string id;
    // Two digits per byte, high half first: 0xA3 gives "a3". Sixteen bytes make the 32 hex digits
    // that a request id must have, which is why the result of caminho_pedido is dereferenced
    // without a check.
    for (const unsigned char b : bytes) {
        id += hex[b >> 4];
        id += hex[b & 0xF];
    }
    const std::uint64_t criado = agora_ms();
    // `expiraEm` uses the same wait that aguardar_pedido is given. pedido_valido accepts a window
    // of at most 60 s, so the configured waits must stay within that.
    const json pedido{{"acao", nome},          {"args", argumentos},
                      {"criadoEm", criado},    {"expiraEm", criado + espera_ms},
                      {"id", id},              {"situacao", "pendente"}};
    const auto caminho = *caminho_pedido(troca, id);
    // Held until the function returns, so whoever takes the same lock sees the request only once
    // it is written.
    auto trava = TravaPedido::travar(caminho);
    if (!trava)
        return std::unexpected(trava.error().code);
    if (auto r = gravar_arquivo(caminho, compacto(pedido)); !r)
        return std::unexpected(r.error().code);
    return id;
}

// Polls the request every 40 ms until the app answers or the wait ends.
SaidaFerramenta aguardar_pedido(const fs::path &troca, const std::string &id,
                                std::uint64_t espera_ms) {
    const auto caminho = *caminho_pedido(troca, id);
    // Counted on the steady clock, so a change of the system time neither shortens nor stretches
    // the wait. It starts after the request was written, so the full wait is still given from
    // here.
    const auto prazo = relogio::now() + std::chrono::milliseconds(espera_ms);
    const auto tolerancia = prazo + std::chrono::seconds(1);
    for (;;) {
        // Read before the file, so a late pass still looks at the request once more and an answer
        // that arrived just in time is returned instead of a timeout.
        const bool atrasado = relogio::now() >= prazo;
        bool bloqueado = false;
        {
            // The lock covers both the reading of the state and the removal below, so a holder of
            // the same lock cannot start the action between the two. The block ends before the
            // pause, leaving the lock free for the app.
            auto trava = TravaPedido::travar(caminho);
            if (!trava) {
                bloqueado = true;
            } else {
                const auto pedido = ler_json_arquivo(caminho);
                if (!pedido)
                    return std::unexpected("Pedido cancelado. Envie de novo com o app aberto.");
                const std::string *situacao = texto(*pedido, "situacao");
                // A missing `situacao` becomes an empty text, handled like a request not yet
                // started: polled until the deadline, then removed.
                const std::string estado = situacao ? *situacao : std::string();
                if (estado == "feito")
                    return copia(*pedido, "resultado");
                if (estado == "erro") {
                    if (const std::string *m = texto(*pedido, "mensagem"))
                        return std::unexpected(*m);
                    return std::unexpected("A ação falhou no app.");
                }
                // The action is already running, so the file is left for the app to finish, and
                // the answer is a success that tells the assistant not to send it twice.
                if (atrasado && estado == "fazendo")
                    return json{{"id", id},
                                {"mensagem", "Ainda fazendo; veja estado_app. Não envie a mesma "
                                             "ação de novo."},
                                {"situacao", "fazendo"}};
                if (atrasado && estado != "fazendo") {
                    std::error_code ec;
                    // Only a removal that really happened permits the promise that the request
                    // will not run. If the file was not removed, the loop treats the pass as
                    // blocked and tries again.
                    if (fs::remove(caminho, ec) && !ec)
                        return std::unexpected(
                            "O app não respondeu a tempo. O pedido foi apagado e não será "
                            "executado depois. Abra o app e envie de novo.");
                    bloqueado = true;
                }
            }
        }
        // One second of grace after the deadline for a lock held by someone else or a failed
        // removal. Without this limit, a lock that is never released would keep the call waiting
        // forever.
        if (bloqueado && atrasado && relogio::now() > tolerancia)
            return std::unexpected("Pedido indisponível; não será executado depois. Abra o app e "
                                   "envie outro pedido.");
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
}

SaidaFerramenta ferramenta_de_app(const fs::path &troca, std::string_view nome,
                                  const json &argumentos, const Esperas &esperas) {
    // The size is measured on the compact form, the one written inside the request, so white space
    // sent by the client does not count.
    if (!argumentos.is_object() || compacto(argumentos).size() > limite_200kb)
        return std::unexpected("Argumentos inválidos ou maiores que 200 KB.");
    // Reading a project takes the long wait, also when abrir_projeto is asked to read. Only a JSON
    // true counts: "ler": "true" as a text gets the short wait.
    const json *ler = membro(argumentos, "ler");
    const bool longa =
        nome == "ler_projeto" || (nome == "abrir_projeto" && ler && ler->is_boolean() && ler->get<bool>());
    const std::uint64_t espera = longa ? esperas.longa_ms : esperas.curta_ms;
    auto id = criar_pedido(troca, nome, argumentos, espera);
    if (!id)
        return std::unexpected(id.error());
    return aguardar_pedido(troca, *id, espera);
}

} // namespace

// The two early tests matter: app tools and listar_projetos need no `projeto` argument, while
// whatever reaches the last line is refused without one.
SaidaFerramenta chamar_ferramenta(const fs::path &troca, std::string_view nome,
                                  const json &argumentos, const Esperas &esperas) {
    if (std::find(ferramentas_app.begin(), ferramentas_app.end(), nome) != ferramentas_app.end())
        return ferramenta_de_app(troca, nome, argumentos, esperas);
    if (nome == "listar_projetos")
        return listar_projetos(troca);
    return ferramenta_de_projeto(troca, nome, argumentos, esperas);
}

} // namespace brindlecote::mcp
