// The dispatcher on its own: routing, body rules, the join window with a stepped clock.
#include <gtest/gtest.h>

#include "company/server/api.hpp"
#include "company/store/database.hpp"
#include "presentation/presentation.hpp"
#include "test_server.hpp"

using namespace brindlecote::company;
using brindlecote::test::TempDir;
using brindlecote::test::test_file;
using json = nlohmann::json;

namespace {

// A global, since the plain function read_fake_clock has to reach it. The tests of this program
// share it, so SetUp sets it again before each one.
std::chrono::steady_clock::time_point fake_clock;
std::chrono::steady_clock::time_point read_fake_clock() {
    return fake_clock;
}

// Each test gets its own folder, database, server state and administrator. Requests go straight to
// despachar_requisicao, with no socket in between, so a test can also read and change the state
// directly.
class Api : public ::testing::Test {
  protected:
    // The database has to be open before member() runs, because that writes through state.conexao.
    void SetUp() override {
        state.conexao = std::move(abrir_banco(folder.path).value());
        // The window starts at the very instant the clock shows, so a test that steps the clock by
        // 59 seconds is exactly 59 seconds into the window.
        fake_clock = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
        state.monotonic_now = &read_fake_clock;
        state.inicio_janela = fake_clock;
        admin = member({Papel::admin});
    }

    // Writes the member and its session in a transaction of their own and commits before
    // returning, so the token works in the very next call.
    MemberAndSession member(std::vector<Papel> papeis) {
        auto t = Transaction::begin(state.conexao);
        auto m = criar_membro_e_sessao(state.conexao, "M", papeis, 1);
        EXPECT_TRUE(t.value().commit());
        return m.value();
    }

    // Leaving out the token is different from sending a wrong one: nullopt stands for a request
    // without any session. The body is empty unless given.
    ApiOutcome call(std::string method, std::string path, std::optional<std::string> token,
                    std::string body = {}) {
        return despachar_requisicao(state, company, RequisicaoApi{method, path, token, body});
    }

    // "status code" of an error, "status" of an answer.
    static std::string summary(const ApiOutcome &s) {
        // A success gives only the number, such as "200". An error adds its code, such as "403
        // papel", so the two forms can't be confused in a table of expected results.
        if (s)
            return std::to_string(s->status);
        return std::to_string(status_for(s.error().code)) + " " + s.error().code;
    }

    // Members are destroyed in reverse order, so the state with its open connection goes before
    // the folder that holds the database.
    TempDir folder;
    EstadoServidor state;
    Empresa company{"e1", "Firma"};
    MemberAndSession admin;
};

// The file goes in as a JSON value. Passing file.dump() instead nests it as a string, which is how
// one case below gets a file sent as text.
std::string publication(const std::string &nome, const json &file) {
    return json{{"nome", nome}, {"arquivo", file}}.dump();
}

} // namespace

TEST(DecodeSegment, Cases) {
    struct Case {
        const char *segment;
        std::optional<std::string> expected;
    };
    // Hex digits work in either case: %4a and %4A are both "J". A plus sign stays a plus. Refused
    // are cut or non-hex escapes, an empty segment, a NUL byte, and bytes that aren't whole UTF-8,
    // such as %C3 without its second byte. An escaped slash decodes to a real one inside the
    // segment.
    const Case cases[] = {
        {"abc", "abc"},        {"%41", "A"},          {"%4a%4A", "JJ"},      {"a+b", "a+b"},
        {"%C3%A7", "ç"},       {"%", std::nullopt},   {"%4", std::nullopt},  {"%zz", std::nullopt},
        {"%4g", std::nullopt}, {"%00", std::nullopt}, {"%FF", std::nullopt}, {"", std::nullopt},
        {"%C3", std::nullopt}, {"x%2Fy", "x/y"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.segment);
        EXPECT_EQ(decodificar_segmento(k.segment), k.expected);
    }
}

