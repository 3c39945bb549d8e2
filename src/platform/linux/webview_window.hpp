// The desktop around the program on Linux: GTK 3 with one window holding a WebKitGTK 4.1 web
// view. The page is served by the custom scheme brindlecote://localhost/ (secure, CORS-enabled)
// from a handler the caller gives; its website data (local storage) persists in a folder the
// caller names. Navigation to any other origin is refused; https and mailto addresses go to the
// system's handler. No GTK type appears here.
//
// Threads: `iniciar`, `criar_janela` and `executar` run on the main thread. The `Platform`
// operations and `na_thread_principal` may be called from any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.hpp"

namespace brindlecote {

struct PedidoEsquema {
    std::string metodo;
    std::string caminho; // path only, still percent-encoded
    std::map<std::string, std::string, std::less<>> cabecalhos; // names in lower case
    std::string corpo;
};

struct RespostaEsquema {
    int status = 200;
    std::string mime;
    std::string corpo;
    std::vector<std::pair<std::string, std::string>> cabecalhos;
};

// Delivers the answer of one request; call once, from any thread.
using Responder = std::function<void(RespostaEsquema)>;

struct TratadorEsquema {
    // A page file (GET or HEAD, path without query). Runs on the main thread.
    std::function<RespostaEsquema(std::string_view caminho)> arquivo;
    // A command (any request under /ipc/) from the main view on the page's own origin; requests
    // of any other view or origin are refused before this is called. Runs on the main thread
    // and must not block: answer through the responder, from any thread.
    std::function<void(PedidoEsquema, Responder)> comando;
};

struct OpcoesJanela {
    std::string titulo;
    int largura = 0, altura = 0;
    int largura_minima = 0, altura_minima = 0;
    std::string endereco;                 // a path on the page's own origin
    std::filesystem::path pasta_dados_web; // local storage and the rest of the website data
    std::filesystem::path pasta_cache_web;
    std::string script_inicio; // injected into the top frame at document start
};

class PlataformaGtk final : public Platform {
  public:
    // Initialises GTK. Fails ("no-display") when no display can be opened.
    [[nodiscard]] static Result<std::unique_ptr<PlataformaGtk>> iniciar(int &argc,
                                                                          char **&argv);
    ~PlataformaGtk() override;

    // Creates the main window, hidden, with its web view loading `opcoes.endereco`.
    [[nodiscard]] Result<void> criar_janela(OpcoesJanela opcoes, TratadorEsquema tratador);
    // Runs the event loop until `sair` or until the window is closed (code 0); returns the code.
    int executar();

    void mostrar_janela() override;
    void quit(int codigo) override;
    std::optional<std::filesystem::path> pick_folder() override;
    std::optional<std::filesystem::path> pick_save_path(std::string_view nome) override;
    Result<void> open_address(std::string_view endereco) override;

    // Runs `script` in the page's top frame and passes its result as text ("" on failure) to
    // `fim` on the main thread. For the program's tests and benchmarks, which observe the page.
    void avaliar_script(std::string script, std::function<void(std::string)> fim);

    struct Estado;

  private:
    PlataformaGtk();
    std::unique_ptr<Estado> m_estado;
};

// Queues `tarefa` on the GTK main thread; it runs once, then is freed. Any thread.
void na_thread_principal(std::function<void()> tarefa);

} // namespace brindlecote
