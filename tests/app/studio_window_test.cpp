// The studio in the real window: WebKitGTK under a display (Xvfb), the embedded page and the
// real dispatcher. The window opens on the example project's address and the project view draws
// with its tabs, the example analysed inside WebKitGTK itself.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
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

TEST(StudioWindow, OpensTheExampleProject) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    auto platform = test::start_window_platform("studio_window_test");
    ASSERT_TRUE(platform) << platform.error().detail;
    auto config = contexto_gerado();
    ASSERT_TRUE(config) << config.error().detail;
    Application application(platform->get());
    test::TempDir folder;
    const WindowConfig &w = config->window;
    WindowOptions options =
        desktop_window_options(w, "/studio?example=1", folder.path / "data", folder.path / "cache");
    ASSERT_TRUE(
        (*platform)->create_window(std::move(options), desktop_handler(*config, application)));
    GtkPlatform &window = **platform;
    window.mostrar_janela();

    std::string tabs;
    std::thread driver([&] {
        auto evaluate = [&](const std::string &script) {
            return test::evaluate_and_wait(window, script);
        };
        // Reading the example takes the page's analyser a moment: up to a minute on a slow
        // machine.
        for (int i = 0; i < 1200 && tabs.empty(); ++i) {
            tabs = evaluate(tabs_drawn);
            if (tabs.empty())
                std::this_thread::sleep_for(50ms);
        }
        window.quit(0);
    });
    window.run();
    driver.join();
    EXPECT_TRUE(tabs == "Como funciona|Funcionalidades|Commits|Mapa" ||
                tabs == "How it works|Features|Commits|Map")
        << "tabs: " << tabs;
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
