// The real GTK window and WebKit view with a handler of the test's own: which requests reach the
// command handler, and what happens to navigations away from the page. Needs a display (Xvfb).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "common/temp_dir.hpp"
#include "page_eval.hpp"
#include "platform/linux/webview_window.hpp"
#include "util/process.hpp"

namespace brindlecote {
namespace {

using test::TempDir;

using namespace std::chrono_literals;

// What the window would open goes to this file (one binary, one file, set before any window).
const std::filesystem::path registro =
    std::filesystem::temp_directory_path() / ("janela-registro-" + std::to_string(getpid()));
const bool registro_pronto = [] {
    setenv("BRINDLECOTE_TESTE_REGISTRO", registro.c_str(), 1);
    return true;
}();

// The test's pages. "/opaco.html" is served with a sandbox policy, so its document has no origin
// of its own ("null") although its address is on the page's origin.
const std::map<std::string, std::string, std::less<>> paginas = {
    {"/index.html", "<!doctype html><title>t</title><script type=\"module\" crossorigin "
                    "src=\"/m.js\"></script><p>own page</p>"},
    {"/m.js", "window.__modulo = true;"},
    {"/opaco.html", "<!doctype html><title>o</title><p>opaque origin</p>"},
};

class Janela : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        int argc = 0;
        char **argv = nullptr;
        auto p = PlataformaGtk::iniciar(argc, argv);
        ASSERT_TRUE(p) << p.error().detail;
        m_plataforma = std::move(*p);
    }

    // Creates the window on `endereco`, runs the loop while `passos` drives the page from
    // another thread, and ends the loop when `passos` returns.
    void executar(const std::string &endereco, const std::function<void()> &passos) {
        OpcoesJanela opcoes{"teste", 800, 600, 400, 300, endereco, m_pasta.path / "dados",
                            m_pasta.path / "cache", "window.__ponte = true;"};
        TratadorEsquema tratador{
            [](std::string_view caminho) {
                const auto achado = paginas.find(caminho);
                if (achado == paginas.end())
                    return RespostaEsquema{404, "text/plain", "not found", {}};
                RespostaEsquema r{200,
                                  caminho.ends_with(".js") ? "text/javascript"
                                                           : "text/html; charset=utf-8",
                                  achado->second,
                                  {{"X-Content-Type-Options", "nosniff"}}};
                if (caminho == "/opaco.html")
                    r.cabecalhos.emplace_back("Content-Security-Policy", "sandbox allow-scripts");
                return r;
            },
            [this](PedidoEsquema p, Responder responder) {
                {
                    std::lock_guard l(m_mutex);
                    m_comandos.push_back(p.caminho + " " + p.corpo);
                }
                // Answered from another thread, as the dispatcher's tasks do.
                std::thread([responder, corpo = p.corpo] {
                    responder({200, "application/json", corpo, {}});
                }).detach();
            }};
        ASSERT_TRUE(m_plataforma->criar_janela(std::move(opcoes), std::move(tratador)));
        std::thread condutor([&] {
            passos();
            m_plataforma->quit(0);
        });
        EXPECT_EQ(m_plataforma->executar(), 0);
        condutor.join();
    }

    // Runs `script` in the page and returns its result (from any thread but the main one).
    std::string avaliar(const std::string &script) {
        return test::avaliar_na_pagina(*m_plataforma, script);
    }

    // Polls `script` until it returns something other than "" (or time runs out).
    std::string esperar(const std::string &script) {
        for (int i = 0; i < 200; ++i) {
            std::string r = avaliar(script);
            if (!r.empty() && r != "undefined")
                return r;
            std::this_thread::sleep_for(50ms);
        }
        return "(time-out)";
    }

    void esperar_carga(const std::string &endereco) {
        const std::string esperado = "brindlecote://localhost" + endereco;
        EXPECT_EQ(esperar("document.readyState === 'complete' && location.href === '" +
                          esperado + "' ? location.href : ''"),
                  esperado);
    }

    // Sends one command from the page; returns "<status> <body>" or "error".
    std::string comando_da_pagina(const std::string &corpo, const std::string &nome = "eco") {
        avaliar("window.__r = undefined; fetch('/ipc/" + nome +
                "', {method: 'POST', headers: "
                "{'content-type': 'application/json'}, body: '" +
                corpo +
                "'}).then(r => r.text().then(t => { window.__r = r.status + ' ' + t; }), "
                "() => { window.__r = 'error'; }); ''");
        return esperar("window.__r === undefined ? '' : window.__r");
    }