TEST_F(Api, RouteShapes) {
    struct Case {
        const char *method;
        const char *path;
        bool with_token;
        const char *expected;
    };
    // The table fixes the order of the checks. A path or method that matches no route is 404 even
    // without a token, a known route without a token is 401, and only then does a bad id give 400.
    // Matching is case-sensitive for method and path, and a wrong method is 404 too. An empty id
    // is 400 where the route takes one, while a well-formed id with nothing published is 404.
    const Case cases[] = {
        {"GET", "/v1/projetos/", false, "404 nao-encontrado"},
        {"GET", "/v1/projetos/", true, "404 nao-encontrado"},
        {"HEAD", "/v1/eu", true, "404 nao-encontrado"},
        {"PUT", "/v1/membros/x", true, "404 nao-encontrado"},
        {"OPTIONS", "/v1/eu", true, "404 nao-encontrado"},
        {"GET", "/v2/eu", true, "404 nao-encontrado"},
        {"GET", "/V1/eu", true, "404 nao-encontrado"},
        {"GET", "/v1/EU", true, "404 nao-encontrado"},
        {"get", "/v1/eu", true, "404 nao-encontrado"},
        {"GET", "/", true, "404 nao-encontrado"},
        {"GET", "v1/eu", true, "200"},
        {"GET", "/v1/eu", false, "401 sessao"},
        {"DELETE", "/v1/membros/", true, "400 invalido"},
        {"DELETE", "/v1/convites/%zz", true, "400 invalido"},
        {"GET", "/v1/projetos/%00/ultima", true, "400 invalido"},
        {"GET", "/v1/projetos/nada/ultima", true, "404 nao-encontrado"},
        {"GET", "/v1/projetos//ultima", true, "400 invalido"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.method) + " " + k.path);
        EXPECT_EQ(summary(call(k.method, k.path,
                               k.with_token ? std::optional(admin.token) : std::nullopt)),
                  k.expected);
    }
    // Without admin the role check comes before the id is decoded.
    auto dev = member({Papel::dev});
    // An administrator gets 400 for this same path in the table above, so the 403 can only come
    // from the earlier role check.
    EXPECT_EQ(summary(call("DELETE", "/v1/convites/%zz", dev.token)), "403 papel");
    EXPECT_EQ(summary(call("GET", "/v1/membros", dev.token)), "403 papel");
    auto gerente = member({Papel::gerente});
    // The body "x" isn't JSON, yet gerente gets 403: the role is checked before the body is
    // parsed. A dev may publish, so the next call gets as far as the body and fails there.
    EXPECT_EQ(summary(call("POST", "/v1/projetos/p", gerente.token, "x")), "403 papel");
    EXPECT_EQ(summary(call("POST", "/v1/projetos/p", dev.token, "x")), "400 invalido");
}

