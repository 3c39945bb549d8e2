/*
 * Tests the conversion between records and JSON without a database. Tables of input texts state
 * which are accepted, and accepted ones are compared with the expected value. The reading side is
 * strict about number spelling, ranges and repeated keys but lenient about key order and unknown
 * keys. The last test writes records out and reads several of them back, tying both directions
 * together.
 */
#include <gtest/gtest.h>

#include "empresa/store/registros.hpp"

using namespace brindlecote::empresa;

TEST(Registros, NormalisingRoles) {
    auto r = normalizar_papeis({Papel::dev, Papel::admin, Papel::dev});
    ASSERT_TRUE(r);
    // The first appearance decides the position: dev, admin, dev becomes dev, admin, without
    // sorting.
    EXPECT_EQ(*r, (std::vector<Papel>{Papel::dev, Papel::admin}));
    auto vazio = normalizar_papeis({});
    ASSERT_FALSE(vazio);
    EXPECT_EQ(vazio.error(), "Escolha pelo menos um papel.");
    EXPECT_EQ(papeis_para_texto({Papel::dev, Papel::admin}), R"(["dev","admin"])");
}

TEST(Registros, ReadingRoleLists) {
    struct Caso {
        const char *texto;
        bool ok;
        std::vector<Papel> papeis;
    };
    // A role is either its name or an object with that name as its only key and null as its value.
    // Names are case-sensitive. The case with dev twice matters because a parser that keeps just
    // one of two equal keys would let it pass as a valid single-key object.
    const Caso casos[] = {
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
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.texto);
        auto r = papeis_de_texto(k.texto);
        EXPECT_EQ(r.has_value(), k.ok);
        if (r) {
            EXPECT_EQ(*r, k.papeis);
        }
    }
}

TEST(Registros, ReadingMembers) {
    const Membro esperado{"m1", "Ana", {Papel::dev}, 10, std::nullopt};
    struct Caso {
        const char *texto;
        bool ok;
    };
    // An object may list its keys in any order, carry unknown ones and leave out removido_em. The
    // array form is positional and needs exactly five values, the null included. A time must be
    // written as an integer: 10.0 and 1e1 equal ten and are still refused, and 9223372036854775808
    // is one above the signed 64-bit maximum.
    const Caso casos[] = {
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
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.texto);
        auto m = membro_de_texto(k.texto);
        // The message is added to the output only when the outcome differs from the expected one.
        EXPECT_EQ(m.has_value(), k.ok) << (m ? "" : m.error());
        if (m) {
            EXPECT_EQ(*m, esperado);
        }
    }
    // The lowest signed 64-bit value is still accepted. An empty role list passes too, since the
    // rule of at least one role belongs to normalising and not to reading.
    auto negativo = membro_de_texto(
        R"({"id":"m","nome":"n","papeis":[],"criado_em":-9223372036854775808,"removido_em":5})");
    ASSERT_TRUE(negativo);
    EXPECT_EQ(negativo->criado_em, INT64_MIN);
    EXPECT_EQ(negativo->removido_em, 5);
}

TEST(Registros, VersionNumbersAreUnsigned32BitIntegers) {
    for (const char *numero : {"4294967296", "-1", "1.0", "1e0"}) {
        SCOPED_TRACE(numero);
        // The number is pasted in as raw text so that its exact spelling reaches the reader; going
        // through a numeric type would lose the difference between 1 and 1.0.
        EXPECT_FALSE(versao_de_texto(std::string(R"({"numero":)") + numero +
                                     R"(,"publicada_em":1,"publicada_por":"a"})"));
    }
    auto v = versao_de_texto(R"({"numero":4294967295,"publicada_em":1,"publicada_por":"a"})");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->numero, 4294967295u);
    // A repeated key deep inside a project is refused too.
    EXPECT_FALSE(projeto_de_texto(
        R"({"id":"p","nome":"n","ultima":{"numero":1,"numero":2,"publicada_em":1,"publicada_por":"a"}})"));
}

TEST(Registros, WritingKeepsNullsAndOrders) {
    const Membro m{"m1", "Ana", {Papel::admin, Papel::dev}, 10, std::nullopt};
    // para_json yields keys in alphabetical order, while para_texto below keeps the order of the
    // fields. Both write an absent removal time as null instead of leaving the key out, so
    // anything comparing the texts depends on which function made them.
    EXPECT_EQ(para_json(m).dump(),
              R"({"criado_em":10,"id":"m1","nome":"Ana","papeis":["admin","dev"],"removido_em":null})");
    EXPECT_EQ(para_texto(m),
              R"({"id":"m1","nome":"Ana","papeis":["admin","dev"],"criado_em":10,"removido_em":null})");
    const ProjetoInfo p{"p", "Nome", VersaoInfo{3, 20, "Ana"}};
    EXPECT_EQ(para_texto(p),
              R"({"id":"p","nome":"Nome","ultima":{"numero":3,"publicada_em":20,"publicada_por":"Ana"}})");
    // What is written reads back the same, from the value and from the text.
    EXPECT_EQ(membro_de_json(para_json(m)).value(), m);
    EXPECT_EQ(projeto_de_texto(para_texto(p)).value(), p);
    EXPECT_EQ(projeto_de_json(para_json(p)).value(), p);
    const Empresa e{"e", "Firma"};
    EXPECT_EQ(empresa_de_texto(para_texto(e)).value(), e);
    // The last two values are usado_em and revogado_em, in that order: this invitation was revoked
    // at 3 and never used.
    const Convite c{"c", {Papel::gerente}, 1, 2, std::nullopt, 3};
    EXPECT_EQ(para_json(c).dump(),
              R"({"criado_em":1,"expira_em":2,"id":"c","papeis":["gerente"],"revogado_em":3,"usado_em":null})");
}
