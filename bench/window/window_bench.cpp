// Desktop bridge benchmark, in one run under a display (bench/janela.sh starts Xvfb):
//  1. round trip of a trivial command (app_idioma) through the real WebKitGTK bridge and the real
//     dispatcher, against fetching a small static file (/index.html) from the same scheme;
//  2. time from process start to the page's first command, the real program against a bare
//     WebKitGTK window that loads the same embedded page with the same bridge script and answers
//     every command with null at once.
// Prints medians of repeats and the two ratios with their goals (1.5x and 1.2x).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/application.hpp"
#include "embedded/embedded_files.hpp"
#include "app/app_config.hpp"
#include "app/desktop.hpp"
#include "embedded/bridge.hpp"
#include "platform/linux/webview_window.hpp"

namespace {

using relogio = std::chrono::steady_clock;
using namespace std::chrono_literals;

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty())
        return 0;
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// ---- the bare window: what any WebKitGTK program needs to show the same page ----

void responder_nua(WebKitURISchemeRequest *pedido, const std::string &corpo, const char *mime,
                   const std::string &csp) {
    GBytes *bytes = g_bytes_new(corpo.data(), corpo.size());
    GInputStream *fluxo = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse *r = webkit_uri_scheme_response_new(fluxo, corpo.size());
    webkit_uri_scheme_response_set_content_type(r, mime);
    if (!csp.empty()) {
        SoupMessageHeaders *h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(h, "Content-Security-Policy", csp.c_str());
        webkit_uri_scheme_response_set_http_headers(r, h);
    }
    webkit_uri_scheme_request_finish_with_response(pedido, r);
    g_object_unref(r);
    g_object_unref(fluxo);
    g_bytes_unref(bytes);
}

int janela_nua(int argc, char **argv) {
    gtk_init(&argc, &argv);
    WebKitWebContext *contexto = webkit_web_context_new();
    static bool primeiro = true;
    webkit_web_context_register_uri_scheme(
        contexto, "brindlecote",
        [](WebKitURISchemeRequest *pedido, gpointer) {
            const std::string caminho = webkit_uri_scheme_request_get_path(pedido);
            if (caminho.starts_with("/ipc/")) {
                responder_nua(pedido, "null", "application/json", "");
                if (primeiro) {
                    primeiro = false;
                    std::printf("primeiro-comando\n");
                    std::fflush(stdout);
                }
                return;
            }
            auto s = brindlecote::serve_file(caminho);
            responder_nua(pedido, s.bytes, std::string(s.mime).c_str(),
                          s.documento ? brindlecote::document_policy() : "");
        },
        nullptr, nullptr);
    auto *seg = webkit_web_context_get_security_manager(contexto);
    webkit_security_manager_register_uri_scheme_as_secure(seg, "brindlecote");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(seg, "brindlecote");
    WebKitUserContentManager *conteudo = webkit_user_content_manager_new();
    webkit_user_content_manager_add_script(
        conteudo, webkit_user_script_new(std::string(brindlecote::bridge_script()).c_str(),
                                         WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                         nullptr));
    GtkWidget *vista = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto,
                                               "user-content-manager", conteudo, nullptr));
    GtkWidget *janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(janela), 1280, 820);
    gtk_container_add(GTK_CONTAINER(janela), vista);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(vista), "brindlecote://localhost/studio");
    gtk_widget_show_all(janela);
    gtk_main();
    return 0;
}

// ---- start-up: spawn, wait for one line on a pipe, kill ----

struct Ambiente {
    Ambiente() {
        std::string modelo = (std::filesystem::temp_directory_path() / "bench-XXXXXX").string();
        raiz = mkdtemp(modelo.data());
    }
    ~Ambiente() { std::filesystem::remove_all(raiz); }
    std::filesystem::path raiz;
};

// Starts `argv` with fresh folders; returns the milliseconds until a line containing `marca`
// arrives on the child's stdout (bare window) or on the record FIFO (the program), or -1.
double tempo_ate_primeiro_comando(const std::vector<std::string> &argumentos, bool programa,
                                  const char *marca) {
    Ambiente amb;
    for (const char *p : {"home", "run", "data", "config", "cache"})
        std::filesystem::create_directories(amb.raiz / p);
    chmod((amb.raiz / "run").c_str(), 0700);
    const auto fifo = amb.raiz / "registro";
    mkfifo(fifo.c_str(), 0600);
    int tubo[2];
    if (pipe(tubo) != 0)
        return -1;
    std::vector<std::string> ambiente = {
        "HOME=" + (amb.raiz / "home").string(), "XDG_RUNTIME_DIR=" + (amb.raiz / "run").string(),
        "XDG_DATA_HOME=" + (amb.raiz / "data").string(),
        "XDG_CONFIG_HOME=" + (amb.raiz / "config").string(),
        "XDG_CACHE_HOME=" + (amb.raiz / "cache").string()};
    if (programa)
        ambiente.push_back("BRINDLECOTE_TESTE_REGISTRO=" + fifo.string());
    for (const char *h : {"DISPLAY", "XAUTHORITY", "PATH"})
        if (const char *v = std::getenv(h))
            ambiente.push_back(std::string(h) + "=" + v);
    std::vector<char *> argv, envp;
    auto copia = argumentos;
    for (auto &a : copia)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto &e : ambiente)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, tubo[1], 1);
    posix_spawn_file_actions_addclose(&acoes, tubo[0]);

    const auto inicio = relogio::now();
    pid_t pid = -1;
    const int r = posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    close(tubo[1]);
    if (r != 0)
        return -1;
    // The FIFO opens once the program opens it for writing.
    const int fd = programa ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : tubo[0];
    std::string lido;
    double ms = -1;
    while (relogio::now() - inicio < 60s && ms < 0) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char bloco[4096];
        const ssize_t n = read(fd, bloco, sizeof(bloco));
        if (n <= 0) {
            std::this_thread::sleep_for(2ms);
            continue;
        }
        lido.append(bloco, static_cast<std::size_t>(n));
        if (lido.find(marca) != std::string::npos)
            ms = std::chrono::duration<double, std::milli>(relogio::now() - inicio).count();
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (programa)
        close(fd);
    close(tubo[0]);
    return ms;
}

