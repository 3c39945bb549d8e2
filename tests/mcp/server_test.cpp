// The --mcp server: the wire format line by line, the catalogue, and every tool against a
// published fixture snapshot, with a thread standing in for the app where a tool waits for it.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

#include "helpers.hpp"
#include "mcp/app.hpp"
#include "mcp/server.hpp"
#include "util/fd.hpp"

// Drives the MCP server at two levels: most tests hand a line to answer_line in this process, one
// runs the servir loop on files, and the last ones spawn the executable and talk to it over pipes.
// Each test gets its own temporary data folder, and that folder is the only state shared between
// the server side and the threads that play the app. A tool that needs the app writes a file there
// and polls it, so the test thread blocks inside answer_line while a second thread moves the file
// on. Those threads must be told to end and be joined before a fatal assertion can leave the test.
extern char **environ;

namespace brindlecote::mcp {
namespace {

using test::TempDir;

// For calls that sit out the whole wait because nothing answers them: short, for a quick suite.
const Waits short_waits{1'500, 3'000, std::chrono::milliseconds(1'500)};
// For calls a test thread answers: the program's own waits. The call ends on the answer, so they
// cost nothing, and a loaded machine's app thread does not miss them.
const Waits answered_waits{};
// For calls that must pass their deadline after the test's app thread has acted: as short as a
// suite can afford, long enough for that thread to be scheduled on a loaded machine.
const Waits acted_waits{8'000, 8'000, std::chrono::milliseconds(8'000)};

// GoogleTest builds a new object for each test, so switch, snapshots, proposals and log start
// empty every time. The helpers layer on one another: tool_value and tool_failure go through
// call_tool, which goes through answer_of, so those calls run with short_waits. A test that needs
// other waits calls answer_line itself.
class Server : public ::testing::Test {
  protected:
    // Reads data_dir to work out the exchange path, which relies on data_dir being declared before
    // it. The switch starts on, so a test that wants it off must overwrite it.
    Server() : exchange(test::exchange(data_dir)) { test::set_switch(exchange); }

    // An empty optional means that the server stays silent, as it does for a notification; it is
    // not a failure here, and callers that need an answer must check for it.
    std::optional<json> answer_of(std::string_view l) {
        auto r = answer_line(l, exchange, short_waits);
        if (!r)
            return std::nullopt;
        // The client splits the stream at line feeds, so a raw one inside an answer would break it
        // into two messages.
        EXPECT_EQ(r->find('\n'), std::string::npos) << "an answer is one line";
        return json::parse(*r);
    }
    // tools/call through the wire; answers {isError, text}.
    std::pair<bool, std::string> call_tool(std::string name, json args) {
        json request{{"id", 1},
                     {"jsonrpc", "2.0"},
                     {"method", "tools/call"},
                     {"params", {{"name", std::move(name)}}}};
        // A discarded value is the mark for "send no arguments key at all". A null or an empty
        // object is sent as it is, because the server tells these cases apart.
        if (!args.is_discarded())
            request["params"]["arguments"] = std::move(args);
        const auto r = answer_of(request.dump());
        if (!r) {
            // Records the failure without stopping, then returns an error pair, so that tool_value
            // yields null instead of trying to parse an empty text.
            ADD_FAILURE() << "tools/call got no answer";
            return {true, ""};
        }
        const auto &res = r->at("result");
        EXPECT_EQ(res.at("content").size(), 1u);
        EXPECT_EQ(res.at("content")[0].at("type"), "text");
        return {res.at("isError").get<bool>(), res.at("content")[0].at("text").get<std::string>()};
    }
    // Parses twice: answer_of has already decoded the envelope, and the text inside the content
    // item is JSON of its own. On an error the text is a plain sentence, so it is not parsed and
    // the caller gets null, which then fails its comparison.
    json tool_value(std::string name, json args) {
        auto [is_error, text] = call_tool(std::move(name), std::move(args));
        EXPECT_FALSE(is_error) << text;
        return is_error ? json() : json::parse(text);
    }
    // Expects the call to fail and returns the sentence the assistant would read. A success is
    // reported with its text, so the test shows what came back instead.
    std::string tool_failure(std::string name, json args) {
        auto [is_error, text] = call_tool(std::move(name), std::move(args));
        EXPECT_TRUE(is_error) << text;
        return text;
    }
    // Writes the snapshot file directly instead of going through the app's publish call. The file
    // name has no link to the project in it, octo/Loja, so tools that find it must look at the
    // content.
    void publish_fixture() {
        test::write_text(exchange / "projetos" / "store.json",
                         test::read_text(test::fixture("snapshot-store.json")));
    }
    // A log that does not exist reads as an empty string and so gives an empty list, not an error.
    std::vector<std::string> log_lines() {
        std::vector<std::string> v;
        std::stringstream s(test::read_text(exchange / "registro.jsonl"));
        for (std::string l; std::getline(s, l);)
            v.push_back(l);
        return v;
    }
    // Must stay above exchange: members are initialised in declaration order, and the constructor
    // derives exchange from this one.
    TempDir data_dir;
    fs::path exchange;
};

TEST_F(Server, RawLines) {
    // Deep enough that a parser recursing once per bracket could run out of stack; the expected
    // outcome is an ordinary parse error.
    const std::string deep(100'000, '[');
    // Three outcomes are covered. Blank lines, and valid JSON that is not an object or has no id
    // key, get no answer. An object with an id is answered even when the id is null or an object,
    // and the id is echoed. Text that does not parse gets error -32700 with a null id, since no id
    // can be relied on; that includes a valid object followed by anything but white space, and a
    // leading byte order mark.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"", std::nullopt},
        {" \t ", std::nullopt},
        {"\xc2\xa0\xe2\x80\x83", std::nullopt}, // Unicode spaces
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", std::nullopt},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", std::nullopt},
        {"42", std::nullopt},
        {R"("ping")", std::nullopt},
        {R"({"id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":{"x":[1]},"method":"ping"})", R"({"id":{"x":[1]},"jsonrpc":"2.0","result":{}})"},
        {R"({"id":7})",
         R"({"error":{"code":-32601,"message":"Method not found"},"id":7,"jsonrpc":"2.0"})"},
        {R"({"id":7,"method":"PING"})",
         R"({"error":{"code":-32601,"message":"Method not found"},"id":7,"jsonrpc":"2.0"})"},
        {R"({"id":"a","method":5})",
         R"({"error":{"code":-32601,"message":"Method not found"},"id":"a","jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"ping"} x)",
         R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"ping"}{})",
         R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {std::string(R"({"id":1,"method":"ping"})") + std::string(1, '\0') + "lixo",
         R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {"{", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {deep, R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"ping","params":)" + deep,
         R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {R"(  {"id":2,"method":"ping"}  )", R"({"id":2,"jsonrpc":"2.0","result":{}})"},
        {"\xEF\xBB\xBF"
         R"({"id":2,"method":"ping"})",
         R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
    };
    for (const auto &[input, output] : cases) {
        // Cuts the label, as some inputs are 100,000 characters long.
        SCOPED_TRACE(input.substr(0, 60));
        const auto r = answer_line(input, exchange, short_waits);
        // Compares the optionals, so one check covers both "no answer" and the exact bytes, key
        // order included.
        EXPECT_EQ(r, output);
    }
}

// Lines as the loop reads them: one up to the cap is read whole (the padding is JSON white
// space), one past it gets the parse error and is dropped up to its line feed however many
// reads it takes, and the lines after it are answered as usual.
TEST_F(Server, LineCapOfTheLoop) {
    const std::string ping = R"({"id":1,"method":"ping"})";
    const std::string pong = std::string(R"({"id":1,"jsonrpc":"2.0","result":{}})") + "\n";
    const std::string parse_error =
        std::string(
            R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})") +
        "\n";
    // Needs a size of at least ping.size(); a smaller one would wrap the unsigned subtraction and
    // ask for a huge string.
    auto padded = [&](std::size_t size) { return ping + std::string(size - ping.size(), ' '); };
    // The carriage return counts towards the cap: max_line_bytes - 1 plus one CR is exactly the
    // cap and still passes. The line of spaces shows that the length decides first, since a short
    // blank line is ignored but this one gets the parse error. The last case has no line feed, and
    // the end of the input closes it with a single error.
    const struct {
        const char *name;
        std::string input, output;
    } cases[] = {
        {"at the cap", padded(max_line_bytes) + "\n", pong},
        {"at the cap with CR LF", padded(max_line_bytes - 1) + "\r\n", pong},
        {"one byte past", padded(max_line_bytes + 1) + "\n" + ping + "\n", parse_error + pong},
        {"far past, over many reads", std::string(3 * max_line_bytes, ' ') + "\n" + ping + "\n",
         parse_error + pong},
        {"far past at the end of the input", padded(3 * max_line_bytes), parse_error},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both names are reused by every case. The input is rewritten and the output opened with
        // O_TRUNC, or a longer earlier output would leave its tail behind.
        const fs::path in = data_dir.path / "in", out = data_dir.path / "out";
        test::write_text(in, c.input);
        const UniqueFd input(::open(in.c_str(), O_RDONLY | O_CLOEXEC));
        const UniqueFd output(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        ASSERT_TRUE(input && output);
        // Regular files reach their end by themselves, so servir returns without a second thread
        // to feed or drain it.
        servir(input.get(), output.get(), exchange, short_waits);
        EXPECT_EQ(test::read_text(out), c.output);
    }
}

// tools/call answers are written straight to text: byte for byte the compact envelope.
TEST_F(Server, ToolAnswerIsTheCompactEnvelope) {
    publish_fixture();
    // The ids and arguments carry what a hand-written envelope could get wrong: quotes, a
    // backslash, a control character, non-ASCII letters, and null, object and negative ids. Both
    // successes and errors are present, and the last case has no tool name at all.
    const std::pair<json, json> cases[] = {
        {1, {{"name", "listar_projetos"}}},
        {"x\"é\\", {{"name", "mapx"}, {"arguments", {{"projeto", "octo/Loja\u0001ç"}}}}},
        {{{"a", json::array({1, nullptr})}},
         {{"name", "instrucoes_roteiro"}, {"arguments", {{"projeto", "octo/loja"}}}}},
        {nullptr,
         {{"name", "descrever_cena"},
          {"arguments", {{"projeto", "octo/loja"}, {"cena", "compra"}}}}},
        {-3, json::object()},
    };
    // With the switch off every one of these calls becomes an error, so the same ids are also
    // checked around the refusal text.
    for (const bool on : {true, false}) {
        test::set_switch(exchange, on);
        for (const auto &[id, params] : cases) {
            SCOPED_TRACE(id.dump() + " " + params.dump());
            const json request{{"id", id}, {"method", "tools/call"}, {"params", params}};
            const auto answer = answer_line(request.dump(), exchange, short_waits);
            ASSERT_TRUE(answer);
            // Takes the result out of the answer and wraps it again with montar_resposta below.
            // The test therefore checks how the envelope is written, not what the tool said.
            const json result = json::parse(*answer).at("result");
            // An error is expected when the switch is off, for the unknown tool mapx, and for the
            // call that names no tool.
            EXPECT_EQ(result.at("isError").get<bool>(),
                      !on || params.value("name", "") == "mapx" || !params.contains("name"));
            EXPECT_EQ(*answer, compact(montar_resposta(id, result)));
        }
    }
}

TEST_F(Server, Initialize) {
    // A protocolVersion that is a string is echoed, even one like "velha" that names no known
    // version. A number, a missing member or params that are an array fall back to 2025-06-18.
    const std::pair<std::string, json> cases[] = {
        {R"({"id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})",
         "2025-03-26"},
        {R"({"id":1,"method":"initialize","params":{"protocolVersion":"velha"}})", "velha"},
        {R"({"id":1,"method":"initialize","params":{"protocolVersion":3}})", "2025-06-18"},
        {R"({"id":1,"method":"initialize"})", "2025-06-18"},
        {R"({"id":1,"method":"initialize","params":[1]})", "2025-06-18"},
    };
    for (const auto &[input, version] : cases) {
        SCOPED_TRACE(input);
        const auto r = answer_of(input);
        ASSERT_TRUE(r);
        const auto &res = r->at("result");
        EXPECT_EQ(res.at("protocolVersion"), version);
        EXPECT_EQ(res.at("capabilities"), json({{"tools", json::object()}}));
        EXPECT_EQ(res.at("serverInfo"), json({{"name", "brindlecote"}, {"version", "0.4.2"}}));
        EXPECT_TRUE(res.at("instructions").get<std::string>().starts_with("Brindlecote explica"));
    }
    // Keys in ascending byte order at every level, non-ASCII written as it is.
    const auto answer = answer_line(R"({"id":1,"method":"initialize"})", exchange, short_waits);
    ASSERT_TRUE(answer);
    const std::string &text = *answer;
    // Works on the raw text, because parsing would hide both the key order and the way characters
    // were escaped.
    EXPECT_TRUE(text.starts_with(R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":)"));
    EXPECT_NE(text.find("apresentações"), std::string::npos);
    EXPECT_NE(text.find(R"(ligou \"Aplicar sozinho\", ou)"), std::string::npos);
}

TEST_F(Server, Catalogue) {
    const auto r = answer_of(R"({"id":1,"method":"tools/list"})");
    ASSERT_TRUE(r);
    const auto &list = r->at("result").at("tools");
    // The order is part of the check: entries are compared by index, and the read-only rule and
    // the fixed indexes further down depend on it.
    const std::vector<std::string> names = {
        "listar_projetos", "resumo_projeto",         "mapa",           "listar_cenas",
        "descrever_cena",  "instrucoes_roteiro",     "propor_roteiro", "situacao_roteiro",
        "estado_app",      "listar_pastas_recentes", "abrir_projeto",  "ler_projeto",
        "ir_para",         "editar_apresentacao",    "exportar",       "mudar_idioma"};
    ASSERT_EQ(list.size(), names.size());
    // Holds the eight tools that act through the app, with their required arguments. Being in this
    // map also means that the schema must forbid unknown properties; the other eight must not
    // mention additionalProperties.
    const std::map<std::string, json> required = {
        {"estado_app", json::array()},  {"listar_pastas_recentes", json::array()},
        {"abrir_projeto", {"projeto"}}, {"ler_projeto", json::array()},
        {"ir_para", {"aba"}},           {"editar_apresentacao", json::array()},
        {"exportar", {"formato"}},      {"mudar_idioma", {"idioma"}}};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto &f = list[i];
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(f.at("name"), names[i]);
        EXPECT_FALSE(f.at("description").get<std::string>().empty());
        const auto &schema = f.at("inputSchema");
        EXPECT_EQ(schema.at("type"), "object");
        // The first six entries only read snapshots, and situacao_roteiro, at index 7, only reads
        // a proposal. propor_roteiro, at index 6, writes and so must carry no hint; neither may
        // any of the app tools, estado_app included.
        const bool read_only = i < 6 || names[i] == "situacao_roteiro";
        if (read_only) {
            EXPECT_EQ(f.at("annotations"), json({{"readOnlyHint", true}}));
        } else {
            EXPECT_FALSE(f.contains("annotations"));
        }
        if (const auto o = required.find(names[i]); o != required.end()) {
            EXPECT_EQ(schema.at("additionalProperties"), false);
            EXPECT_EQ(schema.at("required"), o->second);
        } else {
            EXPECT_FALSE(schema.contains("additionalProperties"));
        }
        // Only the shared project schema describes `projeto`.
        const auto &props = schema.at("properties");
        if (props.contains("projeto")) {
            // The three tools named here must carry a projeto property without a description;
            // every other tool that takes a projeto must have one.
            EXPECT_EQ(props.at("projeto").contains("description"),
                      names[i] != "descrever_cena" && names[i] != "propor_roteiro" &&
                          names[i] != "abrir_projeto");
        }
    }
    // Index 13 is editar_apresentacao. A value in nomes is either one string or an object with
    // "pt", "en" or both; minProperties rules out the empty object.
    EXPECT_EQ(list[13].at("inputSchema").at("properties").at("nomes").at("additionalProperties"),
              json::parse(R"({"oneOf":[{"type":"string"},{"additionalProperties":false,
                  "minProperties":1,"properties":{"en":{"type":"string"},"pt":{"type":"string"}},
                  "type":"object"}]})"));
    // Index 14 is exportar. Arrays compare in order, so moving a format within the enum fails here
    // too.
    EXPECT_EQ(list[14].at("inputSchema").at("properties").at("formato").at("enum"),
              json({"slides", "video", "apresentacao", "video_curto", "carrossel", "legenda"}));
    // A tool without arguments still publishes an object schema with an empty properties member.
    EXPECT_EQ(list[0].at("inputSchema"),
              json({{"type", "object"}, {"properties", json::object()}}));
    // Listed whatever the switch says.
    test::set_switch(exchange, false);
    EXPECT_EQ(answer_of(R"({"id":1,"method":"tools/list"})")->at("result").at("tools").size(), 16u);
    // The stored answer is spliced after the id: the very bytes of the whole envelope, any id.
    for (const char *id : {"null", "0", "-1.5", R"("a\"b\u00e7\n")", R"({"z":[1,{}],"a":null})"}) {
        SCOPED_TRACE(id);
        const auto request = fmt::format(R"({{"id":{},"method":"tools/list"}})", id);
        EXPECT_EQ(answer_line(request, exchange, short_waits),
                  compact(montar_resposta(json::parse(id), {{"tools", listar_ferramentas()}})));
    }
}

// The tool names, descriptions and schemas are product text that an assistant reads: the whole
// tools/list answer is compared with its fixture, so that a slip in any of them shows.
TEST_F(Server, CatalogueMatchesItsFixture) {
    std::ifstream in(std::string(BRINDLECOTE_FIXTURES) + "/mcp/tools-list.json");
    ASSERT_TRUE(in) << "missing fixture";
    std::stringstream text;
    text << in.rdbuf();
    const auto expected = json::parse(text.str());
    const auto r = answer_of(R"({"id":1,"method":"tools/list"})");
    ASSERT_TRUE(r);
    const auto &tools = r->at("result").at("tools");
    // Fatal on purpose: the loop indexes both lists and would run past the shorter one.
    ASSERT_EQ(tools.size(), expected.size());
    for (std::size_t i = 0; i < tools.size(); ++i) {
        SCOPED_TRACE(expected[i].value("name", "?"));
        // Prints the whole entry as served, since a difference in a long description is hard to
        // find in the default output.
        EXPECT_EQ(tools[i], expected[i]) << tools[i].dump(2);
    }
}

TEST_F(Server, OffNeitherRunsNorLogs) {
    // Switching off means a date in the past, so this also covers a switch that has expired.
    test::set_switch(exchange, false);
    const auto text = tool_failure("listar_projetos", json::object());
    EXPECT_EQ(text, "A integração com IA está desligada no app do Brindlecote. Ligue em "
                    "\"Integrar com IA\" no app.");
    // The log file is not even created, as the refusal comes before any logging.
    EXPECT_FALSE(fs::exists(exchange / "registro.jsonl"));
}

// All three calls fail, and all three must still leave a log line.
TEST_F(Server, EveryCallIsLoggedBeforeItRuns) {
    EXPECT_EQ(tool_failure("", json::value_t::discarded),
              "Falta o nome do projeto (veja listar_projetos).");
    (void)answer_of(
        R"({"id":1,"method":"tools/call","params":{"name":"mapa","arguments":{"projeto":"x"}}})");
    (void)answer_of(
        R"({"id":1,"method":"tools/call","params":{"name":"mapa","arguments":{"projeto":5}}})");
    const auto l = log_lines();
    // Fatal, because the next line indexes three entries.
    ASSERT_EQ(l.size(), 3u);
    const auto a = json::parse(l[0]), b = json::parse(l[1]), c = json::parse(l[2]);
    // A call without a name is logged under an empty one, not skipped.
    EXPECT_EQ(a["ferramenta"], "");
    EXPECT_EQ(a["projeto"], nullptr);
    EXPECT_EQ(b["projeto"], "x");
    // The third call sent the number 5 as its project; anything but a string is logged as null.
    EXPECT_EQ(c["projeto"], nullptr);
    // A log entry has just the tool, the project and the time, so the other arguments never reach
    // the log.
    EXPECT_EQ(b.size(), 3u);
    // The time is in whole seconds while wall_clock_ms counts milliseconds, hence the division;
    // five seconds of slack cover a slow machine.
    EXPECT_NEAR(b["em"].get<double>(), static_cast<double>(wall_clock_ms() / 1000), 5);
}

TEST_F(Server, ProjectTools) {
    // With no snapshots the answer is an object whose projetos member is empty, whereas a filled
    // listing, as below, is a bare array.
    EXPECT_EQ(tool_value("listar_projetos", json::object()).at("projetos"), json::array());
    publish_fixture();
    // Here partes is an object, not an array, as a snapshot of another shape might have it. The
    // listing must count it as 0 and mapa must show null instead of failing.
    test::write_text(
        exchange / "projetos" / "old.json",
        R"({"projeto":"octo/velho","lidoEm":"2025-03-01T09:00:00.000Z","partes":{"a":1}})");
    // Valid JSON that is no object is still listed, with null fields and zero counts. The next
    // three files are left out: the extension is matched with its case, a file called just ".json"
    // has no extension for std::filesystem, and the broken one does not parse.
    test::write_text(exchange / "projetos" / "number.json", "42");
    test::write_text(exchange / "projetos" / "UPPER.JSON", R"({"projeto":"nao"})");
    test::write_text(exchange / "projetos" / ".json", R"({"projeto":"nao"})");
    test::write_text(exchange / "projetos" / "broken.json", R"({"projeto":)");

    // The order of the rows is checked too: the later reading date comes first and the row without
    // a date last. The unknown argument in the call is ignored.
    EXPECT_EQ(tool_value("listar_projetos", {{"ignorado", 1}}), json::parse(R"([
                {"cenas":2,"lidoEm":"2025-03-02T10:00:00.000Z","partes":2,"projeto":"octo/Loja"},
                {"cenas":0,"lidoEm":"2025-03-01T09:00:00.000Z","partes":0,"projeto":"octo/velho"},
                {"cenas":0,"lidoEm":null,"partes":0,"projeto":null}])"));

    // Project names match whatever their case: the snapshot says octo/Loja.
    const auto summary = tool_value("resumo_projeto", {{"projeto", "OCTO/LOJA"}});
    EXPECT_EQ(summary.size(), 10u);
    EXPECT_EQ(summary.at("resumo"), "Uma loja online com carrinho e pagamento.");
    // The scenes are left out of the summary; listar_cenas and descrever_cena serve them.
    EXPECT_FALSE(summary.contains("cenas"));

    // Links and usadoPor refer to parts by their display name, such as "Vitrine", and not by an id
    // such as "web".
    EXPECT_EQ(tool_value("mapa", {{"projeto", "octo/loja"}}),
              json::parse(R"({"ligacoes":[{"de":"Vitrine","para":"API"}],
                 "partes":[{"camada":"interface","id":"web","nome":"Vitrine"},
                           {"camada":"api","id":"api","nome":"API"}],
                 "servicos":[{"id":"stripe","nome":"Stripe","tipo":"payment","usadoPor":["API"]}]})"));
    EXPECT_EQ(tool_value("mapa", {{"projeto", "octo/velho"}}).at("partes"), nullptr);
    EXPECT_EQ(
        tool_value("listar_cenas", {{"projeto", "octo/Loja"}}),
        json::parse(R"([{"id":"compra","resumo":"Do carrinho ao pagamento.","titulo":"Compra"},
                              {"id":"Login","resumo":"A pessoa entra.","titulo":"Entrada"}])"));
    const auto fixture = test::read_json(test::fixture("snapshot-store.json"));
    EXPECT_EQ(tool_value("descrever_cena", {{"projeto", "octo/Loja"}, {"cena", "compra"}}),
              fixture["cenas"][0]);

    // instrucoes_roteiro comes back as a quoted JSON string literal.
    const auto [is_error, text] = call_tool("instrucoes_roteiro", {{"projeto", "octo/Loja"}});
    EXPECT_FALSE(is_error);
    // The raw literal shows the outer quotes, the \n and the escaped inner quotes exactly as they
    // stand in the text, one level of JSON below the envelope.
    EXPECT_EQ(text, R"("Escreva o brindlecote.json.\nUse \"cenas\".")");

    // The cases also fix the order of the checks. mapx with a project is an unknown tool, but mapx
    // without one complains about the project first. Arguments given as an array count as having
    // no project. Scene ids, unlike project names, keep their case: "login" does not find the
    // scene "Login".
    const std::pair<std::pair<std::string, json>, std::string> failures[] = {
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
    for (const auto &[call, expected] : failures) {
        SCOPED_TRACE(call.first + " " + call.second.dump());
        EXPECT_EQ(tool_failure(call.first, call.second), expected);
    }
}

// The listing reads each snapshot as the parser goes instead of keeping the document; what it
// shows must be what the parsed document says, and the files it leaves out the ones that do
// not parse.
TEST_F(Server, ProjectListingShowsWhatTheDocumentSays) {
    // 300 brackets is past the nesting the listing accepts. The accepted case takes the first 200
    // characters and those from 400 on, which leaves 200 opening and 200 closing brackets.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    // Counts are of direct items of an array: cenas [[1,2],[3]] gives 2, not 3, and a later partes
    // that is an object resets the earlier count of 2 to 0. Numbers keep their kind, so -1.5e3
    // shows as -1500.0 and the largest unsigned 64-bit value keeps every digit. A root that is an
    // array still gives a row, with nulls and zeros.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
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
        {R"([{"projeto":"a","partes":[1]}])",
         R"({"cenas":0,"lidoEm":null,"partes":0,"projeto":null})"},
        {R"({"projeto":"a","z":)" + deep.substr(0, 200) + deep.substr(400) + "}",
         R"({"cenas":0,"lidoEm":null,"partes":0,"projeto":"a"})"},
        // left out
        {"\xEF\xBB\xBF{\"projeto\":\"a\"}", std::nullopt},
        {R"({"projeto":"a"} x)", std::nullopt},
        {R"({"projeto":"a","z":)" + deep + "}", std::nullopt},
        {"{\"projeto\":\"\xff\"}", std::nullopt},
        {R"({"projeto":"a","partes":[1,2})", std::nullopt},
        {R"({"projeto":{"a":1},"b":})", std::nullopt},
    };
    for (const auto &[content, expected] : cases) {
        SCOPED_TRACE(content.substr(0, 60));
        // The same file is overwritten each time, so the listing has one row at most.
        test::write_text(exchange / "projetos" / "p.json", content);
        const auto list = tool_value("listar_projetos", json::object());
        if (expected)
            EXPECT_EQ(list, json::array({json::parse(*expected)}));
        else
            EXPECT_EQ(list.at("projetos"), json::array());
    }
}

TEST_F(Server, ScriptProposalWithoutApp) {
    publish_fixture();
    const std::string base = R"({"version":1,"t":""})";
    std::string exact = base;
    // Pads inside the empty string, just before its closing quote and the brace, so the text stays
    // valid JSON. base is 20 bytes long, so 204,780 x's bring it to 204,800, which is 200 times
    // 1024 and still allowed.
    exact.insert(exact.size() - 2, std::string(204'800 - base.size(), 'x'));
    ASSERT_EQ(exact.size(), 204'800u);
    std::string too_big = exact;
    // One more byte, 204,801 in all, and still valid JSON, so only the size can be the reason for
    // the refusal.
    too_big.insert(too_big.size() - 2, "x");

    const std::pair<json, std::string> refusals[] = {
        {{{"projeto", "octo/Loja"}}, "Falta o roteiro (o conteúdo do brindlecote.json)."},
        {{{"projeto", "octo/Loja"}, {"roteiro", too_big}},
         "O roteiro passa de 200 KB: encurte os textos."},
        {{{"projeto", "octo/Loja"}, {"roteiro", "```json\n{}\n```"}},
         "O roteiro não é um JSON válido. Envie só o conteúdo do brindlecote.json, sem texto em "
         "volta."},
        {{{"projeto", "octo/Loja"}, {"roteiro", "\xEF\xBB\xBF{}"}},
         "O roteiro não é um JSON válido. Envie só o conteúdo do brindlecote.json, sem texto em "
         "volta."},
    };
    for (const auto &[args, text] : refusals) {
        SCOPED_TRACE(text);
        // A refused script must leave no trace: the line after this checks that not even the
        // proposals folder was made.
        EXPECT_EQ(tool_failure("propor_roteiro", args), text);
        EXPECT_FALSE(fs::exists(exchange / "propostas"));
    }

    // No app: the proposal stays "pendente" after the wait, under the snapshot's own name.
    for (const auto &script : {exact, std::string("42")}) {
        // "42" is accepted because the server only asks for valid JSON of an allowed size; whether
        // it is a usable script is for the app to judge. The second proposal takes the place of
        // the first, as the path depends on the project.
        const auto r =
            tool_value("propor_roteiro", {{"projeto", "OCTO/loja"}, {"roteiro", script}});
        EXPECT_EQ(r.at("situacao"), "pendente");
        const auto p = test::read_json(caminho_proposta(exchange, "octo/Loja"));
        EXPECT_EQ(p.at("projeto"), "octo/Loja");
        // The script is kept as the very string that was sent, not as a parsed document.
        EXPECT_EQ(p.at("roteiro"), script);
        EXPECT_EQ(p.at("situacao"), "pendente");
        EXPECT_EQ(p.size(), 5u);
    }
    // Both fields stay null until the app gives a verdict.
    EXPECT_EQ(tool_value("situacao_roteiro", {{"projeto", "octo/loja"}}),
              json({{"mensagem", nullptr}, {"problemas", nullptr}, {"situacao", "pendente"}}));
}

// A thread plays the app's proposal watcher: it gives the newest proposal a verdict.
TEST_F(Server, ScriptProposalWithVerdict) {
    publish_fixture();
    // Only the third wait is raised, the one that propor_roteiro sits out for a verdict; it ends
    // as soon as the verdict is there.
    const Waits long_waits{1'500, 3'000, std::chrono::milliseconds(10'000)};
    // The app thread sends the same list and message for each verdict. The server names the list
    // "avisos" when the script was accepted and "problemas" when it was not.
    const std::pair<std::string, json> cases[] = {
        {"aplicado", {{"avisos", {"aviso"}}, {"situacao", "aplicado"}}},
        {"valido", {{"avisos", {"aviso"}}, {"situacao", "valido"}}},
        {"problemas",
         {{"problemas", {"aviso"}}, {"proximoPasso", "Corrija"}, {"situacao", "problemas"}}},
    };
    for (const auto &[verdict, expected] : cases) {
        SCOPED_TRACE(verdict);
        std::atomic<bool> done = false;
        // Copies the verdict into the thread by an init capture, since a structured binding cannot
        // be captured by name in every language version.
        std::thread app([&, v = verdict] {
            while (!done) {
                for (const auto &p : open_proposals(exchange)) {
                    // A proposal that already has its verdict may still be listed, and must not be
                    // judged again.
                    if (p.at("situacao") == "pendente")
                        (void)atualizar_proposta(exchange, p.at("projeto").get<std::string>(),
                                                 p.at("id").get<std::string>(), v,
                                                 json::array({"aviso"}), "Corrija");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        // Calls answer_line directly because answer_of would apply short_waits.
        auto r = answer_line(json{{"id", 1},
                                  {"method", "tools/call"},
                                  {"params",
                                   {{"name", "propor_roteiro"},
                                    {"arguments", {{"projeto", "octo/Loja"}, {"roteiro", "{}"}}}}}}
                                 .dump(),
                             exchange, long_waits);
        // The flag and the join come before any fatal assertion: leaving the scope with a joinable
        // std::thread would end the whole program.
        done = true;
        app.join();
        ASSERT_TRUE(r);
        const auto res = json::parse(*r).at("result");
        EXPECT_EQ(res.at("isError"), false);
        auto got = json::parse(res.at("content")[0].at("text").get<std::string>());
        // The thread sends "Corrija" whatever the verdict, but only the refused case fixes
        // proximoPasso. It is dropped from the others before comparing; erasing a missing key does
        // nothing.
        if (verdict != "problemas")
            got.erase("proximoPasso");
        EXPECT_EQ(got, expected);
        // Let the next proposal get a new id (ids are the creation millisecond).
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A thread plays the app's request runner for the app-control tools.
class RequestsToTheApp : public Server {
  protected:
    using Action = std::function<void(const std::string &id, std::uint64_t since)>;
    // Runs `action` on the first pending request that appears, then lets the tool finish.
    json call_with_app(const std::string &name, const json &args, Action action,
                       const Waits &waits) {
        std::atomic<bool> end = false;
        std::thread app([&] {
            // Starts ten seconds back, so a request created just after the thread starts counts as
            // new to this app run.
            const std::uint64_t since = wall_clock_ms() - 10'000;
            while (!end) {
                for (const auto &p : list_requests(exchange, since, nullptr)) {
                    // The thread returns after this one action, so whatever the action leaves
                    // undone stays undone and the tool meets its deadline.
                    action(p.at("id").get<std::string>(), since);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        json request{{"id", 1}, {"method", "tools/call"}, {"params", {{"name", name}}}};
        if (!args.is_discarded())
            request["params"]["arguments"] = args;
        // Blocks this thread until the tool has an answer or gives up; meanwhile the app thread
        // works on the files.
        const auto r = answer_line(request.dump(), exchange, waits);
        // Needed when no request ever showed up: without it the thread would look forever and the
        // join would hang.
        end = true;
        app.join();
        if (!r) {
            ADD_FAILURE() << name << " got no answer";
            return json::object();
        }
        return json::parse(*r).at("result");
    }
    static std::string text(const json &res) {
        return res.at("content")[0].at("text").get<std::string>();
    }
    // Moves request `id` as the app does, trying again while its lock is taken: the server holds
    // it each time it looks at the request, on a loaded machine for longer than one update waits.
    // Ends, as the server gives a request up at its deadline and then holds its lock no more.
    Result<bool> update(const std::string &id, std::uint64_t since, std::string_view status,
                        const std::optional<json> &result = std::nullopt,
                        const std::optional<std::string> &message = std::nullopt) {
        // Only a taken lock is worth another try. Success, a refused move and any other error all
        // return at once, so a real failure is not hidden by the loop. The lock case is recognised
        // by its text, as the error code is a string.
        for (;;) {
            auto r = atualizar_pedido(exchange, id, since, status, result, message);
            if (r || r.error().code != std::strerror(EEXIST))
                return r;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Whether an update of a request moved it, with the failure's code when it failed.
    static ::testing::AssertionResult moved(const Result<bool> &r) {
        // There are three outcomes, and testing the Result alone would mix two of them: an error,
        // false when the request was not in a state that allows the move, and true.
        if (!r)
            return ::testing::AssertionFailure() << "the update failed: " << r.error().code;
        if (!*r)
            return ::testing::AssertionFailure() << "the request was not in the state to move";
        return ::testing::AssertionSuccess();
    }
    // The file of a request the server listed (its id is always well formed).
    fs::path request_path(const std::string &id) {
        // The expectation cannot stop the caller, so a malformed id gets a path that names no
        // request instead of an empty optional being read.
        const auto path = caminho_pedido(exchange, id);
        EXPECT_TRUE(path) << "request id \"" << id << "\"";
        return path ? *path : exchange / "pedidos" / "not-a-request";
    }
    std::vector<json> request_files() {
        std::vector<json> v;
        // With an error code, a folder that does not exist yields an empty list instead of an
        // exception.
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(exchange / "pedidos", ec)) {
            // Skips the lock directories, which sit next to the requests under the same name with
            // ".lock".
            if (e.path().extension() == ".json")
                v.push_back(test::read_json(e.path()));
        }
        return v;
    }
};

TEST_F(RequestsToTheApp, AppAnswers) {
    // Claims the request, as the app does before it reports an outcome; a test action then moves
    // it on from "fazendo".
    auto claim = [&](const std::string &id, std::uint64_t since) {
        return moved(update(id, since, "fazendo"));
    };
    {
        SCOPED_TRACE("feito");
        const auto res = call_with_app(
            "editar_apresentacao", {{"titulos", {{"a", "b"}}}},
            [&](const std::string &id, std::uint64_t since) {
                // A fatal assertion in a lambda only leaves the lambda. The outcome is then never
                // written and the tool runs into its deadline, so the checks after the call fail
                // as well.
                ASSERT_TRUE(claim(id, since));
                EXPECT_TRUE(moved(update(id, since, "feito", json{{"editado", true}})));
            },
            answered_waits);
        EXPECT_EQ(res.at("isError"), false);
        // Results from the app come back indented by two spaces, so the text is compared as
        // written and not parsed.
        EXPECT_EQ(text(res), "{\n  \"editado\": true\n}");
    }
    {
        SCOPED_TRACE("erro sem mensagem");
        const auto res = call_with_app(
            "exportar", {{"formato", "slides"}},
            [&](const std::string &id, std::uint64_t since) {
                ASSERT_TRUE(claim(id, since));
                EXPECT_TRUE(moved(update(id, since, "erro")));
            },
            answered_waits);
        EXPECT_EQ(res.at("isError"), true);
        // The server's own sentence, used when the app reports an error without a message; in the
        // next block the app's message passes through unchanged.
        EXPECT_EQ(text(res), "A ação falhou no app.");
    }
    {
        SCOPED_TRACE("erro com mensagem");
        const auto res = call_with_app(
            "mudar_idioma", {{"idioma", "xx"}},
            [&](const std::string &id, std::uint64_t since) {
                ASSERT_TRUE(claim(id, since));
                EXPECT_TRUE(moved(update(id, since, "erro", std::nullopt, "Idioma?")));
            },
            answered_waits);
        EXPECT_EQ(text(res), "Idioma?");
    }
    {
        SCOPED_TRACE("ainda fazendo no prazo");
        // Written by the app thread and read only after call_with_app has joined it, so it needs
        // no lock.
        std::string claimed;
        // The value is outside the schema's enum, yet the request reaches the app: the server
        // leaves that judgement to it.
        const auto res = call_with_app(
            "ir_para", {{"aba", "fora-do-enum"}},
            [&](const std::string &id, std::uint64_t since) {
                ASSERT_TRUE(claim(id, since));
                claimed = id;
            },
            acted_waits);
        ASSERT_FALSE(claimed.empty());
        // Running out of time while the app is still at work is not an error, or the assistant
        // might send the same action twice.
        EXPECT_EQ(res.at("isError"), false);
        EXPECT_EQ(json::parse(text(res)),
                  json({{"id", claimed},
                        {"mensagem", "Ainda fazendo; veja estado_app. Não envie a mesma ação de "
                                     "novo."},
                        {"situacao", "fazendo"}}));
        // A claimed request is not deleted at the deadline, as the app still has to write its
        // outcome there.
        EXPECT_TRUE(fs::exists(request_path(claimed)));
    }
    {
        SCOPED_TRACE("apagado por outro");
        // Removing the file ends the wait early, well before the window closes.
        const auto res = call_with_app(
            "estado_app", json::value_t::discarded,
            [&](const std::string &id, std::uint64_t) { fs::remove(request_path(id)); },
            answered_waits);
        EXPECT_EQ(text(res), "Pedido cancelado. Envie de novo com o app aberto.");
    }
}

TEST_F(RequestsToTheApp, WithoutAppTheRequestIsDeleted) {
    // The app sees the request but never claims it, so at the deadline it is still "pendente".
    const auto res = call_with_app(
        "ir_para", {{"aba", "map"}}, [](const std::string &, std::uint64_t) {}, short_waits);
    EXPECT_EQ(text(res), "O app não respondeu a tempo. O pedido foi apagado e não será "
                         "executado depois. Abra o app e envie de novo.");
    // The deletion is what makes the message true: an app that opens later finds nothing to run.
    EXPECT_TRUE(request_files().empty());
}

TEST_F(RequestsToTheApp, WindowAndArguments) {
    // The app looks at the request and leaves it; the request file shows the window and args.
    const std::uint64_t short_ms = answered_waits.short_ms, long_ms = answered_waits.long_ms;
    // The window is long for ler_projeto, and for abrir_projeto only when ler is the boolean true;
    // the string "true" and the number 1 get the short one. Arguments are stored as sent, and a
    // missing arguments key becomes an empty object.
    const std::pair<std::pair<std::string, json>, std::pair<std::uint64_t, json>> cases[] = {
        {{"estado_app", json::value_t::discarded}, {short_ms, json::object()}},
        {{"ler_projeto", json::object()}, {long_ms, json::object()}},
        {{"abrir_projeto", {{"projeto", "a"}, {"ler", true}}},
         {long_ms, {{"projeto", "a"}, {"ler", true}}}},
        {{"abrir_projeto", {{"projeto", "a"}, {"ler", "true"}}},
         {short_ms, {{"projeto", "a"}, {"ler", "true"}}}},
        {{"abrir_projeto", {{"projeto", "a"}, {"ler", 1}}},
         {short_ms, {{"projeto", "a"}, {"ler", 1}}}},
    };
    for (const auto &[call, expected] : cases) {
        SCOPED_TRACE(call.first + " " + call.second.dump());
        json seen;
        (void)call_with_app(
            call.first, call.second,
            [&](const std::string &id, std::uint64_t since) {
                // Must be read before the request moves: the status changes at once, and the
                // server removes the file after reading the outcome.
                seen = test::read_json(request_path(id));
                // Answer, so the tool ends without sitting out its window.
                ASSERT_TRUE(moved(update(id, since, "fazendo")));
                EXPECT_TRUE(moved(update(id, since, "erro")));
            },
            answered_waits);
        // Stays null if the app thread never saw a request, so this stops the test before the
        // lookups below throw.
        ASSERT_TRUE(seen.is_object());
        // The window is not stored as such; it is the distance between creation and expiry.
        EXPECT_EQ(seen.at("expiraEm").get<std::uint64_t>() -
                      seen.at("criadoEm").get<std::uint64_t>(),
                  expected.first);
        EXPECT_EQ(seen.at("args"), expected.second);
        EXPECT_EQ(seen.at("acao"), call.first);
        EXPECT_EQ(seen.at("situacao"), "pendente");
        EXPECT_EQ(seen.at("id").get<std::string>().size(), 32u);
        EXPECT_EQ(seen.size(), 6u);
    }
    // Counted here, not from the cases: on a loaded machine a window can close before the app
    // answers, and the tool then deletes that request.
    const auto before = request_files().size();
    // The object around the empty string takes 8 bytes, so 204,793 x's make 204,801 bytes once
    // written, one more than is allowed.
    const std::string big(204'801 - json{{"x", ""}}.dump().size(), 'x');
    // An explicit null is refused like an array, although leaving the arguments out is accepted
    // above.
    for (const json &args : {json(nullptr), json::array(), json{{"x", big}}}) {
        SCOPED_TRACE(args.dump().substr(0, 30));
        EXPECT_EQ(tool_failure("estado_app", args), "Argumentos inválidos ou maiores que 200 KB.");
    }
    EXPECT_EQ(request_files().size(), before) << "oversized arguments leave no file";
}

TEST_F(RequestsToTheApp, AbandonedLockBlocksUntilPastTheDeadline) {
    const auto res = call_with_app(
        "estado_app", json::object(),
        [&](const std::string &id, std::uint64_t) {
            // A copy, because replace_extension changes it in place. Repeating the call in the
            // loop is harmless, as ".lock" is then replaced by itself.
            auto p = request_path(id);
            // Until it is ours: the server may hold it right now.
            while (!fs::create_directory(p.replace_extension(".lock")))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        acted_waits);
    // The server could not take the lock, so it could not delete the request either. The message
    // promises no later run because the deadline has passed.
    EXPECT_EQ(text(res), "Pedido indisponível; não será executado depois. Abra o app e envie "
                         "outro pedido.");
    EXPECT_EQ(request_files().size(), 1u) << "the request file stays";
}

// Once the server has read the app's answer no one needs the request any more: it is removed
// with its answer, whether done or failed. The waits are long, as the tool ends when the app
// answers: a loaded machine gives the thread all the time it needs.
TEST_F(RequestsToTheApp, AnswerIsRemovedOnceRead) {
    const Waits long_waits{15'000, 55'000, std::chrono::milliseconds(20'000)};
    for (const std::string outcome : {"feito", "erro"}) {
        SCOPED_TRACE(outcome);
        std::atomic<bool> end = false;
        std::thread app([&] {
            const std::uint64_t since = wall_clock_ms() - 10'000;
            // This loop goes on until told to end, unlike the one in call_with_app, which stops
            // after one request.
            while (!end) {
                for (const auto &p : list_requests(exchange, since, nullptr)) {
                    const auto id = p.at("id").get<std::string>();
                    // Reports an outcome only if this thread's claim succeeded. It then passes
                    // both a result and a message, and the outcome decides which of the two the
                    // tool shows.
                    if (atualizar_pedido(exchange, id, since, "fazendo", std::nullopt, std::nullopt)
                            .value_or(false))
                        (void)atualizar_pedido(exchange, id, since, outcome, json{{"idioma", "en"}},
                                               "Não.");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        const auto r = answer_line(
            json{{"id", 1},
                 {"method", "tools/call"},
                 {"params", {{"name", "mudar_idioma"}, {"arguments", {{"idioma", "en"}}}}}}
                .dump(),
            exchange, long_waits);
        end = true;
        app.join();
        ASSERT_TRUE(r);
        const auto res = json::parse(*r).at("result");
        EXPECT_EQ(res.at("isError"), outcome == "erro");
        EXPECT_EQ(text(res), outcome == "erro" ? "Não." : "{\n  \"idioma\": \"en\"\n}");
        // Takes any entry, so a lock left behind fails the test as well as a request file.
        for (const auto &e : fs::directory_iterator(exchange / "pedidos"))
            ADD_FAILURE() << "left behind: " << e.path();
    }
}

// ---- The real executable, fed raw bytes. ----

struct ServerRun {
    // The raw status from waitpid: read it with WIFEXITED and WEXITSTATUS, as it is not the exit
    // code itself.
    int state = 0;
    std::string output;
};

// Starts `brindlecote --mcp` with only `environment`, feeds it `input`, closes its input and
// collects its standard output. With `close_output` our end of its output is closed first.
ServerRun run_server(const std::vector<std::string> &environment, const std::string &input,
                     bool close_output = false) {
    // Each pipe has a read end at 0 and a write end at 1. Close-on-exec keeps the originals out of
    // the child, which only has the copies made as its descriptors 0 and 1. If it inherited the
    // write end of its own input, it would never see that input end.
    int in[2], out[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> args = {BRINDLECOTE_EXECUTABLE, "--mcp"};
    std::vector<char *> argv, envp;
    // The pointers refer to the strings in args, which must neither change nor go away before the
    // spawn.
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    for (auto &e : env)
        envp.push_back(e.data());
    // Both arrays must end in a null pointer, even when the environment is empty.
    envp.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(
        ::posix_spawn(&pid, BRINDLECOTE_EXECUTABLE, &actions, nullptr, argv.data(), envp.data()),
        0);
    // The child has its own copies by now, so the parent drops the two ends it does not use.
    // Keeping the write end of the output would leave the read loop below waiting forever.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // Done before any input is sent, so the server's first write already finds no reader.
    if (close_output)
        ::close(out[0]);
    // Writing needs its own thread: with 20 MB of input, the server could block on a full output
    // pipe while this side blocks on a full input pipe.
    std::thread writer([&] {
        // If the server stops early, the write must return an error that ends the loop, not kill
        // the test program.
        std::signal(SIGPIPE, SIG_IGN);
        std::string_view rest = input;
        while (!rest.empty()) {
            // A pipe may take only part of the data, so the rest is sent in further rounds.
            // Closing the descriptor after the loop is what tells the server that its input has
            // ended.
            const ssize_t n = ::write(in[1], rest.data(), rest.size());
            if (n <= 0)
                break;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        ::close(in[1]);
    });
    ServerRun p;
    if (!close_output) {
        char buf[65536];
        ssize_t n;
        // Reads until the end of the stream, which comes when the server exits; it has no time
        // limit.
        while ((n = ::read(out[0], buf, sizeof buf)) > 0)
            p.output.append(buf, static_cast<std::size_t>(n));
        ::close(out[0]);
    }
    // Joined before the result is returned, as the writer uses the caller's input and the local
    // descriptors by reference.
    writer.join();
    ::waitpid(pid, &p.state, 0);
    return p;
}

TEST_F(Server, ExecutableSpeaksOnlyTheProtocol) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + data_dir.path.string(),
                                          "PATH=/usr/bin:/bin"};
    // The exchange directory is <data>/dev.tarvokine.brindlecote/mcp.
    const auto real_exchange = data_dir.path / "dev.tarvokine.brindlecote" / "mcp";
    // Also creates the folder, so the server finds its switch already there when it starts.
    test::set_switch(real_exchange);
    const std::string twenty_mb(20 * 1024 * 1024, 'a');
    // Of these lines, the blank ones, the batch array and the notification get no answer. The
    // other eight do, in order: ping 1, the null id, the unknown method, three parse errors, the
    // tool call and the last ping.
    const std::string input =
        "\n   \r\n"
        R"({"id":1,"method":"ping"})"
        "\r\n"
        R"([{"id":2,"method":"ping"}])"
        "\n"
        R"({"method":"notifications/initialized"})"
        "\n"
        R"({"id":null,"method":"ping"})"
        "\n"
        R"({"id":3,"method":"nada"})"
        "\n"
        R"({"id":4,"method":"ping"}lixo)"
        "\n" +
        std::string(500'000, '[') + "\n" + R"({"id":5,"method":"ping","params":{"x":")" +
        twenty_mb + "\"}}\n" +
        R"({"id":6,"method":"tools/call","params":{"name":"listar_projetos"}})"
        "\n"
        R"({"id":7,"method":"ping"})"; // the last line may lack its line feed
    const auto p = run_server(env, input);
    ASSERT_TRUE(WIFEXITED(p.state));
    EXPECT_EQ(WEXITSTATUS(p.state), 0);
    std::vector<json> lines;
    std::stringstream s(p.output);
    for (std::string l; std::getline(s, l);)
        lines.push_back(json::parse(l)); // stdout holds protocol lines and nothing else
    // Fatal, since the checks below index up to 7.
    ASSERT_EQ(lines.size(), 8u) << p.output.substr(0, 2000);
    EXPECT_EQ(lines[0], json::parse(R"({"id":1,"jsonrpc":"2.0","result":{}})"));
    EXPECT_EQ(lines[1], json::parse(R"({"id":null,"jsonrpc":"2.0","result":{}})"));
    EXPECT_EQ(lines[2]["error"]["code"], -32601);
    EXPECT_EQ(
        lines[3],
        json::parse(
            R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"));
    EXPECT_EQ(lines[4], lines[3]);
    EXPECT_EQ(lines[5], lines[3]); // longer than any request: a parse error, and read on
    // An empty listing is a success, so the tool call also shows that reading went on properly
    // after the oversized line.
    EXPECT_EQ(lines[6]["result"]["isError"], false);
    EXPECT_EQ(lines[7], json::parse(R"({"id":7,"jsonrpc":"2.0","result":{}})"));
    // Shows that the executable worked out this very folder from XDG_DATA_HOME, and logged the
    // call there.
    EXPECT_TRUE(fs::exists(real_exchange / "registro.jsonl"));
}

TEST_F(Server, ExecutableStopsAtNonUtf8LineAndAtClosedOutput) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + data_dir.path.string()};
    {
        // A line that is not UTF-8 ends the session, unlike one that is merely bad JSON: the
        // answer to id 1 is written, id 2 is never answered, and the exit code is still 0.
        const auto p = run_server(
            env, "{\"id\":1,\"method\":\"ping\"}\n\"\xff\"\n{\"id\":2,\"method\":\"ping\"}\n");
        ASSERT_TRUE(WIFEXITED(p.state));
        EXPECT_EQ(WEXITSTATUS(p.state), 0);
        EXPECT_EQ(p.output, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
    }
    {
        // The assistant went away: a failed write ends the server normally, not by SIGPIPE.
        const auto p = run_server(env, "{\"id\":1,\"method\":\"ping\"}\n", true);
        ASSERT_TRUE(WIFEXITED(p.state)) << "killed by signal " << WTERMSIG(p.state);
        EXPECT_EQ(WEXITSTATUS(p.state), 0);
    }
    {
        // No data folder can be found: the server ends at once without a word.
        const auto p = run_server({}, "{\"id\":1,\"method\":\"ping\"}\n");
        ASSERT_TRUE(WIFEXITED(p.state));
        EXPECT_EQ(WEXITSTATUS(p.state), 0);
        EXPECT_EQ(p.output, "");
    }
}

// An exchange folder that others may write in is not used: the server still answers, every
// tool saying that the integration is off, and nothing is logged there.
TEST_F(Server, ExecutableWithAFolderOthersMayWriteAnswersOff) {
    std::signal(SIGPIPE, SIG_IGN);
    const auto real_exchange = data_dir.path / "dev.tarvokine.brindlecote" / "mcp";
    test::set_switch(real_exchange);
    // Comes after the switch is written, so the folder is on in every respect but its permissions.
    fs::permissions(real_exchange, fs::perms::all);
    const auto p =
        run_server({"XDG_DATA_HOME=" + data_dir.path.string()},
                   "{\"id\":1,\"method\":\"ping\"}\n"
                   R"({"id":2,"method":"tools/call","params":{"name":"listar_projetos"}})"
                   "\n");
    ASSERT_TRUE(WIFEXITED(p.state));
    std::vector<json> lines;
    std::stringstream s(p.output);
    for (std::string l; std::getline(s, l);)
        lines.push_back(json::parse(l));
    ASSERT_EQ(lines.size(), 2u) << p.output;
    // The protocol itself does not depend on the folder, so ping works while the tools refuse.
    EXPECT_EQ(lines[0], json::parse(R"({"id":1,"jsonrpc":"2.0","result":{}})"));
    EXPECT_EQ(lines[1]["result"]["isError"], true);
    EXPECT_EQ(lines[1]["result"]["content"][0]["text"],
              "A integração com IA está desligada no app do Brindlecote. Ligue em \"Integrar com "
              "IA\" no app.");
    EXPECT_FALSE(fs::exists(real_exchange / "registro.jsonl"));
}

} // namespace
} // namespace brindlecote::mcp
