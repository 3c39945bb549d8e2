// The real desktop window for bench/exports/presentation.mjs, under a display: the program's
// WebKitGTK window with the embedded page, the real dispatcher and the real file_save, whose
// re-encoding of a saved video is GStreamer's as in the program. Only the save dialog differs: it
// answers the path given on the command line at once, as a user who presses Save would.
//
//   presentation_window <step script file> <save path>
//
// The step script runs in the page every 500 ms and answers a line of text; each answer that
// differs from the last is printed on standard output. An answer starting "done" or "failed"
// ends the program (status 0 or 1), and so does a minute without any answer. The re-encoding's
// own time is printed as "reencode <ms>".
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include "app/app_config.hpp"
#include "app/application.hpp"
#include "app/desktop.hpp"
#include "platform/linux/webview_window.hpp"

namespace {

using namespace brindlecote;
using namespace std::chrono_literals;

// The window's re-encoder, timed.
class TimedReencoder final : public VideoReencoder {
  public:
    explicit TimedReencoder(VideoReencoder *inner) : m_inner(inner) {}
    Result<void> reencode(std::string_view input, VideoContainer container,
                          const std::filesystem::path &output, const VideoTarget &target,
                          const std::function<void(double)> &progress,
                          const std::atomic<bool> &cancel) override {
        const auto start = std::chrono::steady_clock::now();
        auto result = m_inner->reencode(input, container, output, target, progress, cancel);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        std::printf("reencode %.0f\n", took.count());
        std::fflush(stdout);
        return result;
    }

  private:
    VideoReencoder *m_inner;
};

// The window's own platform, except that the save dialog answers one path at once.
class SaveHere final : public Platform {
  public:
    SaveHere(GtkPlatform &window, std::filesystem::path place)
        : m_window(window), m_place(std::move(place)), m_reencoder(window.video_reencoder()) {}
    void mostrar_janela() override { m_window.mostrar_janela(); }
    void quit(int code) override { m_window.quit(code); }
    Result<std::optional<std::filesystem::path>> pick_folder() override { return std::nullopt; }
    Result<std::optional<std::filesystem::path>> pick_save_path(std::string_view) override {
        return m_place;
    }
    Result<void> open_address(std::string_view) override { return {}; }
    VideoReencoder *video_reencoder() override {
        return m_window.video_reencoder() ? &m_reencoder : nullptr;
    }

  private:
    GtkPlatform &m_window;
    std::filesystem::path m_place;
    TimedReencoder m_reencoder;
};

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <step script file> <save path>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    const std::string step((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::filesystem::path save = argv[2];
    int gtk_argc = 1;
    auto platform = GtkPlatform::start(gtk_argc, argv);
    auto config = contexto_gerado();
    if (!platform || !config) {
        std::fprintf(stderr, "no window: %s\n",
                     !platform ? platform.error().detail.c_str() : config.error().detail.c_str());
        return 1;
    }
    GtkPlatform &window = **platform;
    SaveHere desktop(window, save);
    Application application(&desktop);
    const auto root = std::filesystem::temp_directory_path() /
                      ("brindlecote-presentation-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    WindowOptions options =
        desktop_window_options(config->window, "/studio", root / "data", root / "cache");
    if (!window.create_window(std::move(options), desktop_handler(*config, application)))
        return 1;
    window.mostrar_janela();

    int status = 1;
    std::thread driver([&] {
        std::string last;
        int silent = 0;
        for (;;) {
            auto promise = std::make_shared<std::promise<std::string>>();
            auto answer = promise->get_future();
            window.evaluate_script(step, [promise](std::string r) { promise->set_value(r); });
            const std::string now = answer.get();
            if (now != last) {
                std::printf("%s\n", now.c_str());
                std::fflush(stdout);
                last = now;
            }
            // The page answers nothing once its web process is gone (the window then stays
            // blank): a minute of that ends the run.
            silent = now.empty() ? silent + 1 : 0;
            if (silent == 120) {
                std::printf(
                    "failed: no answer from the page for a minute (its web process gone?)\n");
                std::fflush(stdout);
                break;
            }
            if (now.starts_with("done") || now.starts_with("failed")) {
                status = now.starts_with("done") ? 0 : 1;
                break;
            }
            std::this_thread::sleep_for(500ms);
        }
        window.quit(status);
    });
    window.run();
    driver.join();
    std::filesystem::remove_all(root);
    return status;
}