TEST_F(Api, BodyRules) {
    auto target = member({Papel::vendedor});
    const std::string target_path = "/v1/membros/" + target.member.id;
    const json file = test_file("a");
    // Assigning a double makes the dump write 1.0, which parses as a floating-point number. The
    // file check has to refuse it although it equals the integer 1.
    json version_1_0 = file;
    version_1_0["version"] = 1.0;
    struct Case {
        const char *description;
        const char *method;
        std::string path;
        std::string body;
        const char *expected;
    };
    // The rows run in order on one database, so an accepted row changes what later ones find. The
    // "last admin" row must be refused, or the token used for all rows would lose its role. The
    // NUL is added as a separate string because a plain literal would end there. Empty roles give
    // "membro" on a patch but "papeis" on an invitation.
    const Case cases[] = {
        {"patch not JSON", "PATCH", target_path, "{", "400 invalido"},
        {"patch with NUL and bytes after the value", "PATCH", target_path,
         std::string(R"({"papeis":["dev"]})") + std::string(1, '\0') + "lixo", "400 invalido"},
        {"patch without roles", "PATCH", target_path, "{}", "400 papeis"},
        {"patch unknown role", "PATCH", target_path, R"({"papeis":["chefe"]})", "400 papeis"},
        {"patch empty roles", "PATCH", target_path, R"({"papeis":[]})", "400 membro"},
        {"patch unknown member", "PATCH", "/v1/membros/x", R"({"papeis":["dev"]})", "400 membro"},
        {"patch bad id", "PATCH", "/v1/membros/%", R"({"papeis":["dev"]})", "400 invalido"},
        {"patch ok", "PATCH", target_path, R"({"papeis":[{"dev":null},"dev"]})", "204"},
        {"last admin", "PATCH", "/v1/membros/" + admin.member.id, R"({"papeis":["dev"]})",
         "400 membro"},
        {"invite empty roles", "POST", "/v1/convites", R"({"papeis":[]})", "400 papeis"},
        {"invite body is a list", "POST", "/v1/convites", R"([1])", "400 papeis"},
        {"invite not JSON", "POST", "/v1/convites", "", "400 invalido"},
        {"revoke unknown", "DELETE", "/v1/convites/abc", "", "400 convite"},
        {"remove unknown", "DELETE", "/v1/membros/abc", "", "400 membro"},
        {"publish without name", "POST", "/v1/projetos/p", json{{"arquivo", file}}.dump(),
         "400 invalido"},
        {"publish without file", "POST", "/v1/projetos/p", R"({"nome":"n"})", "400 arquivo"},
        {"publish file 1.0", "POST", "/v1/projetos/p", publication("n", version_1_0),
         "400 arquivo"},
        {"publish file as text", "POST", "/v1/projetos/p", publication("n", file.dump()),
         "400 arquivo"},
        {"publish blank name", "POST", "/v1/projetos/p", publication(" \u3000 ", file),
         "400 invalido"},
        {"publish name 201", "POST", "/v1/projetos/p", publication(std::string(201, 'a'), file),
         "400 invalido"},
        {"publish name number", "POST", "/v1/projetos/p", R"({"nome":5,"arquivo":{}})",
         "400 invalido"},
        {"publish bad id", "POST", "/v1/projetos/%ff", publication("n", file), "400 invalido"},
        {"publish name 200 characters", "POST", "/v1/projetos/p",
         publication(
             [] {
                 // Each "ç" is two bytes in UTF-8, so this name is 200 characters but 400 bytes.
                 // Its acceptance shows that the limit counts characters, while 201 plain letters
                 // are refused above.
                 std::string s;
                 for (int i = 0; i < 200; ++i)
                     s += "ç";
                 return s;
             }(),
             file),
         "200"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.description);
        EXPECT_EQ(summary(call(k.method, k.path, admin.token, k.body)), k.expected);
    }
    // Only the last row published, so one project shows that the refused publications left nothing
    // behind.
    EXPECT_EQ(listar_projetos_publicados(state.conexao).value().size(), 1u);
}

TEST_F(Api, PublishAndFetchTheRebuiltFile) {
    const json file = test_file("x");
    // The escaped slash keeps "a%2Fb" a single path segment, so it matches the publish route and
    // becomes the id "a/b". The spaces around the name are there to be trimmed.
    auto p1 = call("POST", "/v1/projetos/a%2Fb", admin.token, publication("  Nome  ", file));
    ASSERT_TRUE(p1);
    EXPECT_EQ(p1->value, json({{"numero", 1}}));
    auto p2 = call("POST", "/v1/projetos/a%2Fb", admin.token, publication("Nome", file));
    ASSERT_TRUE(p2);
    // The same file sent again isn't merged with the first: it becomes version 2 of the project.
    EXPECT_EQ(p2->value, json({{"numero", 2}}));
    auto latest = call("GET", "/v1/projetos/a%2Fb/ultima", admin.token);
    ASSERT_TRUE(latest);
    // The answer is the file as verificar_arquivo rebuilds it, not merely the text that was
    // posted.
    EXPECT_EQ(latest->value, brindlecote::verificar_arquivo(file).value());
    auto list = call("GET", "/v1/projetos", admin.token);
    // Two versions of one project make a single entry in the list.
    ASSERT_EQ(list->value.size(), 1u);
    EXPECT_EQ(list->value[0]["id"], "a/b");
    EXPECT_EQ(list->value[0]["nome"], "Nome");
    // A stored file that no longer parses is an internal error, and nothing is repaired.
    ASSERT_TRUE(execute(state.conexao, "UPDATE versoes SET arquivo = '{' WHERE numero = 2"));
    // The damaged row is the latest one. The request has to fail and not fall back to version 1,
    // which is still intact.
    EXPECT_EQ(summary(call("GET", "/v1/projetos/a%2Fb/ultima", admin.token)), "500 interno");
}

