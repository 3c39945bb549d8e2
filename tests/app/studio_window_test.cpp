// The studio in the real window: WebKitGTK under a display (Xvfb), the embedded page and the
// real dispatcher. The window opens on the example project's address and the project view draws
// with its tabs, the example analysed inside WebKitGTK itself.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_config.hpp"
#include "app/application.hpp"
#include "app/desktop.hpp"
#include "app/lifecycle.hpp"
#include "common/temp_dir.hpp"
#include "platform/linux/webview_window.hpp"
#include "window_harness.hpp"

namespace brindlecote {
namespace {

using namespace std::chrono_literals;

// The tab names once the example's project view is drawn, else "".
constexpr const char *tabs_drawn = R"JS(
(() => {
  const view = document.querySelector('[data-project-view="file"]');
  if (!view) return '';
  return [...view.querySelectorAll('[role="tab"]')].map((t) => t.textContent).join('|');
})()
)JS";

using Evaluate = std::function<std::string(const std::string &)>;

// The first non-empty answer of `script`, asked again every 50 ms for up to a minute (reading
// the example takes the page's analyser a moment on a slow machine); "" when none came.
std::string poll(const Evaluate &evaluate, const std::string &script) {
    for (int i = 0; i < 1200; ++i) {
        if (auto answer = evaluate(script); !answer.empty())
            return answer;
        std::this_thread::sleep_for(50ms);
    }
    return "";
}

// Opens the studio's window on `address` with the real dispatcher, runs `drive` off the GTK
// thread with a way to run scripts in the page, and closes the window when it returns.
void run_studio(const std::string &address, const std::function<void(const Evaluate &)> &drive) {
    auto platform = test::start_window_platform("studio_window_test");
    ASSERT_TRUE(platform) << platform.error().detail;
    auto config = contexto_gerado();
    ASSERT_TRUE(config) << config.error().detail;
    Application application(platform->get());
    test::TempDir folder;
    WindowOptions options = desktop_window_options(config->window, address, folder.path / "data",
                                                   folder.path / "cache");
    ASSERT_TRUE(
        (*platform)->create_window(std::move(options), desktop_handler(*config, application)));
    GtkPlatform &window = **platform;
    window.mostrar_janela();
    std::thread driver([&] {
        drive([&](const std::string &script) { return test::evaluate_and_wait(window, script); });
        window.quit(0);
    });
    window.run();
    driver.join();
}

bool example_tabs(const std::string &tabs) {
    return tabs == "Como funciona|Funcionalidades|Commits|Mapa" ||
           tabs == "How it works|Features|Commits|Map";
}

TEST(StudioWindow, OpensTheExampleProject) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    std::string tabs;
    run_studio("/studio?example=1",
               [&](const Evaluate &evaluate) { tabs = poll(evaluate, tabs_drawn); });
    EXPECT_TRUE(example_tabs(tabs)) << "tabs: " << tabs;
}

// The start screen with the company button saying the keyring did not answer, else "".
constexpr const char *start_without_keyring = R"JS(
(() => {
  const mark = document.querySelector('[data-keyring-mark]');
  const example = [...document.querySelectorAll('button')].find((b) => b.textContent.includes('✨'));
  return mark && example ? 'start' : '';
})()
)JS";

constexpr const char *open_example = R"JS(
(() => {
  const example = [...document.querySelectorAll('button')].find((b) => b.textContent.includes('✨'));
  if (!example) return '';
  example.click();
  return 'clicked';
})()
)JS";

// On a session bus with no Secret Service (a window manager without a keyring, a headless
// session) the program is still usable: the start screen shows, with the company button saying
// why the company waits, and the example opens. Run by with_keyring.sh no-service.
TEST(StudioWindow, StartsAndOpensTheExampleWithoutASecretService) {
    const char *mode = std::getenv("BRINDLECOTE_KEYRING");
    if (std::getenv("DISPLAY") == nullptr || mode == nullptr || std::string(mode) != "no-service")
        GTEST_SKIP() << "needs a display and the bus of with_keyring.sh no-service";
    std::string start, clicked, tabs;
    run_studio("/", [&](const Evaluate &evaluate) {
        start = poll(evaluate, start_without_keyring);
        if (start.empty())
            return;
        clicked = evaluate(open_example);
        if (!clicked.empty())
            tabs = poll(evaluate, tabs_drawn);
    });
    ASSERT_EQ(start, "start") << "the start screen with the keyring mark never showed";
    ASSERT_EQ(clicked, "clicked");
    EXPECT_TRUE(example_tabs(tabs)) << "tabs: " << tabs;
}

// What an open folder dialog shows: its title and its two buttons' labels.
struct Shown {
    std::string title, accept, cancel;
};

// The open file-chooser dialog's texts, after which it is cancelled; none while none is open.
// Main thread.
std::optional<Shown> read_and_cancel_dialog() {
    GList *windows = gtk_window_list_toplevels();
    std::optional<Shown> shown;
    for (GList *w = windows; w != nullptr && !shown; w = w->next) {
        if (!GTK_IS_FILE_CHOOSER_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data)))
            continue;
        GtkDialog *dialog = GTK_DIALOG(w->data);
        const auto label = [dialog](int response) {
            GtkWidget *b = gtk_dialog_get_widget_for_response(dialog, response);
            const char *text = b != nullptr ? gtk_button_get_label(GTK_BUTTON(b)) : nullptr;
            return std::string(text != nullptr ? text : "");
        };
        const char *title = gtk_window_get_title(GTK_WINDOW(dialog));
        shown = Shown{title != nullptr ? title : "", label(GTK_RESPONSE_ACCEPT),
                      label(GTK_RESPONSE_CANCEL)};
        gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
    }
    g_list_free(windows);
    return shown;
}

// The folder dialog speaks the language it is given, which the program takes from the page.
TEST(FolderDialog, TitleAndButtonsInThePagesLanguage) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    auto platform = test::start_window_platform("studio_window_test");
    ASSERT_TRUE(platform) << platform.error().detail;
    GtkPlatform &window = **platform;
    std::atomic<bool> portuguese = true;
    window.set_folder_dialog_texts([&portuguese] {
        auto l = folder_dialog_labels(portuguese);
        return DialogTexts{l.title, l.accept, l.cancel};
    });

    std::vector<std::pair<bool, std::optional<Shown>>> seen;
    std::thread driver([&] {
        for (const bool pt : {true, false}) {
            portuguese = pt;
            std::optional<Shown> shown;
            std::thread watcher([&] {
                for (int i = 0; i < 600 && !shown; ++i) {
                    auto promise = std::make_shared<std::promise<std::optional<Shown>>>();
                    auto answer = promise->get_future();
                    on_main_thread([promise] { promise->set_value(read_and_cancel_dialog()); });
                    shown = answer.get();
                    if (!shown)
                        std::this_thread::sleep_for(50ms);
                }
            });
            const auto picked = window.pick_folder(); // returns once the dialog is cancelled
            watcher.join();
            EXPECT_TRUE(picked && !*picked);
            seen.emplace_back(pt, shown);
        }
        window.quit(0);
    });
    window.run();
    driver.join();
    for (const auto &[pt, shown] : seen) {
        SCOPED_TRACE(pt ? "pt" : "en");
        const auto expected = folder_dialog_labels(pt);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title, expected.title);
        EXPECT_EQ(shown->accept, expected.accept);
        EXPECT_EQ(shown->cancel, expected.cancel);
    }
}

} // namespace
} // namespace brindlecote
