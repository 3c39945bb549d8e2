// What the program needs of the desktop around it: window, dialogs, opener, exit. The Linux
// implementation (GTK) lives in platform/linux; tests use fakes. Every call may be made from
// any thread: implementations run GTK work on the main thread and wait for it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/tray.hpp"
#include "platform/video_reencode.hpp"
#include "util/result.hpp"

namespace brindlecote {

class Platform {
  public:
    virtual ~Platform() = default;

    // Shows, un-minimises and focuses the main window.
    virtual void mostrar_janela() = 0;
    // Ends the event loop; the process exits with `code`.
    virtual void quit(int code) = 0;
    // Native folder dialog. None when the user cancels; fails with the dialog's error text when
    // the choice is no local path (a network place the dialog shows but cannot hand over).
    [[nodiscard]] virtual Result<std::optional<std::filesystem::path>> pick_folder() = 0;
    // Native save dialog proposing `name`. None when the user cancels; fails with the dialog's
    // error text when the chosen place has no local path, as the folder dialog does.
    [[nodiscard]] virtual Result<std::optional<std::filesystem::path>>
    pick_save_path(std::string_view name) = 0;
    // Opens an https or mailto address in the system's handler; other schemes are refused.
    [[nodiscard]] virtual Result<void> open_address(std::string_view address) = 0;
    // The encoder that writes saved videos again at the export's bit rate and key-frame spacing,
    // where the page's own encoder does not keep them; none where the page's bytes are saved as
    // they are.
    [[nodiscard]] virtual VideoReencoder *video_reencoder() { return nullptr; }
    // Puts the tray in step (`sync_tray`) on the main thread. Queued, never waited for, so a
    // caller holding a lock the main thread may wait on cannot deadlock; calls run in the order
    // they were made. A failed creation is written to standard error. Without a tray, nothing.
    virtual void update_tray(bool wanted, TrayLabels labels) {
        (void)wanted;
        (void)labels;
    }
};

// True for the addresses the page may hand to the opener: "https://..." and "mailto:...".
[[nodiscard]] bool address_allowed(std::string_view address);

} // namespace brindlecote
