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

constexpr const char *documento_minimo =
    "<!doctype html>\n<html lang=\"en\">\n<head><meta charset=\"UTF-8\" />"
    "<title>Brindlecote</title></head>\n<body><div id=\"root\"></div></body>\n</html>\n";

struct Arquivo {
    std::string caminho;
    std::string dados;
};

bool ler(const fs::path &p, std::string &saida) {
    std::ifstream f(p, std::ios::binary);
    if (!f)
        return false;
    saida.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

bool comprimir(const std::string &entrada, std::string &saida) {
    // Large binaries (3-D models) get a slightly lower quality to keep builds quick.
    const int qualidade = entrada.size() > (4u << 20) ? 9 : BROTLI_MAX_QUALITY;
    std::size_t tamanho = BrotliEncoderMaxCompressedSize(entrada.size());
    if (tamanho == 0)
        tamanho = entrada.size() + 1024;
    saida.resize(tamanho);
    if (!BrotliEncoderCompress(qualidade, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               entrada.size(),
                               reinterpret_cast<const std::uint8_t *>(entrada.data()), &tamanho,
                               reinterpret_cast<std::uint8_t *>(saida.data())))
        return false;
    saida.resize(tamanho);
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
        std::fputs("usage: embutir_arquivos <folder> <output prefix> <function name>\n", stderr);
        return 2;
    }
    const fs::path pasta = argv[1];
    const std::string prefixo = argv[2];
    const std::string funcao = argv[3];

    // Collect every regular file, keyed by its absolute path under the folder.
    std::vector<Arquivo> arquivos;
    std::error_code ec;
    if (fs::is_directory(pasta, ec)) {
        for (auto it = fs::recursive_directory_iterator(pasta, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec))
                continue;
            Arquivo a;
            a.caminho = "/" + fs::relative(it->path(), pasta).generic_string();
            if (!ler(it->path(), a.dados)) {
                std::fprintf(stderr, "embutir_arquivos: cannot read %s\n", it->path().c_str());
                return 1;
            }
            arquivos.push_back(std::move(a));
        }
        if (ec) {
            std::fprintf(stderr, "embutir_arquivos: cannot list %s: %s\n", pasta.c_str(),
                         ec.message().c_str());
            return 1;
        }
    }
    if (std::none_of(arquivos.begin(), arquivos.end(),
                     [](const Arquivo &a) { return a.caminho == "/index.html"; }))
        arquivos.push_back({"/index.html", documento_minimo});
    // The program looks paths up by binary search over byte order.
    std::sort(arquivos.begin(), arquivos.end(),
              [](const Arquivo &a, const Arquivo &b) { return a.caminho < b.caminho; });

    // Compress on a few threads (quality 11 is slow on large scripts and models), then lay the
    // results out in one blob, recording where each file sits.
    std::vector<std::string> comprimidos(arquivos.size());
    std::atomic<std::size_t> proximo{0};
    std::atomic<bool> falhou{false};
    const unsigned n_threads = std::clamp(std::thread::hardware_concurrency(), 1u, 3u);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n_threads; ++t)
        threads.emplace_back([&] {
            for (std::size_t i = proximo++; i < arquivos.size(); i = proximo++) {
                if (!comprimir(arquivos[i].dados, comprimidos[i])) {
                    std::fprintf(stderr, "embutir_arquivos: cannot compress %s\n",
                                 arquivos[i].caminho.c_str());
                    falhou = true;
                }
            }
        });
    for (auto &t : threads)
        t.join();
    if (falhou)
        return 1;
    std::string blob;
    std::ostringstream entradas;
    for (std::size_t i = 0; i < arquivos.size(); ++i) {
        entradas << "    {" << literal(arquivos[i].caminho) << ", " << blob.size() << "u, "
                 << comprimidos[i].size() << "u, " << arquivos[i].dados.size() << "u},\n";
        blob += comprimidos[i];
    }
    blob.push_back('\0'); // never an empty blob

    const std::string caminho_blob = fs::absolute(prefixo + ".bin").generic_string();
    {
        std::ofstream f(caminho_blob, std::ios::binary | std::ios::trunc);
        f.write(blob.data(), static_cast<std::streamsize>(blob.size()));
        if (!f) {
            std::fprintf(stderr, "embutir_arquivos: cannot write %s\n", caminho_blob.c_str());
            return 1;
        }
    }
    const std::string simbolo = "brindlecote_dados_" + funcao;
    std::ostringstream cpp;
    cpp << "// Generated by embed_files from " << pasta.generic_string()
        << ". Do not edit.\n"
        << "#include \"embedded/embedded_files.hpp\"\n\n"
        << "__asm__(\".section .rodata\\n.balign 16\\n.globl " << simbolo << "\\n" << simbolo
        << ":\\n.incbin \\\"" << caminho_blob << "\\\"\\n.previous\\n\");\n"
        << "extern \"C\" const unsigned char " << simbolo << "[];\n\n"
        << "namespace brindlecote {\n\nnamespace {\n"
        << "constexpr EmbeddedFile entries[] = {\n"
        << entradas.str() << "};\n} // namespace\n\n"
        << "const FileTable &" << funcao << "() {\n"
        << "    static const FileTable table{entries, " << simbolo << "};\n"
        << "    return table;\n}\n\n} // namespace brindlecote\n";
    std::ofstream f(prefixo + ".cpp", std::ios::trunc);
    f << cpp.str();
    if (!f) {
        std::fprintf(stderr, "embutir_arquivos: cannot write %s.cpp\n", prefixo.c_str());
        return 1;
    }
    return 0;
}
