// The dispatcher on its own: routing, body rules, the join window with a stepped clock.
#include <gtest/gtest.h>

#include "empresa/server/api.hpp"
#include "empresa/store/banco.hpp"
#include "presentation/presentation.hpp"
#include "servidor_teste.hpp"

using namespace brindlecote::empresa;
using brindlecote::test::arquivo_de_teste;
using brindlecote::test::TempDir;
using json = nlohmann::json;

namespace {

// Kept at file level so that the plain function below can read it. SetUp sets it again for each
// test, so time stepped in one does not carry over to the next.
std::chrono::steady_clock::time_point relogio_falso;
std::chrono::steady_clock::time_point ler_relogio_falso() { return relogio_falso; }

// Calls despachar_requisicao directly, without sockets. Each test gets its own database, server
// state and one admin whose token opens the guarded routes.
class Api : public ::testing::Test {
  protected:
    // The connection has to be open before membro writes the admin. The window starts at the same
    // instant as the stepped clock, so no time has passed when a test begins.
    void SetUp() override {
        estado.conexao = std::move(abrir_banco(pasta.path).value());
        relogio_falso = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
        estado.monotonico = &ler_relogio_falso;
        estado.inicio_janela = relogio_falso;
        admin = membro({Papel::admin});
    }

    // Writes through the store, so a test can have a caller with any roles without going through
    // an invitation. The commit is needed before the member is used in requests.
    MembroESessao membro(std::vector<Papel> papeis) {
        auto t = Transacao::iniciar(estado.conexao);
        auto m = criar_membro_e_sessao(estado.conexao, "M", papeis, 1);
        EXPECT_TRUE(t->confirmar());
        return *m;
    }

    // Passing nullopt as the token means a request without a session. The parameters are taken by
    // value and live until the dispatcher returns.
    SaidaApi chamar(std::string metodo, std::string caminho, std::optional<std::string> token,
                    std::string corpo = {}) {
        return despachar_requisicao(estado, empresa, RequisicaoApi{metodo, caminho, token, corpo});
    }

    // "status code" of an error, "status" of an answer.
    static std::string resumo(const SaidaApi &s) {
        // An answer becomes "200" and an error "403 papel", so one table column can hold both.
        if (s)
            return std::to_string(s->status);
        return std::to_string(s.error().status) + " " + s.error().codigo;
    }

    // Declared before estado, and members are destroyed in reverse order, so the connection goes
    // before the folder that holds its database.
    TempDir pasta;
    EstadoServidor estado;
    Empresa empresa{"e1", "Firma"};
    MembroESessao admin;
};

// The file is nested as a JSON value. Passing a dumped string makes it a JSON string instead,
// which BodyRules uses as a refused case.
std::string publicacao(const std::string &nome, const json &arquivo) {
    return json{{"nome", nome}, {"arquivo", arquivo}}.dump();
}

} // namespace

// Escapes take hex digits of either case, and a plus sign stays a plus. Refused are cut-off or
// non-hex escapes, a zero byte, an empty segment and bytes that are not UTF-8: %C3%A7 is the two
// bytes of ç, while %C3 alone is an unfinished character. An escaped slash decodes to a real one,
// so an id may contain it.
TEST(DecodificarSegmento, Cases) {
    struct Caso {
        const char *segmento;
        std::optional<std::string> esperado;
    };
    const Caso casos[] = {
        {"abc", "abc"},         {"%41", "A"},         {"%4a%4A", "JJ"},   {"a+b", "a+b"},
        {"%C3%A7", "ç"},        {"%", std::nullopt},  {"%4", std::nullopt}, {"%zz", std::nullopt},
        {"%4g", std::nullopt},  {"%00", std::nullopt}, {"%FF", std::nullopt}, {"", std::nullopt},
        {"%C3", std::nullopt},  {"x%2Fy", "x/y"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.segmento);
        EXPECT_EQ(decodificar_segmento(k.segmento), k.esperado);
    }
}

