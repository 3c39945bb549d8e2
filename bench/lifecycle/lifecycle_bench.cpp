// Start at login to idle: the program started with --background while its company server was on
// at the last exit (so the window stays hidden and only the tray shows), from process start to
// the start-up thread's end, against a bare program that initialises GTK, makes the same
// indicator with a three-item menu and reaches its main loop. Both run on one private session
// bus with a stand-in indicator host, alternately, in the same run; then the resident memory of
// each idle process (the program's web-view helper processes listed apart). Prints medians and
// the ratios with their goals (1.5x for both).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <libayatana-appindicator/app-indicator.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtk/gtk.h>

#include "common/memory_store.hpp"
#include "common/spawn_args.hpp"
#include "company/host/host.hpp"
#include "secrets/secret_vault.hpp"
#include "tray_host.hpp"

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

namespace {

constexpr int rounds = 7;
constexpr auto settle = 3s; // idle memory is read this long after the mark

// ---- the bare program ----

int run_bare() {
    gtk_init(nullptr, nullptr);
    AppIndicator *indicator = app_indicator_new("empresa", "dev.tarvokine.brindlecote",
                                                APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    GtkWidget *menu = gtk_menu_new();
    for (const char *label : {"Abrir Brindlecote", "Servidor: ligado (1 pessoa)", "Sair"}) {
        GtkWidget *item = gtk_menu_item_new_with_label(label);
        gtk_widget_show(item);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    app_indicator_set_menu(indicator, GTK_MENU(menu));
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    g_idle_add(
        [](gpointer) -> gboolean {
            if (const char *log = std::getenv("BRINDLECOTE_TEST_LOG"))
                std::ofstream(log, std::ios::app) << "startup done\n";
            return G_SOURCE_REMOVE;
        },
        nullptr);
    gtk_main();
    return 0;
}

// ---- one start ----

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string read_file(const std::filesystem::path &p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Resident kilobytes of `pid`, and of its children (the web view's helper processes).
long rss_kb(pid_t pid) {
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("VmRSS:");
    return at == std::string::npos ? 0 : std::atol(status.c_str() + at + 6);
}

long children_rss_kb(pid_t pid) {
    long sum = 0;
    for (const auto &e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = read_file(e.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == pid)
            sum += rss_kb(std::stoi(name));
    }
    return sum;
}

struct Run {
    double ms = -1;
    long rss = 0, children = 0;
};

// A fresh home with a company of one administrator whose server was on at the last exit.
void company_was_on(const std::filesystem::path &data) {
    const auto folder = data / "dev.tarvokine.brindlecote" / "empresa";
    brindlecote::test::MemoryStore credentials;
    brindlecote::EmpresaHost host(
        folder, std::make_shared<brindlecote::CofreSistema>(credentials, "empresa-host"));
    (void)host.locked([&host](brindlecote::EmpresaHost::Slot &) {
        if (auto s = brindlecote::company::ligar_servidor(host, "Casa", "Ana", 0, std::nullopt))
            brindlecote::company::parar_servidor(*s);
    });
    std::ofstream(folder / "servidor.json")
        << R"({"ligado": true, "porta": 0, "nome_empresa": "Casa", "admin_id": null})";
}

Run start(const std::vector<std::string> &arguments, bool program) {
    std::string model = (std::filesystem::temp_directory_path() / "bench-XXXXXX").string();
    const std::filesystem::path root = mkdtemp(model.data());
    auto environment = brindlecote::test::fresh_environment(
        root, {"DISPLAY", "XAUTHORITY", "PATH", "DBUS_SESSION_BUS_ADDRESS"});
    if (program)
        company_was_on(root / "data");
    const auto log = root / "registro";
    environment.push_back("BRINDLECOTE_TEST_LOG=" + log.string());
    auto copy = arguments;
    auto argv = brindlecote::test::c_strings(copy);
    auto envp = brindlecote::test::c_strings(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    Run run;
    const auto start_at = steady::now();
    pid_t pid = -1;
    const int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (r == 0) {
        while (steady::now() - start_at < 60s) {
            if (read_file(log).find("startup done\n") != std::string::npos) {
                run.ms =
                    std::chrono::duration<double, std::milli>(steady::now() - start_at).count();
                break;
            }
            std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_for(settle);
        run.rss = rss_kb(pid);
        run.children = children_rss_kb(pid);
        if (program && read_file(log).find("window shown") != std::string::npos)
            run.ms = -1; // not the hidden start this measures
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::filesystem::remove_all(root);
    return run;
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::string(argv[1]) == "--bare")
        return run_bare();
    if (argc < 2) {
        std::fprintf(stderr, "usage: lifecycle_bench <path of brindlecote>\n");
        return 2;
    }
    brindlecote::test::SessionBus bus(true);
    if (!bus.up()) {
        std::fprintf(stderr, "no private session bus\n");
        return 1;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::vector<double> real_ms, bare_ms, real_rss, bare_rss, real_children;
    for (int i = 0; i < rounds; ++i) {
        // Alternating order, so neither side always runs on a warmer machine.
        for (int k = 0; k < 2; ++k) {
            const bool program = (i + k) % 2 == 0;
            const Run r =
                program ? start({argv[1], "--background"}, true) : start({self, "--bare"}, false);
            if (r.ms < 0) {
                std::fprintf(stderr, "a %s start did not reach idle\n",
                             program ? "program" : "bare");
                return 1;
            }
            (program ? real_ms : bare_ms).push_back(r.ms);
            (program ? real_rss : bare_rss).push_back(static_cast<double>(r.rss));
            if (program)
                real_children.push_back(static_cast<double>(r.children));
        }
    }
    const double tr = median(real_ms), tb = median(bare_ms);
    const double mr = median(real_rss), mb = median(bare_rss);
    std::printf("start with --background to idle (start-up thread done), median of %d each:\n",
                rounds);
    std::printf("  program %.0f ms, bare GTK + indicator %.0f ms, ratio %.2f (goal <= 1.5)\n", tr,
                tb, tr / tb);
    std::printf("idle resident memory, %lld s after the mark:\n",
                static_cast<long long>(settle.count()));
    std::printf("  program %.0f KiB, bare %.0f KiB, ratio %.2f (goal <= 1.5)\n", mr, mb, mr / mb);
    std::printf("  the program's web-view helper processes besides: %.0f KiB\n",
                median(real_children));
    return 0;
}