    std::vector<std::string> comandos() {
        std::lock_guard l(m_mutex);
        return m_comandos;
    }

    TempDir m_pasta;
    std::unique_ptr<PlataformaGtk> m_plataforma;
    std::mutex m_mutex;
    std::vector<std::string> m_comandos;
};

TEST_F(Janela, PaginaPropriaChamaComandoComAPonteInjetada) {
    executar("/index.html", [&] {
        esperar_carga("/index.html");
        EXPECT_EQ(avaliar("String(window.__ponte === true)"), "true");
        // Module scripts run only when their content type arrives along with other headers.
        EXPECT_EQ(esperar("window.__modulo ? 'sim' : ''"), "sim");
        EXPECT_EQ(comando_da_pagina("{\"n\":1}"), "200 {\"n\":1}");
        EXPECT_EQ(avaliar("fetch('/nada').then(r => window.__s = r.status); ''"), "");
        EXPECT_EQ(esperar("String(window.__s ?? '')"), "404");
    });
    EXPECT_EQ(comandos(), std::vector<std::string>{"/ipc/eco {\"n\":1}"});
}

TEST_F(Janela, DocumentoSemOrigemPropriaNaoChamaComandos) {
    executar("/opaco.html", [&] {
        esperar_carga("/opaco.html");
        EXPECT_EQ(avaliar("String(self.origin)"), "null");
        EXPECT_NE(comando_da_pagina("{}").substr(0, 3), "200");
        // Nor the stored GitHub token.
        EXPECT_NE(comando_da_pagina("{}", "token_load").substr(0, 3), "200");
    });
    EXPECT_TRUE(comandos().empty()) << "a request of an opaque origin reached the handler";
}

TEST_F(Janela, NavegarParaOutraOrigemEhRecusadoEAPaginaContinua) {
    ASSERT_TRUE(registro_pronto);
    executar("/index.html", [&] {
        esperar_carga("/index.html");
        for (const char *fora :
             {"https://example.invalid/x", "http://127.0.0.1:9/", "file:///etc/passwd",
              "data:text/html,<script>fetch('brindlecote://localhost/ipc/eco')</script>"}) {
            SCOPED_TRACE(fora);
            avaliar(std::string("location.href = ") + "'" + fora + "'; ''");
            std::this_thread::sleep_for(300ms);
            EXPECT_EQ(avaliar("location.href"), "brindlecote://localhost/index.html");
        }
        // A frame of another origin and a window opened by script go nowhere either.
        avaliar("const f = document.createElement('iframe'); f.src = 'http://127.0.0.1:9/';"
                "document.body.append(f); window.open('https://example.invalid/w'); ''");
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(comando_da_pagina("{\"depois\":true}"), "200 {\"depois\":true}");
    });
    EXPECT_EQ(comandos(), std::vector<std::string>{"/ipc/eco {\"depois\":true}"});
    std::ifstream f(registro);
    std::stringstream s;
    s << f.rdbuf();
    const std::string texto = s.str();
    std::filesystem::remove(registro);
    EXPECT_NE(texto.find("aberto https://example.invalid/x\n"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("aberto http:"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("/w\n"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("aberto file:"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("aberto data:"), std::string::npos) << texto;
}

// What the page keeps in local storage is there at the next start, although the program ends
// with an immediate exit right after its loop; the next write replaces it.
TEST(JanelaArmazenamento, ArmazenamentoLocalSobreviveAoReinicio) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    TempDir pasta;
    auto rodar = [&](std::vector<std::string> argv) {
        argv.insert(argv.begin(), BRINDLECOTE_WINDOW_STORAGE);
        argv.insert(argv.begin() + 2, pasta.path.string());
        auto r = run_process(argv);
        EXPECT_TRUE(r && r->status == 0) << (r ? r->erro : r.error().detail);
        return r ? r->saida : std::string();
    };
    EXPECT_EQ(rodar({"ler"}), "null\n");
    EXPECT_EQ(rodar({"gravar", "pt-BR"}), "ok\n");
    EXPECT_EQ(rodar({"ler"}), "pt-BR\n");
    EXPECT_EQ(rodar({"gravar", "en"}), "ok\n");
    EXPECT_EQ(rodar({"ler"}), "en\n");
}

} // namespace
} // namespace brindlecote
