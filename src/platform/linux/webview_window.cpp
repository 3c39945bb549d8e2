// The one translation unit that includes GTK and WebKitGTK: window, web view, custom scheme,
// navigation policy, dialogs and the opener.
#include "platform/linux/webview_window.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <future>
#include <thread>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/linux/gstreamer_reencoder.hpp"
#include "platform/linux/test_log.hpp"
#include "platform/linux/view_rules.hpp"

namespace brindlecote {

namespace {

// The thread that initialised GTK; GTK calls happen there only.
std::thread::id g_main_thread;
std::atomic<bool> g_loop_running{false};

gboolean run_task(gpointer data) {
    (*static_cast<std::function<void()> *>(data))();
    return G_SOURCE_REMOVE;
}

void release_task(gpointer data) {
    delete static_cast<std::function<void()> *>(data);
}

bool on_main_now() {
    return std::this_thread::get_id() == g_main_thread;
}

// Runs `f` on the main thread and waits for its result. While the loop is not running (before
// start or after the end) nothing would ever run it: `reserve` is returned instead.
template <class T, class F> T on_main_and_wait(F f, T reserve) {
    if (on_main_now())
        return f();
    if (!g_loop_running.load())
        return reserve;
    auto prom = std::make_shared<std::promise<T>>();
    auto fut = prom->get_future();
    on_main_thread([prom, f = std::move(f)]() mutable { prom->set_value(f()); });
    return fut.get();
}

std::string lower_case(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Finishes a scheme request on the main thread with `r`; holds its own reference.
void finish(WebKitURISchemeRequest *request, SchemeResponse r) {
    auto *bytes = g_bytes_new(r.body.data(), r.body.size());
    GInputStream *stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse *response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(r.body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
    if (!r.mime.empty())
        webkit_uri_scheme_response_set_content_type(response, r.mime.c_str());
    SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Headers given here replace the response's own, the content type included: without it
    // WebKit refuses module scripts.
    if (!r.mime.empty())
        soup_message_headers_replace(headers, "Content-Type", r.mime.c_str());
    for (const auto &[name, value] : r.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers); // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

SchemeResponse plain_text(int status, std::string body) {
    return {status, "text/plain; charset=utf-8", std::move(body), {{"Cache-Control", "no-store"}}};
}

// The body of a request, read whole up to `limit` bytes; none when it is longer. WebKit hands
// fetch bodies over as in-memory streams.
std::optional<std::string> read_body(WebKitURISchemeRequest *request, std::size_t limit) {
    std::string body;
    GInputStream *stream = webkit_uri_scheme_request_get_http_body(request);
    if (stream == nullptr)
        return body;
    char block[65536];
    bool over = false;
    for (;;) {
        const gssize n = g_input_stream_read(stream, block, sizeof(block), nullptr, nullptr);
        if (n <= 0)
            break;
        if (static_cast<std::size_t>(n) > limit - body.size()) {
            over = true;
            break;
        }
        body.append(block, static_cast<std::size_t>(n));
    }
    g_object_unref(stream);
    if (over)
        return std::nullopt;
    return body;
}

// One request in flight: answered once, on the main thread, whichever thread answers. A request
// dropped unanswered is finished with an error so the page's fetch never hangs.
struct RequestInFlight {
    explicit RequestInFlight(WebKitURISchemeRequest *p)
        : request(static_cast<WebKitURISchemeRequest *>(g_object_ref(p))) {}
    ~RequestInFlight() {
        WebKitURISchemeRequest *p = request;
        if (!answered.exchange(true)) {
            on_main_thread([p] {
                finish(p, plain_text(500, "\"failed\""));
                g_object_unref(p);
            });
            return;
        }
        on_main_thread([p] { g_object_unref(p); });
    }
    void respond(SchemeResponse r) {
        if (answered.exchange(true))
            return;
        g_object_ref(request);
        on_main_thread([p = request, r = std::move(r)]() mutable {
            finish(p, std::move(r));
            g_object_unref(p);
        });
    }
    WebKitURISchemeRequest *request;
    std::atomic<bool> answered{false};
};

// The result of a script run in the page, as text; "" when it failed. `cancelled` tells
// whether the run was cancelled (its window is gone).
std::string script_result(GObject *source, GAsyncResult *result, bool *cancelled = nullptr) {
    GError *error = nullptr;
    JSCValue *value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (cancelled != nullptr)
        *cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    if (value == nullptr)
        return {};
    char *t = jsc_value_to_string(value);
    std::string text = t != nullptr ? t : "";
    g_free(t);
    g_object_unref(value);
    return text;
}

// Hands an address to the system's default handler, as an argument (never a shell string).
Result<void> launch(const std::string &uri) {
    if (test_log_active()) {
        // Tests see what would open; nothing leaves the machine.
        test_log("opened " + uri);
        return {};
    }
    GError *error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
        std::string detail = error != nullptr ? error->message : "";
        g_clear_error(&error);
        return fail("failed", detail);
    }
    return {};
}

// Gives `window`, and every window made after it, the icon's pictures; a picture that does not
// decode is left out.
void set_icons(GtkWindow *window, const std::vector<IconPicture> &icons) {
    GList *list = nullptr;
    for (const auto &icon : icons) {
        GdkPixbufLoader *loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        if (loader == nullptr)
            continue;
        const auto *bytes = reinterpret_cast<const guchar *>(icon.png.data());
        if (gdk_pixbuf_loader_write(loader, bytes, icon.png.size(), nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr)) {
            if (GdkPixbuf *p = gdk_pixbuf_loader_get_pixbuf(loader))
                list = g_list_append(list, g_object_ref(p));
        } else {
            gdk_pixbuf_loader_close(loader, nullptr);
        }
        g_object_unref(loader);
    }
    if (list == nullptr)
        return;
    gtk_window_set_icon_list(window, list);
    gtk_window_set_default_icon_list(list);
    test_log("window icon " + std::to_string(g_list_length(list)));
    g_list_free_full(list, g_object_unref);
}

} // namespace

void on_main_thread(std::function<void()> task) {
    auto *queued = new std::function<void()>(std::move(task));
    if (on_main_now()) {
        run_task(queued);
        release_task(queued);
        return;
    }
    // Always queued from other threads, also before the loop runs: invoking the main context
    // while nobody owns it would run the task right there, off the main thread.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, queued, release_task);
}

struct GtkPlatform::State {
    GtkWidget *window = nullptr;
    WebKitWebView *view = nullptr;
    WebKitWebContext *context = nullptr;
    SchemeHandler handler;
    int exit_code = 0;
    std::string page_mark; // the page's boot mark last recorded for the tests
    GCancellable *observation = g_cancellable_new(); // cancelled when the window goes
    guint next_observation = 0;
    std::unique_ptr<TrayBackend> tray;
    std::function<CloseRequest(bool)> close_rule;
    std::function<CloseQuestion()> close_question;
    std::function<void()> on_close;
    bool asking = false; // the close question is open: further close requests wait for it
    std::function<DialogTexts()> folder_texts;
    WindowOptions options;     // kept for a view made later
    bool page_started = false; // the view was made (or failed to be): never twice

    Result<void> make_view();

    static void on_scheme_request(WebKitURISchemeRequest *request, gpointer data);
    static gboolean on_decide(WebKitWebView *view, WebKitPolicyDecision *decision,
                              WebKitPolicyDecisionType kind, gpointer data);
    static void on_destroy(GtkWidget *, gpointer data);
    static gboolean on_delete(GtkWidget *, GdkEvent *, gpointer data);
    static void on_load(WebKitWebView *view, WebKitLoadEvent event, gpointer data);
    void watch_page();
    void open_outside(const std::string &uri);
};

void GtkPlatform::State::on_scheme_request(WebKitURISchemeRequest *request, gpointer data) {
    auto &e = *static_cast<State *>(data);
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    const char *c_path = webkit_uri_scheme_request_get_path(request);
    const std::string file_path = c_path != nullptr ? c_path : "/";
    const char *c_method = webkit_uri_scheme_request_get_http_method(request);
    const std::string method = c_method != nullptr ? c_method : "GET";
    if (!is_own_origin(uri)) {
        finish(request, plain_text(404, "not found\n"));
        return;
    }
    SoupMessageHeaders *headers = webkit_uri_scheme_request_get_http_headers(request);
    if (file_path.starts_with("/ipc/")) {
        WebKitWebView *view = webkit_uri_scheme_request_get_web_view(request);
        const char *view_uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
        const char *origin =
            headers != nullptr ? soup_message_headers_get_one(headers, "Origin") : nullptr;
        if (!command_allowed(view != nullptr && view == e.view, view_uri != nullptr ? view_uri : "",
                             origin != nullptr ? origin : "")) {
            test_log("refused " + file_path);
            finish(request, plain_text(403, "\"forbidden\""));
            return;
        }
        SchemeRequest p;
        p.method = method;
        p.path = file_path;
        if (headers != nullptr) {
            SoupMessageHeadersIter it;
            soup_message_headers_iter_init(&it, headers);
            const char *name = nullptr;
            const char *value = nullptr;
            while (soup_message_headers_iter_next(&it, &name, &value))
                p.headers[lower_case(name)] = value;
        }
        auto body = read_body(request, e.handler.body_limit ? e.handler.body_limit(file_path)
                                                            : std::string::npos);
        if (!body) {
            finish(request,
                   {413, "application/json", "\"too-big\"", {{"Cache-Control", "no-store"}}});
            return;
        }
        p.body = std::move(*body);
        auto in_flight = std::make_shared<RequestInFlight>(request);
        e.handler.command(std::move(p), [in_flight](SchemeResponse r) mutable {
            in_flight->respond(std::move(r));
        });
        return;
    }
    if (method != "GET" && method != "HEAD") {
        finish(request, plain_text(405, "method not allowed\n"));
        return;
    }
    SchemeResponse r = e.handler.file(file_path);
    if (method == "HEAD")
        r.body.clear();
    finish(request, std::move(r));
}

void GtkPlatform::State::open_outside(const std::string &uri) {
    [[maybe_unused]] auto opened = launch(uri); // a refused navigation has no one to tell
}

gboolean GtkPlatform::State::on_decide(WebKitWebView *, WebKitPolicyDecision *decision,
                                       WebKitPolicyDecisionType kind, gpointer data) {
    auto &e = *static_cast<State *>(data);
    if (kind == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE; // the default: show what the scheme answered
    auto *navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction *action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest *request = webkit_navigation_action_get_request(action);
    const std::string uri = webkit_uri_request_get_uri(request);
    const Navigation n = decide_navigation(uri);
    // The page has one window: a new-window request never opens one, not even for the page.
    if (n == Navigation::allow && kind == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    if (n == Navigation::open_outside)
        e.open_outside(uri);
    else
        test_log("navigation refused " + uri);
    return TRUE;
}

void GtkPlatform::State::on_destroy(GtkWidget *, gpointer data) {
    auto &e = *static_cast<State *>(data);
    e.window = nullptr;
    e.view = nullptr;
    gtk_main_quit();
}

// A close request: hidden or closed as the rule says (the tray brings a hidden window back), or
// first a question in a modal dialog. Closing is the default, which destroys the window and so
// ends the loop.
gboolean GtkPlatform::State::on_delete(GtkWidget *window, GdkEvent *, gpointer data) {
    auto &e = *static_cast<State *>(data);
    const bool tray = e.tray != nullptr && e.tray->present();
    const CloseRequest request = e.close_rule ? e.close_rule(tray) : CloseRequest::close;
    if (request == CloseRequest::close) {
        test_log("window closed");
        return FALSE;
    }
    if (request == CloseRequest::hide) {
        gtk_widget_hide(window);
        test_log("window hidden");
        return TRUE;
    }
    if (e.asking)
        return TRUE;
    const CloseQuestion q = e.close_question ? e.close_question() : CloseQuestion{};
    GtkWidget *dialog = gtk_message_dialog_new(
        GTK_WINDOW(window),
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", q.text.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), q.keep.c_str(), GTK_RESPONSE_CANCEL, q.close.c_str(),
                           GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    test_log("close asked");
    e.asking = true;
    const int answer = gtk_dialog_run(GTK_DIALOG(dialog));
    e.asking = false;
    gtk_widget_destroy(dialog);
    if (answer != GTK_RESPONSE_ACCEPT) {
        test_log("close kept");
        return TRUE;
    }
    gtk_widget_hide(window);
    test_log("window closed");
    if (e.on_close)
        e.on_close();
    else
        gtk_main_quit();
    return TRUE;
}

// For the tests only: once a page has loaded, watch the boot mark the page sets on its root
// element (data-bridge) and record each new value.
void GtkPlatform::State::on_load(WebKitWebView *, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED)
        static_cast<State *>(data)->watch_page();
}

void GtkPlatform::State::watch_page() {
    if (view == nullptr)
        return;
    next_observation = 0;
    webkit_web_view_evaluate_javascript(
        view, "document.documentElement.dataset.bridge || ''", -1, nullptr, nullptr, observation,
        [](GObject *source, GAsyncResult *result, gpointer data) {
            bool cancelled = false;
            const std::string mark = script_result(source, result, &cancelled);
            if (cancelled)
                return; // the window and its state are gone
            auto &e = *static_cast<State *>(data);
            if (!mark.empty() && mark != e.page_mark) {
                e.page_mark = mark;
                test_log("page " + mark);
            }
            if (!mark.starts_with("ok") && !mark.starts_with("failed") && e.next_observation == 0)
                e.next_observation = g_timeout_add(
                    50,
                    [](gpointer d) {
                        static_cast<State *>(d)->watch_page();
                        return G_SOURCE_REMOVE;
                    },
                    &e);
        },
        this);
}

GtkPlatform::GtkPlatform() : m_state(std::make_unique<State>()) {}

GtkPlatform::~GtkPlatform() {
    m_state->tray.reset();
    g_cancellable_cancel(m_state->observation);
    g_object_unref(m_state->observation);
    if (m_state->next_observation != 0)
        g_source_remove(m_state->next_observation);
    if (m_state->window != nullptr) {
        g_signal_handlers_disconnect_by_data(m_state->window, m_state.get());
        gtk_widget_destroy(m_state->window);
    }
    if (m_state->context != nullptr)
        g_object_unref(m_state->context);
}

Result<std::unique_ptr<GtkPlatform>> GtkPlatform::start(int &argc, char **&argv) {
    if (!gtk_init_check(&argc, &argv))
        return fail("no-display", "cannot open the display");
    g_main_thread = std::this_thread::get_id();
    return std::unique_ptr<GtkPlatform>(new GtkPlatform());
}

Result<void> GtkPlatform::State::make_view() {
    page_started = true;
    // Website data (local storage, caches) in the program's own folders, kept across runs.
    WebKitWebsiteDataManager *data_manager = webkit_website_data_manager_new(
        "base-data-directory", options.web_data_dir.c_str(), "base-cache-directory",
        options.web_cache_dir.c_str(), nullptr);
    context = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);
    webkit_web_context_register_uri_scheme(context, own_scheme.data(), &State::on_scheme_request,
                                           this, nullptr);
    WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, own_scheme.data());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, own_scheme.data());

    // The bridge script, before any script of the page, in the top frame of our origin only.
    WebKitUserContentManager *content = webkit_user_content_manager_new();
    const gchar *allowed_ones[] = {"brindlecote://localhost/*", nullptr};
    WebKitUserScript *bridge =
        webkit_user_script_new(options.start_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed_ones, nullptr);
    webkit_user_content_manager_add_script(content, bridge);
    webkit_user_script_unref(bridge);

    WebKitSettings *settings = webkit_settings_new_with_settings(
        "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
        "enable-back-forward-navigation-gestures", FALSE, nullptr);

    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                        "user-content-manager", content, "settings", settings,
                                        nullptr));
    if (test_log_active()) // the page's console on standard output, for failing tests
        webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    g_object_unref(content);
    g_object_unref(settings);
    if (view == nullptr)
        return fail("failed", "cannot create the web view");
    g_signal_connect(view, "decide-policy", G_CALLBACK(&State::on_decide), this);
    if (test_log_active()) {
        g_signal_connect(view, "load-changed", G_CALLBACK(&State::on_load), this);
        test_log("page started");
    }
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    const std::string start_at = std::string(own_origin) + options.address;
    webkit_web_view_load_uri(view, start_at.c_str());
    return {};
}

