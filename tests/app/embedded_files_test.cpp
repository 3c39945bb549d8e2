/*
 * Checks how embedded page files are found and served, with their MIME types, and how the content
 * policy and the bridge script are made. Lookups go through serve_from with an explicit table,
 * either the fixture's or the one built from a folder that does not exist, and through serve_file
 * for the real page. Served bytes are compared with the fixture folder on disk, so table and
 * folder must come from the same files.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "config.hpp"
#include "embedded/embedded_files.hpp"
#include "app/app_config.hpp"
#include "embedded/bridge.hpp"

namespace brindlecote {

// Tables built by the same tool as the page's: the small fixture folder, and a folder that
// does not exist.
const FileTable &tabela_fixture();
const FileTable &tabela_vazia();

namespace {

// The path begins with a slash and is appended directly to the folder. Binary mode keeps line
// endings as they are, and a file that cannot be opened gives an empty string.
std::string ler_fixture(std::string_view caminho) {
    std::ifstream f(std::string(BRINDLECOTE_FIXTURE_PAGINA) + std::string(caminho),
                    std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(ArquivosEmbutidos, ConsultaComRecuos) {
    // pedido is the path asked for, encontrado the table path expected to answer it.
    struct Caso {
        const char *pedido;
        const char *encontrado;
        std::string_view mime;
        bool documento;
    };
    // A path may match exactly, gain ".html" (/sobre) or gain "/index.html" (/docs). Anything else
    // gets the entry document instead of an error, so the page can handle its own routes. Matching
    // is literal: another case, a trailing slash after /docs or a query string also ends at
    // /index.html.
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
        const ServedFile s = serve_from(tabela_fixture(), c.pedido);
        EXPECT_EQ(s.caminho, c.encontrado);
        EXPECT_EQ(s.mime, c.mime);
        EXPECT_EQ(s.documento, c.documento);
        // The bytes must equal the file on disk, however the table stores them. The empty
        // vazio.txt must be served as itself and not be taken for a missing file.
        EXPECT_EQ(s.bytes, ler_fixture(c.encontrado));
    }
}

TEST(ArquivosEmbutidos, TabelaOrdenadaEComprimida) {
    const auto &t = tabela_fixture();
    // The lookup cases above name exactly these seven files.
    ASSERT_EQ(t.entradas.size(), 7u);
    // Strictly less rules out duplicates as well as disorder. The loop starts at 1 because each
    // entry is compared with the one before it.
    for (std::size_t i = 1; i < t.entradas.size(); ++i)
        EXPECT_LT(t.entradas[i - 1].caminho, t.entradas[i].caminho);
    for (const auto &e : t.entradas) {
        SCOPED_TRACE(e.caminho);
        // original is the length of the file on disk, not that of its stored form.
        EXPECT_EQ(e.original, ler_fixture(e.caminho).size());
    }
}

TEST(ArquivosEmbutidos, PastaAusenteDaUmDocumentoMinimo) {
    const auto &t = tabela_vazia();
    // A missing folder still yields one entry, so the fallback to /index.html has something to
    // serve.
    ASSERT_EQ(t.entradas.size(), 1u);
    const ServedFile s = serve_from(t, "/studio");
    EXPECT_EQ(s.caminho, "/index.html");
    EXPECT_TRUE(s.documento);
    EXPECT_NE(s.bytes.find("<div id=\"root\"></div>"), std::string::npos);
}

TEST(ArquivosEmbutidos, PaginaRealTemDocumentoDeEntrada) {
    const ServedFile s = serve_file("/studio");
    EXPECT_EQ(s.caminho, "/index.html");
    EXPECT_NE(s.bytes.find("id=\"root\""), std::string::npos);
    auto c = contexto_gerado();
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->janela.endereco, "/studio");
    EXPECT_EQ(c->pacote.identificador, "dev.tarvokine.brindlecote");
    // The generated context and document_policy must give the same text, so a change to one has to
    // reach the other.
    EXPECT_EQ(c->politica, document_policy());
}

TEST(TipoMime, PorExtensao) {
    // The extension counts only after a name in the last path part: "/.js" has nothing before its
    // dot, and the dot in "/x.js/b" belongs to a folder. Matching is case-sensitive, so "/a.HTML"
    // falls back to the generic type.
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
        EXPECT_EQ(mime_type(caminho), mime);
    }
}

TEST(Politica, DozeDiretivasEmOrdemComHashes) {
    const std::string ipc = config::ipc_origin;
    // Made-up hashes, passed with their single quotes. They must appear in script-src in the given
    // order, after the fixed sources.
    const std::string_view hashes[] = {"'sha256-AAA='", "'sha256-BBB='"};
    EXPECT_EQ(content_policy(hashes),
              "default-src 'self' ipc: " + ipc +
                  "; script-src 'self' 'wasm-unsafe-eval' 'sha256-AAA=' 'sha256-BBB='"
                  "; style-src 'self' 'unsafe-inline'"
                  "; img-src 'self' asset: data: blob: " +
                  config::github_avatars + "; font-src 'self' data:; connect-src 'self' ipc: " +
                  ipc + " " + config::github_api +
                  " blob: data:; worker-src 'self' blob:; media-src 'self' blob:"
                  "; object-src 'none'; frame-src 'none'; base-uri 'self'; form-action 'self'");
    const std::string documentos = document_policy();
    // The semicolon right after the bridge hash shows that it is the sole hash in the document's
    // script-src.
    EXPECT_NE(documentos.find("'wasm-unsafe-eval' " + std::string(bridge_hash()) + ";"),
              std::string::npos);
}

TEST(Ponte, MarcaAJanelaECanalIpc) {
    EXPECT_NE(bridge_script().find("__BRINDLECOTE__"), std::string_view::npos);
    EXPECT_NE(bridge_script().find("\"/ipc/\""), std::string_view::npos);
    EXPECT_TRUE(bridge_hash().starts_with("'sha256-"));
    // 8 characters for the opening quote and "sha256-", 44 for the base64 of a 32-byte digest, and
    // 1 for the closing quote: 53 in all.
    EXPECT_EQ(bridge_hash().size(), 8 + 44 + 1);
}

} // namespace
} // namespace brindlecote
