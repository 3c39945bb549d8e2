// Desktop bridge benchmark, in one run under a display (bench/window/window.sh starts Xvfb):
//  1. round trip of a trivial command (app_idioma) through the real WebKitGTK bridge and the real
//     dispatcher, against fetching a small static file (/index.html) from the same scheme;
//  2. time from process start to the page's first command, the real program against a bare
//     WebKitGTK window that loads the same embedded page with the same bridge script and answers
//     every command with null at once.
// Prints medians of repeats and the two ratios with their goals (1.5x and 1.2x); exits with
// status 1 when either misses.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/app_config.hpp"
#include "app/application.hpp"
#include "app/desktop.hpp"
#include "common/spawn_args.hpp"
#include "embedded/bridge.hpp"
#include "embedded/embedded_files.hpp"
#include "platform/linux/webview_window.hpp"

namespace {

using steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Sorts its own copy, so the caller's samples keep their order. An odd count gives the middle
// sample (the fourth of seven starts), an even one the mean of the two in the middle: 1, 2, 4, 9
// gives 3. An empty list gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty())
        return 0;
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// ---- the bare window: what any WebKitGTK program needs to show the same page ----

void respond_bare(WebKitURISchemeRequest *request, const std::string &body, const char *mime,
                  const std::string &csp) {
    // g_bytes_new copies the body, so WebKit can read the stream after this function has returned
    // and the caller's string is gone.
    GBytes *bytes = g_bytes_new(body.data(), body.size());
    GInputStream *stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse *r = webkit_uri_scheme_response_new(stream, body.size());
    webkit_uri_scheme_response_set_content_type(r, mime);
    if (!csp.empty()) {
        SoupMessageHeaders *h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(h, "Content-Security-Policy", csp.c_str());
        // The response takes over the headers object here, which is why it is not released below
        // with the others.
        webkit_uri_scheme_response_set_http_headers(r, h);
    }
    webkit_uri_scheme_request_finish_with_response(request, r);
    g_object_unref(r);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

int bare_window(int argc, char **argv) {
    gtk_init(&argc, &argv);
    WebKitWebContext *context = webkit_web_context_new();
    // Static, so the callback below can use it without a capture: only a lambda that captures
    // nothing converts to the plain function pointer WebKit takes.
    static bool first = true;
    webkit_web_context_register_uri_scheme(
        context, "brindlecote",
        [](WebKitURISchemeRequest *request, gpointer) {
            const std::string file_path = webkit_uri_scheme_request_get_path(request);
            if (file_path.starts_with("/ipc/")) {
                respond_bare(request, "null", "application/json", "");
                if (first) {
                    first = false;
                    std::printf("first-command\n");
                    // On a pipe stdout is fully buffered, so without the flush the line would stay
                    // in this process and the parent would wait out its 60 seconds.
                    std::fflush(stdout);
                }
                return;
            }
            auto s = brindlecote::serve_file(file_path);
            respond_bare(request, s.bytes, std::string(s.mime).c_str(),
                         s.document ? brindlecote::document_policy() : "");
        },
        nullptr, nullptr);
    auto *sec = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(sec, "brindlecote");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, "brindlecote");
    WebKitUserContentManager *content = webkit_user_content_manager_new();
    webkit_user_content_manager_add_script(
        content,
        webkit_user_script_new(std::string(brindlecote::bridge_script()).c_str(),
                               WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    GtkWidget *view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, nullptr));
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "brindlecote://localhost/studio");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

// ---- start-up: spawn, wait for one line on a pipe, kill ----

struct Environment {
    Environment() {
        // mkdtemp replaces the six X characters in place, so it needs a writable string of its
        // own; root then takes the finished name, for example /tmp/bench-a1B2c3.
        std::string model = (std::filesystem::temp_directory_path() / "bench-XXXXXX").string();
        root = mkdtemp(model.data());
    }
    // Deletes the whole tree at the end of the scope. In time_to_first_command the child has been
    // killed and reaped by then, so it cannot write into a folder being removed.
    ~Environment() { std::filesystem::remove_all(root); }
    std::filesystem::path root;
};

// Starts `argv` with fresh folders; returns the milliseconds until a line containing `mark`
// arrives on the child's stdout (bare window) or on the record FIFO (the program), or -1.
double time_to_first_command(const std::vector<std::string> &arguments, bool program,
                             const char *mark) {
    Environment env;
    const auto fifo = env.root / "registro";
    mkfifo(fifo.c_str(), 0600);
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return -1;
    auto environment =
        brindlecote::test::fresh_environment(env.root, {"DISPLAY", "XAUTHORITY", "PATH"});
    if (program)
        environment.push_back("BRINDLECOTE_TEST_LOG=" + fifo.string());
    auto copy = arguments;
    auto argv = brindlecote::test::c_strings(copy);
    auto envp = brindlecote::test::c_strings(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);

    const auto start_at = steady::now();
    pid_t pid = -1;
    // posix_spawn does not search PATH, so the first argument has to be a usable path to the
    // executable.
    const int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (r != 0)
        return -1;
    // The FIFO opens once the program opens it for writing.
    const int fd = program ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : pipe_fds[0];
    // Gathers all output so far, so a mark split between two reads, such as "first-com" and
    // "mand", is still found.
    std::string read_text;
    double ms = -1;
    // Ends at the mark or after 60 seconds, which leaves -1. The 100 ms poll limit brings the loop
    // back to the deadline test even when nothing arrives.
    while (steady::now() - start_at < 60s && ms < 0) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char block[4096];
        const ssize_t n = read(fd, block, sizeof(block));
        if (n <= 0) {
            // A read gives 0 when no writer is left and can fail with no data on the non-blocking
            // FIFO. A closed writer makes poll return at once, so this pause keeps the loop from
            // spinning.
            std::this_thread::sleep_for(2ms);
            continue;
        }
        read_text.append(block, static_cast<std::size_t>(n));
        if (read_text.find(mark) != std::string::npos)
            ms = std::chrono::duration<double, std::milli>(steady::now() - start_at).count();
    }
    // Needed after success too, since the window stays open. Waiting for the child reaps it and
    // makes sure it is gone before the next start is timed.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // For the real program fd is the FIFO, a descriptor of its own; for the bare window it is the
    // pipe's read end, which the next close handles, so closing it here would close it twice.
    if (program)
        close(fd);
    close(pipe_fds[0]);
    return ms;
}