Result<void> GtkPlatform::create_window(WindowOptions options, SchemeHandler handler) {
    auto &e = *m_state;
    e.handler = std::move(handler);
    e.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(e.window), options.title.c_str());
    set_icons(GTK_WINDOW(e.window), options.icons);
    options.icons.clear(); // the window and its dialogs have them now
    gtk_window_set_default_size(GTK_WINDOW(e.window), options.width, options.height);
    GdkGeometry minimum{};
    minimum.min_width = options.min_width;
    minimum.min_height = options.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(e.window), nullptr, &minimum, GDK_HINT_MIN_SIZE);
    g_signal_connect(e.window, "destroy", G_CALLBACK(&State::on_destroy), &e);
    g_signal_connect(e.window, "delete-event", G_CALLBACK(&State::on_delete), &e);
    e.options = std::move(options);
    if (e.options.page_when_shown)
        return {};
    return e.make_view();
}

void GtkPlatform::start_page() {
    on_main_thread([this] {
        auto &e = *m_state;
        if (e.page_started || e.window == nullptr)
            return;
        if (auto made = e.make_view(); !made) {
            std::fprintf(stderr, "brindlecote: %s\n", made.error().detail.c_str());
            std::fflush(stderr);
        }
    });
}

int GtkPlatform::run() {
    g_loop_running = true;
    gtk_main();
    g_loop_running = false;
    return m_state->exit_code;
}

