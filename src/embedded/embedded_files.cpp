/*
 * Turns a request path into a decompressed file with its content type, and builds the content
 * policy that goes out with HTML documents. A lookup runs a binary search for each of up to four
 * candidate paths and decompresses the first hit into a fresh string, while the returned path and
 * type stay views of the table and of literals. The policy is joined from a list of directives and
 * script hashes; the variant with the bridge script's hash is built once and then shared.
 */
#include "embedded/embedded_files.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <brotli/decode.h>

#include "config.hpp"
#include "embedded/bridge.hpp"

namespace brindlecote {

namespace {

const EmbeddedFile *find(const FileTable &table, std::string_view path) {
    const auto stop = table.entries.end();
    // The search gives the first entry not less than `path`, which need not be equal: "/b" among
    // "/a" and "/c" lands on "/c". Hence the comparison after it, and the need for byte-ordered
    // entries.
    const auto it =
        std::lower_bound(table.entries.begin(), stop, path,
                         [](const EmbeddedFile &e, std::string_view c) { return e.path < c; });
    if (it == stop || it->path != path)
        return nullptr;
    return &*it;
}

std::string decompress(const FileTable &table, const EmbeddedFile &e, bool &ok) {
    std::string out(e.original, '\0');
    // Goes in as the room available and comes out as the bytes written. Longer data fails for lack
    // of room; shorter data is caught by the size comparison below.
    std::size_t byte_count = e.original;
    const auto r = BrotliDecoderDecompress(e.size, table.data + e.offset, &byte_count,
                                           reinterpret_cast<std::uint8_t *>(out.data()));
    ok = r == BROTLI_DECODER_RESULT_SUCCESS && byte_count == e.original;
    return out;
}

} // namespace

ServedFile serve_from(const FileTable &table, std::string_view path) {
    const std::string exact(path);
    // For "/docs" the order is "/docs", "/docs.html", "/docs/index.html", "/index.html".
    const std::array<std::string, 4> attempts = {exact, exact + ".html", exact + "/index.html",
                                                 "/index.html"};
    for (const auto &t : attempts) {
        const EmbeddedFile *e = find(table, t);
        if (e == nullptr)
            continue;
        ServedFile served;
        bool ok = false;
        served.bytes = decompress(table, *e, ok);
        // A stored file that fails to decompress ends the lookup, so a later candidate never
        // answers in its place.
        if (!ok)
            return {};
        served.path = e->path;
        // Taken from the table's path, not the request's: "/docs" answered by "/docs.html" is
        // typed as HTML.
        served.mime = mime_type(e->path);
        served.document = served.mime.starts_with("text/html");
        return served;
    }
    return {};
}

std::string_view mime_type(std::string_view path) {
    static constexpr std::pair<std::string_view, std::string_view> kinds[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".avif", "image/avif"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".glb", "model/gltf-binary"},
        {".gltf", "model/gltf+json"},
        {".bin", "application/octet-stream"},
        {".wasm", "application/wasm"},
        {".mp3", "audio/mpeg"},
        {".wav", "audio/wav"},
        {".mp4", "video/mp4"},
        {".webm", "video/webm"},
    };
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    for (const auto &[extension, kind] : kinds) {
        // The name must be longer than the extension, so a file called just ".js" stays unknown.
        // The comparison is case-sensitive: "a.PNG" is unknown too.
        if (name.size() > extension.size() && name.ends_with(extension))
            return kind;
    }
    return "application/octet-stream";
}

std::string content_policy(std::span<const std::string_view> hashes_scripts) {
    const std::string ipc = config::ipc_origin;
    std::string script_src = "'self' 'wasm-unsafe-eval'";
    for (auto h : hashes_scripts) {
        script_src += ' ';
        script_src += h;
    }
    const std::pair<std::string_view, std::string> directives[] = {
        {"default-src", "'self' ipc: " + ipc},
        {"script-src", script_src},
        {"style-src", "'self' 'unsafe-inline'"},
        {"img-src", std::string("'self' asset: data: blob: ") + config::github_avatars},
        {"font-src", "'self' data:"},
        {"connect-src", "'self' ipc: " + ipc + " " + config::github_api + " blob: data:"},
        {"worker-src", "'self' blob:"},
        {"media-src", "'self' blob:"},
        {"object-src", "'none'"},
        {"frame-src", "'none'"},
        {"base-uri", "'self'"},
        {"form-action", "'self'"},
    };
    std::string out;
    for (const auto &[name, sources] : directives) {
        if (!out.empty())
            out += "; ";
        out += name;
        out += ' ';
        out += sources;
    }
    return out;
}

const std::string &document_policy() {
    // Initialised on the first call; the language makes concurrent first callers wait for it.
    static const std::string policy = [] {
        const std::string_view hashes[] = {bridge_hash()};
        return content_policy(hashes);
    }();
    return policy;
}

} // namespace brindlecote
