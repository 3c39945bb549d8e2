/*
 * Follows invitations from creation through redemption to revocation on the fixture's connection.
 * criar_convite hands out a code, which the tests alter as a person might type it and pass to
 * usar_convite. Both take the time as an argument, so expiry is tested without waiting. Refused
 * redemptions are told apart by short codes such as "invalido" and "vencido", and later reads of
 * the tables show whether a refusal changed anything.
 */
#include "common/failure_code.hpp"
#include "store_test_fixture.hpp"

using namespace brindlecote::company;
using brindlecote::test::StoreTest;

using Invitations = StoreTest;

namespace {
// Expects the form as shown, with the hyphen at index 4: 1234-5678 becomes 12345678.
std::string without_hyphen(std::string c) {
    c.erase(4, 1);
    return c;
}
std::string lowercase(std::string c) {
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char first.
    for (char &ch : c)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return c;
}
} // namespace

TEST_F(Invitations, CodesAreEightAlphabetCharactersShownWithAHyphen) {
    for (int i = 0; i < 50; ++i) {
        auto c = criar_convite(connection, {Papel::dev}, 1000);
        ASSERT_TRUE(c) << c.error().code;
        ASSERT_EQ(c->codigo.size(), 9u);
        EXPECT_EQ(c->codigo[4], '-');
        EXPECT_EQ(without_hyphen(c->codigo).find_first_not_of(invitation_alphabet),
                  std::string::npos);
        // 604,800 seconds are seven days, so an invitation made at 1000 ends at 605,800.
        EXPECT_EQ(c->expira_em, 1000 + 604'800);
    }
    auto list = listar_convites(connection);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 50u);
}

TEST_F(Invitations, TypedFormsOfACode) {
    // Each accepted form redeems a fresh invitation; each refused one leaves it pending.
    struct Case {
        const char *nome;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        std::string (*type_as)(const std::string &);
        bool accepted;
    };
    // Hyphens may stand anywhere, but whitespace is accepted only at the ends, so a space in the
    // middle refuses the code. Cutting 1234-5678 to eight characters leaves 1234-567, which has
    // only seven symbols.
    const Case cases[] = {
        {"as shown", [](const std::string &c) { return c; }, true},
        {"lower case", [](const std::string &c) { return lowercase(c); }, true},
        {"no hyphen", [](const std::string &c) { return without_hyphen(c); }, true},
        {"surrounded by spaces", [](const std::string &c) { return "  " + c + "\t\n"; }, true},
        {"hyphens elsewhere",
         [](const std::string &c) {
             auto s = without_hyphen(c);
             // For 12345678 this gives -12--34567-8-, with hyphens leading, doubled, misplaced and
             // trailing.
             return "-" + s.substr(0, 2) + "--" + s.substr(2, 5) + "-" + s.substr(7) + "-";
         },
         true},
        {"space between halves",
         [](const std::string &c) { return c.substr(0, 4) + " " + c.substr(5); }, false},
        {"one character missing", [](const std::string &c) { return c.substr(0, 8); }, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.nome);
        auto c = criar_convite(connection, {Papel::gerente}, 1000);
        ASSERT_TRUE(c);
        // One second after creation is well before expiry, so a refusal can only come from the
        // typed form.
        auto r = usar_convite(connection, k.type_as(c->codigo), "Ana", 1001);
        EXPECT_EQ(r.has_value(), k.accepted);
        if (!r) {
            EXPECT_EQ(r.error().code, "invalido");
        } else {
            EXPECT_EQ(r->member.papeis, std::vector<Papel>{Papel::gerente});
        }
    }
}

TEST_F(Invitations, TheLetterOInPlaceOfZeroIsInvalid) {
    // Make invitations until one has a zero, then type it with the letter O.
    for (int i = 0; i < 200; ++i) {
        auto c = criar_convite(connection, {Papel::dev}, 1000);
        ASSERT_TRUE(c);
        auto pos = c->codigo.find('0');
        if (pos == std::string::npos)
            continue;
        std::string wrong = c->codigo;
        wrong[pos] = 'O';
        EXPECT_EQ(brindlecote::test::failure_code(usar_convite(connection, wrong, "Ana", 1001)),
                  "invalido");
        // The true code is tried second, and its success shows that the mistyped one did not use
        // up the invitation.
        EXPECT_TRUE(usar_convite(connection, c->codigo, "Ana", 1001));
        return;
    }
    // Codes vary from one invitation to the next, so running out of tries must fail instead of
    // passing with nothing checked.
    FAIL() << "no code with a zero in 200 tries";
}

