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
const std::filesystem::path log =
    std::filesystem::temp_directory_path() / ("window-log-" + std::to_string(getpid()));
const bool log_ready = [] {
    setenv("BRINDLECOTE_TEST_LOG", log.c_str(), 1);
    return true;
}();

// The test's pages. "/opaque.html" is served with a sandbox policy, so its document has no origin
// of its own ("null") although its address is on the page's origin.
const std::map<std::string, std::string, std::less<>> pages = {
    {"/index.html", "<!doctype html><title>t</title><script type=\"module\" crossorigin "
                    "src=\"/m.js\"></script><p>own page</p>"},
    {"/m.js", "window.__module = true;"},
    {"/opaque.html", "<!doctype html><title>o</title><p>opaque origin</p>"},
};

class Window : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        int argc = 0;
        char **argv = nullptr;
        auto p = GtkPlatform::start(argc, argv);
        ASSERT_TRUE(p) << p.error().detail;
        m_platform = std::move(*p);
    }

    // Creates the window on `address`, calls `before_loop`, runs the loop while `steps` drives
    // the page from another thread, and ends the loop when `steps` returns.
    void run(
        const std::string &address, const std::function<void()> &steps,
        const std::function<void()> &before_loop = [] {}) {
        WindowOptions options{"teste",
                              800,
                              600,
                              400,
                              300,
                              address,
                              m_dir.path / "data",
                              m_dir.path / "cache",
                              "window.__bridge = true;",
                              {}};
        SchemeHandler handler{
            [](std::string_view file_path) {
                const auto found = pages.find(file_path);
                if (found == pages.end())
                    return SchemeResponse{404, "text/plain", "not found", {}};
                SchemeResponse r{200,
                                 file_path.ends_with(".js") ? "text/javascript"
                                                            : "text/html; charset=utf-8",
                                 found->second,
                                 {{"X-Content-Type-Options", "nosniff"}}};
                if (file_path == "/opaque.html")
                    r.headers.emplace_back("Content-Security-Policy", "sandbox allow-scripts");
                return r;
            },
            [this](SchemeRequest p, ResponseSink respond) {
                {
                    std::lock_guard l(m_mutex);
                    m_commands.push_back(p.path + " " + p.body);
                }
                // Answered from another thread, as the dispatcher's tasks do.
                std::thread([respond, body = p.body] {
                    respond({200, "application/json", body, {}});
                }).detach();
            },
            [](std::string_view) { return std::size_t{16}; }};
        ASSERT_TRUE(m_platform->create_window(std::move(options), std::move(handler)));
        before_loop();
        std::thread driver([&] {
            steps();
            m_platform->quit(0);
        });
        EXPECT_EQ(m_platform->run(), 0);
        driver.join();
    }

    // Runs `script` in the page and returns its result (from any thread but the main one).
    std::string evaluate(const std::string &script) {
        return test::evaluate_in_page(*m_platform, script);
    }

    // Polls `script` until it returns something other than "" (or time runs out).
    std::string wait(const std::string &script) {
        for (int i = 0; i < 200; ++i) {
            std::string r = evaluate(script);
            if (!r.empty() && r != "undefined")
                return r;
            std::this_thread::sleep_for(50ms);
        }
        return "(time-out)";
    }

    void wait_load(const std::string &address) {
        const std::string expected = "brindlecote://localhost" + address;
        EXPECT_EQ(wait("document.readyState === 'complete' && location.href === '" + expected +
                       "' ? location.href : ''"),
                  expected);
    }

    // Sends one command from the page; returns "<status> <body>" or "error".
    std::string page_command(const std::string &body, const std::string &name = "echo") {
        evaluate("window.__r = undefined; fetch('/ipc/" + name +
                 "', {method: 'POST', headers: "
                 "{'content-type': 'application/json'}, body: '" +
                 body +
                 "'}).then(r => r.text().then(t => { window.__r = r.status + ' ' + t; }), "
                 "() => { window.__r = 'error'; }); ''");
        return wait("window.__r === undefined ? '' : window.__r");
    }

    std::vector<std::string> commands() {
        std::lock_guard l(m_mutex);
        return m_commands;
    }

    TempDir m_dir;
    std::unique_ptr<GtkPlatform> m_platform;
    std::mutex m_mutex;
    std::vector<std::string> m_commands;
};

