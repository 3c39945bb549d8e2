// The page's built files, compressed with brotli at build time and compiled into the executable
// as a sorted table. Serving decompresses on demand; nothing of the page is read from disk.
// Everything here is read-only after start and safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace brindlecote {

// One stored file: its absolute path and where its compressed bytes sit in the data blob.
struct EmbeddedFile {
    std::string_view path;
    std::size_t offset;   // offset of the compressed bytes in the blob
    std::size_t size;     // compressed size
    std::size_t original; // decompressed size
};

// A table as the build tool writes it: entries sorted by path (byte order), one data blob.
struct FileTable {
    std::span<const EmbeddedFile> entries;
    const unsigned char *data = nullptr;
};

// The page's table (web/dist at build time, or a minimal entry document when there was none).
[[nodiscard]] const FileTable &page_table();

struct ServedFile {
    std::string bytes;     // decompressed contents
    std::string_view mime; // content type derived from the file name
    bool document = false; // an HTML document: it is sent with the page's content policy
    std::string_view path; // the table path that answered (after the fallbacks)
};

// Looks `path` (the request path, no query) up in `table`: exactly, then with ".html"
// appended, then followed by "/index.html", then "/index.html" itself. Every path therefore finds
// the entry document when the table has one. Returns an empty `path` only when not even
// "/index.html" exists or the stored bytes do not decompress to their recorded size.
[[nodiscard]] ServedFile serve_from(const FileTable &table, std::string_view path);

// `serve_from` over the page's table.
[[nodiscard]] ServedFile serve_file(std::string_view path);

// Content type from the file name's extension; "application/octet-stream" when unknown.
[[nodiscard]] std::string_view mime_type(std::string_view path);

// The page's content security policy: twelve directives, the network origins taken from the
// build settings, and each of `hashes_scripts` (already quoted, "'sha256-…'") appended to
// script-src so the scripts the shell injects run under it.
[[nodiscard]] std::string content_policy(std::span<const std::string_view> hashes_scripts);

// The policy as documents are served with it: with the hash of the injected bridge script.
[[nodiscard]] const std::string &document_policy();

} // namespace brindlecote
