/*
 * Publishes project versions and reads them back through the list, the latest text and plain SQL.
 * publicar_versao creates a project on its first publication, numbers its versions from 1 and lets
 * each later one rename it. The member must be active and hold a suitable role, and a refused
 * publication must leave both projects and versions unchanged.
 */
#include "common/failure_code.hpp"
#include "store_test_fixture.hpp"

using namespace brindlecote::company;
using brindlecote::test::StoreTest;

using Projects = StoreTest;

TEST_F(Projects, NumbersRunPerProjectAndTheNameFollowsTheLatest) {
    auto a = member("Ana", {Papel::admin});
    auto d = member("Dev", {Papel::dev});
    EXPECT_EQ(
        publicar_versao(connection, "p1", "  Primeiro  ", a.member.id, "{\"a\":1}", 10).value(),
        1u);
    EXPECT_EQ(publicar_versao(connection, "p1", "Novo nome", d.member.id, "{\"a\":2}", 20).value(),
              2u);
    EXPECT_EQ(publicar_versao(connection, "p2", "Outro", d.member.id, "{}", 30).value(), 1u);
    auto list = listar_projetos_publicados(connection);
    ASSERT_TRUE(list) << list.error().code;
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->at(0), (ProjetoInfo{"p1", "Novo nome", VersaoInfo{2, 20, "Dev"}}));
    EXPECT_EQ(list->at(1), (ProjetoInfo{"p2", "Outro", VersaoInfo{1, 30, "Dev"}}));
    // The second publication, at 20, changed the name but not the creation time of 10.
    auto q = Statement::prepare(connection, "SELECT criado_em FROM projetos WHERE id = 'p1'");
    ASSERT_TRUE(q);
    EXPECT_EQ(primeira_coluna_numero(*q).value(), 10u);
    EXPECT_EQ(ultima_versao(connection, "p1").value(), "{\"a\":2}");
    // An unknown project is a success holding no text, not a failure.
    EXPECT_EQ(ultima_versao(connection, "p3").value(), std::nullopt);
    // A removed publisher's name still shows.
    ASSERT_TRUE(remover_membro(connection, d.member.id));
    // The name is looked up through the member's row, which removal keeps. Index 0 is p1, as "Novo
    // nome" sorts before "Outro".
    EXPECT_EQ(listar_projetos_publicados(connection).value().at(0).ultima.publicada_por, "Dev");
}

TEST_F(Projects, RefusedPublicationsLeaveNoRow) {
    auto a = member("Ana", {Papel::admin});
    auto g = member("Gil", {Papel::gerente, Papel::vendedor});
    auto r = member("Rui", {Papel::dev});
    ASSERT_TRUE(remover_membro(connection, r.member.id));
    struct Case {
        const char *project;
        const char *nome;
        std::string member;
        const char *text;
    };
    // Gil is refused despite holding two roles. Ana publishes in these tests with admin alone and
    // Dev with dev alone, so either role is enough.
    const Case cases[] = {
        {"   ", "n", a.member.id, "Informe o projeto e seu nome."},
        {"p", " \t", a.member.id, "Informe o projeto e seu nome."},
        {"p", "n", g.member.id, "Só quem é dev publica."},
        {"p", "n", r.member.id, "Membro não encontrado."},
        {"p", "n", "ninguem", "Membro não encontrado."},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(brindlecote::test::failure_code(
                      publicar_versao(connection, k.project, k.nome, k.member, "{}", 1)),
                  k.text);
    }
    // 4294967295 is the largest unsigned 32-bit number, so there is no next version to give. It is
    // planted by SQL because publishing that often is impractical; LIMIT 1 takes one existing
    // member as the publisher, giving a single row.
    ASSERT_TRUE(execute(connection, "INSERT INTO projetos VALUES ('cheio', 'c', 1);"
                                    "INSERT INTO versoes SELECT 'cheio', 4294967295, id, 1, '{}'"
                                    " FROM membros LIMIT 1"));
    EXPECT_EQ(brindlecote::test::failure_code(
                  publicar_versao(connection, "cheio", "c2", a.member.id, "{}", 2)),
              "Limite de versões atingido.");
    // Only the planted project is listed, so the refused cases above did not create "p".
    EXPECT_EQ(listar_projetos_publicados(connection).value().size(), 1u);
    // The name is still "c" and not "c2", so a refused version does not rename the project either.
    EXPECT_EQ(listar_projetos_publicados(connection).value()[0].nome, "c");
}

TEST_F(Projects, ListedByNameIgnoringAsciiCaseThenId) {
    auto a = member("Ana", {Papel::admin});
    ASSERT_TRUE(publicar_versao(connection, "z", "alpha", a.member.id, "{}", 1));
    ASSERT_TRUE(publicar_versao(connection, "b", "beta", a.member.id, "{}", 1));
    ASSERT_TRUE(publicar_versao(connection, "y", "Alpha", a.member.id, "{}", 1));
    std::vector<std::string> ids;
    const auto list = listar_projetos_publicados(connection).value();
    for (const auto &p : list)
        ids.push_back(p.id);
    // "alpha" and "Alpha" tie once case is ignored, so y comes before z by id, and "beta" follows.
    // Publication order was z, b, y, so the result cannot come from insertion order.
    EXPECT_EQ(ids, (std::vector<std::string>{"y", "z", "b"}));
}
