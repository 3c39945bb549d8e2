/*
 * Publishes project versions through publicar_versao and checks what the project list and
 * ultima_versao then report. A publication needs a project id, a name and an active member with a
 * suitable role; it creates the project on first use and otherwise adds the next number. Refusals
 * are compared by their exact text, and the list is read afterwards to show that they changed
 * nothing.
 */
#include "apoio.hpp"

using namespace brindlecote::empresa;
using brindlecote::test::LojaTeste;

using Projetos = LojaTeste;

TEST_F(Projetos, NumbersRunPerProjectAndTheNameFollowsTheLatest) {
    auto a = membro("Ana", {Papel::admin});
    auto d = membro("Dev", {Papel::dev});
    EXPECT_EQ(publicar_versao(conexao, "p1", "  Primeiro  ", a.membro.id, "{\"a\":1}", 10).value(),
              1u);
    EXPECT_EQ(publicar_versao(conexao, "p1", "Novo nome", d.membro.id, "{\"a\":2}", 20).value(), 2u);
    EXPECT_EQ(publicar_versao(conexao, "p2", "Outro", d.membro.id, "{}", 30).value(), 1u);
    auto lista = listar_projetos_publicados(conexao);
    ASSERT_TRUE(lista) << lista.error();
    ASSERT_EQ(lista->size(), 2u);
    // The name, number, time and publisher all come from the second publication.
    EXPECT_EQ(lista->at(0), (ProjetoInfo{"p1", "Novo nome", VersaoInfo{2, 20, "Dev"}}));
    EXPECT_EQ(lista->at(1), (ProjetoInfo{"p2", "Outro", VersaoInfo{1, 30, "Dev"}}));
    // The creation time stays at 10, that of the first publication, although the second came at
    // 20.
    auto q = Consulta::preparar(conexao, "SELECT criado_em FROM projetos WHERE id = 'p1'");
    EXPECT_EQ(primeira_coluna_numero(*q).value(), 10u);
    EXPECT_EQ(ultima_versao(conexao, "p1").value(), "{\"a\":2}");
    // An unknown project is a successful answer without a value, not an error.
    EXPECT_EQ(ultima_versao(conexao, "p3").value(), std::nullopt);
    // A removed publisher's name still shows.
    ASSERT_TRUE(remover_membro(conexao, d.membro.id));
    EXPECT_EQ(listar_projetos_publicados(conexao).value().at(0).ultima.publicada_por, "Dev");
}

TEST_F(Projetos, RefusedPublicationsLeaveNoRow) {
    auto a = membro("Ana", {Papel::admin});
    // Two roles, neither of which allows publishing. Ana can publish with admin alone, as the
    // other tests here show.
    auto g = membro("Gil", {Papel::gerente, Papel::vendedor});
    auto r = membro("Rui", {Papel::dev});
    // Rui keeps the dev role in his row, but being removed counts first: the expected answer is
    // that no such member was found.
    ASSERT_TRUE(remover_membro(conexao, r.membro.id));
    struct Caso {
        const char *projeto;
        const char *nome;
        std::string membro;
        const char *texto;
    };
    const Caso casos[] = {
        {"   ", "n", a.membro.id, "Informe o projeto e seu nome."},
        {"p", " \t", a.membro.id, "Informe o projeto e seu nome."},
        {"p", "n", g.membro.id, "Só quem é dev publica."},
        {"p", "n", r.membro.id, "Membro não encontrado."},
        {"p", "n", "ninguem", "Membro não encontrado."},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.texto);
        EXPECT_EQ(publicar_versao(conexao, k.projeto, k.nome, k.membro, "{}", 1).error(), k.texto);
    }
    // Writes the largest unsigned 32-bit version number directly, since publishing that often is
    // not practical. One more would wrap round to 0. The publisher id is taken from membros so
    // that it names a real member.
    ASSERT_TRUE(executar(conexao, "INSERT INTO projetos VALUES ('cheio', 'c', 1);"
                                  "INSERT INTO versoes SELECT 'cheio', 4294967295, id, 1, '{}'"
                                  " FROM membros LIMIT 1"));
    EXPECT_EQ(publicar_versao(conexao, "cheio", "c2", a.membro.id, "{}", 2).error(),
              "Limite de versões atingido.");
    // The single project is the one inserted by hand, so none of the refused cases created "p".
    // Its name is still "c", which shows that the refusal at the limit did not rename it either.
    EXPECT_EQ(listar_projetos_publicados(conexao).value().size(), 1u);
    EXPECT_EQ(listar_projetos_publicados(conexao).value()[0].nome, "c");
}

TEST_F(Projetos, ListedByNameIgnoringAsciiCaseThenId) {
    auto a = membro("Ana", {Papel::admin});
    ASSERT_TRUE(publicar_versao(conexao, "z", "alpha", a.membro.id, "{}", 1));
    ASSERT_TRUE(publicar_versao(conexao, "b", "beta", a.membro.id, "{}", 1));
    ASSERT_TRUE(publicar_versao(conexao, "y", "Alpha", a.membro.id, "{}", 1));
    std::vector<std::string> ids;
    const auto lista = listar_projetos_publicados(conexao).value();
    for (const auto &p : lista)
        ids.push_back(p.id);
    // Without regard to case, "alpha" and "Alpha" tie, and the id puts y before z. Insertion order
    // would give z, b, y, and order by id alone b, y, z.
    EXPECT_EQ(ids, (std::vector<std::string>{"y", "z", "b"}));
}