// Not waited for: asked before the loop runs (a second launch handed over meanwhile), the
// window is shown as soon as the loop starts.
void GtkPlatform::mostrar_janela() {
    start_page(); // queued first, so the page is on its way when the window maps
    on_main_thread([this] {
        if (GtkWidget *j = m_state->window) {
            gtk_window_deiconify(GTK_WINDOW(j));
            gtk_widget_show(j);
            gtk_window_present(GTK_WINDOW(j));
            test_log("window shown");
        }
    });
}

void GtkPlatform::update_tray(bool wanted, TrayLabels labels) {
    on_main_thread([this, wanted, labels = std::move(labels)] {
        if (m_state->tray == nullptr)
            return;
        const std::string error = sync_tray(*m_state->tray, wanted, labels);
        if (!error.empty()) {
            std::fprintf(stderr, "bandeja: %s\n", error.c_str());
            std::fflush(stderr);
        }
    });
}

void GtkPlatform::set_tray(std::unique_ptr<TrayBackend> tray) {
    m_state->tray = std::move(tray);
}

bool GtkPlatform::tray_present() const {
    return m_state->tray != nullptr && m_state->tray->present();
}

void GtkPlatform::set_close_rule(std::function<CloseRequest(bool tray_present)> rule,
                                 std::function<CloseQuestion()> question,
                                 std::function<void()> on_close) {
    m_state->close_rule = std::move(rule);
    m_state->close_question = std::move(question);
    m_state->on_close = std::move(on_close);
}