// A second launch can be handed over after the window exists but before the loop runs: the
// request to show the window, made from the guard's thread, is kept until the loop takes it.
TEST_F(Window, ShowAskedFromAnotherThreadBeforeTheLoopRuns) {
    const auto shown_count = [] {
        std::ifstream f(log);
        std::stringstream s;
        s << f.rdbuf();
        const std::string text = s.str();
        std::size_t n = 0;
        for (auto p = text.find("window shown"); p != std::string::npos;
             p = text.find("window shown", p + 1))
            ++n;
        return n;
    };
    const std::size_t before = shown_count();
    run(
        "/index.html",
        [&] {
            for (int i = 0; i < 200 && shown_count() == before; ++i)
                std::this_thread::sleep_for(50ms);
            EXPECT_EQ(shown_count(), before + 1);
        },
        [&] { std::thread([&] { m_platform->mostrar_janela(); }).join(); });
}

TEST_F(Window, OwnPageCallsACommandThroughTheInjectedBridge) {
    run("/index.html", [&] {
        wait_load("/index.html");
        EXPECT_EQ(evaluate("String(window.__bridge === true)"), "true");
        // Module scripts run only when their content type arrives along with other headers.
        EXPECT_EQ(wait("window.__module ? 'yes' : ''"), "yes");
        EXPECT_EQ(page_command("{\"n\":1}"), "200 {\"n\":1}");
        // A body longer than the command takes is refused before the command sees it.
        EXPECT_EQ(page_command("{\"n\":\"0123456789\"}"), "413 \"too-big\"");
        EXPECT_EQ(page_command("{\"n\":\"012345\"}"), "200 {\"n\":\"012345\"}");
        EXPECT_EQ(evaluate("fetch('/nothing').then(r => window.__s = r.status); ''"), "");
        EXPECT_EQ(wait("String(window.__s ?? '')"), "404");
    });
    EXPECT_EQ(commands(),
              (std::vector<std::string>{"/ipc/echo {\"n\":1}", "/ipc/echo {\"n\":\"012345\"}"}));
}

TEST_F(Window, ADocumentOfAnotherOriginCannotCallCommands) {
    run("/opaque.html", [&] {
        wait_load("/opaque.html");
        EXPECT_EQ(evaluate("String(self.origin)"), "null");
        EXPECT_NE(page_command("{}").substr(0, 3), "200");
        // Nor the stored GitHub token.
        EXPECT_NE(page_command("{}", "token_load").substr(0, 3), "200");
    });
    EXPECT_TRUE(commands().empty()) << "a request of an opaque origin reached the handler";
}

TEST_F(Window, NavigatingToAnotherOriginIsRefusedAndThePageStays) {
    ASSERT_TRUE(log_ready);
    run("/index.html", [&] {
        wait_load("/index.html");
        for (const char *outside :
             {"https://example.invalid/x", "http://127.0.0.1:9/", "file:///etc/passwd",
              "data:text/html,<script>fetch('brindlecote://localhost/ipc/echo')</script>"}) {
            SCOPED_TRACE(outside);
            evaluate(std::string("location.href = ") + "'" + outside + "'; ''");
            std::this_thread::sleep_for(300ms);
            EXPECT_EQ(evaluate("location.href"), "brindlecote://localhost/index.html");
        }
        // A frame of another origin and a window opened by script go nowhere either.
        evaluate("const f = document.createElement('iframe'); f.src = 'http://127.0.0.1:9/';"
                 "document.body.append(f); window.open('https://example.invalid/w'); ''");
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(page_command("{\"after\":true}"), "200 {\"after\":true}");
    });
    EXPECT_EQ(commands(), std::vector<std::string>{"/ipc/echo {\"after\":true}"});
    std::ifstream f(log);
    std::stringstream s;
    s << f.rdbuf();
    const std::string text = s.str();
    std::filesystem::remove(log);
    EXPECT_NE(text.find("opened https://example.invalid/x\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("opened http:"), std::string::npos) << text;
    EXPECT_EQ(text.find("/w\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("opened file:"), std::string::npos) << text;
    EXPECT_EQ(text.find("opened data:"), std::string::npos) << text;
}

// What the page keeps in local storage is there at the next start, although the program ends
// with an immediate exit right after its loop; the next write replaces it.
TEST(WindowStorage, LocalStorageSurvivesARestart) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    TempDir dir;
    auto run_it = [&](std::vector<std::string> argv) {
        argv.insert(argv.begin(), BRINDLECOTE_WINDOW_STORAGE);
        argv.insert(argv.begin() + 2, dir.path.string());
        auto r = run_process(argv);
        EXPECT_TRUE(r && r->status == 0) << (r ? r->error : r.error().detail);
        return r ? r->out : std::string();
    };
    EXPECT_EQ(run_it({"ler"}), "null\n");
    EXPECT_EQ(run_it({"gravar", "pt-BR"}), "ok\n");
    EXPECT_EQ(run_it({"ler"}), "pt-BR\n");
    EXPECT_EQ(run_it({"gravar", "en"}), "ok\n");
    EXPECT_EQ(run_it({"ler"}), "en\n");
}

} // namespace
} // namespace brindlecote