// ---- round trip inside the real window ----

constexpr const char *script_round_trip = R"JS(
(async () => {
  const rounds = 15, perRound = 40;
  const cmd = [], fil = [];
  const measure = async (f) => { const t0 = performance.now(); for (let i = 0; i < perRound; i++) await f(); return (performance.now() - t0) / perRound; };
  const command = () => fetch('/ipc/app_idioma', {method: 'POST', headers: {'content-type': 'application/json'}, body: '{"lang":"en"}'}).then(r => r.text());
  const file = () => fetch('/index.html').then(r => r.text());
  await measure(command); await measure(file);
  for (let i = 0; i < rounds; i++) { cmd.push(await measure(command)); fil.push(await measure(file)); }
  const median = (v) => { v.sort((a, b) => a - b); return v[v.length >> 1]; };
  window.__bench = JSON.stringify({command: median(cmd), file: median(fil)});
})();
'';
)JS";

// Opens the real window in this process and fills both figures with milliseconds per request. They
// count only when it returns 0.
int round_trip(int argc, char **argv, double &command_ms, double &file_ms) {
    using namespace brindlecote;
    auto p = GtkPlatform::start(argc, argv);
    if (!p)
        return 1;
    auto context = contexto_gerado();
    if (!context)
        return 1;
    // Keeps the platform pointer, so p is declared first and thereby destroyed after the
    // application.
    Application application(p->get());
    Environment env;
    const WindowConfig &jc = context->window;
    WindowOptions options =
        desktop_window_options(jc, std::string(jc.address), env.root / "data", env.root / "cache");
    if (!(*p)->create_window(std::move(options), desktop_handler(*context, application)))
        return 1;
    (*p)->mostrar_janela();
    GtkPlatform &window = **p;
    std::string result;
    std::thread driver([&] {
        auto evaluate = [&](const std::string &s) {
            // Shared between this call and the callback, so the promise still exists while
            // set_value finishes, even if get has already returned.
            auto pr = std::make_shared<std::promise<std::string>>();
            auto f = pr->get_future();
            window.evaluate_script(s, [pr](std::string r) { pr->set_value(r); });
            return f.get();
        };
        // Wait until the page has booted (its first command answered), then measure.
        for (int i = 0;
             i < 600 && evaluate("document.documentElement.dataset.bridge || ''") != "ok"; ++i)
            std::this_thread::sleep_for(50ms);
        // The script gives back an empty string at once while its async part runs on, so the
        // figures are collected by polling window.__bench, up to 2400 times with 50 ms pauses,
        // about two minutes.
        evaluate(script_round_trip);
        for (int i = 0; i < 2400 && result.empty(); ++i) {
            result = evaluate("window.__bench || ''");
            std::this_thread::sleep_for(50ms);
        }
        window.quit(0);
    });
    window.run();
    driver.join();
    // Matches the exact text JSON.stringify produces: no spaces, command before file.
    // {"command":0.5,"file":0.25} gives two conversions; an empty result gives none and fails.
    if (std::sscanf(result.c_str(), "{\"command\":%lf,\"file\":%lf}", &command_ms, &file_ms) != 2)
        return 1;
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::string(argv[1]) == "--bare")
        return bare_window(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <path of the brindlecote executable>\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1];
    // The link names this very executable, so the bare start works whatever argv[0] holds and
    // without a PATH search.
    const std::string me = std::filesystem::read_symlink("/proc/self/exe").string();

    constexpr int repeats = 7;
    std::vector<double> real, bare;
    for (int i = 0; i < repeats; ++i) {
        real.push_back(time_to_first_command({program}, true, "command app_idioma"));
        bare.push_back(time_to_first_command({me, "--bare"}, false, "first-command"));
    }
    // -1 marks a start that never gave its mark. One is enough to stop, since it would count as
    // the fastest sample and shift the median.
    if (std::count(real.begin(), real.end(), -1.0) + std::count(bare.begin(), bare.end(), -1.0)) {
        std::fprintf(stderr, "a start did not reach its first command\n");
        return 1;
    }
    double command = 0, file = 0;
    if (round_trip(argc, argv, command, file) != 0) {
        std::fprintf(stderr, "the round-trip run did not finish\n");
        return 1;
    }
    const double mr = median(real), mn = median(bare);
    std::printf("round trip, median of 15 rounds of 40 sequential requests:\n");
    std::printf("  command app_idioma  %8.3f ms\n  static /index.html  %8.3f ms\n", command, file);
    // Both goals include their limit: 3 ms against 2 ms is 1.5 and meets the first, 260 ms against
    // 200 ms is 1.3 and misses the second.
    const bool round_trip_met = command / file <= 1.5, start_met = mr / mn <= 1.2;
    std::printf("  ratio %.2fx (goal <= 1.5x: %s)\n", command / file,
                round_trip_met ? "met" : "MISSED");
    std::printf("start to first command, median of %d starts each:\n", repeats);
    std::printf("  brindlecote         %8.1f ms\n  bare WebKitGTK      %8.1f ms\n", mr, mn);
    std::printf("  ratio %.2fx (goal <= 1.2x: %s)\n", mr / mn, start_met ? "met" : "MISSED");
    return round_trip_met && start_met ? 0 : 1;
}