// Routes are matched before the session is looked at: /v1/projetos/ is 404 with or without a
// token, while a known route without one is 401.
TEST_F(Api, RouteShapes) {
    struct Caso {
        const char *metodo;
        const char *caminho;
        bool com_token;
        const char *esperado;
    };
    // Methods and paths are matched by exact case, but the leading slash may be missing. An empty
    // id still matches its route: DELETE /v1/membros/ is 400 for a bad id, whereas GET
    // /v1/projetos/ fits no route and is 404.
    const Caso casos[] = {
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
    for (const Caso &k : casos) {
        SCOPED_TRACE(std::string(k.metodo) + " " + k.caminho);
        EXPECT_EQ(resumo(chamar(k.metodo, k.caminho,
                                k.com_token ? std::optional(admin.token) : std::nullopt)),
                  k.esperado);
    }
    // Without admin the role check comes before the id is decoded.
    auto dev = membro({Papel::dev});
    EXPECT_EQ(resumo(chamar("DELETE", "/v1/convites/%zz", dev.token)), "403 papel");
    EXPECT_EQ(resumo(chamar("GET", "/v1/membros", dev.token)), "403 papel");
    auto gerente = membro({Papel::gerente});
    // The body "x" is not JSON. gerente is stopped by the role before the body is read; dev passes
    // that check and gets the body error.
    EXPECT_EQ(resumo(chamar("POST", "/v1/projetos/p", gerente.token, "x")), "403 papel");
    EXPECT_EQ(resumo(chamar("POST", "/v1/projetos/p", dev.token, "x")), "400 invalido");
}

// Every call is made by the admin, so refusals come from the id, the body or the store, not from
// the session or role. The cases share one database and run in order.
TEST_F(Api, BodyRules) {
    auto alvo = membro({Papel::vendedor});
    const std::string caminho_alvo = "/v1/membros/" + alvo.membro.id;
    const json arquivo = arquivo_de_teste("a");
    // Assigning 1.0 makes the version a floating-point number, which is dumped as 1.0. The file is
    // refused for that form even though the value is whole.
    json versao_10 = arquivo;
    versao_10["version"] = 1.0;
    struct Caso {
        const char *descricao;
        const char *metodo;
        std::string caminho;
        std::string corpo;
        const char *esperado;
    };
    // Unreadable JSON is "invalido", and missing or unknown roles are "papeis". An empty role list
    // is "membro" when patching but "papeis" when inviting. The admin cannot drop the role because
    // no other admin exists in this database. A name made of spaces is blank even when one of them
    // is the wide U+3000.
    const Caso casos[] = {
        {"patch not JSON", "PATCH", caminho_alvo, "{", "400 invalido"},
        {"patch without roles", "PATCH", caminho_alvo, "{}", "400 papeis"},
        {"patch unknown role", "PATCH", caminho_alvo, R"({"papeis":["chefe"]})", "400 papeis"},
        {"patch empty roles", "PATCH", caminho_alvo, R"({"papeis":[]})", "400 membro"},
        {"patch unknown member", "PATCH", "/v1/membros/x", R"({"papeis":["dev"]})", "400 membro"},
        {"patch bad id", "PATCH", "/v1/membros/%", R"({"papeis":["dev"]})", "400 invalido"},
        {"patch ok", "PATCH", caminho_alvo, R"({"papeis":[{"dev":null},"dev"]})", "204"},
        {"last admin", "PATCH", "/v1/membros/" + admin.membro.id, R"({"papeis":["dev"]})",
         "400 membro"},
        {"invite empty roles", "POST", "/v1/convites", R"({"papeis":[]})", "400 papeis"},
        {"invite body is a list", "POST", "/v1/convites", R"([1])", "400 papeis"},
        {"invite not JSON", "POST", "/v1/convites", "", "400 invalido"},
        {"revoke unknown", "DELETE", "/v1/convites/abc", "", "400 convite"},
        {"remove unknown", "DELETE", "/v1/membros/abc", "", "400 membro"},
        {"publish without name", "POST", "/v1/projetos/p", json{{"arquivo", arquivo}}.dump(),
         "400 invalido"},
        {"publish without file", "POST", "/v1/projetos/p", R"({"nome":"n"})", "400 arquivo"},
        {"publish file 1.0", "POST", "/v1/projetos/p", publicacao("n", versao_10), "400 arquivo"},
        {"publish file as text", "POST", "/v1/projetos/p", publicacao("n", arquivo.dump()),
         "400 arquivo"},
        {"publish blank name", "POST", "/v1/projetos/p", publicacao(" \u3000 ", arquivo),
         "400 invalido"},
        {"publish name 201", "POST", "/v1/projetos/p", publicacao(std::string(201, 'a'), arquivo), "400 invalido"},
        {"publish name number", "POST", "/v1/projetos/p", R"({"nome":5,"arquivo":{}})", "400 invalido"},
        {"publish bad id", "POST", "/v1/projetos/%ff", publicacao("n", arquivo), "400 invalido"},
        {"publish name 200 characters", "POST", "/v1/projetos/p",
         publicacao([] {
             // 200 times ç is 400 bytes in UTF-8 yet is accepted, while 201 plain letters are
             // refused: the limit counts characters, not bytes.
             std::string s;
             for (int i = 0; i < 200; ++i)
                 s += "ç";
             return s;
         }(), arquivo),
         "200"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.descricao);
        EXPECT_EQ(resumo(chamar(k.metodo, k.caminho, admin.token, k.corpo)), k.esperado);
    }
    // Only the last case publishes, so a single project shows that the refused ones stored
    // nothing.
    EXPECT_EQ(listar_projetos_publicados(estado.conexao).value().size(), 1u);
}

// The escaped slash in the path makes the project id a/b. Publishing the same file again still
// creates a new version, so the numbers run 1, 2.
TEST_F(Api, PublishAndFetchTheRebuiltFile) {
    const json arquivo = arquivo_de_teste("x");
    auto p1 = chamar("POST", "/v1/projetos/a%2Fb", admin.token, publicacao("  Nome  ", arquivo));
    ASSERT_TRUE(p1);
    EXPECT_EQ(p1->valor, json({{"numero", 1}}));
    auto p2 = chamar("POST", "/v1/projetos/a%2Fb", admin.token, publicacao("Nome", arquivo));
    EXPECT_EQ(p2->valor, json({{"numero", 2}}));
    auto ultima = chamar("GET", "/v1/projetos/a%2Fb/ultima", admin.token);
    ASSERT_TRUE(ultima);
    // What comes back equals the output of verificar_arquivo, which need not match the posted text
    // byte for byte.
    EXPECT_EQ(ultima->valor, *brindlecote::verificar_arquivo(arquivo));
    auto lista = chamar("GET", "/v1/projetos", admin.token);
    // Two versions of one project make one entry in the list.
    ASSERT_EQ(lista->valor.size(), 1u);
    EXPECT_EQ(lista->valor[0]["id"], "a/b");
    EXPECT_EQ(lista->valor[0]["nome"], "Nome");
    // A stored file that no longer parses is an internal error, and nothing is repaired.
    ASSERT_TRUE(executar(estado.conexao, "UPDATE versoes SET arquivo = '{' WHERE numero = 2"));
    EXPECT_EQ(resumo(chamar("GET", "/v1/projetos/a%2Fb/ultima", admin.token)), "500 interno");
}

TEST_F(Api, GetEuAndInvitations) {
    auto eu = chamar("GET", "/v1/eu", admin.token);
    ASSERT_TRUE(eu);
    EXPECT_EQ(eu->valor, json({{"membro", para_json(admin.membro)}, {"empresa", para_json(empresa)}}));
    auto criado = chamar("POST", "/v1/convites", admin.token, R"({"papeis":["dev","dev"]})");
    ASSERT_TRUE(criado);
    // Nine characters, the length of a code such as AAAA-AAAA.
    EXPECT_EQ(criado->valor["codigo"].get<std::string>().size(), 9u);
    auto lista = chamar("GET", "/v1/convites", admin.token);
    ASSERT_EQ(lista->valor.size(), 1u);
    // The posted list had dev twice; creating the invitation removes the repeat.
    EXPECT_EQ(lista->valor[0]["papeis"], json({"dev"}));
    EXPECT_EQ(lista->valor[0]["expira_em"], criado->valor["expira_em"]);
    const std::string id = lista->valor[0]["id"];
    EXPECT_EQ(resumo(chamar("DELETE", "/v1/convites/" + id, admin.token)), "204");
    const json entrar{{"codigo", criado->valor["codigo"]}, {"nome", "Nova"}};
    // A revoked code is still recognised and gets its own error, unlike an unknown code, which is
    // "invalido".
    EXPECT_EQ(resumo(chamar("POST", "/v1/entrar", std::nullopt, entrar.dump())), "400 revogado");
}

// Thirty failed redemptions close joining to everyone until sixty seconds after the window began.
// The stepped clock lets the test reach both sides of that limit without waiting.
TEST_F(Api, JoinWindow) {
    const std::string codigo = [&] {
        // The invitation is dated by agora_s, the real time; relogio_falso moves only the join
        // window.
        auto c = criar_convite(estado.conexao, {Papel::dev}, *agora_s());
        return c->codigo;
    }();
    const std::string errado = json{{"codigo", "AAAA-AAAA"}, {"nome", "X"}}.dump();
    // Bodies that fail before the redemption do not count.
    for (const char *corpo : {"nope", R"({"codigo":"AAAA-AAAA"})", R"({"nome":"x"})",
                              R"({"codigo":"AAAA-AAAA","nome":"   "})"})
        EXPECT_EQ(resumo(chamar("POST", "/v1/entrar", std::nullopt, corpo)), "400 invalido");
    // Unreadable JSON, a missing name, a missing code and a blank name all leave the counter at
    // zero.
    EXPECT_EQ(estado.falhas_entrada, 0u);
    // A valid session gives no exemption: these calls carry the admin's token and still count. The
    // thirtieth failure is answered as usual, and the block starts with the next call.
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(resumo(chamar("POST", "/v1/entrar", admin.token, errado)), "400 invalido");
    const std::string certo = json{{"codigo", codigo}, {"nome", " Nova "}}.dump();
    // The right code is refused too, but not used up: the same body succeeds once the window has
    // passed.
    EXPECT_EQ(resumo(chamar("POST", "/v1/entrar", std::nullopt, certo)), "429 tentativas");
    relogio_falso += std::chrono::seconds(59);
    EXPECT_EQ(resumo(chamar("POST", "/v1/entrar", std::nullopt, certo)), "429 tentativas");
    // 59 seconds were not enough; at 59 + 1 = 60 the window starts again.
    relogio_falso += std::chrono::seconds(1);
    auto ok = chamar("POST", "/v1/entrar", std::nullopt, certo);
    ASSERT_TRUE(ok) << resumo(ok);
    EXPECT_EQ(ok->valor["token"].get<std::string>().size(), 64u);
    EXPECT_EQ(ok->valor["membro"]["nome"], "Nova");
    EXPECT_EQ(ok->valor["empresa"], para_json(empresa));
    EXPECT_EQ(resumo(chamar("POST", "/v1/entrar", std::nullopt, certo)), "400 usado");
    // One, not thirty-one: the new window restarted the count, the successful join added nothing,
    // and the reuse of the spent code added one.
    EXPECT_EQ(estado.falhas_entrada, 1u);
    // The new session works.
    EXPECT_EQ(resumo(chamar("GET", "/v1/eu", ok->valor["token"].get<std::string>())), "200");
}

// The flag is checked before routing, so even an unknown path answers 500 instead of 404.
TEST_F(Api, ABrokenLockAnswersInternal) {
    estado.quebrada = true;
    EXPECT_EQ(resumo(chamar("GET", "/v1/eu", admin.token)), "500 interno");
    EXPECT_EQ(resumo(chamar("GET", "/nada", std::nullopt)), "500 interno");
}
