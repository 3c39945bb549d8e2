// A window that writes or reads one local-storage key and then ends the way the desktop program
// does (the loop quits, then an immediate _Exit). Run twice by the window tests to show that
// what the page stored is there at the next start.
//   armazenamento_janela gravar <folder> <value>   prints "ok"
//   armazenamento_janela ler <folder>              prints the stored value ("null" when none)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "page_eval.hpp"
#include "platform/linux/webview_window.hpp"

using namespace brindlecote;
using namespace std::chrono_literals;

int main(int argc, char **argv) {
    const std::string modo = argc > 2 ? argv[1] : "";
    if (!(modo == "ler" || (modo == "gravar" && argc > 3))) {
        std::fprintf(stderr, "usage: armazenamento_janela gravar|ler <folder> [value]\n");
        return 2;
    }
    const std::filesystem::path pasta = argv[2];
    int argc_gtk = 0;
    char **argv_gtk = nullptr;
    auto plataforma = PlataformaGtk::iniciar(argc_gtk, argv_gtk);
    if (!plataforma)
        return 3;
    PlataformaGtk &janela = **plataforma;
    OpcoesJanela opcoes{"teste",         400, 300, 100, 100, "/index.html", pasta / "dados",
                        pasta / "cache", ""};
    TratadorEsquema tratador{
        [](std::string_view) {
            return RespostaEsquema{200, "text/html; charset=utf-8", "<!doctype html><p>x</p>", {}};
        },
        [](PedidoEsquema, Responder r) {
            r({404, "text/plain", "", {}});
        }};
    if (!janela.criar_janela(std::move(opcoes), std::move(tratador)))
        return 4;

    auto avaliar = [&janela](const std::string &script) {
        return test::avaliar_na_pagina(janela, script);
    };
    std::thread condutor([&] {
        // The view starts on about:blank, whose storage is refused: wait for our own page.
        for (int i = 0; i < 400; ++i) {
            if (avaliar("location.href + ' ' + document.readyState") ==
                "brindlecote://localhost/index.html complete")
                break;
            std::this_thread::sleep_for(25ms);
        }
        const std::string script =
            modo == "gravar"
                ? "(() => { try { localStorage.setItem('chave', '" + std::string(argv[3]) +
                      "'); return 'ok'; } catch (e) { return String(e); } })()"
                : "String(localStorage.getItem('chave'))";
        std::printf("%s\n", avaliar(script).c_str());
        janela.quit(0);
    });
    const int codigo = janela.executar();
    condutor.join();
    std::fflush(nullptr);
    std::_Exit(codigo);
}