TEST_F(Invitations, StatesOfARedemption) {
    // The role is given twice on purpose; the member checked below has it once.
    auto c = criar_convite(connection, {Papel::dev, Papel::dev}, 1000);
    ASSERT_TRUE(c);
    // A blank name is refused and the invitation stays pending.
    EXPECT_EQ(brindlecote::test::failure_code(usar_convite(connection, c->codigo, " \t ", 1001)),
              "invalido");
    EXPECT_EQ(brindlecote::test::failure_code(usar_convite(connection, c->codigo, "", 1001)),
              "invalido");
    // One second before the end it works; the name is trimmed.
    auto ok = usar_convite(connection, c->codigo, "  Ana  ", c->expira_em - 1);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->member.nome, "Ana");
    EXPECT_EQ(ok->member.papeis, std::vector<Papel>{Papel::dev});
    EXPECT_EQ(brindlecote::test::failure_code(usar_convite(connection, c->codigo, "Bia", 1002)),
              "usado");

    auto v = criar_convite(connection, {Papel::dev}, 1000);
    ASSERT_TRUE(v);
    // The end is exclusive: made at 1000, an invitation works at 605,799 and is overdue at
    // 605,800.
    EXPECT_EQ(
        brindlecote::test::failure_code(usar_convite(connection, v->codigo, "Bia", v->expira_em)),
        "vencido");
    // A refused redemption leaves no member behind.
    EXPECT_EQ(listar_membros(connection).value().size(), 1u);

    // Used and then revoked reads as revoked; revoking twice keeps the first time.
    std::string usado;
    const auto invitations = listar_convites(connection).value();
    // Only the redeemed invitation has usado_em set, so this finds c's id and not v's.
    for (const auto &cv : invitations)
        if (cv.usado_em)
            usado = cv.id;
    ASSERT_TRUE(revogar_convite(connection, usado));
    auto revoked_at =
        Statement::prepare(connection, "SELECT revogado_em FROM convites WHERE id = ?1");
    revoked_at->text(1, usado);
    // revogar_convite takes no time argument, so the stored time is only checked to be a plausible
    // current one.
    EXPECT_GT(primeira_coluna_numero(*revoked_at).value(), 1'700'000'000u);
    // Two revocations could fall within the same second and look alike. Planting 5 makes an
    // overwrite visible.
    ASSERT_TRUE(
        execute(connection, "UPDATE convites SET revogado_em = 5 WHERE revogado_em IS NOT NULL"));
    ASSERT_TRUE(revogar_convite(connection, usado));
    auto again = Statement::prepare(connection, "SELECT revogado_em FROM convites WHERE id = ?1");
    ASSERT_TRUE(again);
    again->text(1, usado);
    EXPECT_EQ(primeira_coluna_numero(*again).value(), 5u);
    EXPECT_EQ(brindlecote::test::failure_code(usar_convite(connection, c->codigo, "Bia", 1002)),
              "revogado");
    EXPECT_EQ(brindlecote::test::failure_code(revogar_convite(connection, "desconhecido")),
              "Convite não encontrado.");
}

TEST_F(Invitations, CreationRules) {
    EXPECT_EQ(brindlecote::test::failure_code(criar_convite(connection, {}, 1)),
              "Escolha pelo menos um papel.");
    // The largest signed 64-bit number is 9,223,372,036,854,775,807. Less 604,800 it is
    // ...171,007, the last creation time whose expiry still fits; one second more would overflow.
    EXPECT_EQ(brindlecote::test::failure_code(
                  criar_convite(connection, {Papel::dev}, 9'223'372'036'854'171'008)),
              "Data do convite inválida.");
    EXPECT_TRUE(criar_convite(connection, {Papel::dev}, 9'223'372'036'854'171'007));
    // Only the accepted invitation is stored, so neither refusal left a row.
    EXPECT_EQ(listar_convites(connection).value().size(), 1u);
    ASSERT_TRUE(criar_convite(connection, {Papel::vendedor, Papel::vendedor}, 2));
    // Selecting by creation time 2 leaves out the invitation made above at the far end of the
    // range.
    auto q = Statement::prepare(connection, "SELECT papeis FROM convites WHERE criado_em = 2");
    ASSERT_TRUE(q);
    EXPECT_EQ(primeira_coluna_texto(*q).value(), R"(["vendedor"])");
}