// ---- round trip inside the real window ----

constexpr const char *script_ida_e_volta = R"JS(
(async () => {
  const rodadas = 15, por_rodada = 40;
  const cmd = [], arq = [];
  const medir = async (f) => { const t0 = performance.now(); for (let i = 0; i < por_rodada; i++) await f(); return (performance.now() - t0) / por_rodada; };
  const comando = () => fetch('/ipc/app_idioma', {method: 'POST', headers: {'content-type': 'application/json'}, body: '{"lang":"en"}'}).then(r => r.text());
  const arquivo = () => fetch('/index.html').then(r => r.text());
  await medir(comando); await medir(arquivo);
  for (let i = 0; i < rodadas; i++) { cmd.push(await medir(comando)); arq.push(await medir(arquivo)); }
  const med = (v) => { v.sort((a, b) => a - b); return v[v.length >> 1]; };
  window.__bench = JSON.stringify({comando: med(cmd), arquivo: med(arq)});
})();
'';
)JS";

int ida_e_volta(int argc, char **argv, double &comando_ms, double &arquivo_ms) {
    using namespace brindlecote;
    auto p = PlataformaGtk::iniciar(argc, argv);
    if (!p)
        return 1;
    auto contexto = contexto_gerado();
    if (!contexto)
        return 1;
    Application aplicacao(p->get());
    Ambiente amb;
    const WindowConfig &jc = contexto->janela;
    OpcoesJanela opcoes{std::string(jc.titulo), jc.largura, jc.altura, jc.largura_minima,
                        jc.altura_minima, std::string(jc.endereco), amb.raiz / "dados",
                        amb.raiz / "cache", std::string(bridge_script())};
    if (!(*p)->criar_janela(std::move(opcoes), desktop_handler(*contexto, aplicacao)))
        return 1;
    (*p)->mostrar_janela();
    PlataformaGtk &janela = **p;
    std::string resultado;
    std::thread condutor([&] {
        auto avaliar = [&](const std::string &s) {
            auto pr = std::make_shared<std::promise<std::string>>();
            auto f = pr->get_future();
            janela.avaliar_script(s, [pr](std::string r) { pr->set_value(r); });
            return f.get();
        };
        // Wait until the page has booted (its first command answered), then measure.
        for (int i = 0; i < 600 && avaliar("document.documentElement.dataset.bridge || ''") != "ok"; ++i)
            std::this_thread::sleep_for(50ms);
        avaliar(script_ida_e_volta);
        for (int i = 0; i < 2400 && resultado.empty(); ++i) {
            resultado = avaliar("window.__bench || ''");
            std::this_thread::sleep_for(50ms);
        }
        janela.quit(0);
    });
    janela.executar();
    condutor.join();
    if (std::sscanf(resultado.c_str(), "{\"comando\":%lf,\"arquivo\":%lf}", &comando_ms,
                    &arquivo_ms) != 2)
        return 1;
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::string(argv[1]) == "--nua")
        return janela_nua(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <path of the brindlecote executable>\n", argv[0]);
        return 2;
    }
    const std::string programa = argv[1];
    const std::string eu = std::filesystem::read_symlink("/proc/self/exe").string();

    constexpr int repeticoes = 7;
    std::vector<double> real, nua;
    for (int i = 0; i < repeticoes; ++i) {
        real.push_back(tempo_ate_primeiro_comando({programa}, true, "comando app_idioma"));
        nua.push_back(tempo_ate_primeiro_comando({eu, "--nua"}, false, "primeiro-comando"));
    }
    if (std::count(real.begin(), real.end(), -1.0) + std::count(nua.begin(), nua.end(), -1.0)) {
        std::fprintf(stderr, "a start did not reach its first command\n");
        return 1;
    }
    double comando = 0, arquivo = 0;
    if (ida_e_volta(argc, argv, comando, arquivo) != 0) {
        std::fprintf(stderr, "the round-trip run did not finish\n");
        return 1;
    }
    const double mr = mediana(real), mn = mediana(nua);
    std::printf("round trip, median of 15 rounds of 40 sequential requests:\n");
    std::printf("  command app_idioma  %8.3f ms\n  static /index.html  %8.3f ms\n", comando,
                arquivo);
    std::printf("  ratio %.2fx (goal <= 1.5x)\n", comando / arquivo);
    std::printf("start to first command, median of %d starts each:\n", repeticoes);
    std::printf("  brindlecote         %8.1f ms\n  bare WebKitGTK      %8.1f ms\n", mr, mn);
    std::printf("  ratio %.2fx (goal <= 1.2x)\n", mr / mn);
    return 0;
}
