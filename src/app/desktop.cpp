// The desktop role: assembles the application in its fixed order (the generated configuration
// on its own 8 MiB-stack thread, then the single-instance guard, GTK with dialogs and opener,
// start at login, managed states and the dispatcher, the hidden main window) and runs the GTK
// loop. The configuration comes before anything needs a display, so that its failure ends the
// process with its own exit code anywhere. Fatal start-up failures write one line to standard
// error and abort.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <pthread.h>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/app_commands.hpp"
#include "app/app_config.hpp"
#include "app/application.hpp"
#include "app/desktop.hpp"
#include "app/icon_data.hpp"
#include "app/language.hpp"
#include "app/lifecycle.hpp"
#include "app/mode.hpp"
#include "company/host/host.hpp"
#include "config.hpp"
#include "embedded/bridge.hpp"
#include "ipc/http.hpp"
#include "mcp/exchange.hpp"
#include "platform/data_dir.hpp"
#include "platform/linux/autostart.hpp"
#include "platform/linux/indicator_tray.hpp"
#include "platform/linux/single_instance.hpp"
#include "platform/linux/test_log.hpp"
#include "platform/linux/webview_window.hpp"

namespace brindlecote {

namespace {

constexpr std::size_t configuration_stack = 8u * 1024 * 1024;

[[noreturn]] void fatal(const std::string &line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::abort();
}

// Creates the generated configuration on a short-lived thread with an 8 MiB stack and waits.
// None when creating it failed; aborts when the thread cannot be started.
std::optional<GeneratedContext> configuration_on_thread() {
    struct Job {
        std::optional<GeneratedContext> context;
        std::string err;
    } job;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, configuration_stack);
    pthread_t thread;
    const int r = pthread_create(
        &thread, &attributes,
        [](void *data) -> void * {
            auto &t = *static_cast<Job *>(data);
            try {
                if (auto c = contexto_gerado())
                    t.context = std::move(*c);
                else
                    t.err = c.error().detail;
            } catch (const std::exception &ex) {
                t.err = ex.what();
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    if (r != 0)
        fatal(std::string("brindlecote: cannot start the configuration thread: ") +
              std::strerror(r));
    pthread_join(thread, nullptr);
    if (!job.context)
        std::fprintf(stderr, "brindlecote: creating the configuration failed: %s\n",
                     job.err.c_str());
    return std::move(job.context);
}

SchemeResponse respond_file(const GeneratedContext &config, std::string_view path) {
    ServedFile s = serve_from(*config.files, path);
    if (s.path.empty())
        return {500, "text/plain; charset=utf-8", "broken page\n", {}};
    SchemeResponse r{
        200, std::string(s.mime), std::move(s.bytes), {{"X-Content-Type-Options", "nosniff"}}};
    if (s.document) {
        r.headers.emplace_back("Content-Security-Policy", config.policy);
        r.headers.emplace_back("Cache-Control", "no-cache");
    }
    return r;
}

SchemeResponse json_reply(bool ok, std::string body) {
    return {ok ? status_resolved : status_rejected,
            "application/json",
            std::move(body),
            {{"Cache-Control", "no-store"}}};
}

// A command request of the main view: through the HTTP-shaped channel to the dispatcher; the
// answer comes back from whichever thread answers.
void respond_command(Application &application, SchemeRequest p, ResponseSink respond) {
    auto request = request_from_http(
        {std::move(p.method), std::move(p.path), std::move(p.headers), std::move(p.body)});
    if (!request) {
        respond(json_reply(false, json(request.error().code).dump()));
        return;
    }
    std::string name = request->command;
    application.serve(std::move(*request), [respond = std::move(respond),
                                            name = std::move(name)](bool ok, std::string body) {
        if (test_log_active())
            test_log("command " + name + (ok ? " 200 " : " 400 ") + body);
        respond(json_reply(ok, std::move(body)));
    });
}

} // namespace

WindowOptions desktop_window_options(const WindowConfig &window, std::string address,
                                     std::filesystem::path data, std::filesystem::path cache) {
    return WindowOptions{std::string(window.title),
                         window.width,
                         window.height,
                         window.min_width,
                         window.min_height,
                         std::move(address),
                         std::move(data),
                         std::move(cache),
                         std::string(bridge_script()),
                         {}};
}

SchemeHandler desktop_handler(const GeneratedContext &config, Application &application) {
    return {[&config](std::string_view path) { return respond_file(config, path); },
            [&application](SchemeRequest p, ResponseSink r) {
                respond_command(application, std::move(p), std::move(r));
            },
            [](std::string_view path) { return max_body_bytes(path); }};
}

namespace {

constexpr auto tray_refresh = std::chrono::seconds(30);

// The start-up thread: turns the company server on again when it was on at the last exit (the
// host signs in and the tray follows through the host's change hook), then, after a start at
// login, shows the window when there is no server to keep in the tray. Afterwards it refreshes
// the tray now and then, so a change of membership shows. Lives as long as the process.
void start_startup_task(App &app, GtkPlatform &window, bool background) {
    try {
        std::thread([&app, &window, background] {
            pthread_setname_np(pthread_self(), "startup");
            if (app.company_host != nullptr)
                company::resume_at_startup(*app.company_host, app.company_member);
            else
                montar_bandeja(app);
            const bool running =
                app.company_host != nullptr && company::servidor_rodando(*app.company_host);
            // Queued behind the tray work the rebuild queued, so the tray's state is known; not
            // waited for, as the main loop may not run yet. A server whose tray no desktop shows
            // would leave nothing on screen, so the window then shows as if no server ran.
            on_main_thread([&window, background, running] {
                if (window_at_start(background, running && window.tray_present()) ==
                    WindowAtStart::by_startup_task)
                    window.mostrar_janela();
                test_log("startup done");
            });
            for (;;) {
                std::this_thread::sleep_for(tray_refresh);
                montar_bandeja(app);
            }
        }).detach();
    } catch (const std::system_error &ex) {
        fatal(std::string("brindlecote: cannot start the start-up thread: ") + ex.what());
    }
}

// The tray's items: "abrir" shows the window; "sair" stops a running server off the main thread
// (the stop waits for the server's thread) and then ends the program with code 0, leaving
// `servidor.json` as it is so that the next start turns the server on again.
// Stops a running server off the main thread (the stop waits for the server's thread), then
// ends the program with code 0, leaving `servidor.json` as it is.
void stop_and_quit(App &app, GtkPlatform &window) {
    try {
        std::thread([&app, &window] {
            if (app.company_host != nullptr)
                company::stop_on_exit(*app.company_host);
            window.quit(0);
        }).detach();
    } catch (const std::system_error &) {
        window.quit(0);
    }
}

std::unique_ptr<TrayBackend> make_tray(App &app, GtkPlatform &window) {
    return std::make_unique<IndicatorTray>(
        std::string(tray_id), std::string(tray_tooltip), config::identifier,
        [&window] { window.mostrar_janela(); }, [&app, &window] { stop_and_quit(app, window); });
}

std::string current_dir() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string() : p.string();
}

} // namespace

int run_desktop(int argc, char **argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const bool background = tem_background(arguments);

    // The generated configuration, built on a short-lived thread of its own.
    auto configuration = configuration_on_thread();
    if (!configuration)
        return 101;

    // Single-instance guard: a second launch hands over and ends before anything else starts.
    // A running copy that takes the hand-over but never answers is a failure of the build.
    std::unique_ptr<InstanceGuard> guard;
    if (auto dir = InstanceGuard::default_dir()) {
        auto taken = InstanceGuard::take(*dir, config::identifier, arguments, current_dir());
        if (!taken && taken.error().code == "no-answer")
            fatal("error while running the Brindlecote app: " + taken.error().detail);
        if (taken && !*taken)
            return 0;
        if (taken)
            guard = std::move(*taken);
        else // without the guard the program still works; a second copy would run beside it
            std::fprintf(stderr, "brindlecote: single-instance guard: %s\n",
                         taken.error().detail.c_str());
    }

    // Native dialogs and the opener (the updater comes with the update command).
    auto platform = GtkPlatform::start(argc, argv);
    if (!platform)
        fatal("error while running the Brindlecote app: " + platform.error().detail);

    // Start at login, with the launcher argument "--background"; only registered here.
    std::optional<XdgAutostart> autostart;
    if (auto entry = XdgAutostart::default_entry()) {
        std::error_code ec;
        auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec)
            autostart.emplace(*entry, executable, std::vector<std::string>{"--background"},
                              application_icon_pngs(), user_icon_dir().value_or(""));
    }