void GtkPlatform::set_folder_dialog_texts(std::function<DialogTexts()> texts) {
    m_state->folder_texts = std::move(texts);
}

void GtkPlatform::quit(int code) {
    on_main_thread([this, code] {
        m_state->exit_code = code;
        gtk_main_quit();
    });
}

namespace {

// Runs a native file dialog; the chosen path, or "" when the user cancels.
// What a file dialog answered: whether the user accepted a choice, and its local path (empty
// when the choice has none).
struct DialogChoice {
    bool accepted = false;
    std::string path;
};

DialogChoice run_dialog(GtkWindow *parent, GtkFileChooserAction action, const std::string &name,
                        const DialogTexts &texts = {}) {
    const auto or_none = [](const std::string &s) { return s.empty() ? nullptr : s.c_str(); };
    GtkFileChooserNative *dialog = gtk_file_chooser_native_new(
        or_none(texts.title), parent, action, or_none(texts.accept), or_none(texts.cancel));
    auto *selector = GTK_FILE_CHOOSER(dialog);
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
        gtk_file_chooser_set_do_overwrite_confirmation(selector, TRUE);
        gtk_file_chooser_set_current_name(selector, name.c_str());
    }
    DialogChoice choice;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        choice.accepted = true;
        // No file name for a place that has no local path.
        if (char *file = gtk_file_chooser_get_filename(selector)) {
            choice.path = file;
            g_free(file);
        }
    }
    g_object_unref(dialog);
    return choice;
}

