// Start at login to idle: the program started with --background while its company server was on
// at the last exit (so the window stays hidden and only the tray shows), from process start to
// the start-up thread's end, against a bare program that initialises GTK, makes the same
// indicator with a three-item menu and reaches its main loop. Both run on one private session
// bus with a stand-in indicator host, alternately, in the same run; then the resident memory of
// each idle process (the program's web-view helper processes listed apart). Prints medians and
// the ratios with their goals (1.5x for both).
#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <libayatana-appindicator/app-indicator.h>
#include <map>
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

constexpr int rounds = 11;
constexpr auto settle = 3s; // idle memory is read this long after the mark

// ---- the bare programs ----

// How much of the program's path a bare program takes on: GTK and the indicator only; also the
// web engine's library, loaded as the program loads it (at start, every symbol bound, local
// symbols) but no view made; also a hidden window with a web view on an empty document.
enum class Bare { indicator, engine, view };

int run_bare(Bare level) {
    void *engine = nullptr;
    if (level != Bare::indicator) {
        engine = dlopen("libwebkit2gtk-4.1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (engine == nullptr) {
            std::fprintf(stderr, "%s\n", dlerror());
            return 1;
        }
    }
    gtk_init(nullptr, nullptr);
    if (level == Bare::view) {
        using NewView = GtkWidget *(*)();
        using Load = void (*)(GtkWidget *, const char *);
        const auto new_view = reinterpret_cast<NewView>(dlsym(engine, "webkit_web_view_new"));
        const auto load = reinterpret_cast<Load>(dlsym(engine, "webkit_web_view_load_uri"));
        GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget *view = new_view();
        gtk_container_add(GTK_CONTAINER(window), view);
        gtk_widget_show(view);
        load(view, "about:blank");
    }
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

// Resident kilobytes of `pid` by mapping (a file's name, or the kind of anonymous memory), the
// largest first: where the idle memory goes.
std::vector<std::pair<long, std::string>> resident_by_mapping(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::map<std::string, long> sum;
    std::string line, name;
    while (std::getline(in, line)) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
            line.find('-') < line.find(' ')) {
            // "start-end perms offset dev inode [path]"
            std::istringstream fields(line);
            std::string range, perms, offset, dev, inode;
            fields >> range >> perms >> offset >> dev >> inode;
            std::getline(fields >> std::ws, name);
            if (name.empty())
                name = "[anonymous]";
            else if (name[0] == '/')
                name = std::filesystem::path(name).filename().string();
        } else if (line.starts_with("Rss:")) {
            sum[name] += std::atol(line.c_str() + 4);
        }
    }
    std::vector<std::pair<long, std::string>> out;
    for (const auto &[n, kb] : sum)
        out.emplace_back(kb, n);
    std::sort(out.rbegin(), out.rend());
    return out;
}

// User and system time of `pid` so far, in milliseconds.
double cpu_ms_of(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i < 14 && rest >> field; ++i) {
    }
    unsigned long long user = 0, system = 0;
    rest >> user >> system;
    return 1000.0 * static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Run {
    double ms = -1;
    double cpu_ms = 0; // the process's own processor time at the mark, less swayed by load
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

Run start(const std::vector<std::string> &arguments, bool program,
          std::vector<std::pair<long, std::string>> *where = nullptr) {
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
                run.cpu_ms = cpu_ms_of(pid);
                break;
            }
            std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_for(settle);
        run.rss = rss_kb(pid);
        run.children = children_rss_kb(pid);
        if (where != nullptr)
            *where = resident_by_mapping(pid);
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
        return run_bare(Bare::indicator);
    if (argc > 1 && std::string(argv[1]) == "--bare-engine")
        return run_bare(Bare::engine);
    if (argc > 1 && std::string(argv[1]) == "--bare-view")
        return run_bare(Bare::view);
    if (argc < 2) {
        std::fprintf(stderr, "usage: lifecycle_bench <path of brindlecote> [<another build of it>] "
                             "[--where]\n");
        return 2;
    }
    brindlecote::test::SessionBus bus(true);
    if (!bus.up()) {
        std::fprintf(stderr, "no private session bus\n");
        return 1;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    struct Subject {
        std::string label;
        std::vector<std::string> arguments;
        bool program;
        std::vector<double> ms, cpu_ms, rss, children;
    };
    std::vector<Subject> subjects = {
        {"program", {argv[1], "--background"}, true, {}, {}, {}, {}},
        {"bare GTK + indicator", {self, "--bare"}, false, {}, {}, {}, {}},
        {"bare + web engine library", {self, "--bare-engine"}, false, {}, {}, {}, {}},
        {"bare + engine + hidden view", {self, "--bare-view"}, false, {}, {}, {}, {}},
    };
    bool where = false;
    for (int a = 2; a < argc; ++a) {
        if (std::string(argv[a]) == "--where")
            where = true;
        else
            subjects.push_back({std::string("other build ") +
                                    std::filesystem::path(argv[a]).parent_path().string(),
                                {argv[a], "--background"},
                                true,
                                {},
                                {},
                                {},
                                {}});
    }
    if (where) {
        // One start of each, the idle memory by mapping.
        for (auto &s : subjects) {
            std::vector<std::pair<long, std::string>> mappings;
            const Run r = start(s.arguments, s.program, &mappings);
            std::printf("%s: %ld KiB resident, %.0f ms to idle; the largest mappings:\n",
                        s.label.c_str(), r.rss, r.ms);
            for (std::size_t i = 0; i < mappings.size() && i < 25; ++i)
                std::printf("  %8ld KiB  %s\n", mappings[i].first, mappings[i].second.c_str());
        }
        return 0;
    }
    for (int i = 0; i < rounds; ++i) {
        // A rotating order, so no subject always runs first or on a warmer machine.
        for (std::size_t k = 0; k < subjects.size(); ++k) {
            Subject &s = subjects[(i + k) % subjects.size()];
            const Run r = start(s.arguments, s.program);
            if (r.ms < 0) {
                std::fprintf(stderr, "a start of %s did not reach idle\n", s.label.c_str());
                return 1;
            }
            s.ms.push_back(r.ms);
            s.cpu_ms.push_back(r.cpu_ms);
            s.rss.push_back(static_cast<double>(r.rss));
            s.children.push_back(static_cast<double>(r.children));
        }
    }
    const double tb = median(subjects[1].ms), cb = median(subjects[1].cpu_ms),
                 mb = median(subjects[1].rss);
    std::printf("start with --background to idle (start-up thread done): wall time and the "
                "process's own processor time; the idle resident memory %lld s later; medians "
                "of %d, ratios to the bare GTK + indicator:\n",
                static_cast<long long>(settle.count()), rounds);
    for (const auto &s : subjects)
        std::printf("  %-36s %6.0f ms %5.2fx  cpu %5.0f ms %5.2fx  %7.0f KiB %5.2fx  helper "
                    "processes %.0f KiB\n",
                    s.label.c_str(), median(s.ms), median(s.ms) / tb, median(s.cpu_ms),
                    median(s.cpu_ms) / cb, median(s.rss), median(s.rss) / mb, median(s.children));
    std::printf("goal: the program within 1.5x of the bare GTK + indicator in time and memory\n");
    return 0;
}
