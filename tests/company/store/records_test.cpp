/*
 * Pins how members, projects, companies, invitations and versions travel between their C++ values
 * and JSON. The reading tests run tables of texts through the parsers and check acceptance, then
 * the resulting value. The writing test compares exact output strings and feeds some of that
 * output back to the readers. No state is shared, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include "company/store/records.hpp"

using namespace brindlecote::company;

// The second dev is dropped and what is left keeps the order of first appearance: dev, admin, dev
// becomes dev, admin.
TEST(Records, NormalisingRoles) {
    auto r = normalizar_papeis({Papel::dev, Papel::admin, Papel::dev});
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (std::vector<Papel>{Papel::dev, Papel::admin}));
    auto empty = normalizar_papeis({});
    ASSERT_FALSE(empty);
    // The code field carries the whole Portuguese sentence here, so rewording the message breaks
    // this test.
    EXPECT_EQ(empty.error().code, "Escolha pelo menos um papel.");
    EXPECT_EQ(roles_to_text({Papel::dev, Papel::admin}), R"(["dev","admin"])");
}

// An element is either a role name or an object with that name as its single key and null as its
// value. Names are matched by exact case, and a repeated key is refused even when both copies
// agree.
TEST(Records, ReadingRoleLists) {
    struct Case {
        const char *text;
        bool ok;
        std::vector<Papel> papeis;
    };
    const Case cases[] = {
        {R"(["admin", {"dev": null}])", true, {Papel::admin, Papel::dev}},
        {R"(["dev", "dev"])", true, {Papel::dev, Papel::dev}}, // not normalised while reading
        {R"([])", true, {}},
        {R"(["Admin"])", false, {}},
        {R"([{"dev": 1}])", false, {}},
        {R"([{"dev": null, "admin": null}])", false, {}},
        {R"([{"dev": null, "dev": null}])", false, {}},
        {R"([1])", false, {}},
        {R"("admin")", false, {}},
        {R"(["admin",)", false, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        auto r = roles_from_text(k.text);
        EXPECT_EQ(r.has_value(), k.ok);
        // The list in a refused row is only a filler; it is compared when reading succeeds.
        if (r) {
            EXPECT_EQ(*r, k.papeis);
        }
    }
}

TEST(Records, ReadingMembers) {
    // One value serves all accepted rows, because each of them spells this same member.
    const Membro expected{"m1", "Ana", {Papel::dev}, 10, std::nullopt};
    struct Case {
        const char *text;
        bool ok;
    };
    // The object form takes keys in any order, ignores unknown ones and may leave out removido_em.
    // The array form needs exactly five items, so its final null must be written. criado_em must
    // be written as an integer: 10.0 and 1e1 are refused though they equal ten, and
    // 9223372036854775808 is one above the largest int64.
    const Case cases[] = {
        {R"({"id":"m1","nome":"Ana","papeis":["dev"],"criado_em":10})", true},
        {R"({"nome":"Ana","id":"m1","papeis":["dev"],"criado_em":10,"removido_em":null,"x":[1]})",
         true},
        {R"(["m1","Ana",["dev"],10,null])", true},
        {R"(["m1","Ana",["dev"],10])", false},
        {R"(["m1","Ana",["dev"],10,null,1])", false},
        {R"({"id":"m1","nome":"Ana","papeis":["dev"]})", false},
        {R"({"id":"m1","id":"m1","nome":"Ana","papeis":["dev"],"criado_em":10})", false},
        {R"({"id":"m1","nome":"Ana","papeis":["dev"],"criado_em":10.0})", false},
        {R"({"id":"m1","nome":"Ana","papeis":["dev"],"criado_em":1e1})", false},
        {R"({"id":"m1","nome":"Ana","papeis":["dev"],"criado_em":9223372036854775808})", false},
        {R"({"id":1,"nome":"Ana","papeis":["dev"],"criado_em":10})", false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        auto m = member_from_text(k.text);
        EXPECT_EQ(m.has_value(), k.ok) << (m ? "" : m.error().code);
        if (m) {
            EXPECT_EQ(*m, expected);
        }
    }
    // The lowest int64 is accepted, and so is an empty role list: reading does not apply the rule
    // that normalizar_papeis enforces.
    auto negative = member_from_text(
        R"({"id":"m","nome":"n","papeis":[],"criado_em":-9223372036854775808,"removido_em":5})");
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->criado_em, INT64_MIN);
    EXPECT_EQ(negative->removido_em, 5);
}

TEST(Records, VersionNumbersAreUnsigned32BitIntegers) {
    for (const char *numero : {"4294967296", "-1", "1.0", "1e0"}) {
        SCOPED_TRACE(numero);
        EXPECT_FALSE(version_from_text(std::string(R"({"numero":)") + numero +
                                       R"(,"publicada_em":1,"publicada_por":"a"})"));
    }
    // 4294967295 is 2^32 - 1, the largest value that fits; the loop above starts with the next
    // number up.
    auto v = version_from_text(R"({"numero":4294967295,"publicada_em":1,"publicada_por":"a"})");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->numero, 4294967295u);
    // A repeated key deep inside a project is refused too.
    EXPECT_FALSE(project_from_text(
        R"({"id":"p","nome":"n","ultima":{"numero":1,"numero":2,"publicada_em":1,"publicada_por":"a"}})"));
}

// The two writers order keys differently: as_json dumps them alphabetically, as_text in the order
// of the fields. Both write a missing time as null instead of leaving the key out.
TEST(Records, WritingKeepsNullsAndOrders) {
    const Membro m{"m1", "Ana", {Papel::admin, Papel::dev}, 10, std::nullopt};
    EXPECT_EQ(
        as_json(m).dump(),
        R"({"criado_em":10,"id":"m1","nome":"Ana","papeis":["admin","dev"],"removido_em":null})");
    EXPECT_EQ(
        as_text(m),
        R"({"id":"m1","nome":"Ana","papeis":["admin","dev"],"criado_em":10,"removido_em":null})");
    const ProjetoInfo p{"p", "Nome", VersaoInfo{3, 20, "Ana"}};
    EXPECT_EQ(
        as_text(p),
        R"({"id":"p","nome":"Nome","ultima":{"numero":3,"publicada_em":20,"publicada_por":"Ana"}})");
    // What is written reads back the same, from the value and from the text.
    EXPECT_EQ(member_from_json(as_json(m)).value(), m);
    EXPECT_EQ(project_from_text(as_text(p)).value(), p);
    EXPECT_EQ(project_from_json(as_json(p)).value(), p);
    const Empresa e{"e", "Firma"};
    EXPECT_EQ(company_from_text(as_text(e)).value(), e);
    // The last four values are positional: created 1, expires 2, not used, revoked 3. Swapping the
    // final two would show up in the dumped text.
    const Convite c{"c", {Papel::gerente}, 1, 2, std::nullopt, 3};
    EXPECT_EQ(
        as_json(c).dump(),
        R"({"criado_em":1,"expira_em":2,"id":"c","papeis":["gerente"],"revogado_em":3,"usado_em":null})");
}
