// The rules of the program's life, kept free of the window toolkit so that they can be checked
// alone: when the main window becomes visible, what a close request does, when `servidor.json` is
// written again after an automatic start, and the tray's labels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/tray.hpp"

namespace brindlecote {

// What the start-up thread found in `servidor.json` and what its automatic start gave.
enum class CompanyStart {
    no_record,  // no `servidor.json`, or it could not be read
    server_off, // read, `ligado` false: no start attempted
    started,    // `ligado` true and the server started (the port was free)
    failed,     // `ligado` true and the start failed (for example the port was taken)
};

[[nodiscard]] bool server_runs_after(CompanyStart start);

// Who shows the main window at start, if anyone.
enum class WindowAtStart {
    by_setup,        // an ordinary start: shown before any company work begins
    by_startup_task, // a start at login with no server to keep in the tray
    hidden,          // a start at login with the server running: only the tray shows
};

[[nodiscard]] WindowAtStart window_at_start(bool background, bool server_running);
[[nodiscard]] inline WindowAtStart window_at_start(bool background, CompanyStart start) {
    return window_at_start(background, server_runs_after(start));
}

// The tray appears exactly while the server runs.
[[nodiscard]] inline bool tray_wanted(bool server_running) {
    return server_running;
}

enum class CloseAction { hide, close, ask };

// A close request hides the window only while the server runs and a tray really exists to bring
// it back. On a desktop without an indicator host hiding would leave an invisible process, and
// closing stops the server: the user is asked first.
[[nodiscard]] CloseAction on_close_request(bool server_running, bool tray_present);

// The question before closing while the server runs with no tray, in the page's language; the
// answers' labels carry their access keys ("_").
struct CloseTexts {
    std::string text;
    std::string keep;
    std::string close;
};
[[nodiscard]] CloseTexts close_texts(bool portuguese);

// The folder dialog's title and buttons in the page's language.
struct FolderDialogLabels {
    std::string title;
    std::string accept;
    std::string cancel;
};
[[nodiscard]] FolderDialogLabels folder_dialog_labels(bool portuguese);

[[nodiscard]] TrayLabels tray_labels(bool portuguese, std::int64_t active_members);

inline constexpr std::string_view tray_id = "empresa";
inline constexpr std::string_view tray_tooltip = "Brindlecote";

} // namespace brindlecote
