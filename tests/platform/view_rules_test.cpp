#include <gtest/gtest.h>

#include "platform/linux/view_rules.hpp"
#include "platform/platform.hpp"

namespace brindlecote {
namespace {

TEST(RegrasVista, SoAOrigemPropriaNavegaEHttpsEMailtoVaoParaFora) {
    const std::pair<const char *, Navegacao> casos[] = {
        {"brindlecote://localhost/studio", Navegacao::permitir},
        {"brindlecote://localhost/", Navegacao::permitir},
        {"brindlecote://localhost", Navegacao::permitir},
        {"brindlecote://localhost/studio?x=1#y", Navegacao::permitir},
        {"brindlecote://localhost.evil/studio", Navegacao::recusar},
        {"brindlecote://localhost:8080/", Navegacao::recusar},
        {"brindlecote://localhost@evil/", Navegacao::recusar},
        {"brindlecote://other/", Navegacao::recusar},
        {"https://github.com/x/y", Navegacao::abrir_fora},
        {"mailto:someone@example.com", Navegacao::abrir_fora},
        {"http://example.com/", Navegacao::recusar},
        {"file:///etc/passwd", Navegacao::recusar},
        {"data:text/html,<script>1</script>", Navegacao::recusar},
        {"javascript:alert(1)", Navegacao::recusar},
        {"about:blank", Navegacao::recusar},
        {"https://", Navegacao::recusar},
        {"", Navegacao::recusar},
    };
    for (auto [uri, esperado] : casos) {
        SCOPED_TRACE(uri);
        EXPECT_EQ(decidir_navegacao(uri), esperado);
    }
}

TEST(RegrasVista, ComandosSoDaVistaPrincipalNaOrigemPropria) {
    struct Caso {
        bool principal;
        const char *uri_vista;
        const char *origem;
        bool aceito;
    };
    const Caso casos[] = {
        {true, "brindlecote://localhost/studio", "brindlecote://localhost", true},
        {true, "brindlecote://localhost/studio", "", true},
        {false, "brindlecote://localhost/studio", "brindlecote://localhost", false},
        {true, "https://evil.example/", "brindlecote://localhost", false},
        {true, "", "", false},
        // A document without an origin of its own (a sandboxed frame) or of another origin.
        {true, "brindlecote://localhost/studio", "null", false},
        {true, "brindlecote://localhost/studio", "https://evil.example", false},
        {true, "brindlecote://localhost/studio", "brindlecote://localhost.evil", false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.uri_vista) + " / " + c.origem);
        EXPECT_EQ(comando_aceito(c.principal, c.uri_vista, c.origem), c.aceito);
    }
}

TEST(RegrasVista, OpenerAceitaSoHttpsEMailto) {
    const std::pair<const char *, bool> casos[] = {
        {"https://github.com/", true},  {"mailto:a@b.c", true},       {"http://github.com/", false},
        {"file:///etc/passwd", false},  {"HTTPS://github.com/", false}, {"https://", false},
        {"mailto:", false},             {"javascript:alert(1)", false}, {" https://x", false},
        {"", false},
    };
    for (auto [endereco, permitido] : casos) {
        SCOPED_TRACE(endereco);
        EXPECT_EQ(address_allowed(endereco), permitido);
    }
}

} // namespace
} // namespace brindlecote
