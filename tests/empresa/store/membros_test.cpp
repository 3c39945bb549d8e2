/*
 * Covers members and their sessions: lookup by token, removal, role changes, listing and counting.
 * The fixture's membro helper creates each member with a session directly, and the tests then
 * change members by id and look at the effect through the token, the list or the raw column. A
 * removed member stays in the table with a removal time, so listings still show the row while
 * session lookups and the active count leave it out.
 */
#include "apoio.hpp"

using namespace brindlecote::empresa;
using brindlecote::test::LojaTeste;

using Membros = LojaTeste;

TEST_F(Membros, SessionLookupFindsOnlyActiveMembers) {
    auto a = membro("Ana", {Papel::admin});
    auto b = membro("Bia", {Papel::dev});
    EXPECT_EQ(a.token.size(), 64u);
    auto achado = sessao_por_token(conexao, b.token);
    ASSERT_TRUE(achado);
    // There are two layers: the outer result tells whether the lookup ran, the inner optional
    // whether it found a member.
    ASSERT_TRUE(*achado);
    EXPECT_EQ(**achado, b.membro);
    // An unknown token is an ordinary empty answer and no error. The last case shows that a token
    // is compared exactly, without trimming.
    for (const std::string &t : {std::string(), std::string("x"), b.token + " "}) {
        auto r = sessao_por_token(conexao, t);
        ASSERT_TRUE(r);
        EXPECT_FALSE(*r);
    }
    ASSERT_TRUE(remover_membro(conexao, b.membro.id));
    auto depois = sessao_por_token(conexao, b.token);
    ASSERT_TRUE(depois);
    EXPECT_FALSE(*depois);
    auto lista = listar_membros(conexao);
    ASSERT_TRUE(lista);
    ASSERT_EQ(lista->size(), 2u);
    // Exactly one of the two carries a removal time. The test does not say which, because both
    // were created at 100 and their order then depends on their ids.
    EXPECT_TRUE(lista->at(0).removido_em.has_value() != lista->at(1).removido_em.has_value());
    EXPECT_EQ(contar_membros_ativos(conexao).value(), 1u);
}

TEST_F(Membros, TheLastAdministratorStays) {
    auto a = membro("Ana", {Papel::admin});
    auto r = definir_papeis(conexao, a.membro.id, {Papel::dev});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Mantenha pelo menos um administrador na empresa.");
    // The refused change must leave the stored roles untouched.
    EXPECT_EQ(membro_ativo_por_id(conexao, a.membro.id).value()->papeis,
              std::vector<Papel>{Papel::admin});
    // The only administrator may gain roles as long as admin stays among them.
    ASSERT_TRUE(definir_papeis(conexao, a.membro.id, {Papel::admin, Papel::dev}));

    // With a second administrator present Ana can be removed, which makes Bia the last one and
    // blocks her removal.
    auto b = membro("Bia", {Papel::dev, Papel::admin});
    ASSERT_TRUE(remover_membro(conexao, a.membro.id));
    auto ultimo = remover_membro(conexao, b.membro.id);
    ASSERT_FALSE(ultimo);
    EXPECT_EQ(ultimo.error(), "Mantenha pelo menos um administrador na empresa.");
    // The refused removal left B's session in place.
    EXPECT_TRUE(sessao_por_token(conexao, b.token).value());
}

TEST_F(Membros, ChangesToUnknownOrRemovedMembers) {
    auto a = membro("Ana", {Papel::admin});
    auto v = membro("Vi", {Papel::vendedor});
    ASSERT_TRUE(remover_membro(conexao, v.membro.id));
    // A member already removed is answered exactly like an id that never existed.
    for (const std::string &id : {v.membro.id, std::string("nao-existe")}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(remover_membro(conexao, id).error(), "Membro não encontrado.");
        EXPECT_EQ(definir_papeis(conexao, id, {Papel::dev}).error(), "Membro não encontrado.");
    }
    EXPECT_EQ(definir_papeis(conexao, a.membro.id, {}).error(), "Escolha pelo menos um papel.");
}

TEST_F(Membros, RolesAreStoredNormalised) {
    membro("Ana", {Papel::admin});
    auto b = membro("Bia", {Papel::vendedor});
    // The repeat is dropped and the order of first appearance kept. The test reads the column
    // itself, so it checks what was stored and not what a reader made of it.
    ASSERT_TRUE(definir_papeis(conexao, b.membro.id, {Papel::dev, Papel::dev, Papel::gerente}));
    auto q = Consulta::preparar(conexao, "SELECT papeis FROM membros WHERE id = ?1");
    ASSERT_TRUE(q);
    q->texto(1, b.membro.id);
    EXPECT_EQ(primeira_coluna_texto(*q).value(), R"(["dev","gerente"])");
}

TEST_F(Membros, ListedByCreationThenId) {
    // X is created first but carries the latest time, so a list in insertion order would fail.
    auto x = membro("X", {Papel::dev}, 200);
    auto y = membro("Y", {Papel::dev}, 100);
    auto z = membro("Z", {Papel::dev}, 100);
    auto lista = listar_membros(conexao);
    ASSERT_TRUE(lista);
    ASSERT_EQ(lista->size(), 3u);
    // Y and Z share the time 100 and their ids are not known in advance, so the expected order is
    // worked out here. minmax returns references, which stay valid because y and z outlive them.
    const auto [primeiro, segundo] = std::minmax(y.membro.id, z.membro.id);
    EXPECT_EQ(lista->at(0).id, primeiro);
    EXPECT_EQ(lista->at(1).id, segundo);
    EXPECT_EQ(lista->at(2).id, x.membro.id);
}

TEST_F(Membros, CountIsZeroWhenEveryoneLeft) {
    auto a = membro("Ana", {Papel::dev});
    // Ana is not an administrator, so the rule about the last one does not stop her removal even
    // though nobody remains.
    ASSERT_TRUE(remover_membro(conexao, a.membro.id));
    EXPECT_EQ(contar_membros_ativos(conexao).value(), 0u);
}

TEST_F(Membros, AnUnreadableRoleTextFailsTheList) {
    membro("Ana", {Papel::admin});
    // The text is valid JSON but names no known role. One such row fails the whole list instead of
    // being skipped.
    ASSERT_TRUE(executar(conexao, R"(UPDATE membros SET papeis = '["chefe"]')"));
    EXPECT_FALSE(listar_membros(conexao));
}
