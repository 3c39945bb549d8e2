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
    const std::string mode = argc > 2 ? argv[1] : "";
    if (!(mode == "ler" || (mode == "gravar" && argc > 3))) {
        std::fprintf(stderr, "usage: armazenamento_janela gravar|ler <folder> [value]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[2];
    int gtk_argc = 0;
    char **gtk_argv = nullptr;
    auto platform = GtkPlatform::start(gtk_argc, gtk_argv);
    if (!platform)
        return 3;
    GtkPlatform &window = **platform;
    WindowOptions options{"teste",       400,          300,           100, 100,
                          "/index.html", dir / "data", dir / "cache", "",  {}};
    SchemeHandler handler{
        [](std::string_view) {
            return SchemeResponse{200, "text/html; charset=utf-8", "<!doctype html><p>x</p>", {}};
        },
        [](SchemeRequest, ResponseSink r) {
            r({404, "text/plain", "", {}});
        },
        {}};
    if (!window.create_window(std::move(options), std::move(handler)))
        return 4;

    auto evaluate = [&window](const std::string &script) {
        return test::evaluate_in_page(window, script);
    };
    std::thread driver([&] {
        // The view starts on about:blank, whose storage is refused: wait for our own page.
        for (int i = 0; i < 400; ++i) {
            if (evaluate("location.href + ' ' + document.readyState") ==
                "brindlecote://localhost/index.html complete")
                break;
            std::this_thread::sleep_for(25ms);
        }
        const std::string script =
            mode == "gravar"
                ? "(() => { try { localStorage.setItem('chave', '" + std::string(argv[3]) +
                      "'); return 'ok'; } catch (e) { return String(e); } })()"
                : "String(localStorage.getItem('chave'))";
        std::printf("%s\n", evaluate(script).c_str());
        window.quit(0);
    });
    const int code = window.run();
    driver.join();
    std::fflush(nullptr);
    std::_Exit(code);
}
