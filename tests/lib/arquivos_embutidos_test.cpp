/*
 * Checks the lookup that turns a request path into an embedded file, along with the MIME types,
 * content policy and bridge script that go with it. Most lookups run against a table built from a
 * small fixture folder, and the bytes served are compared with the same files read from disk. A
 * second table stands for a folder that does not exist, and one test goes through the real page
 * and its generated configuration. The tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "configuracao.hpp"
#include "lib/arquivos_embutidos.hpp"
#include "lib/configuracao_app.hpp"
#include "lib/ponte.hpp"

namespace brindlecote {

// Tables built by the same tool as the page's: the small fixture folder, and a folder that
// does not exist.
const TabelaArquivos &tabela_fixture();
// Both tables need external linkage, so they are declared outside the unnamed namespace that
// follows.
const TabelaArquivos &tabela_vazia();

namespace {

// A file that cannot be opened reads as an empty string, so a wrong path shows up as a mismatch
// against non-empty content, not as a read error.
std::string ler_fixture(std::string_view caminho) {
    // The path brings its own leading slash. Binary mode keeps line endings and the .glb bytes
    // untouched for an exact comparison.
    std::ifstream f(std::string(BRINDLECOTE_FIXTURE_PAGINA) + std::string(caminho),
                    std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(ArquivosEmbutidos, ConsultaComRecuos) {
    struct Caso {
        const char *pedido;
        const char *encontrado;
        std::string_view mime;
        bool documento;
    };
    // An exact path wins, then the path plus ".html", then its "index.html", and anything else
    // gets the entry document. So "/docs" finds "/docs/index.html", but "/docs/" falls back to
    // "/index.html". Matching is case-sensitive and a query is not stripped:
    // "/assets/app-3f9a.js?x=1" also falls back.
    const Caso casos[] = {
        {"/index.html", "/index.html", "text/html; charset=utf-8", true},
        {"/studio", "/index.html", "text/html; charset=utf-8", true},
        {"/studio/~local/proj", "/index.html", "text/html; charset=utf-8", true},
        {"/", "/index.html", "text/html; charset=utf-8", true},
        {"", "/index.html", "text/html; charset=utf-8", true},
        {"/sobre", "/sobre.html", "text/html; charset=utf-8", true},
        {"/docs", "/docs/index.html", "text/html; charset=utf-8", true},
        {"/docs/", "/index.html", "text/html; charset=utf-8", true},
        {"/assets/app-3f9a.js", "/assets/app-3f9a.js", "text/javascript; charset=utf-8", false},
        {"/assets/outro.js", "/index.html", "text/html; charset=utf-8", true},
        {"/models/cadeira.glb", "/models/cadeira.glb", "model/gltf-binary", false},
        {"/docs/schema.json", "/docs/schema.json", "application/json", false},
        {"/assets/vazio.txt", "/assets/vazio.txt", "text/plain; charset=utf-8", false},
        {"/ASSETS/app-3f9a.js", "/index.html", "text/html; charset=utf-8", true},
        {"/assets/app-3f9a.js?x=1", "/index.html", "text/html; charset=utf-8", true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.pedido);
        const ArquivoServido s = servir_de(tabela_fixture(), c.pedido);
        EXPECT_EQ(s.caminho, c.encontrado);
        EXPECT_EQ(s.mime, c.mime);
        EXPECT_EQ(s.documento, c.documento);
        EXPECT_EQ(s.bytes, ler_fixture(c.encontrado));
    }
}

TEST(ArquivosEmbutidos, TabelaOrdenadaEComprimida) {
    const auto &t = tabela_fixture();
    ASSERT_EQ(t.entradas.size(), 7u);
    // Strictly less, so a duplicated path fails as well as a misplaced one.
    for (std::size_t i = 1; i < t.entradas.size(); ++i)
        EXPECT_LT(t.entradas[i - 1].caminho, t.entradas[i].caminho);
    for (const auto &e : t.entradas) {
        SCOPED_TRACE(e.caminho);
        // The recorded size is that of the file on disk, before compression.
        EXPECT_EQ(e.original, ler_fixture(e.caminho).size());
    }
}

TEST(ArquivosEmbutidos, PastaAusenteDaUmDocumentoMinimo) {
    const auto &t = tabela_vazia();
    // Fatal on purpose: the lookup below relies on the single entry.
    ASSERT_EQ(t.entradas.size(), 1u);
    const ArquivoServido s = servir_de(t, "/studio");
    EXPECT_EQ(s.caminho, "/index.html");
    EXPECT_TRUE(s.documento);
    EXPECT_NE(s.bytes.find("<div id=\"root\"></div>"), std::string::npos);
}

TEST(ArquivosEmbutidos, PaginaRealTemDocumentoDeEntrada) {
    const ArquivoServido s = servir_arquivo("/studio");
    EXPECT_EQ(s.caminho, "/index.html");
    EXPECT_NE(s.bytes.find("id=\"root\""), std::string::npos);
    auto c = contexto_gerado();
    // Must stop the test here, since the lines below dereference the result.
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->janela.endereco, "/studio");
    EXPECT_EQ(c->pacote.identificador, "dev.tarvokine.brindlecote");
    // Ties the policy in the generated configuration to the one computed at run time, so the two
    // cannot drift apart.
    EXPECT_EQ(c->politica, politica_documentos());
}

TEST(TipoMime, PorExtensao) {
    // The last four rows get the generic type: no extension, a name that is only a dot and suffix,
    // a dot in a parent folder, and an upper-case extension.
    const std::pair<const char *, std::string_view> casos[] = {
        {"/a.css", "text/css; charset=utf-8"},
        {"/a.woff2", "font/woff2"},
        {"/a.woff", "font/woff"},
        {"/a.png", "image/png"},
        {"/a.svg", "image/svg+xml"},
        {"/a.wasm", "application/wasm"},
        {"/a", "application/octet-stream"},
        {"/.js", "application/octet-stream"},
        {"/x.js/b", "application/octet-stream"},
        {"/a.HTML", "application/octet-stream"},
    };
    for (auto [caminho, mime] : casos) {
        SCOPED_TRACE(caminho);
        EXPECT_EQ(tipo_mime(caminho), mime);
    }
}

TEST(Politica, DozeDiretivasEmOrdemComHashes) {
    const std::string ipc = config::ipc_origem;
    const std::string_view hashes[] = {"'sha256-AAA='", "'sha256-BBB='"};
    // The whole string is compared, so directive order, separators and the hashes' place after
    // 'wasm-unsafe-eval' all count.
    EXPECT_EQ(politica_conteudo(hashes),
              "default-src 'self' ipc: " + ipc +
                  "; script-src 'self' 'wasm-unsafe-eval' 'sha256-AAA=' 'sha256-BBB='"
                  "; style-src 'self' 'unsafe-inline'"
                  "; img-src 'self' asset: data: blob: " +
                  config::github_avatares + "; font-src 'self' data:; connect-src 'self' ipc: " +
                  ipc + " " + config::github_api +
                  " blob: data:; worker-src 'self' blob:; media-src 'self' blob:"
                  "; object-src 'none'; frame-src 'none'; base-uri 'self'; form-action 'self'");
    const std::string documentos = politica_documentos();
    // The closing semicolon proves the bridge's hash is the only one in script-src.
    EXPECT_NE(documentos.find("'wasm-unsafe-eval' " + std::string(hash_ponte()) + ";"),
              std::string::npos);
}

TEST(Ponte, MarcaAJanelaECanalIpc) {
    EXPECT_NE(script_ponte().find("__BRINDLECOTE__"), std::string_view::npos);
    EXPECT_NE(script_ponte().find("\"/ipc/\""), std::string_view::npos);
    EXPECT_TRUE(hash_ponte().starts_with("'sha256-"));
    // Eight characters for the opening quote and "sha256-", 44 for 32 digest bytes in padded
    // base64, one for the closing quote: 53.
    EXPECT_EQ(hash_ponte().size(), 8 + 44 + 1);
}

} // namespace
} // namespace brindlecote
