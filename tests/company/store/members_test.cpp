/*
 * Checks how members are found, changed, listed and removed. The fixture's member helper supplies
 * a member with a session token, and the tests then change roles or remove people and read the
 * outcome through session lookup, the list, the active count or plain SQL. Removal keeps the row
 * and marks it with removido_em, so a removed person still appears in the list but no longer
 * counts as active or has a usable session. Changes that would take away the last administrator
 * are refused.
 */
#include "common/failure_code.hpp"
#include "store_test_fixture.hpp"

using namespace brindlecote::company;
using brindlecote::test::StoreTest;

using Members = StoreTest;

TEST_F(Members, SessionLookupFindsOnlyActiveMembers) {
    auto a = member("Ana", {Papel::admin});
    auto b = member("Bia", {Papel::dev});
    EXPECT_EQ(a.token.size(), 64u);
    auto found = sessao_por_token(connection, b.token);
    ASSERT_TRUE(found);
    ASSERT_TRUE(*found);
    EXPECT_EQ(**found, b.member);
    // An unknown token is not an error: the lookup succeeds and holds an empty optional, hence the
    // two separate checks. The trailing space shows that tokens are matched exactly, without
    // trimming.
    for (const std::string &t : {std::string(), std::string("x"), b.token + " "}) {
        auto r = sessao_por_token(connection, t);
        ASSERT_TRUE(r);
        EXPECT_FALSE(*r);
    }
    ASSERT_TRUE(remover_membro(connection, b.member.id));
    auto after = sessao_por_token(connection, b.token);
    ASSERT_TRUE(after);
    EXPECT_FALSE(*after);
    auto list = listar_membros(connection);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    // On two booleans != means exactly one is true, so the check holds whichever of the two is
    // listed first.
    EXPECT_TRUE(list->at(0).removido_em.has_value() != list->at(1).removido_em.has_value());
    EXPECT_EQ(contar_membros_ativos(connection).value(), 1u);
}

TEST_F(Members, TheLastAdministratorStays) {
    auto a = member("Ana", {Papel::admin});
    auto r = definir_papeis(connection, a.member.id, {Papel::dev});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "Mantenha pelo menos um administrador na empresa.");
    // The refused change must leave the stored roles as they were.
    EXPECT_EQ(membro_ativo_por_id(connection, a.member.id).value()->papeis,
              std::vector<Papel>{Papel::admin});
    // Roles may change freely as long as admin stays among them.
    ASSERT_TRUE(definir_papeis(connection, a.member.id, {Papel::admin, Papel::dev}));

    auto b = member("Bia", {Papel::dev, Papel::admin});
    // Bia is an administrator too, so Ana can go; that makes Bia the last one.
    ASSERT_TRUE(remover_membro(connection, a.member.id));
    auto last = remover_membro(connection, b.member.id);
    ASSERT_FALSE(last);
    EXPECT_EQ(last.error().code, "Mantenha pelo menos um administrador na empresa.");
    // The refused removal left B's session in place.
    EXPECT_TRUE(sessao_por_token(connection, b.token).value());
}

TEST_F(Members, ChangesToUnknownOrRemovedMembers) {
    auto a = member("Ana", {Papel::admin});
    auto v = member("Vi", {Papel::vendedor});
    ASSERT_TRUE(remover_membro(connection, v.member.id));
    // An id that was removed and one that never existed get the same answer.
    for (const std::string &id : {v.member.id, std::string("nao-existe")}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(brindlecote::test::failure_code(remover_membro(connection, id)),
                  "Membro não encontrado.");
        EXPECT_EQ(brindlecote::test::failure_code(definir_papeis(connection, id, {Papel::dev})),
                  "Membro não encontrado.");
    }
    EXPECT_EQ(brindlecote::test::failure_code(definir_papeis(connection, a.member.id, {})),
              "Escolha pelo menos um papel.");
}

TEST_F(Members, RolesAreStoredNormalised) {
    member("Ana", {Papel::admin});
    auto b = member("Bia", {Papel::vendedor});
    // The new list replaces the old one, so vendedor disappears, and the repeated dev is stored
    // once.
    ASSERT_TRUE(definir_papeis(connection, b.member.id, {Papel::dev, Papel::dev, Papel::gerente}));
    auto q = Statement::prepare(connection, "SELECT papeis FROM membros WHERE id = ?1");
    ASSERT_TRUE(q);
    q->text(1, b.member.id);
    EXPECT_EQ(primeira_coluna_texto(*q).value(), R"(["dev","gerente"])");
}

TEST_F(Members, ListedByCreationThenId) {
    auto x = member("X", {Papel::dev}, 200);
    auto y = member("Y", {Papel::dev}, 100);
    auto z = member("Z", {Papel::dev}, 100);
    auto list = listar_membros(connection);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    // Y and Z tie at 100, so the smaller id comes first. std::minmax returns references here,
    // which stay valid because y and z outlive them.
    const auto [first, second] = std::minmax(y.member.id, z.member.id);
    EXPECT_EQ(list->at(0).id, first);
    EXPECT_EQ(list->at(1).id, second);
    EXPECT_EQ(list->at(2).id, x.member.id);
}

TEST_F(Members, CountIsZeroWhenEveryoneLeft) {
    auto a = member("Ana", {Papel::dev});
    // Ana is no administrator, so the rule that keeps the last one does not stop the company from
    // becoming empty.
    ASSERT_TRUE(remover_membro(connection, a.member.id));
    EXPECT_EQ(contar_membros_ativos(connection).value(), 0u);
}

TEST_F(Members, AnUnreadableRoleTextFailsTheList) {
    member("Ana", {Papel::admin});
    // The text is valid JSON but names an unknown role. One such row fails the whole list instead
    // of being skipped.
    ASSERT_TRUE(execute(connection, R"(UPDATE membros SET papeis = '["chefe"]')"));
    EXPECT_FALSE(listar_membros(connection));
}