TEST_F(Api, GetEuAndInvitations) {
    auto me = call("GET", "/v1/eu", admin.token);
    ASSERT_TRUE(me);
    EXPECT_EQ(me->value, json({{"membro", as_json(admin.member)}, {"empresa", as_json(company)}}));
    auto created = call("POST", "/v1/convites", admin.token, R"({"papeis":["dev","dev"]})");
    ASSERT_TRUE(created);
    // Nine characters, the length of the AAAA-AAAA form used in the join tests.
    EXPECT_EQ(created->value["codigo"].get<std::string>().size(), 9u);
    auto list = call("GET", "/v1/convites", admin.token);
    ASSERT_EQ(list->value.size(), 1u);
    // The role was sent twice and is kept once.
    EXPECT_EQ(list->value[0]["papeis"], json({"dev"}));
    EXPECT_EQ(list->value[0]["expira_em"], created->value["expira_em"]);
    const std::string id = list->value[0]["id"];
    EXPECT_EQ(summary(call("DELETE", "/v1/convites/" + id, admin.token)), "204");
    const json join_body{{"codigo", created->value["codigo"]}, {"nome", "Nova"}};
    // A revoked code gets an error of its own, so the invitation is still recognised after it is
    // deleted. Joining takes no token, since the newcomer has no session yet.
    EXPECT_EQ(summary(call("POST", "/v1/entrar", std::nullopt, join_body.dump())), "400 revogado");
}

TEST_F(Api, JoinWindow) {
    const std::string codigo = [&] {
        // The invitation is made with the real time while the window runs on the stepped clock, so
        // moving the latter doesn't age the invitation made here.
        auto c = criar_convite(state.conexao, {Papel::dev}, agora_s().value());
        return c.value().codigo;
    }();
    const std::string wrong = json{{"codigo", "AAAA-AAAA"}, {"nome", "X"}}.dump();
    // Bodies that fail before the redemption do not count.
    for (const char *body : {"nope", R"({"codigo":"AAAA-AAAA"})", R"({"nome":"x"})",
                             R"({"codigo":"AAAA-AAAA","nome":"   "})"})
        EXPECT_EQ(summary(call("POST", "/v1/entrar", std::nullopt, body)), "400 invalido");
    EXPECT_EQ(state.falhas_entrada, 0u);
    // Thirty failed redemptions fill the window. They carry the administrator's token, which
    // doesn't exempt them from the count.
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(summary(call("POST", "/v1/entrar", admin.token, wrong)), "400 invalido");
    const std::string valid_body = json{{"codigo", codigo}, {"nome", " Nova "}}.dump();
    // Once the window is full, even a correct code is refused. The refusal doesn't use the code
    // up, as the join after the minute shows.
    EXPECT_EQ(summary(call("POST", "/v1/entrar", std::nullopt, valid_body)), "429 tentativas");
    fake_clock += std::chrono::seconds(59);
    EXPECT_EQ(summary(call("POST", "/v1/entrar", std::nullopt, valid_body)), "429 tentativas");
    // At 59 seconds the window still holds, and at exactly 60 a new one begins.
    fake_clock += std::chrono::seconds(1);
    auto ok = call("POST", "/v1/entrar", std::nullopt, valid_body);
    ASSERT_TRUE(ok) << summary(ok);
    EXPECT_EQ(ok->value["token"].get<std::string>().size(), 64u);
    EXPECT_EQ(ok->value["membro"]["nome"], "Nova");
    EXPECT_EQ(ok->value["empresa"], as_json(company));
    EXPECT_EQ(summary(call("POST", "/v1/entrar", std::nullopt, valid_body)), "400 usado");
    // The count is 1, not 31: the new window started from zero, the successful join added nothing,
    // and reusing the spent code was the one failure.
    EXPECT_EQ(state.falhas_entrada, 1u);
    // The new session works.
    EXPECT_EQ(summary(call("GET", "/v1/eu", ok->value["token"].get<std::string>())), "200");
}

TEST_F(Api, ABrokenLockAnswersInternal) {
    state.broken = true;
    EXPECT_EQ(summary(call("GET", "/v1/eu", admin.token)), "500 interno");
    // Without the flag this path would be 404, so the broken state is checked before routing and
    // before the session.
    EXPECT_EQ(summary(call("GET", "/nada", std::nullopt)), "500 interno");
}
