// Studio benchmark, in one run under a display (bench/studio/studio.sh starts Xvfb): the time
// from choosing a local folder in the studio to its project view drawn, in the real WebKitGTK
// window through the real command channel and dispatcher, against the reading-plus-analysis
// time that the command-line tool reports for the same folder in the same run (its process
// start and the bundling of the analyser not counted). The folder dialog answers the folder at
// once; the page is timed from the pick button's click to the first frame after the view shows
// the read model. Prints medians of a few rounds and the ratio (goal: at most 1.25).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/app_config.hpp"
#include "app/application.hpp"
#include "app/desktop.hpp"
#include "platform/linux/webview_window.hpp"
#include "util/process.hpp"

namespace {

using namespace brindlecote;
using namespace std::chrono_literals;

// Rounds per folder after the warm-up; BENCH_ROUNDS overrides.
int rounds() {
    const char *v = std::getenv("BENCH_ROUNDS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 3;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The window's own platform, except that the folder dialog answers the folder being measured.
class ChosenFolder : public Platform {
  public:
    explicit ChosenFolder(GtkPlatform &window) : m_window(window) {}
    void set(std::filesystem::path folder) { m_folder = std::move(folder); }
    void mostrar_janela() override { m_window.mostrar_janela(); }
    void quit(int code) override { m_window.quit(code); }
    Result<std::optional<std::filesystem::path>> pick_folder() override { return m_folder; }
    Result<std::optional<std::filesystem::path>> pick_save_path(std::string_view name) override {
        return m_window.pick_save_path(name);
    }
    Result<void> open_address(std::string_view address) override {
        return m_window.open_address(address);
    }

  private:
    GtkPlatform &m_window;
    std::filesystem::path m_folder;
};

// The command-line tool's reading-plus-analysis figure for `folder`, in milliseconds, or -1.
double command_line_ms(const std::filesystem::path &folder) {
    const std::string web = BRINDLECOTE_WEB;
    auto run = run_process(
        {"node", web + "/cli/run.mjs", web + "/cli/analyse.ts", "--", folder.string(), "--quiet"});
    if (!run || run->status != 0)
        return -1;
    std::smatch m;
    const std::regex figure(R"( (\d+) ms \(analysis)");
    if (!std::regex_search(run->error, m, figure))
        return -1;
    return std::stod(m[1].str());
}

// Starts one round on the studio's start screen: clears the session cache (or the model read
// last time would show at once), then clicks the pick button, presses "Read the folder" as soon
// as it shows, and leaves "<total ms> <inner ms> <where the time went>" in window.__bench. The
// inner time runs from asking for the folder's tree to the view in the page: the reading
// through the command channel and the analysis in the window's own engine, which the studio
// does not choose. The command calls are timed by wrapping the page's fetch: sent, answer's
// head, answer's body read.
constexpr const char *round_script = R"JS(
(() => {
  window.__bench = '';
  const find = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.includes(text));
  const pick = find('Open a folder on this computer') || find('Abrir uma pasta deste computador');
  if (!pick) return 'no pick button';
  let started = 0, pressed = false;
  const at = () => Math.round(performance.now() - started);
  const steps = [];
  if (!window.__benchFetch) {
    window.__benchFetch = window.fetch;
    window.fetch = async (input, init) => {
      const command = /\/ipc\/([a-z_]+)/.exec(String(input))?.[1];
      if (!command) return window.__benchFetch(input, init);
      const sent = at();
      if (command === 'folder_tree' && window.__benchTree === undefined) window.__benchTree = sent;
      const answer = await window.__benchFetch(input, init);
      const head = at();
      const text = answer.text.bind(answer);
      answer.text = async () => {
        const body = await text();
        window.__benchSteps?.push(`${command} ${sent}-${head}-${at()} (${body.length} B)`);
        return body;
      };
      return answer;
    };
  }
  window.__benchSteps = steps;
  window.__benchTree = undefined;
  const watch = new MutationObserver(() => {
    if (!pressed) {
      const read = find('Read the folder') || find('Ler a pasta');
      if (read) { pressed = true; steps.push(`read pressed ${at()}`); read.click(); }
    }
    if (document.querySelector('[data-project-view="local"] [role="tablist"]') &&
        !document.querySelector('[data-project-view="local"] [data-reading]') &&
        !document.querySelector('[data-project-view="local"] .bc-read-prompt')) {
      watch.disconnect();
      const view = at();
      steps.push(`view in the page ${view}`);
      requestAnimationFrame(() => {
        const inner = view - (window.__benchTree ?? view);
        window.__bench = `${performance.now() - started} ${inner} ${steps.join(', ')}`;
      });
    }
  });
  watch.observe(document.body, { childList: true, subtree: true });
  started = performance.now();
  pick.click();
  return 'started';
})()
)JS";

constexpr const char *back_to_start = R"JS(
(() => { sessionStorage.clear(); localStorage.setItem('tour-visto', '1'); location.href = '/studio'; return 'ok'; })()
)JS";

