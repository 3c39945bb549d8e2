// The desktop role: assembles the application in its fixed order (single-instance guard first,
// then dialogs and opener, start at login, managed states, the dispatcher, the generated
// configuration on its own 8 MiB-stack thread, the hidden main window) and runs the GTK loop.
// Fatal start-up failures write one line to standard error and abort.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <pthread.h>
#include <string>
#include <vector>

#include "config.hpp"
#include "app/application.hpp"
#include "app/app_config.hpp"
#include "app/desktop.hpp"
#include "ipc/http.hpp"
#include "app/mode.hpp"
#include "embedded/bridge.hpp"
#include "platform/linux/autostart.hpp"
#include "platform/linux/single_instance.hpp"
#include "platform/linux/webview_window.hpp"
#include "platform/linux/test_registry.hpp"
#include "platform/data_dir.hpp"

namespace brindlecote {

namespace {

constexpr std::size_t pilha_configuracao = 8u * 1024 * 1024;

[[noreturn]] void fatal(const std::string &linha) {
    std::fprintf(stderr, "%s\n", linha.c_str());
    std::fflush(stderr);
    std::abort();
}

// Creates the generated configuration on a short-lived thread with an 8 MiB stack and waits.
// None when creating it failed; aborts when the thread cannot be started.
std::optional<GeneratedContext> configuracao_em_thread() {
    struct Trabalho {
        std::optional<GeneratedContext> contexto;
        std::string erro;
    } trabalho;
    pthread_attr_t atributos;
    pthread_attr_init(&atributos);
    pthread_attr_setstacksize(&atributos, pilha_configuracao);
    pthread_t thread;
    const int r = pthread_create(
        &thread, &atributos,
        [](void *dados) -> void * {
            auto &t = *static_cast<Trabalho *>(dados);
            try {
                if (auto c = contexto_gerado())
                    t.contexto = std::move(*c);
                else
                    t.erro = c.error().detail;
            } catch (const std::exception &ex) {
                t.erro = ex.what();
            }
            return nullptr;
        },
        &trabalho);
    pthread_attr_destroy(&atributos);
    if (r != 0)
        fatal(std::string("brindlecote: cannot start the configuration thread: ") +
              std::strerror(r));
    pthread_join(thread, nullptr);
    if (!trabalho.contexto)
        std::fprintf(stderr, "brindlecote: creating the configuration failed: %s\n",
                     trabalho.erro.c_str());
    return std::move(trabalho.contexto);
}

RespostaEsquema responder_arquivo(const GeneratedContext &config, std::string_view caminho) {
    ServedFile s = serve_from(*config.arquivos, caminho);
    if (s.caminho.empty())
        return {500, "text/plain; charset=utf-8", "broken page\n", {}};
    RespostaEsquema r{200, std::string(s.mime), std::move(s.bytes),
                      {{"X-Content-Type-Options", "nosniff"}}};
    if (s.documento) {
        r.cabecalhos.emplace_back("Content-Security-Policy", config.politica);
        r.cabecalhos.emplace_back("Cache-Control", "no-cache");
    }
    return r;
}

RespostaEsquema resposta_json(bool ok, std::string corpo) {
    return {ok ? status_resolved : status_rejected, "application/json", std::move(corpo),
            {{"Cache-Control", "no-store"}}};
}

// A command request of the main view: through the HTTP-shaped channel to the dispatcher; the
// answer comes back from whichever thread answers.
void responder_comando(Application &aplicacao, PedidoEsquema p, Responder responder) {
    auto pedido = request_from_http({std::move(p.metodo), std::move(p.caminho),
                                  std::move(p.cabecalhos), std::move(p.corpo)});
    if (!pedido) {
        responder(resposta_json(false, json(pedido.error()).dump()));
        return;
    }
    std::string nome = pedido->command;
    aplicacao.atender(std::move(*pedido), [responder = std::move(responder),
                                           nome = std::move(nome)](bool ok, std::string corpo) {
        if (registro_teste_ativo())
            registrar_teste("comando " + nome + (ok ? " 200 " : " 400 ") + corpo);
        responder(resposta_json(ok, std::move(corpo)));
    });
}

} // namespace

TratadorEsquema desktop_handler(const GeneratedContext &config, Application &aplicacao) {
    return {[&config](std::string_view caminho) { return responder_arquivo(config, caminho); },
            [&aplicacao](PedidoEsquema p, Responder r) {
                responder_comando(aplicacao, std::move(p), std::move(r));
            }};
}

namespace {

std::string pasta_atual() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string() : p.string();
}

} // namespace

int executar_desktop(int argc, char **argv) {
    const std::vector<std::string> argumentos(argv, argv + argc);
    const bool background = tem_background(argumentos);

    // Single-instance guard: a second launch hands over and ends before anything else starts.
    std::unique_ptr<GuardaInstancia> guarda;
    if (auto pasta = GuardaInstancia::pasta_padrao()) {
        auto tomada = GuardaInstancia::tomar(*pasta, config::identifier, argumentos,
                                             pasta_atual());
        if (!tomada && tomada.error().code == "no-answer") {
            std::fprintf(stderr, "brindlecote: %s\n", tomada.error().detail.c_str());
            return 1;
        }
        if (tomada && !*tomada)
            return 0;
        if (tomada)
            guarda = std::move(*tomada);
        else // without the guard the program still works; a second copy would run beside it
            std::fprintf(stderr, "brindlecote: single-instance guard: %s\n",
                         tomada.error().detail.c_str());
    }

    // Native dialogs and the opener (the updater comes with the update command).
    auto plataforma = PlataformaGtk::iniciar(argc, argv);
    if (!plataforma)
        fatal("error while running the Brindlecote app: " + plataforma.error().detail);

    // Start at login, with the launcher argument "--background"; only registered here.
    std::optional<AutostartXdg> autostart;
    if (auto entrada = AutostartXdg::entrada_padrao()) {
        std::error_code ec;
        auto executavel = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec)
            autostart.emplace(*entrada, executavel, std::vector<std::string>{"--background"});
    }

    // Managed states and the dispatcher behind the runtime.
    Application aplicacao(plataforma->get());
    if (autostart)
        aplicacao.app().login_start = &*autostart;

    // The generated configuration, built on a short-lived thread of its own.
    auto configuracao = configuracao_em_thread();
    if (!configuracao)
        return 101;

    // The main window, created hidden.
    const auto dados = app_data_dir();
    if (!dados)
        fatal("brindlecote: creating the main window failed: the application-data folder cannot "
              "be determined (HOME is not set)");
    const WindowConfig &jc = configuracao->janela;
    OpcoesJanela opcoes{std::string(jc.titulo), jc.largura, jc.altura, jc.largura_minima,
                        jc.altura_minima, std::string(jc.endereco), *dados / "webview",
                        *dados / "webview-cache", std::string(bridge_script())};
    auto criada =
        (*plataforma)->criar_janela(std::move(opcoes), desktop_handler(*configuracao, aplicacao));
    if (!criada)
        fatal("brindlecote: creating the main window failed: " + criada.error().detail);

    PlataformaGtk &janela = **plataforma;
    if (guarda)
        guarda->escutar([&janela](SegundaInstancia s) {
            if (!tem_background(s.argumentos))
                janela.mostrar_janela();
            registrar_teste("segunda instancia");
        });
    // Until the setup hook exists: an ordinary start shows the window at once.
    if (!background)
        janela.mostrar_janela();

    const int codigo = janela.executar();
    // Worker threads may still wait on the finished loop: end here, as the loop's exit asks.
    std::fflush(nullptr);
    std::_Exit(codigo);
}

} // namespace brindlecote
