// The studio in the real window: WebKitGTK under a display (Xvfb), the embedded page and the
// real dispatcher. The window opens on the example project's address and the project view draws
// with its tabs, the example analysed inside WebKitGTK itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "app/app_config.hpp"
#include "app/application.hpp"
#include "app/desktop.hpp"
#include "common/temp_dir.hpp"
#include "platform/linux/webview_window.hpp"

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
    int argc = 1;
    char name[] = "studio_window_test";
    char *args[] = {name, nullptr};
    char **argv = args;
    auto platform = GtkPlatform::start(argc, argv);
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
            auto promise = std::make_shared<std::promise<std::string>>();
            auto answer = promise->get_future();
            window.evaluate_script(script, [promise](std::string r) { promise->set_value(r); });
            return answer.get();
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

} // namespace
} // namespace brindlecote