constexpr const char *start_screen_ready = R"JS(
(() => document.querySelector('[data-start-screen] [data-folder-picker]') &&
       document.documentElement.dataset.bridge === 'ok' ? 'ok' : '')()
)JS";

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>...\n", argv[0]);
        return 2;
    }
    std::vector<std::filesystem::path> folders(argv + 1, argv + argc);
    auto platform = GtkPlatform::start(argc, argv);
    auto config = contexto_gerado();
    if (!platform || !config)
        return 1;
    GtkPlatform &window = **platform;
    ChosenFolder chosen(window);
    Application application(&chosen);
    const auto root = std::filesystem::temp_directory_path() / "brindlecote-studio-bench";
    std::filesystem::remove_all(root);
    const WindowConfig &w = config->window;
    WindowOptions options = desktop_window_options(w, "/studio", root / "data", root / "cache");
    if (!window.create_window(std::move(options), desktop_handler(*config, application)))
        return 1;
    window.mostrar_janela();

    int failures = 0;
    double worst = 0;
    std::thread driver([&] {
        auto evaluate = [&](const std::string &script) {
            auto promise = std::make_shared<std::promise<std::string>>();
            auto answer = promise->get_future();
            window.evaluate_script(script, [promise](std::string r) { promise->set_value(r); });
            return answer.get();
        };
        auto wait_for = [&](const char *script) {
            for (int i = 0; i < 2400; ++i) {
                std::string r = evaluate(script);
                if (!r.empty())
                    return r;
                std::this_thread::sleep_for(25ms);
            }
            return std::string();
        };
        std::vector<double> inner;
        auto studio_round = [&](const std::filesystem::path &folder) {
            chosen.set(folder);
            evaluate(back_to_start);
            std::this_thread::sleep_for(200ms);
            if (wait_for(start_screen_ready).empty() || evaluate(round_script) != "started")
                return -1.0;
            const std::string answer = wait_for("window.__bench || ''");
            if (answer.empty())
                return -1.0;
            std::fprintf(stderr, "  %s: %s\n", folder.filename().c_str(), answer.c_str());
            std::size_t used = 0;
            const double total = std::stod(answer, &used);
            inner.push_back(std::stod(answer.substr(used)));
            return total;
        };
        for (const auto &folder : folders) {
            // Warm-up of both, not counted: the disk cache and the page's first load.
            command_line_ms(folder);
            studio_round(folder);
            inner.clear();
            std::vector<double> studio, cli;
            for (int i = 0; i < rounds(); ++i) {
                cli.push_back(command_line_ms(folder));
                studio.push_back(studio_round(folder));
            }
            if (std::count(studio.begin(), studio.end(), -1.0) ||
                std::count(cli.begin(), cli.end(), -1.0)) {
                std::fprintf(stderr, "%s: a round did not finish\n", folder.c_str());
                ++failures;
                continue;
            }
            const double ratio = median(studio) / median(cli);
            worst = std::max(worst, ratio);
            std::printf("%s: studio %.0f ms, command-line reading and analysis %.0f ms, ratio "
                        "%.2f (goal at most 1.25); of the studio's time, reading through the "
                        "command channel and analysing in the window took %.0f ms, so the studio "
                        "added %.0f ms (ratio %.2f over that)\n",
                        folder.filename().c_str(), median(studio), median(cli), ratio,
                        median(inner), median(studio) - median(inner),
                        median(studio) / median(inner));
            std::fflush(stdout);
        }
        window.quit(0);
    });
    window.run();
    driver.join();
    std::filesystem::remove_all(root);
    return failures == 0 && worst <= 1.25 ? 0 : 1;
}
