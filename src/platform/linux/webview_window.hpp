// The desktop around the program on Linux: GTK 3 with one window holding a WebKitGTK 4.1 web
// view. The page is served by the custom scheme brindlecote://localhost/ (secure, CORS-enabled)
// from a handler the caller gives; its website data (local storage) persists in a folder the
// caller names. Navigation to any other origin is refused; https and mailto addresses go to the
// system's handler. No GTK type appears here.
//
// Threads: `start`, `create_window` and `run` run on the main thread. The `Platform`
// operations and `on_main_thread` may be called from any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/app_icon.hpp"
#include "platform/platform.hpp"

namespace brindlecote {

struct SchemeRequest {
    std::string method;
    std::string path;                                        // path only, still percent-encoded
    std::map<std::string, std::string, std::less<>> headers; // names in lower case
    std::string body;
};

struct SchemeResponse {
    int status = 200;
    std::string mime;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// Delivers the answer of one request; call once, from any thread.
using ResponseSink = std::function<void(SchemeResponse)>;

struct SchemeHandler {
    // A page file (GET or HEAD, path without query). Runs on the main thread.
    std::function<SchemeResponse(std::string_view path)> file;
    // A command (any request under /ipc/) from the main view on the page's own origin; requests
    // of any other view or origin are refused before this is called. Runs on the main thread
    // and must not block: answer through the responder, from any thread.
    std::function<void(SchemeRequest, ResponseSink)> command;
    // The largest body a command request to `path` may carry; a longer one is answered 413 with
    // the JSON text "too-big", read no further and never handed to `command`. Runs on the main
    // thread. Empty: bodies are not limited.
    std::function<std::size_t(std::string_view path)> body_limit;
};

struct WindowOptions {
    std::string title;
    int width = 0, height = 0;
    int min_width = 0, min_height = 0;
    std::string address;                // a path on the page's own origin
    std::filesystem::path web_data_dir; // local storage and the rest of the website data
    std::filesystem::path web_cache_dir;
    std::string start_script;       // injected into the top frame at document start
    std::vector<IconPicture> icons; // the window's icon, also the default of its dialogs
    // The web view and its page wait until the window is first shown (or `start_page`): a start
    // at login that stays in the tray then never pays for the web engine's processes and the
    // page. False: the page loads at once, hidden.
    bool page_when_shown = false;
};

enum class CloseRequest { hide, close, ask };

// The question asked before the main window closes: the text and the two answers' labels.
struct CloseQuestion {
    std::string text;
    std::string keep;
    std::string close;
};

// The folder dialog's title and its two buttons' labels; empty texts leave the toolkit's own.
struct DialogTexts {
    std::string title;
    std::string accept;
    std::string cancel;
};

class GtkPlatform final : public Platform {
  public:
    // Initialises GTK. Fails ("no-display") when no display can be opened.
    [[nodiscard]] static Result<std::unique_ptr<GtkPlatform>> start(int &argc, char **&argv);
    ~GtkPlatform() override;

    // Creates the main window, hidden, with its web view loading `options.address` (at once, or
    // when first shown: `options.page_when_shown`).
    [[nodiscard]] Result<void> create_window(WindowOptions options, SchemeHandler handler);
    // Makes the web view and loads the page now if that has not happened yet; the window stays
    // as it is. Any thread; queued on the main thread. A failure to make the view is written to
    // standard error and leaves the window without a page.
    void start_page();
    // Runs the event loop until `quit` or until the window is closed (code 0); returns the code.
    int run();

    void mostrar_janela() override;
    void quit(int code) override;
    Result<std::optional<std::filesystem::path>> pick_folder() override;
    Result<std::optional<std::filesystem::path>> pick_save_path(std::string_view name) override;
    Result<void> open_address(std::string_view address) override;
    VideoReencoder *video_reencoder() override;
    void update_tray(bool wanted, TrayLabels labels) override;

    // The tray the program keeps; set once, on the main thread, before the loop runs.
    void set_tray(std::unique_ptr<TrayBackend> tray);
    // True while the tray exists and something shows it. Main thread only.
    [[nodiscard]] bool tray_present() const;
    // What a close request of the main window does, as `rule(tray_present)` answers: hide the
    // window (the program keeps running), close it (the loop ends with code 0), or ask first
    // with the texts `question()` gives. Asked and answered "close", the window hides and
    // `on_close` runs, which must end the loop; answered "keep" (or dismissed), nothing changes.
    // Runs on the main thread; without a rule the window closes. Set before the loop.
    void set_close_rule(std::function<CloseRequest(bool tray_present)> rule,
                        std::function<CloseQuestion()> question = {},
                        std::function<void()> on_close = {});

    // The texts the folder dialog shows, asked each time it opens (the page's language may have
    // changed). Without them the dialog has no title and the toolkit's labels. Set before the
    // loop.
    void set_folder_dialog_texts(std::function<DialogTexts()> texts);

    // Runs `script` in the page's top frame and passes its result as text ("" on failure) to
    // `end` on the main thread. For the program's tests and benchmarks, which observe the page.
    void evaluate_script(std::string script, std::function<void(std::string)> end);

    struct State;

  private:
    GtkPlatform();
    std::unique_ptr<State> m_state;
};

// Queues `task` on the GTK main thread; it runs once, then is freed. Any thread.
void on_main_thread(std::function<void()> task);

} // namespace brindlecote
