/*
 * Checks Acesso::decidir directly, with requests written as plain values and no server or socket.
 * The first test runs a table of requests against one Acesso and compares only the kind of
 * decision. The second follows the redirect case further and checks the new address and the cookie
 * text.
 */
#include <gtest/gtest.h>

#include "access.hpp"

namespace brindlecote::test {
namespace {

TEST(Acesso, TokenHostOrigemECookie) {
    const Acesso a("abc123", 4100);
    const std::string cookie = "brindlecote_4100=abc123";
    const std::string origem = "http://127.0.0.1:4100";
    // PedidoAcesso holds only views, so the cookie and origem strings above must outlive the
    // table.
    struct Caso {
        const char *nome;
        PedidoAcesso pedido;
        Decisao::Tipo esperado;
    };
    // Request fields come in the order method, target, host, origin, cookie, sec-fetch-site. Most
    // refused rows differ from a served one in a single respect, which ties the refusal to one
    // check. The two bad tokens cover both ways a comparison fails: abc124 has the right length
    // and a wrong last byte, abc12 is too short. The command with its token in the query is
    // refused because commands accept the cookie alone.
    const Caso casos[] = {
        {"first navigation", {"GET", "/studio?token=abc123", "127.0.0.1:4100", "", "", ""},
         Decisao::redirecionar},
        {"wrong token", {"GET", "/studio?token=abc124", "127.0.0.1:4100", "", "", ""},
         Decisao::recusar},
        {"token prefix", {"GET", "/studio?token=abc12", "127.0.0.1:4100", "", "", ""},
         Decisao::recusar},
        {"no token, no cookie", {"GET", "/studio", "127.0.0.1:4100", "", "", ""},
         Decisao::recusar},
        {"file with cookie", {"GET", "/assets/a.js", "127.0.0.1:4100", "", cookie, ""},
         Decisao::servir},
        {"cookie among others",
         {"GET", "/", "127.0.0.1:4100", "", "x=1; brindlecote_4100=abc123; y=2", ""},
         Decisao::servir},
        {"cookie of another port",
         {"GET", "/", "127.0.0.1:4100", "", "brindlecote_4101=abc123", ""}, Decisao::recusar},
        {"other host name", {"GET", "/", "localhost:4100", "", cookie, ""}, Decisao::recusar},
        {"rebinding host", {"GET", "/", "evil.example:4100", "", cookie, ""}, Decisao::recusar},
        {"command", {"POST", "/ipc/app_idioma", "127.0.0.1:4100", origem, cookie, "same-origin"},
         Decisao::servir},
        {"command without origin", {"POST", "/ipc/app_idioma", "127.0.0.1:4100", "", cookie, ""},
         Decisao::recusar},
        {"command from another port",
         {"POST", "/ipc/app_idioma", "127.0.0.1:4100", "http://127.0.0.1:4101", cookie,
          "same-site"},
         Decisao::recusar},
        {"command from null origin",
         {"POST", "/ipc/app_idioma", "127.0.0.1:4100", "null", cookie, ""}, Decisao::recusar},
        {"command claiming same origin cross-site",
         {"POST", "/ipc/app_idioma", "127.0.0.1:4100", origem, cookie, "cross-site"},
         Decisao::recusar},
        // The stored GitHub token is read only by the page of our own origin.
        {"token_load",
         {"POST", "/ipc/token_load", "127.0.0.1:4100", origem, cookie, "same-origin"},
         Decisao::servir},
        {"token_load from another port",
         {"POST", "/ipc/token_load", "127.0.0.1:4100", "http://127.0.0.1:4101", cookie,
          "same-site"},
         Decisao::recusar},
        {"token_load from null origin",
         {"POST", "/ipc/token_load", "127.0.0.1:4100", "null", cookie, ""}, Decisao::recusar},
        {"command without cookie",
         {"POST", "/ipc/app_idioma", "127.0.0.1:4100", origem, "", "same-origin"},
         Decisao::recusar},
        {"command token in query",
         {"POST", "/ipc/app_idioma?token=abc123", "127.0.0.1:4100", origem, "", ""},
         Decisao::recusar},
        {"preflight", {"OPTIONS", "/ipc/app_idioma", "127.0.0.1:4100", origem, cookie, ""},
         Decisao::recusar},
        {"GET on the channel", {"GET", "/ipc/app_idioma", "127.0.0.1:4100", origem, cookie, ""},
         Decisao::recusar},
        {"POST to a file", {"POST", "/studio", "127.0.0.1:4100", origem, cookie, ""},
         Decisao::recusar},
    };
    for (const auto &c : casos) {
        // Names the failing row, since every row reaches the same assertion.
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(a.decidir(c.pedido).tipo, c.esperado);
    }
}

// The redirect must drop the token and keep the other parameters in order. When the token was the
// only parameter, the question mark goes too.
TEST(Acesso, PrimeiraNavegacaoTiraOTokenDoEndereco) {
    const Acesso a("abc123", 4100);
    const std::pair<const char *, const char *> casos[] = {
        {"/studio?token=abc123", "/studio"},
        {"/studio?x=1&token=abc123&y=2", "/studio?x=1&y=2"},
        {"/?token=abc123", "/"},
    };
    for (auto [alvo, local] : casos) {
        SCOPED_TRACE(alvo);
        const Decisao d = a.decidir({"GET", alvo, "127.0.0.1:4100", "", "", ""});
        // Stops here on any other decision, because local and set_cookie are filled in only for a
        // redirect.
        ASSERT_EQ(d.tipo, Decisao::redirecionar);
        EXPECT_EQ(d.local, local);
        EXPECT_EQ(d.set_cookie, "brindlecote_4100=abc123; Path=/; HttpOnly; SameSite=Strict");
    }
}

} // namespace
} // namespace brindlecote::test