std::optional<std::filesystem::path> path_or_none(const DialogChoice &choice) {
    if (choice.path.empty())
        return std::nullopt;
    return std::filesystem::path(choice.path);
}

} // namespace

Result<std::optional<std::filesystem::path>> GtkPlatform::pick_folder() {
    const auto choice = on_main_and_wait(
        [this] {
            const DialogTexts texts =
                m_state->folder_texts ? m_state->folder_texts() : DialogTexts{};
            return run_dialog(GTK_WINDOW(m_state->window), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                              {}, texts);
        },
        DialogChoice());
    if (choice.accepted && choice.path.empty())
        return fail("not-local", "the chosen folder has no local path");
    return path_or_none(choice);
}

Result<std::optional<std::filesystem::path>> GtkPlatform::pick_save_path(std::string_view name) {
    const auto choice = on_main_and_wait(
        [this, n = std::string(name)] {
            return run_dialog(GTK_WINDOW(m_state->window), GTK_FILE_CHOOSER_ACTION_SAVE, n);
        },
        DialogChoice());
    if (choice.accepted && choice.path.empty())
        return fail("The chosen place is not on this computer");
    return path_or_none(choice);
}

Result<void> GtkPlatform::open_address(std::string_view address) {
    if (!address_allowed(address))
        return fail("not-allowed", std::string(address));
    const std::string uri(address);
    return on_main_and_wait([uri] { return launch(uri); },
                            Result<void>(fail("failed", "the window is closed")));
}

VideoReencoder *GtkPlatform::video_reencoder() {
    // WebKitGTK's encoder ignores the recorder's bit rate and key-frame interval.
    static GstreamerReencoder reencoder;
    return &reencoder;
}

void GtkPlatform::evaluate_script(std::string script, std::function<void(std::string)> stop) {
    on_main_thread([this, script = std::move(script), stop = std::move(stop)]() mutable {
        if (m_state->view == nullptr) {
            stop("");
            return;
        }
        auto *f = new std::function<void(std::string)>(std::move(stop));
        webkit_web_view_evaluate_javascript(
            m_state->view, script.c_str(), -1, nullptr, nullptr, nullptr,
            [](GObject *source, GAsyncResult *result, gpointer data) {
                std::unique_ptr<std::function<void(std::string)>> f(
                    static_cast<std::function<void(std::string)> *>(data));
                (*f)(script_result(source, result));
            },
            f);
    });
}

} // namespace brindlecote
