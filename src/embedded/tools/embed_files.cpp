// Build tool: compresses every file under a folder with brotli and writes the C++ table that
// compiles them into the program (a sorted table of paths plus one data blob pulled in with
// .incbin). A missing folder yields a table with a minimal entry document, so the program
// always builds.
//
// Usage: embed_files <folder> <output prefix> <function name>
//   writes <prefix>.bin and <prefix>.cpp, which defines
//   `const brindlecote::FileTable &brindlecote::<function name>()`.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <brotli/encode.h>

namespace fs = std::filesystem;

namespace {

constexpr const char *minimal_document =
    "<!doctype html>\n<html lang=\"en\">\n<head><meta charset=\"UTF-8\" />"
    "<title>Brindlecote</title></head>\n<body><div id=\"root\"></div></body>\n</html>\n";

struct InputFile {
    std::string file_path;
    std::string bytes;
};

bool read(const fs::path &p, std::string &out) {
    std::ifstream f(p, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

bool compress(const std::string &entry, std::string &out) {
    // Large binaries (3-D models) get a slightly lower quality to keep builds quick.
    const int quality = entry.size() > (4u << 20) ? 9 : BROTLI_MAX_QUALITY;
    std::size_t byte_count = BrotliEncoderMaxCompressedSize(entry.size());
    if (byte_count == 0)
        byte_count = entry.size() + 1024;
    out.resize(byte_count);
    if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, entry.size(),
                               reinterpret_cast<const std::uint8_t *>(entry.data()), &byte_count,
                               reinterpret_cast<std::uint8_t *>(out.data())))
        return false;
    out.resize(byte_count);
    return true;
}

// A C++ string literal of `s` (paths are plain ASCII in practice; escape anything else).
std::string literal(const std::string &s) {
    std::string r = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            r += buf;
        } else {
            r += static_cast<char>(c);
        }
    }
    return r + "\"";
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fputs("usage: embed_files <folder> <output prefix> <function name>\n", stderr);
        return 2;
    }
    const fs::path dir = argv[1];
    const std::string prefix = argv[2];
    const std::string function = argv[3];

    // Collect every regular file, keyed by its absolute path under the folder.
    std::vector<InputFile> files;
    std::error_code ec;
    if (fs::is_directory(dir, ec)) {
        for (auto it = fs::recursive_directory_iterator(dir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec))
                continue;
            InputFile a;
            a.file_path = "/" + fs::relative(it->path(), dir).generic_string();
            if (!read(it->path(), a.bytes)) {
                std::fprintf(stderr, "embed_files: cannot read %s\n", it->path().c_str());
                return 1;
            }
            files.push_back(std::move(a));
        }
        if (ec) {
            std::fprintf(stderr, "embed_files: cannot list %s: %s\n", dir.c_str(),
                         ec.message().c_str());
            return 1;
        }
    }
    if (std::none_of(files.begin(), files.end(),
                     [](const InputFile &a) { return a.file_path == "/index.html"; }))
        files.push_back({"/index.html", minimal_document});
    // The program looks paths up by binary search over byte order.
    std::sort(files.begin(), files.end(),
              [](const InputFile &a, const InputFile &b) { return a.file_path < b.file_path; });

    // Compress on a few threads (quality 11 is slow on large scripts and models), then lay the
    // results out in one blob, recording where each file sits.
    std::vector<std::string> compressed(files.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const unsigned thread_count = std::clamp(std::thread::hardware_concurrency(), 1u, 3u);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < thread_count; ++t)
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < files.size(); i = next++) {
                if (!compress(files[i].bytes, compressed[i])) {
                    std::fprintf(stderr, "embed_files: cannot compress %s\n",
                                 files[i].file_path.c_str());
                    failed = true;
                }
            }
        });
    for (auto &t : threads)
        t.join();
    if (failed)
        return 1;
    std::string blob;
    std::ostringstream entries;
    for (std::size_t i = 0; i < files.size(); ++i) {
        entries << "    {" << literal(files[i].file_path) << ", " << blob.size() << "u, "
                << compressed[i].size() << "u, " << files[i].bytes.size() << "u},\n";
        blob += compressed[i];
    }
    blob.push_back('\0'); // never an empty blob

    const std::string blob_path = fs::absolute(prefix + ".bin").generic_string();
    {
        std::ofstream f(blob_path, std::ios::binary | std::ios::trunc);
        f.write(blob.data(), static_cast<std::streamsize>(blob.size()));
        if (!f) {
            std::fprintf(stderr, "embed_files: cannot write %s\n", blob_path.c_str());
            return 1;
        }
    }
    const std::string symbol = "brindlecote_data_" + function;
    std::ostringstream cpp;
    cpp << "// Generated by embed_files from " << dir.generic_string() << ". Do not edit.\n"
        << "#include \"embedded/embedded_files.hpp\"\n\n"
        << "__asm__(\".section .rodata\\n.balign 16\\n.globl " << symbol << "\\n"
        << symbol << ":\\n.incbin \\\"" << blob_path << "\\\"\\n.previous\\n\");\n"
        << "extern \"C\" const unsigned char " << symbol << "[];\n\n"
        << "namespace brindlecote {\n\nnamespace {\n"
        << "constexpr EmbeddedFile entries[] = {\n"
        << entries.str() << "};\n} // namespace\n\n"
        << "const FileTable &" << function << "() {\n"
        << "    static const FileTable table{entries, " << symbol << "};\n"
        << "    return table;\n}\n\n} // namespace brindlecote\n";
    std::ofstream f(prefix + ".cpp", std::ios::trunc);
    f << cpp.str();
    if (!f) {
        std::fprintf(stderr, "embed_files: cannot write %s.cpp\n", prefix.c_str());
        return 1;
    }
    return 0;
}