    // Managed states and the dispatcher behind the runtime.
    Application application(platform->get());
    if (autostart)
        application.app().login_start = &*autostart;

    // The main window, created hidden.
    const auto data = app_data_dir();
    if (!data)
        fatal("brindlecote: creating the main window failed: the application-data folder cannot "
              "be determined (HOME is not set)");
    const WindowConfig &jc = configuration->window;
    WindowOptions options = desktop_window_options(jc, std::string(jc.address), *data / "webview",
                                                   *data / "webview-cache");
    options.icons = application_icon_pngs();
    options.page_when_shown = true;
    auto created = (*platform)->create_window(std::move(options),
                                              desktop_handler(*configuration, application));
    if (!created)
        fatal("brindlecote: creating the main window failed: " + created.error().detail);

    GtkPlatform &window = **platform;
    App &app = application.app();
    window.set_tray(make_tray(app, window));
    // A close request hides the window only while the server runs and its tray is really shown;
    // with no tray the user chooses between keeping the window and stopping the server. Closing
    // then stops it as the tray's quit does, leaving `servidor.json` saying on, so the next
    // start of the program turns it on again.
    window.set_close_rule(
        [&app](bool tray_present) {
            const bool running =
                app.company_host != nullptr && company::servidor_rodando(*app.company_host);
            switch (on_close_request(running, tray_present)) {
            case CloseAction::hide:
                return CloseRequest::hide;
            case CloseAction::ask:
                return CloseRequest::ask;
            case CloseAction::close:
                break;
            }
            return CloseRequest::close;
        },
        [&app] {
            auto texts = close_texts(app.language == nullptr || app.language->portuguese());
            return CloseQuestion{std::move(texts.text), std::move(texts.keep),
                                 std::move(texts.close)};
        },
        [&app, &window] { stop_and_quit(app, window); });
    // The folder dialog speaks the page's language (Portuguese until the page has said).
    window.set_folder_dialog_texts([&app] {
        auto labels = folder_dialog_labels(app.language == nullptr || app.language->portuguese());
        return DialogTexts{std::move(labels.title), std::move(labels.accept),
                           std::move(labels.cancel)};
    });
    if (guard)
        guard->listen_for([&window](SecondInstance s) {
            if (!tem_background(s.arguments))
                window.mostrar_janela();
            test_log("second instance");
        });
    // An ordinary start shows the window before any company work begins.
    if (window_at_start(background, false) == WindowAtStart::by_setup)
        window.mostrar_janela();
    // The page waits for the window's first showing, except while the AI integration is on:
    // then the assistant's requests and script proposals need the page's runner and watcher
    // even with the window hidden in the tray.
    if (const auto exchange = mcp::pasta_mcp(*data); exchange && mcp::integracao_ligada(*exchange))
        window.start_page();
    start_startup_task(app, window, background);

    const int status_code = window.run();
    // Worker threads may still wait on the finished loop: end here, as the loop's exit asks.
    std::fflush(nullptr);
    std::_Exit(status_code);
}

} // namespace brindlecote
