// A video recorded in the real window (WebKitGTK's own encoder, through the page's recorder) and
// saved through the real file_save: the saved file holds the export's 3 Mbit/s within a quarter,
// a key frame every 2 s and every frame, and decodes to the end.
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
#include "common/video_probe.hpp"
#include "platform/linux/webview_window.hpp"
#include "window_harness.hpp"

namespace brindlecote {
namespace {

using namespace std::chrono_literals;

// The window's platform, except that the save dialog answers one fixed place.
class SaveHere final : public Platform {
  public:
    SaveHere(GtkPlatform &window, std::filesystem::path place)
        : m_window(window), m_place(std::move(place)) {}
    void mostrar_janela() override { m_window.mostrar_janela(); }
    void quit(int code) override { m_window.quit(code); }
    Result<std::optional<std::filesystem::path>> pick_folder() override { return std::nullopt; }
    Result<std::optional<std::filesystem::path>> pick_save_path(std::string_view) override {
        return m_place;
    }
    Result<void> open_address(std::string_view) override { return {}; }
    VideoReencoder *video_reencoder() override { return m_window.video_reencoder(); }

  private:
    GtkPlatform &m_window;
    std::filesystem::path m_place;
};

// The name of the page's recorder module in the built page the executable embeds.
std::string recorder_module() {
    for (const auto &entry : std::filesystem::directory_iterator(BRINDLECOTE_PAGE_DIR "/assets")) {
        const auto name = entry.path().filename().string();
        if (name.starts_with("recorder-") && name.ends_with(".js"))
            return "/assets/" + name;
    }
    return {};
}

// Ten seconds at 30 frames a second of a thousand rectangles placed anew every frame (so every
// frame changes everywhere), recorded by the page's recorder and sent to file_save.
std::string record_script(const std::string &module) {
    // Started only once the page of the program's own origin has loaded.
    return R"JS((() => {
  if (!location.href.startsWith('brindlecote:') || document.readyState !== 'complete') return 'not yet';
  window.__clip = 'running'; (async () => {
  try {
    const m = await import(new URL(')JS" +
           module + R"JS(', location.href).href);
    const canvas = document.createElement('canvas');
    canvas.width = 1920; canvas.height = 1080;
    const g = canvas.getContext('2d');
    const rec = await m.createRecorder(canvas, 30, 300);
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    for (let k = 0; k < 300; k++) {
      for (let i = 0; i < 1000; i++) {
        g.fillStyle = `hsl(${Math.floor(next() * 360)}, 70%, ${Math.floor(30 + next() * 40)}%)`;
        g.fillRect(next() * 1920, next() * 1080, 20 + next() * 120, 20 + next() * 90);
      }
      await rec.add();
    }
    const blob = await rec.finish();
    // As the page's bridge sends it: the bytes, not the blob.
    const bytes = new Uint8Array(await blob.arrayBuffer());
    const r = await fetch('/ipc/file_save', { method: 'POST', body: bytes,
      headers: { 'x-file-name': 'clip.' + rec.ext, 'content-type': 'application/octet-stream' } });
    window.__clip = `${r.status} ${await r.text()} ${rec.ext}`;
  } catch (e) {
    window.__clip = `error ${e}`;
  }
})(); return 'started'; })())JS";
}

TEST(VideoExportWindow, TheSavedClipHoldsTheExportBitRateAndKeyFrames) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const std::string module = recorder_module();
    ASSERT_FALSE(module.empty()) << "no recorder module in the built page";
    auto platform = test::start_window_platform("video_export_window_test");
    ASSERT_TRUE(platform) << platform.error().detail;
    auto config = contexto_gerado();
    ASSERT_TRUE(config) << config.error().detail;
    test::TempDir folder;
    const auto saved = folder.path / "clip.mp4";
    GtkPlatform &window = **platform;
    SaveHere desktop(window, saved);
    Application application(&desktop);
    WindowOptions options =
        desktop_window_options(config->window, "/", folder.path / "data", folder.path / "cache");
    ASSERT_TRUE(window.create_window(std::move(options), desktop_handler(*config, application)));
    window.mostrar_janela();

    std::string outcome;
    std::thread driver([&] {
        auto evaluate = [&](const std::string &script) {
            return test::evaluate_and_wait(window, script);
        };
        std::string started;
        for (int i = 0; i < 600 && started != "started"; ++i) {
            started = evaluate(record_script(module));
            if (started != "started")
                std::this_thread::sleep_for(100ms);
        }
        // Recording and re-encoding ten seconds can take minutes on a loaded machine.
        for (int i = 0; i < 12000; ++i) {
            outcome = evaluate("window.__clip");
            if (outcome != "running")
                break;
            std::this_thread::sleep_for(50ms);
        }
        window.quit(0);
    });
    window.run();
    driver.join();
    ASSERT_EQ(outcome, "200 true mp4");
    const auto facts = test::probe_video(saved);
    ASSERT_TRUE(facts.probe_failure.empty()) << facts.probe_failure;
    EXPECT_EQ(facts.codec, "h264");
    EXPECT_EQ(facts.frames, 300);
    EXPECT_NEAR(facts.bits_per_second, 3e6, 0.25 * 3e6);
    const std::vector<double> every_two_seconds = {0, 2, 4, 6, 8};
    ASSERT_EQ(facts.key_frame_times.size(), every_two_seconds.size());
    for (std::size_t k = 0; k < every_two_seconds.size(); ++k)
        EXPECT_NEAR(facts.key_frame_times[k], every_two_seconds[k], 0.01) << "key frame " << k;
    EXPECT_TRUE(facts.index_first);
    EXPECT_EQ(facts.decode_errors, "");
}

} // namespace
} // namespace brindlecote
