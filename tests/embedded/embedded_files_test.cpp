/*
 * Checks the lookup of page files held in tables inside the program, their MIME types, the content
 * security policy and the bridge script. Lookups run against a table built from a small fixture
 * folder and are compared with the same files read from disk, so the folder and the table must be
 * built from the same contents. Two further tables cover a missing folder and the real page.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "config.hpp"
#include "embedded/bridge.hpp"
#include "embedded/embedded_files.hpp"

namespace brindlecote {

// Tables built by the same tool as the page's: the small fixture folder, and a folder that
// does not exist.
const FileTable &fixture_table();
const FileTable &empty_table();

namespace {

// Table paths start with a slash, so joining the two strings gives the file's full path. Binary
// mode keeps the comparison byte for byte; a file that cannot be opened reads as an empty string.
std::string read_fixture(std::string_view path) {
    std::ifstream f(std::string(BRINDLECOTE_PAGE_FIXTURE) + std::string(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A request can match as it stands, with .html added (/about) or with /index.html added (/docs).
// Whatever matches none of these gets the root document instead of an error, even a missing
// script. Matching is exact: /docs/ with its final slash, upper-case folders and a query string
// all fall through to /index.html.
TEST(EmbeddedFiles, LookupWithFallbacks) {
    struct Case {
        const char *request;
        const char *found_path;
        std::string_view mime;
        bool document;
    };
    const Case cases[] = {
        {"/index.html", "/index.html", "text/html; charset=utf-8", true},
        {"/studio", "/index.html", "text/html; charset=utf-8", true},
        {"/studio/~local/proj", "/index.html", "text/html; charset=utf-8", true},
        {"/", "/index.html", "text/html; charset=utf-8", true},
        {"", "/index.html", "text/html; charset=utf-8", true},
        {"/about", "/about.html", "text/html; charset=utf-8", true},
        {"/docs", "/docs/index.html", "text/html; charset=utf-8", true},
        {"/docs/", "/index.html", "text/html; charset=utf-8", true},
        {"/assets/app-3f9a.js", "/assets/app-3f9a.js", "text/javascript; charset=utf-8", false},
        {"/assets/outro.js", "/index.html", "text/html; charset=utf-8", true},
        {"/models/chair.glb", "/models/chair.glb", "model/gltf-binary", false},
        {"/docs/schema.json", "/docs/schema.json", "application/json", false},
        {"/assets/empty.txt", "/assets/empty.txt", "text/plain; charset=utf-8", false},
        {"/ASSETS/app-3f9a.js", "/index.html", "text/html; charset=utf-8", true},
        {"/assets/app-3f9a.js?x=1", "/index.html", "text/html; charset=utf-8", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request);
        const ServedFile s = serve_from(fixture_table(), c.request);
        EXPECT_EQ(s.path, c.found_path);
        EXPECT_EQ(s.mime, c.mime);
        EXPECT_EQ(s.document, c.document);
        // The comparison is with the file on disk, so the caller must receive the original
        // contents, whatever form the table stores.
        EXPECT_EQ(s.bytes, read_fixture(c.found_path));
    }
}

TEST(EmbeddedFiles, TableSortedAndCompressed) {
    const auto &t = fixture_table();
    // The seven files are the distinct found paths of the lookup table above; adding a file to the
    // fixture folder means changing this number.
    ASSERT_EQ(t.entries.size(), 7u);
    // Strictly less, so the check rules out duplicate paths as well as wrong order.
    for (std::size_t i = 1; i < t.entries.size(); ++i)
        EXPECT_LT(t.entries[i - 1].path, t.entries[i].path);
    for (const auto &e : t.entries) {
        SCOPED_TRACE(e.path);
        EXPECT_EQ(e.original, read_fixture(e.path).size());
    }
}

// Even without a folder the table holds /index.html, so the fallback for unknown paths still has a
// document to return.
TEST(EmbeddedFiles, AMissingFolderGivesAMinimalDocument) {
    const auto &t = empty_table();
    ASSERT_EQ(t.entries.size(), 1u);
    const ServedFile s = serve_from(t, "/studio");
    EXPECT_EQ(s.path, "/index.html");
    EXPECT_TRUE(s.document);
    EXPECT_NE(s.bytes.find("<div id=\"root\"></div>"), std::string::npos);
}

// Looks only for the id attribute, so the page's other markup may change freely. The minimal
// document of the previous test would satisfy it too.
TEST(EmbeddedFiles, RealPageHasAnEntryDocument) {
    const ServedFile s = serve_file("/studio");
    EXPECT_EQ(s.path, "/index.html");
    EXPECT_NE(s.bytes.find("id=\"root\""), std::string::npos);
}

// The extension is what follows the last dot of the last path segment, in lower case. In /x.js/b
// the dot belongs to a folder, and a name that merely starts with a dot, such as /.js, has no
// extension; both get the generic binary type.
TEST(MimeType, ByExtension) {
    const std::pair<const char *, std::string_view> cases[] = {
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
    for (auto [path, mime] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(mime_type(path), mime);
    }
}

// The whole string is compared, so the order of directives, the spacing and the separators all
// count. Script hashes follow 'wasm-unsafe-eval' in the order given.
TEST(Policy, TwelveDirectivesInOrderWithHashes) {
    const std::string ipc = config::ipc_origin;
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
    // The semicolon in the searched text matters: it shows that the bridge's hash comes right
    // after 'wasm-unsafe-eval' and is the last script source.
    const std::string documents = document_policy();
    EXPECT_NE(documents.find("'wasm-unsafe-eval' " + std::string(bridge_hash()) + ";"),
              std::string::npos);
}

TEST(Bridge, MarksTheWindowAndTheIpcChannel) {
    EXPECT_NE(bridge_script().find("__BRINDLECOTE__"), std::string_view::npos);
    EXPECT_NE(bridge_script().find("\"/ipc/\""), std::string_view::npos);
    EXPECT_TRUE(bridge_hash().starts_with("'sha256-"));
    // 8 characters for the opening quote and sha256-, 44 for the Base64 of a 32-byte digest (11
    // groups of 4), and 1 for the closing quote.
    EXPECT_EQ(bridge_hash().size(), 8 + 44 + 1);
}

} // namespace
} // namespace brindlecote
