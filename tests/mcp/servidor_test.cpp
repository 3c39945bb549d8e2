// The --mcp server: the wire format line by line, the catalogue, and every tool against a
// published fixture snapshot, with a thread standing in for the app where a tool waits for it.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

#include "auxiliar.hpp"
#include "mcp/app.hpp"
#include "mcp/servidor.hpp"

// Most tests hand one request line to responder_linha in process, then compare the returned text,
// the parsed result or the files left in the exchange directory. The base fixture gives a test its
// own directory with the integration switched on, and its helpers stack up: linha parses one
// answer, ferramenta unwraps a tool call, and valor and falha_de demand success or failure.
// PedidosAoApp adds a thread that answers request files while the call blocks, so both sides meet
// only through that directory. The last tests spawn the real executable and check its output
// stream and exit status.
extern char **environ;

namespace brindlecote::mcp {
namespace {

using test::TempDir;

// Short enough for a quick suite, long enough for a loaded machine to answer within them.
const Esperas curtas{1'500, 3'000, std::chrono::milliseconds(1'500)};

class Servidor : public ::testing::Test {
  protected:
    Servidor() : troca(test::troca(dados)) { test::ligar(troca); }

    // An empty result means the server stays silent for this line, which is correct for blank
    // lines and notifications. Text that is not JSON makes the parse throw, and that fails the
    // test.
    std::optional<json> linha(std::string_view l) {
        auto r = responder_linha(l, troca, curtas);
        if (!r)
            return std::nullopt;
        EXPECT_EQ(r->find('\n'), std::string::npos) << "an answer is one line";
        return json::parse(*r);
    }
    // tools/call through the wire; answers {isError, text}.
    std::pair<bool, std::string> ferramenta(std::string nome, json args) {
        json pedido{{"id", 1}, {"jsonrpc", "2.0"}, {"method", "tools/call"},
                    {"params", {{"name", std::move(nome)}}}};
        // A discarded value is the marker for sending no arguments member at all. That differs
        // from null, which would go out as null and which JanelaEArgumentos expects to be refused.
        if (!args.is_discarded())
            pedido["params"]["arguments"] = std::move(args);
        // The request carries an id, so it is no notification and an answer is due; r is therefore
        // dereferenced without a check.
        const auto r = linha(pedido.dump());
        const auto &res = r->at("result");
        EXPECT_EQ(res.at("content").size(), 1u);
        EXPECT_EQ(res.at("content")[0].at("type"), "text");
        return {res.at("isError").get<bool>(), res.at("content")[0].at("text").get<std::string>()};
    }
    // For tools expected to succeed. An error text is plain prose and would make the parser throw,
    // so on failure the text goes into the test message and a null value is returned.
    json valor(std::string nome, json args) {
        auto [erro, texto] = ferramenta(std::move(nome), std::move(args));
        EXPECT_FALSE(erro) << texto;
        return erro ? json() : json::parse(texto);
    }
    // The mirror of valor, for calls expected to fail. The text is returned unparsed, because
    // error messages are prose and not JSON.
    std::string falha_de(std::string nome, json args) {
        auto [erro, texto] = ferramenta(std::move(nome), std::move(args));
        EXPECT_TRUE(erro) << texto;
        return texto;
    }
    // The snapshot calls itself octo/Loja while its file is loja.json. The tests address it by the
    // name stored inside, in varying letter case.
    void publicar_fixtura() {
        test::escrever(troca / "projetos" / "loja.json",
                        test::ler(test::fixtura("snapshot-loja.json")));
    }
    // One entry per logged tool call, in the order written. A line feed at the end of the file
    // adds no empty entry.
    std::vector<std::string> linhas_registro() {
        std::vector<std::string> v;
        std::stringstream s(test::ler(troca / "registro.jsonl"));
        for (std::string l; std::getline(s, l);)
            v.push_back(l);
        return v;
    }
    // Must stay declared before troca: members are initialised in declaration order, and the
    // constructor computes troca from dados.
    TempDir dados;
    fs::path troca;
};

TEST_F(Servidor, LinhasCruas) {
    // Unclosed brackets 100,000 deep: the parser has to answer with an ordinary parse error and
    // not exhaust the stack by recursing into them.
    const std::string fundo(100'000, '[');
    // An empty optional stands for no answer: blank input, a batch array, a bare scalar and an
    // object without an id. A null id still counts as present and is answered. A missing,
    // non-string or wrongly cased method gives -32601, while broken JSON gives -32700 with a null
    // id, since no id could be read from it.
    const std::pair<std::string, std::optional<std::string>> casos[] = {
        {"", std::nullopt},
        {" \t ", std::nullopt},
        {"\xc2\xa0\xe2\x80\x83", std::nullopt}, // Unicode spaces
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", std::nullopt},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", std::nullopt},
        {"42", std::nullopt},
        {R"("ping")", std::nullopt},
        {R"({"id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":{"x":[1]},"method":"ping"})", R"({"id":{"x":[1]},"jsonrpc":"2.0","result":{}})"},
        {R"({"id":7})", R"({"error":{"code":-32601,"message":"Method not found"},"id":7,"jsonrpc":"2.0"})"},
        {R"({"id":7,"method":"PING"})", R"({"error":{"code":-32601,"message":"Method not found"},"id":7,"jsonrpc":"2.0"})"},
        {R"({"id":"a","method":5})", R"({"error":{"code":-32601,"message":"Method not found"},"id":"a","jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"ping"} x)", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"ping"}{})", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {"{", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {fundo, R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"ping","params":)" + fundo, R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {R"(  {"id":2,"method":"ping"}  )", R"({"id":2,"jsonrpc":"2.0","result":{}})"},
        {"\xEF\xBB\xBF" R"({"id":2,"method":"ping"})", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
    };
    for (const auto &[entrada, saida] : casos) {
        // Cut to 60 characters because two of the inputs are over 100,000 characters long.
        SCOPED_TRACE(entrada.substr(0, 60));
        const auto r = responder_linha(entrada, troca, curtas);
        // Both sides are optionals, so expected silence and expected text go through the same
        // comparison.
        EXPECT_EQ(r, saida);
    }
}

// tools/call answers are written straight to text: byte for byte the compact envelope.
TEST_F(Servidor, RespostaDeFerramentaEOEnvelopeCompacto) {
    publicar_fixtura();
    // Each pair is an id and the params sent with it. The ids cover a number, a string that needs
    // escaping, an object, null and a negative number, because the id has to be echoed whatever
    // its type.
    const std::pair<json, json> casos[] = {
        {1, {{"name", "listar_projetos"}}},
        {"x\"é\\", {{"name", "mapx"}, {"arguments", {{"projeto", "octo/Loja\u0001ç"}}}}},
        {{{"a", json::array({1, nullptr})}}, {{"name", "instrucoes_roteiro"}, {"arguments", {{"projeto", "octo/loja"}}}}},
        {nullptr, {{"name", "descrever_cena"}, {"arguments", {{"projeto", "octo/loja"}, {"cena", "compra"}}}}},
        {-3, json::object()},
    };
    // The second pass repeats the calls with the switch off, so the refusal text goes through the
    // same byte comparison as normal results.
    for (const bool ligada : {true, false}) {
        test::ligar(troca, ligada);
        for (const auto &[id, params] : casos) {
            SCOPED_TRACE(id.dump() + " " + params.dump());
            const json pedido{{"id", id}, {"method", "tools/call"}, {"params", params}};
            const auto resposta = responder_linha(pedido.dump(), troca, curtas);
            ASSERT_TRUE(resposta);
            const json result = json::parse(*resposta).at("result");
            // A call should fail when the switch is off, when the tool is the unknown mapx, or
            // when params has no name. With id -3 and empty params, for example, the last
            // condition holds even while the integration is on.
            EXPECT_EQ(result.at("isError").get<bool>(), !ligada || params.value("name", "") == "mapx" ||
                                                             !params.contains("name"));
            // The result is parsed out of the answer and rendered again through the general
            // envelope code. Equality therefore proves key order, spacing and escaping, not the
            // content, which is why isError is checked on its own above.
            EXPECT_EQ(*resposta, compacto(montar_resposta(id, result)));
        }
    }
}

TEST_F(Servidor, Initialize) {
    // A string protocolVersion is echoed back even when it is unknown, such as velha. A number,
    // missing params or params that are an array fall back to 2025-06-18.
    const std::pair<std::string, json> casos[] = {
        {R"({"id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})", "2025-03-26"},
        {R"({"id":1,"method":"initialize","params":{"protocolVersion":"velha"}})", "velha"},
        {R"({"id":1,"method":"initialize","params":{"protocolVersion":3}})", "2025-06-18"},
        {R"({"id":1,"method":"initialize"})", "2025-06-18"},
        {R"({"id":1,"method":"initialize","params":[1]})", "2025-06-18"},
    };
    for (const auto &[entrada, versao] : casos) {
        SCOPED_TRACE(entrada);
        const auto r = linha(entrada);
        const auto &res = r->at("result");
        EXPECT_EQ(res.at("protocolVersion"), versao);
        EXPECT_EQ(res.at("capabilities"), json({{"tools", json::object()}}));
        EXPECT_EQ(res.at("serverInfo"), json({{"name", "brindlecote"}, {"version", "0.4.2"}}));
        EXPECT_TRUE(res.at("instructions").get<std::string>().starts_with("Brindlecote explica"));
    }
    // Keys in ascending byte order at every level, non-ASCII written as it is.
    const auto texto = *responder_linha(R"({"id":1,"method":"initialize"})", troca, curtas);
    // The prefix pins the order id, jsonrpc, result, with capabilities first inside the result.
    EXPECT_TRUE(texto.starts_with(R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":)"));
    EXPECT_NE(texto.find("apresentações"), std::string::npos);
    // Quotes inside the instructions must arrive escaped in the raw text, which a check on the
    // parsed value could not show.
    EXPECT_NE(texto.find(R"(ligou \"Aplicar sozinho\", ou)"), std::string::npos);
}

TEST_F(Servidor, Catalogo) {
    const auto r = linha(R"({"id":1,"method":"tools/list"})");
    const auto &lista = r->at("result").at("tools");
    // Order matters here: the loop compares by position, and the checks after it use fixed
    // indexes, 13 for editar_apresentacao and 14 for exportar.
    const std::vector<std::string> nomes = {
        "listar_projetos", "resumo_projeto", "mapa", "listar_cenas", "descrever_cena",
        "instrucoes_roteiro", "propor_roteiro", "situacao_roteiro", "estado_app",
        "listar_pastas_recentes", "abrir_projeto", "ler_projeto", "ir_para",
        "editar_apresentacao", "exportar", "mudar_idioma"};
    // Fatal on purpose, since the loop below indexes lista up to the length of nomes and would
    // read past a shorter list.
    ASSERT_EQ(lista.size(), nomes.size());
    // The tools that reach the app have closed schemas: unknown properties are refused and
    // required is always present, even when empty. A one-element brace list becomes a JSON array
    // here, so the entry for ir_para means an array holding aba.
    const std::map<std::string, json> obrigatorios = {
        {"estado_app", json::array()},          {"listar_pastas_recentes", json::array()},
        {"abrir_projeto", {"projeto"}},         {"ler_projeto", json::array()},
        {"ir_para", {"aba"}},                   {"editar_apresentacao", json::array()},
        {"exportar", {"formato"}},              {"mudar_idioma", {"idioma"}}};
    for (std::size_t i = 0; i < nomes.size(); ++i) {
        const auto &f = lista[i];
        SCOPED_TRACE(nomes[i]);
        EXPECT_EQ(f.at("name"), nomes[i]);
        EXPECT_FALSE(f.at("description").get<std::string>().empty());
        const auto &esquema = f.at("inputSchema");
        EXPECT_EQ(esquema.at("type"), "object");
        // Indexes 0 to 5 run from listar_projetos to instrucoes_roteiro. situacao_roteiro comes at
        // 7, behind propor_roteiro, which writes a proposal, so it has to be matched by name.
        const bool leitura = i < 6 || nomes[i] == "situacao_roteiro";
        if (leitura) {
            EXPECT_EQ(f.at("annotations"), json({{"readOnlyHint", true}}));
        } else {
            EXPECT_FALSE(f.contains("annotations"));
        }
        if (const auto o = obrigatorios.find(nomes[i]); o != obrigatorios.end()) {
            EXPECT_EQ(esquema.at("additionalProperties"), false);
            EXPECT_EQ(esquema.at("required"), o->second);
        } else {
            // Tools outside the map must leave additionalProperties out altogether.
            // FerramentasDeProjeto relies on the same leniency when it passes listar_projetos an
            // argument it does not know.
            EXPECT_FALSE(esquema.contains("additionalProperties"));
        }
        // Only the shared project schema describes `projeto`.
        const auto &props = esquema.at("properties");
        if (props.contains("projeto")) {
            EXPECT_EQ(props.at("projeto").contains("description"),
                      nomes[i] != "descrever_cena" && nomes[i] != "propor_roteiro" &&
                          nomes[i] != "abrir_projeto");
        }
    }
    // A new name is either one string or an object with en, pt or both. minProperties rules out
    // the empty object.
    EXPECT_EQ(lista[13].at("inputSchema").at("properties").at("nomes").at("additionalProperties"),
              json::parse(R"({"oneOf":[{"type":"string"},{"additionalProperties":false,
                  "minProperties":1,"properties":{"en":{"type":"string"},"pt":{"type":"string"}},
                  "type":"object"}]})"));
    EXPECT_EQ(lista[14].at("inputSchema").at("properties").at("formato").at("enum"),
              json({"slides", "video", "apresentacao", "video_curto", "carrossel", "legenda"}));
    // A tool without parameters still declares an empty properties object.
    EXPECT_EQ(lista[0].at("inputSchema"), json({{"type", "object"}, {"properties", json::object()}}));
    // Listed whatever the switch says.
    test::ligar(troca, false);
    EXPECT_EQ(linha(R"({"id":1,"method":"tools/list"})")->at("result").at("tools").size(), 16u);
    // The stored answer is spliced after the id: the very bytes of the whole envelope, any id.
    for (const char *id : {"null", "0", "-1.5", R"("a\"b\u00e7\n")", R"({"z":[1,{}],"a":null})"}) {
        SCOPED_TRACE(id);
        // Doubled braces are literal braces to fmt, so only the single pair after id is replaced.
        // The id goes in as raw JSON text, exactly as a client might spell it.
        const auto pedido = fmt::format(R"({{"id":{},"method":"tools/list"}})", id);
        EXPECT_EQ(responder_linha(pedido, troca, curtas),
                  compacto(montar_resposta(json::parse(id), {{"tools", listar_ferramentas()}})));
    }
}

TEST_F(Servidor, DesligadaNaoRodaNemRegistra) {
    test::ligar(troca, false);
    // listar_projetos needs no arguments, so nothing but the switch can make this call fail.
    const auto texto = falha_de("listar_projetos", json::object());
    EXPECT_EQ(texto, "A integração com IA está desligada no app do Brindlecote. Ligue em "
                     "\"Integrar com IA\" no app.");
    // The switch is checked before logging, so a refused call leaves no trace in the log.
    EXPECT_FALSE(fs::exists(troca / "registro.jsonl"));
}

TEST_F(Servidor, CadaChamadaERegistradaAntesDeRodar) {
    // No name and no arguments at all: the missing project is reported before the unknown tool.
    // The call is still logged, with an empty tool name.
    EXPECT_EQ(falha_de("", json::value_t::discarded),
              "Falta o nome do projeto (veja listar_projetos).");
    (void)linha(R"({"id":1,"method":"tools/call","params":{"name":"mapa","arguments":{"projeto":"x"}}})");
    (void)linha(R"({"id":1,"method":"tools/call","params":{"name":"mapa","arguments":{"projeto":5}}})");
    const auto l = linhas_registro();
    // All three calls fail, yet each has its line. Fatal, because the next statement indexes the
    // lines.
    ASSERT_EQ(l.size(), 3u);
    const auto a = json::parse(l[0]), b = json::parse(l[1]), c = json::parse(l[2]);
    EXPECT_EQ(a["ferramenta"], "");
    EXPECT_EQ(a["projeto"], nullptr);
    EXPECT_EQ(b["projeto"], "x");
    // The third call sent the number 5 as its project. A value that is not a string is logged as
    // null, just like a missing one.
    EXPECT_EQ(c["projeto"], nullptr);
    EXPECT_EQ(b.size(), 3u);
    // em is in seconds while agora_ms counts milliseconds, hence the division. The margin of five
    // seconds allows for a slow run.
    EXPECT_NEAR(b["em"].get<double>(), static_cast<double>(agora_ms() / 1000), 5);
}

TEST_F(Servidor, FerramentasDeProjeto) {
    // With nothing to list the answer is an object whose projetos is an empty array. As soon as
    // there is one project it is a bare array, as the comparison further down shows, so callers
    // have to handle both shapes.
    EXPECT_EQ(valor("listar_projetos", json::object()).at("projetos"), json::array());
    publicar_fixtura();
    // partes is an object here and not an array. The listing counts it as 0, and mapa reports it
    // as null.
    test::escrever(troca / "projetos" / "velho.json",
                    R"({"projeto":"octo/velho","lidoEm":"2025-03-01T09:00:00.000Z","partes":{"a":1}})");
    // Valid JSON that is not an object still gets a row, with null fields and zero counts. The
    // three files after it get none: an upper-case extension, a name that is nothing but the
    // extension, and JSON that is cut off.
    test::escrever(troca / "projetos" / "numero.json", "42");
    test::escrever(troca / "projetos" / "MAIUSCULO.JSON", R"({"projeto":"nao"})");
    test::escrever(troca / "projetos" / ".json", R"({"projeto":"nao"})");
    test::escrever(troca / "projetos" / "ruim.json", R"({"projeto":)");

    // The expected order is the latest lidoEm first, with the entry that has none at the end. The
    // unknown argument is ignored.
    EXPECT_EQ(valor("listar_projetos", {{"ignorado", 1}}),
              json::parse(R"([
                {"cenas":2,"lidoEm":"2025-03-02T10:00:00.000Z","partes":2,"projeto":"octo/Loja"},
                {"cenas":0,"lidoEm":"2025-03-01T09:00:00.000Z","partes":0,"projeto":"octo/velho"},
                {"cenas":0,"lidoEm":null,"partes":0,"projeto":null}])"));

    // Project names match regardless of letter case, and the stored spelling is what the listing
    // shows.
    const auto resumo = valor("resumo_projeto", {{"projeto", "OCTO/LOJA"}});
    EXPECT_EQ(resumo.size(), 10u);
    EXPECT_EQ(resumo.at("resumo"), "Uma loja online com carrinho e pagamento.");
    EXPECT_FALSE(resumo.contains("cenas"));

    // Links and usadoPor refer to parts by display name, Vitrine and API, not by the ids web and
    // api.
    EXPECT_EQ(valor("mapa", {{"projeto", "octo/loja"}}),
              json::parse(R"({"ligacoes":[{"de":"Vitrine","para":"API"}],
                 "partes":[{"camada":"interface","id":"web","nome":"Vitrine"},
                           {"camada":"api","id":"api","nome":"API"}],
                 "servicos":[{"id":"stripe","nome":"Stripe","tipo":"payment","usadoPor":["API"]}]})"));
    EXPECT_EQ(valor("mapa", {{"projeto", "octo/velho"}}).at("partes"), nullptr);
    EXPECT_EQ(valor("listar_cenas", {{"projeto", "octo/Loja"}}),
              json::parse(R"([{"id":"compra","resumo":"Do carrinho ao pagamento.","titulo":"Compra"},
                              {"id":"Login","resumo":"A pessoa entra.","titulo":"Entrada"}])"));
    const auto fixtura = test::ler_json(test::fixtura("snapshot-loja.json"));
    // The scene comes back whole, member for member as the snapshot stores it.
    EXPECT_EQ(valor("descrever_cena", {{"projeto", "octo/Loja"}, {"cena", "compra"}}),
              fixtura["cenas"][0]);

    // instrucoes_roteiro comes back as a quoted JSON string literal.
    const auto [erro, texto] = ferramenta("instrucoes_roteiro", {{"projeto", "octo/Loja"}});
    EXPECT_FALSE(erro);
    EXPECT_EQ(texto, R"("Escreva o brindlecote.json.\nUse \"cenas\".")");

    // Each entry is a call and its exact error text. Arguments given as an array count as no
    // project. The project is checked before the tool name, so mapx without a project complains
    // about the project. Scene ids are case-sensitive, unlike project names: the fixture has
    // Login, and login is not found.
    const std::pair<std::pair<std::string, json>, std::string> falhas[] = {
        {{"mapa", json::object()}, "Falta o nome do projeto (veja listar_projetos)."},
        {{"mapa", json::array({"octo/Loja"})}, "Falta o nome do projeto (veja listar_projetos)."},
        {{"mapa", {{"projeto", "Octo/Nada"}}},
         "Projeto \"Octo/Nada\" não encontrado. Abra-o no app do Brindlecote e leia de novo, ou "
         "veja listar_projetos."},
        {{"mapx", {{"projeto", "octo/loja"}}}, "Ferramenta desconhecida: mapx"},
        {{"mapx", json::object()}, "Falta o nome do projeto (veja listar_projetos)."},
        {{"descrever_cena", {{"projeto", "octo/loja"}}}, "Falta o id da cena (veja listar_cenas)."},
        {{"descrever_cena", {{"projeto", "octo/loja"}, {"cena", "login"}}},
         "Cena \"login\" não encontrada."},
        {{"instrucoes_roteiro", {{"projeto", "octo/velho"}}},
         "Este projeto foi lido por uma versão antiga do app: leia de novo no Brindlecote."},
        {{"situacao_roteiro", {{"projeto", "octo/loja"}}},
         "Nenhum roteiro foi proposto para este projeto ainda."},
    };
    for (const auto &[chamada, esperado] : falhas) {
        SCOPED_TRACE(chamada.first + " " + chamada.second.dump());
        EXPECT_EQ(falha_de(chamada.first, chamada.second), esperado);
    }
}

// The listing reads each snapshot as the parser goes instead of keeping the document; what it
// shows must be what the parsed document says, and the files it leaves out the ones that do
// not parse.
TEST_F(Servidor, ListarProjetosMostraOQueODocumentoDiz) {
    // 300 nested arrays inside the root object make 301 levels, which the listing must reject. The
    // accepted case further down takes the first 200 opening and the last 200 closing brackets,
    // 201 levels with the root, so the depth limit lies somewhere between.
    const std::string fundo = std::string(300, '[') + std::string(300, ']');
    // Each entry is a file's content and the row it must produce; an empty optional means the file
    // is left out. Counts take only the direct elements of an array, so cenas with [1,2] and [3]
    // gives 2, and any other type gives 0, even when it replaces an earlier array of the same
    // name.
    const std::pair<std::string, std::optional<std::string>> casos[] = {
        // a later member of the same name wins
        {R"({"projeto":"a","projeto":"b","partes":[1,2],"partes":{"x":1},"cenas":[[1,2],[3]]})",
         R"({"cenas":2,"lidoEm":null,"partes":0,"projeto":"b"})"},
        // arrays and objects are copied whole
        {R"({"projeto":{"nome":"a","n":[1]},"lidoEm":["x"],"partes":[{"a":[1,2,3]}]})",
         R"({"cenas":0,"lidoEm":["x"],"partes":1,"projeto":{"n":[1],"nome":"a"}})"},
        {R"({"partes":[],"cenas":[null,true,1.5,"x",{},[]],"projeto":7,"lidoEm":false})",
         R"({"cenas":6,"lidoEm":false,"partes":0,"projeto":7})"},
        {R"({"projeto":-1.5e3,"lidoEm":18446744073709551615})",
         R"({"cenas":0,"lidoEm":18446744073709551615,"partes":0,"projeto":-1500.0})"},
        // only the root object's own members count
        {R"({"x":{"projeto":"fundo","partes":[1],"cenas":[1]},"projeto":"raso"})",
         R"({"cenas":0,"lidoEm":null,"partes":0,"projeto":"raso"})"},
        {R"([{"projeto":"a","partes":[1]}])", R"({"cenas":0,"lidoEm":null,"partes":0,"projeto":null})"},
        {R"({"projeto":"a","z":)" + fundo.substr(0, 200) + fundo.substr(400) + "}",
         R"({"cenas":0,"lidoEm":null,"partes":0,"projeto":"a"})"},
        // left out
        {"\xEF\xBB\xBF{\"projeto\":\"a\"}", std::nullopt},
        {R"({"projeto":"a"} x)", std::nullopt},
        {R"({"projeto":"a","z":)" + fundo + "}", std::nullopt},
        {"{\"projeto\":\"\xff\"}", std::nullopt},
        {R"({"projeto":"a","partes":[1,2})", std::nullopt},
        {R"({"projeto":{"a":1},"b":})", std::nullopt},
    };
    for (const auto &[conteudo, esperado] : casos) {
        SCOPED_TRACE(conteudo.substr(0, 60));
        // Every pass overwrites the same file, so the listing holds at most one row.
        test::escrever(troca / "projetos" / "p.json", conteudo);
        const auto lista = valor("listar_projetos", json::object());
        if (esperado)
            EXPECT_EQ(lista, json::array({json::parse(*esperado)}));
        else
            EXPECT_EQ(lista.at("projetos"), json::array());
    }
}

TEST_F(Servidor, ProporRoteiroSemApp) {
    publicar_fixtura();
    const std::string base = R"({"version":1,"t":""})";
    std::string exato = base;
    // Inserts before the closing quote and brace, that is, inside the empty string t. base is 20
    // bytes long, so 204,780 letters bring the text to exactly 204,800 bytes, which is 200 KB and
    // must still be accepted.
    exato.insert(exato.size() - 2, std::string(204'800 - base.size(), 'x'));
    ASSERT_EQ(exato.size(), 204'800u);
    std::string demais = exato;
    // One byte more than the largest accepted text.
    demais.insert(demais.size() - 2, "x");

    const std::pair<json, std::string> recusas[] = {
        {{{"projeto", "octo/Loja"}}, "Falta o roteiro (o conteúdo do brindlecote.json)."},
        {{{"projeto", "octo/Loja"}, {"roteiro", demais}},
         "O roteiro passa de 200 KB: encurte os textos."},
        {{{"projeto", "octo/Loja"}, {"roteiro", "```json\n{}\n```"}},
         "O roteiro não é um JSON válido. Envie só o conteúdo do brindlecote.json, sem texto em "
         "volta."},
        {{{"projeto", "octo/Loja"}, {"roteiro", "\xEF\xBB\xBF{}"}},
         "O roteiro não é um JSON válido. Envie só o conteúdo do brindlecote.json, sem texto em "
         "volta."},
    };
    for (const auto &[args, texto] : recusas) {
        SCOPED_TRACE(texto);
        EXPECT_EQ(falha_de("propor_roteiro", args), texto);
        // Refused text must not even create the proposals folder, so the app never gets to see it.
        EXPECT_FALSE(fs::exists(troca / "propostas"));
    }

    // No app: the proposal stays "pendente" after the wait, under the snapshot's own name.
    for (const auto &roteiro : {exato, std::string("42")}) {
        const auto r = valor("propor_roteiro", {{"projeto", "OCTO/loja"}, {"roteiro", roteiro}});
        EXPECT_EQ(r.at("situacao"), "pendente");
        const auto p = test::ler_json(caminho_proposta(troca, "octo/Loja"));
        EXPECT_EQ(p.at("projeto"), "octo/Loja");
        // The path depends only on the project, so the second pass finds 42 where the first left
        // the long text: a new proposal replaces the old one.
        EXPECT_EQ(p.at("roteiro"), roteiro);
        EXPECT_EQ(p.at("situacao"), "pendente");
        EXPECT_EQ(p.size(), 5u);
    }
    // Until the app gives a verdict, mensagem and problemas are present but null.
    EXPECT_EQ(valor("situacao_roteiro", {{"projeto", "octo/loja"}}),
              json({{"mensagem", nullptr}, {"problemas", nullptr}, {"situacao", "pendente"}}));
}

// A thread plays the app's proposal watcher: it gives the newest proposal a verdict.
TEST_F(Servidor, ProporRoteiroComVeredito) {
    publicar_fixtura();
    // Only the wait for the verdict is longer than in curtas. If it ran out on a loaded machine,
    // the tool would answer pendente and the comparison would fail.
    const Esperas longas{1'500, 3'000, std::chrono::milliseconds(10'000)};
    // The same list of remarks is reported as avisos when the script was applied or is valid, and
    // as problemas when it has to be corrected.
    const std::pair<std::string, json> casos[] = {
        {"aplicado", {{"avisos", {"aviso"}}, {"situacao", "aplicado"}}},
        {"valido", {{"avisos", {"aviso"}}, {"situacao", "valido"}}},
        {"problemas",
         {{"problemas", {"aviso"}}, {"proximoPasso", "Corrija"}, {"situacao", "problemas"}}},
    };
    for (const auto &[veredito, esperado] : casos) {
        SCOPED_TRACE(veredito);
        std::atomic<bool> feito = false;
        // The verdict is copied into the lambda, and the other variables are captured by
        // reference, which holds because the thread is joined within the same pass.
        std::thread app([&, v = veredito] {
            while (!feito) {
                for (const auto &p : propostas_abertas(troca)) {
                    // Proposals that already have a verdict are skipped, so each is judged once
                    // although the loop keeps polling until feito is set.
                    if (p.at("situacao") == "pendente")
                        (void)atualizar_proposta(troca, p.at("projeto").get<std::string>(),
                                                 p.at("id").get<std::string>(), v,
                                                 json::array({"aviso"}), "Corrija");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        // Calls responder_linha directly because the ferramenta helper always uses the short
        // waits.
        auto r = responder_linha(
            json{{"id", 1},
                 {"method", "tools/call"},
                 {"params", {{"name", "propor_roteiro"},
                             {"arguments", {{"projeto", "octo/Loja"}, {"roteiro", "{}"}}}}}}
                .dump(),
            troca, longas);
        // Has to be set before the join, or the polling loop would never end.
        feito = true;
        app.join();
        const auto res = json::parse(*r).at("result");
        EXPECT_EQ(res.at("isError"), false);
        auto obtido = json::parse(res.at("content")[0].at("text").get<std::string>());
        // For the two good verdicts the tool words its own next step, and that text is not
        // compared here. For problemas the step must be the one the app gave, so it stays in.
        if (veredito != "problemas")
            obtido.erase("proximoPasso");
        EXPECT_EQ(obtido, esperado);
        // Let the next proposal get a new id (ids are the creation millisecond).
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A thread plays the app's request runner for the app-control tools.
class PedidosAoApp : public Servidor {
  protected:
    using Acao = std::function<void(const std::string &id, std::uint64_t desde)>;
    // Runs `acao` on the first pending request that appears, then lets the tool finish.
    json chamar_com_app(const std::string &nome, const json &args, Acao acao) {
        std::atomic<bool> fim = false;
        std::thread app([&] {
            const std::uint64_t desde = agora_ms() - 10'000;
            while (!fim) {
                for (const auto &p : listar_pedidos(troca, desde, nullptr)) {
                    // The action runs once, for the first request seen, and the thread then ends.
                    // If the tool refuses the call and writes no request, fim ends the loop
                    // instead.
                    acao(p.at("id").get<std::string>(), desde);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        json pedido{{"id", 1}, {"method", "tools/call"}, {"params", {{"name", nome}}}};
        if (!args.is_discarded())
            pedido["params"]["arguments"] = args;
        // Blocks until the app thread has answered or the request's window has run out.
        const auto r = responder_linha(pedido.dump(), troca, curtas);
        fim = true;
        app.join();
        return json::parse(*r).at("result");
    }
    static std::string texto(const json &res) {
        return res.at("content")[0].at("text").get<std::string>();
    }
    std::vector<json> arquivos_pedidos() {
        std::vector<json> v;
        std::error_code ec;
        // With an error code, a missing folder gives an empty range and no exception. The
        // extension filter leaves out lock folders and anything else beside the requests.
        for (const auto &e : fs::directory_iterator(troca / "pedidos", ec)) {
            if (e.path().extension() == ".json")
                v.push_back(test::ler_json(e.path()));
        }
        return v;
    }
};

TEST_F(PedidosAoApp, RespostasDoApp) {
    // The app takes a request by moving it from pendente to fazendo, and only then reports an
    // outcome. The scenarios below differ in what follows the claim.
    auto claim = [&](const std::string &id, std::uint64_t desde) {
        return atualizar_pedido(troca, id, desde, "fazendo", std::nullopt, std::nullopt);
    };
    {
        SCOPED_TRACE("feito");
        const auto res = chamar_com_app("editar_apresentacao", {{"titulos", {{"a", "b"}}}},
                                        [&](const std::string &id, std::uint64_t desde) {
                                            // ASSERT_TRUE returns from the enclosing function,
                                            // which must be void; here it leaves only the
                                            // callback, and the tool call then ends at its
                                            // deadline.
                                            ASSERT_TRUE(*claim(id, desde));
                                            (void)atualizar_pedido(troca, id, desde, "feito",
                                                                   json{{"editado", true}},
                                                                   std::nullopt);
                                        });
        EXPECT_EQ(res.at("isError"), false);
        // The app's result is handed on as text indented by two spaces, unlike the compact
        // envelope around it.
        EXPECT_EQ(texto(res), "{\n  \"editado\": true\n}");
    }
    {
        SCOPED_TRACE("erro sem mensagem");
        const auto res = chamar_com_app("exportar", {{"formato", "slides"}},
                                        [&](const std::string &id, std::uint64_t desde) {
                                            ASSERT_TRUE(*claim(id, desde));
                                            (void)atualizar_pedido(troca, id, desde, "erro",
                                                                   std::nullopt, std::nullopt);
                                        });
        EXPECT_EQ(res.at("isError"), true);
        // An error without a message gets this general sentence; the next scenario shows that a
        // message from the app is passed on unchanged.
        EXPECT_EQ(texto(res), "A ação falhou no app.");
    }
    {
        SCOPED_TRACE("erro com mensagem");
        const auto res = chamar_com_app("mudar_idioma", {{"idioma", "xx"}},
                                        [&](const std::string &id, std::uint64_t desde) {
                                            ASSERT_TRUE(*claim(id, desde));
                                            (void)atualizar_pedido(troca, id, desde, "erro",
                                                                   std::nullopt, "Idioma?");
                                        });
        EXPECT_EQ(texto(res), "Idioma?");
    }
    {
        SCOPED_TRACE("ainda fazendo no prazo");
        std::string reivindicado;
        // The value is outside the schema's enum, yet the request reaches the app: the server
        // leaves that check to it.
        const auto res = chamar_com_app("ir_para", {{"aba", "fora-do-enum"}},
                                        [&](const std::string &id, std::uint64_t desde) {
                                            // Written by the app thread and read only after
                                            // chamar_com_app has joined it, so it needs no lock.
                                            reivindicado = id;
                                            ASSERT_TRUE(*claim(id, desde));
                                        });
        // Claimed but unfinished at the deadline is not an error: the app may still complete it,
        // so the file stays and the answer warns against sending the action twice.
        EXPECT_EQ(res.at("isError"), false);
        EXPECT_EQ(json::parse(texto(res)),
                  json({{"id", reivindicado},
                        {"mensagem", "Ainda fazendo; veja estado_app. Não envie a mesma ação de "
                                     "novo."},
                        {"situacao", "fazendo"}}));
        EXPECT_TRUE(fs::exists(*caminho_pedido(troca, reivindicado)));
    }
    {
        SCOPED_TRACE("apagado por outro");
        const auto res = chamar_com_app("estado_app", json::value_t::discarded,
                                        [&](const std::string &id, std::uint64_t) {
                                            // The request vanishes while the tool is waiting on
                                            // it, which the tool reports as a cancellation and not
                                            // as a timeout.
                                            fs::remove(*caminho_pedido(troca, id));
                                        });
        EXPECT_EQ(texto(res), "Pedido cancelado. Envie de novo com o app aberto.");
    }
}

TEST_F(PedidosAoApp, SemAppOPedidoEApagado) {
    // The callback sees the request and does nothing, so it is still pendente when the window
    // closes. Unlike a claimed request it is then deleted, so an app opened later cannot carry out
    // a stale action.
    const auto res = chamar_com_app("ir_para", {{"aba", "map"}},
                                    [](const std::string &, std::uint64_t) {});
    EXPECT_EQ(texto(res), "O app não respondeu a tempo. O pedido foi apagado e não será "
                          "executado depois. Abra o app e envie de novo.");
    EXPECT_TRUE(arquivos_pedidos().empty());
}

TEST_F(PedidosAoApp, JanelaEArgumentos) {
    // The app looks at the request and leaves it; the request file shows the window and args.
    const std::pair<std::pair<std::string, json>, std::pair<std::uint64_t, json>> casos[] = {
        {{"estado_app", json::value_t::discarded}, {1'500, json::object()}},
        {{"ler_projeto", json::object()}, {3'000, json::object()}},
        {{"abrir_projeto", {{"projeto", "a"}, {"ler", true}}},
         {3'000, {{"projeto", "a"}, {"ler", true}}}},
        {{"abrir_projeto", {{"projeto", "a"}, {"ler", "true"}}},
         {1'500, {{"projeto", "a"}, {"ler", "true"}}}},
        {{"abrir_projeto", {{"projeto", "a"}, {"ler", 1}}},
         {1'500, {{"projeto", "a"}, {"ler", 1}}}},
    };
    // Each case leaves one finished request file behind, so the count at the end must still equal
    // this number after the refused calls.
    const std::size_t casos_n = std::size(casos);
    for (const auto &[chamada, esperado] : casos) {
        SCOPED_TRACE(chamada.first + " " + chamada.second.dump());
        json visto;
        (void)chamar_com_app(chamada.first, chamada.second,
                             [&](const std::string &id, std::uint64_t desde) {
                                 // Read before any update, while the file still shows what the
                                 // server first wrote.
                                 visto = test::ler_json(*caminho_pedido(troca, id));
                                 // Answer, so the tool ends without sitting out its window.
                                 (void)atualizar_pedido(troca, id, desde, "fazendo", std::nullopt,
                                                        std::nullopt);
                                 (void)atualizar_pedido(troca, id, desde, "erro", std::nullopt,
                                                        std::nullopt);
                             });
        ASSERT_TRUE(visto.is_object());
        // The window is stored in the request itself. abrir_projeto gets the longer one only when
        // ler is the boolean true; the string true and the number 1 are passed on to the app as
        // they are but keep the short window.
        EXPECT_EQ(visto.at("expiraEm").get<std::uint64_t>() - visto.at("criadoEm").get<std::uint64_t>(),
                  esperado.first);
        EXPECT_EQ(visto.at("args"), esperado.second);
        EXPECT_EQ(visto.at("acao"), chamada.first);
        EXPECT_EQ(visto.at("situacao"), "pendente");
        EXPECT_EQ(visto.at("id").get<std::string>().size(), 32u);
        // The six members are id, acao, args, situacao, criadoEm and expiraEm.
        EXPECT_EQ(visto.size(), 6u);
    }
    // The limit applies to the serialised arguments. An object with an empty x takes 8 bytes, so
    // 204,793 letters make 204,801, one byte over 200 KB.
    const std::string grande(204'801 - json{{"x", ""}}.dump().size(), 'x');
    // Arguments that are present must be an object: null and an array are refused, while leaving
    // the member out counts as an empty object.
    for (const json &args : {json(nullptr), json::array(), json{{"x", grande}}}) {
        SCOPED_TRACE(args.dump().substr(0, 30));
        EXPECT_EQ(falha_de("estado_app", args), "Argumentos inválidos ou maiores que 200 KB.");
    }
    EXPECT_EQ(arquivos_pedidos().size(), casos_n) << "oversized arguments leave no file";
}

TEST_F(PedidosAoApp, TravaAbandonadaBloqueiaAtePassarDoPrazo) {
    // The callback takes the request's lock and never gives it back, like an app that died halfway
    // through an update.
    const auto res = chamar_com_app("estado_app", json::object(),
                                    [&](const std::string &id, std::uint64_t) {
                                        // The lock is a folder next to the request file, with
                                        // .lock in place of .json. Creating it succeeds for one
                                        // side only and returns false while the other holds it.
                                        // Repeating replace_extension on the changed path has no
                                        // further effect.
                                        auto p = *caminho_pedido(troca, id);
                                        // Until it is ours: the server may hold it right now.
                                        while (!fs::create_directory(p.replace_extension(".lock")))
                                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                    });
    EXPECT_EQ(texto(res), "Pedido indisponível; não será executado depois. Abra o app e envie "
                          "outro pedido.");
    // Without the lock the server may not change or delete the request, so it can only report it
    // as unavailable.
    EXPECT_EQ(arquivos_pedidos().size(), 1u) << "the request file stays";
}

// ---- The real executable, fed raw bytes. ----

struct Processo {
    // The raw status from waitpid, to be read with WIFEXITED and WEXITSTATUS; it is not the exit
    // code itself.
    int estado = 0;
    std::string saida;
};

// Starts `brindlecote --mcp` with only `ambiente`, feeds it `entrada`, closes its input and
// collects its standard output. With `fechar_saida` our end of its output is closed first.
Processo rodar(const std::vector<std::string> &ambiente, const std::string &entrada,
               bool fechar_saida = false) {
    // Index 0 is the reading end and 1 the writing end. Close-on-exec keeps the spare ends out of
    // the child, which would otherwise hold its own input open and never see it end; the copies
    // made by dup2 onto 0 and 1 do not carry the flag.
    int in[2], out[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, in[0], 0);
    posix_spawn_file_actions_adddup2(&acoes, out[1], 1);
    // argv and envp hold pointers into these strings, so the vectors must stay alive and unchanged
    // until the spawn. Both pointer lists end with a null, as posix_spawn requires.
    std::vector<std::string> args = {BRINDLECOTE_EXECUTAVEL, "--mcp"};
    std::vector<char *> argv, envp;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = ambiente;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // envp is the child's whole environment. Nothing is inherited from the test process, so an
    // empty list really means no variables.
    EXPECT_EQ(::posix_spawn(&pid, BRINDLECOTE_EXECUTAVEL, &acoes, nullptr, argv.data(), envp.data()),
              0);
    // Of the two closes that follow, the one on the output side is essential: while this process
    // held a writing end, the read loop below would never see the end of the output.
    posix_spawn_file_actions_destroy(&acoes);
    ::close(in[0]);
    ::close(out[1]);
    if (fechar_saida)
        ::close(out[0]);
    // Writing needs its own thread because pipes hold little. With 20 MB of input, the server
    // could block on a full output pipe while this side blocked on a full input pipe, and neither
    // would move.
    std::thread escritor([&] {
        // Without this, writing to a server that has already exited would kill the test process;
        // now write returns an error and the loop stops. The setting applies to the whole process,
        // not just this thread.
        std::signal(SIGPIPE, SIG_IGN);
        std::string_view resto = entrada;
        while (!resto.empty()) {
            const ssize_t n = ::write(in[1], resto.data(), resto.size());
            if (n <= 0)
                break;
            // A write to a pipe may take only part of the data, so the rest is sent on the next
            // turn.
            resto.remove_prefix(static_cast<std::size_t>(n));
        }
        ::close(in[1]);
    });
    Processo p;
    if (!fechar_saida) {
        char buf[65536];
        ssize_t n;
        // Zero marks the end of the stream, reached once the server has closed its output,
        // normally by exiting.
        while ((n = ::read(out[0], buf, sizeof buf)) > 0)
            p.saida.append(buf, static_cast<std::size_t>(n));
        ::close(out[0]);
    }
    // The writer closes the server's input when it is done, which is what tells the server to
    // finish, so it is joined before waiting for the process.
    escritor.join();
    ::waitpid(pid, &p.estado, 0);
    return p;
}

TEST_F(Servidor, ExecutavelFalaSoOProtocolo) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + dados.path.string(), "PATH=/usr/bin:/bin"};
    // The exchange directory is <data>/dev.tarvokine.brindlecote/mcp.
    const auto troca_real = dados.path / "dev.tarvokine.brindlecote" / "mcp";
    test::ligar(troca_real);
    // One very long but valid line, to show that a request of this size is read whole and
    // answered.
    const std::string vinte_mb(20 * 1024 * 1024, 'a');
    // Eight lines deserve an answer: ids 1, null and 3, the line with trailing junk, the deep
    // nesting, and ids 5, 6 and 7. The blank lines, the batch array and the notification give
    // none. Endings with a carriage return are accepted as well.
    const std::string entrada =
        "\n   \r\n"
        R"({"id":1,"method":"ping"})" "\r\n"
        R"([{"id":2,"method":"ping"}])" "\n"
        R"({"method":"notifications/initialized"})" "\n"
        R"({"id":null,"method":"ping"})" "\n"
        R"({"id":3,"method":"nada"})" "\n"
        R"({"id":4,"method":"ping"}lixo)" "\n" +
        std::string(500'000, '[') + "\n" +
        R"({"id":5,"method":"ping","params":{"x":")" + vinte_mb + "\"}}\n" +
        R"({"id":6,"method":"tools/call","params":{"name":"listar_projetos"}})" "\n"
        R"({"id":7,"method":"ping"})"; // the last line may lack its line feed
    const auto p = rodar(env, entrada);
    ASSERT_TRUE(WIFEXITED(p.estado));
    EXPECT_EQ(WEXITSTATUS(p.estado), 0);
    std::vector<json> linhas;
    std::stringstream s(p.saida);
    for (std::string l; std::getline(s, l);)
        linhas.push_back(json::parse(l)); // stdout holds protocol lines and nothing else
    // Fatal, because the checks below index up to 7. The start of the output is printed to show
    // where the sequence went wrong.
    ASSERT_EQ(linhas.size(), 8u) << p.saida.substr(0, 2000);
    EXPECT_EQ(linhas[0], json::parse(R"({"id":1,"jsonrpc":"2.0","result":{}})"));
    EXPECT_EQ(linhas[1], json::parse(R"({"id":null,"jsonrpc":"2.0","result":{}})"));
    EXPECT_EQ(linhas[2]["error"]["code"], -32601);
    EXPECT_EQ(linhas[3], json::parse(R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"));
    // Neither broken line yields an id, so the two error answers are identical, even though the
    // first contains a readable id 4.
    EXPECT_EQ(linhas[4], linhas[3]);
    EXPECT_EQ(linhas[5], json::parse(R"({"id":5,"jsonrpc":"2.0","result":{}})"));
    EXPECT_EQ(linhas[6]["result"]["isError"], false);
    EXPECT_EQ(linhas[7], json::parse(R"({"id":7,"jsonrpc":"2.0","result":{}})"));
    // The call with id 6 is logged in the folder derived from XDG_DATA_HOME, which shows that the
    // executable uses the same exchange directory the test switched on.
    EXPECT_TRUE(fs::exists(troca_real / "registro.jsonl"));
}

TEST_F(Servidor, ExecutavelParaEmLinhaQueNaoEUtf8EEmSaidaFechada) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + dados.path.string()};
    {
        // The second line holds a byte that is never valid in UTF-8. The server stops reading
        // there, so id 2 gets no answer, but it still exits with status 0 and the answer to id 1
        // has already been written.
        const auto p = rodar(env, "{\"id\":1,\"method\":\"ping\"}\n\"\xff\"\n{\"id\":2,\"method\":\"ping\"}\n");
        ASSERT_TRUE(WIFEXITED(p.estado));
        EXPECT_EQ(WEXITSTATUS(p.estado), 0);
        EXPECT_EQ(p.saida, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
    }
    {
        // The assistant went away: a failed write ends the server normally, not by SIGPIPE.
        const auto p = rodar(env, "{\"id\":1,\"method\":\"ping\"}\n", true);
        // Only the exit status can be checked here, since with its reading end closed rodar
        // collects no output.
        ASSERT_TRUE(WIFEXITED(p.estado)) << "killed by signal " << WTERMSIG(p.estado);
        EXPECT_EQ(WEXITSTATUS(p.estado), 0);
    }
    {
        // No data folder can be found: the server ends at once without a word.
        const auto p = rodar({}, "{\"id\":1,\"method\":\"ping\"}\n");
        ASSERT_TRUE(WIFEXITED(p.estado));
        EXPECT_EQ(WEXITSTATUS(p.estado), 0);
        EXPECT_EQ(p.saida, "");
    }
}

} // namespace
} // namespace brindlecote::mcp
