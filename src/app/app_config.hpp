// The generated configuration: the fixed description of the desktop application that the entry
// hands to the window when it builds the application. Built once on the configuration thread,
// read-only afterwards; safe to read from any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "embedded/embedded_files.hpp"
#include "util/result.hpp"

namespace brindlecote {

struct PackageInfo {
    std::string_view nome;          // "Brindlecote": window title, tray tooltip
    std::string_view versao;        // compared by the update check
    std::string_view identificador; // data folder, credential service, single-instance key
    std::string_view descricao;
};

// The one window. Sizes are logical pixels; the window manager places it (not centred).
struct WindowConfig {
    std::string_view rotulo = "main";
    std::string_view endereco = "/studio"; // a path of the embedded page
    std::string_view titulo = "Brindlecote";
    int largura = 1280;
    int altura = 820;
    int largura_minima = 900;
    int altura_minima = 600;
    bool visivel = false; // created hidden; start-up decides when to show it
    bool redimensionavel = true;
    bool maximizavel = true;
    bool minimizavel = true;
    bool fechavel = true;
    bool decorada = true; // native frame, title bar and shadow
    bool foco = true;     // takes focus when shown
    bool tela_cheia = false;
    bool maximizada = false;
    bool transparente = false;
    bool sempre_no_topo = false;
    bool arrastar_arquivos = true; // native file drag-and-drop
    bool teclas_zoom = false;
    bool navegacao_privada = false;
    bool extensoes = false;
};

struct UpdateConfig {
    std::string endpoint;        // https://<update host>/downloads/latest.json
    std::string_view chave_publica; // base64 of the minisign public-key file
};

// The page's one permission beyond its own commands: the opener, for these address patterns.
struct CapabilityConfig {
    std::string_view janela = "main";
    std::array<std::string_view, 2> opener = {"https://*", "mailto:*"};
};

struct GeneratedContext {
    PackageInfo pacote;
    WindowConfig janela;
    std::string politica;  // the content policy sent with documents (bridge hash included)
    UpdateConfig atualizacao;
    CapabilityConfig capacidade;
    const FileTable *arquivos = nullptr; // the embedded page
};

// Builds the configuration. Fails ("no-page") when the embedded table holds no entry document,
// which only a broken build can cause; the entry then ends the process with exit code 101.
[[nodiscard]] Result<GeneratedContext> contexto_gerado();

} // namespace brindlecote
