/*
 * Follows invitations from creation through redemption, expiry and revocation, on a fresh database
 * per test. criar_convite returns the code that usar_convite later takes together with a name and
 * the current time, while revogar_convite works on the stored id. Times are passed in as small
 * numbers, so expiry is tested without waiting; revocation alone reads the real clock. Refusals
 * are told apart by their MotivoConvite, and the tests also check what each refusal leaves in the
 * database.
 */
#include "apoio.hpp"

using namespace brindlecote::empresa;
using brindlecote::test::LojaTeste;

using Convites = LojaTeste;

namespace {
// The hyphen sits at index 4, so "ABCD-EFGH" becomes "ABCDEFGH". The argument is a copy, and the
// caller's code stays as it was.
std::string sem_hifen(std::string c) {
    c.erase(4, 1);
    return c;
}
std::string minusculas(std::string c) {
    for (char &ch : c)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return c;
}
} // namespace

TEST_F(Convites, CodesAreEightAlphabetCharactersShownWithAHyphen) {
    // Codes are random, so one sample could miss a wrong character by luck; fifty make that far
    // less likely.
    for (int i = 0; i < 50; ++i) {
        auto c = criar_convite(conexao, {Papel::dev}, 1000);
        ASSERT_TRUE(c) << c.error();
        ASSERT_EQ(c->codigo.size(), 9u);
        EXPECT_EQ(c->codigo[4], '-');
        EXPECT_EQ(sem_hifen(c->codigo).find_first_not_of(alfabeto_convite), std::string::npos);
        // An invitation lasts 604,800 seconds, which is seven days, counted from the time given at
        // creation.
        EXPECT_EQ(c->expira_em, 1000 + 604'800);
    }
    auto lista = listar_convites(conexao);
    ASSERT_TRUE(lista);
    EXPECT_EQ(lista->size(), 50u);
}

TEST_F(Convites, TypedFormsOfACode) {
    // Each accepted form redeems a fresh invitation; each refused one leaves it pending.
    struct Caso {
        const char *nome;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        std::string (*digitar)(const std::string &);
        bool aceito;
    };
    const Caso casos[] = {
        {"as shown", [](const std::string &c) { return c; }, true},
        {"lower case", [](const std::string &c) { return minusculas(c); }, true},
        {"no hyphen", [](const std::string &c) { return sem_hifen(c); }, true},
        {"surrounded by spaces", [](const std::string &c) { return "  " + c + "\t\n"; }, true},
        {"hyphens elsewhere",
         [](const std::string &c) {
             // For "ABCD-EFGH" this types "-AB--CDEFG-H-": hyphens are ignored wherever they stand
             // and however many there are.
             auto s = sem_hifen(c);
             return "-" + s.substr(0, 2) + "--" + s.substr(2, 5) + "-" + s.substr(7) + "-";
         },
         true},
        {"space between halves",
         [](const std::string &c) { return c.substr(0, 4) + " " + c.substr(5); }, false},
        {"one character missing", [](const std::string &c) { return c.substr(0, 8); }, false},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        auto c = criar_convite(conexao, {Papel::gerente}, 1000);
        ASSERT_TRUE(c);
        auto r = usar_convite(conexao, k.digitar(c->codigo), "Ana", 1001);
        EXPECT_EQ(r.has_value(), k.aceito);
        if (!r) {
            EXPECT_EQ(r.error().motivo, MotivoConvite::invalido);
        } else {
            EXPECT_EQ(r->membro.papeis, std::vector<Papel>{Papel::gerente});
        }
    }
}

TEST_F(Convites, TheLetterOInPlaceOfZeroIsInvalid) {
    // Make invitations until one has a zero, then type it with the letter O.
    for (int i = 0; i < 200; ++i) {
        auto c = criar_convite(conexao, {Papel::dev}, 1000);
        ASSERT_TRUE(c);
        auto pos = c->codigo.find('0');
        if (pos == std::string::npos)
            continue;
        std::string errado = c->codigo;
        errado[pos] = 'O';
        EXPECT_EQ(usar_convite(conexao, errado, "Ana", 1001).error().motivo, MotivoConvite::invalido);
        // The correct spelling still works afterwards, so the letter alone caused the refusal and
        // the failed attempt did not use up the invitation.
        EXPECT_TRUE(usar_convite(conexao, c->codigo, "Ana", 1001));
        return;
    }
    FAIL() << "no code with a zero in 200 tries";
}

TEST_F(Convites, StatesOfARedemption) {
    // The role is given twice on purpose; the member made below must hold it once.
    auto c = criar_convite(conexao, {Papel::dev, Papel::dev}, 1000);
    ASSERT_TRUE(c);
    // A blank name is refused and the invitation stays pending.
    EXPECT_EQ(usar_convite(conexao, c->codigo, " \t ", 1001).error().motivo,
              MotivoConvite::invalido);
    EXPECT_EQ(usar_convite(conexao, c->codigo, "", 1001).error().motivo, MotivoConvite::invalido);
    // One second before the end it works; the name is trimmed.
    auto ok = usar_convite(conexao, c->codigo, "  Ana  ", c->expira_em - 1);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->membro.nome, "Ana");
    EXPECT_EQ(ok->membro.papeis, std::vector<Papel>{Papel::dev});
    EXPECT_EQ(usar_convite(conexao, c->codigo, "Bia", 1002).error().motivo, MotivoConvite::usado);

    auto v = criar_convite(conexao, {Papel::dev}, 1000);
    EXPECT_EQ(usar_convite(conexao, v->codigo, "Bia", v->expira_em).error().motivo,
              MotivoConvite::vencido);
    // A refused redemption leaves no member behind.
    EXPECT_EQ(listar_membros(conexao).value().size(), 1u);

    // Used and then revoked reads as revoked; revoking twice keeps the first time.
    std::string usado;
    // Revoking needs the id, so the invitation is picked out by its usado_em. The second one was
    // never redeemed, which leaves a single match.
    const auto convites = listar_convites(conexao).value();
    for (const auto &cv : convites)
        if (cv.usado_em)
            usado = cv.id;
    ASSERT_TRUE(revogar_convite(conexao, usado));
    auto hora = Consulta::preparar(conexao, "SELECT revogado_em FROM convites WHERE id = ?1");
    hora->texto(1, usado);
    // The revocation time comes from the system clock and not from the small times used elsewhere
    // in this test.
    EXPECT_GT(primeira_coluna_numero(*hora).value(), 1'700'000'000u);
    // Two revocations within the same second would look alike. Moving the stored time to 5 makes a
    // second stamp visible if one were written.
    ASSERT_TRUE(executar(conexao, "UPDATE convites SET revogado_em = 5 WHERE revogado_em IS NOT NULL"));
    ASSERT_TRUE(revogar_convite(conexao, usado));
    auto de_novo = Consulta::preparar(conexao, "SELECT revogado_em FROM convites WHERE id = ?1");
    de_novo->texto(1, usado);
    EXPECT_EQ(primeira_coluna_numero(*de_novo).value(), 5u);
    EXPECT_EQ(usar_convite(conexao, c->codigo, "Bia", 1002).error().motivo,
              MotivoConvite::revogado);
    EXPECT_EQ(revogar_convite(conexao, "desconhecido").error(), "Convite não encontrado.");
}

TEST_F(Convites, CreationRules) {
    EXPECT_EQ(criar_convite(conexao, {}, 1).error(), "Escolha pelo menos um papel.");
    // Adding 604,800 to this time gives 9,223,372,036,854,775,808, one more than a signed 64-bit
    // integer can hold. The call below starts one second earlier and lands exactly on the maximum,
    // so it is accepted.
    EXPECT_EQ(criar_convite(conexao, {Papel::dev}, 9'223'372'036'854'171'008).error(),
              "Data do convite inválida.");
    EXPECT_TRUE(criar_convite(conexao, {Papel::dev}, 9'223'372'036'854'171'007));
    // The two refused creations stored nothing.
    EXPECT_EQ(listar_convites(conexao).value().size(), 1u);
    ASSERT_TRUE(criar_convite(conexao, {Papel::vendedor, Papel::vendedor}, 2));
    auto q = Consulta::preparar(conexao, "SELECT papeis FROM convites WHERE criado_em = 2");
    EXPECT_EQ(primeira_coluna_texto(*q).value(), R"(["vendedor"])");
}
