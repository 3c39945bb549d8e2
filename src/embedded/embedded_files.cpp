#include "embedded/embedded_files.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <brotli/decode.h>

#include "config.hpp"
#include "embedded/bridge.hpp"

namespace brindlecote {

namespace {

const EmbeddedFile *achar(const FileTable &tabela, std::string_view caminho) {
    const auto fim = tabela.entradas.end();
    const auto it = std::lower_bound(
        tabela.entradas.begin(), fim, caminho,
        [](const EmbeddedFile &e, std::string_view c) { return e.caminho < c; });
    if (it == fim || it->caminho != caminho)
        return nullptr;
    return &*it;
}

std::string descomprimir(const FileTable &tabela, const EmbeddedFile &e, bool &ok) {
    std::string saida(e.original, '\0');
    std::size_t tamanho = e.original;
    const auto r = BrotliDecoderDecompress(e.tamanho, tabela.dados + e.inicio, &tamanho,
                                           reinterpret_cast<std::uint8_t *>(saida.data()));
    ok = r == BROTLI_DECODER_RESULT_SUCCESS && tamanho == e.original;
    return saida;
}

} // namespace

ServedFile serve_from(const FileTable &tabela, std::string_view caminho) {
    const std::string exato(caminho);
    const std::array<std::string, 4> tentativas = {exato, exato + ".html", exato + "/index.html",
                                                   "/index.html"};
    for (const auto &t : tentativas) {
        const EmbeddedFile *e = achar(tabela, t);
        if (e == nullptr)
            continue;
        ServedFile servido;
        bool ok = false;
        servido.bytes = descomprimir(tabela, *e, ok);
        if (!ok)
            return {};
        servido.caminho = e->caminho;
        servido.mime = mime_type(e->caminho);
        servido.documento = servido.mime.starts_with("text/html");
        return servido;
    }
    return {};
}

std::string_view mime_type(std::string_view caminho) {
    static constexpr std::pair<std::string_view, std::string_view> tipos[] = {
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
    const auto barra = caminho.rfind('/');
    const std::string_view nome =
        barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
    for (const auto &[extensao, tipo] : tipos) {
        if (nome.size() > extensao.size() && nome.ends_with(extensao))
            return tipo;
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
    const std::pair<std::string_view, std::string> diretivas[] = {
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
    std::string saida;
    for (const auto &[nome, fontes] : diretivas) {
        if (!saida.empty())
            saida += "; ";
        saida += nome;
        saida += ' ';
        saida += fontes;
    }
    return saida;
}

const std::string &document_policy() {
    static const std::string politica = [] {
        const std::string_view hashes[] = {bridge_hash()};
        return content_policy(hashes);
    }();
    return politica;
}

} // namespace brindlecote
