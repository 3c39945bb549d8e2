// The notification-area icon as the program sees it: three menu labels, and a backend that can
// be present or absent. The Linux backend (an indicator on the session bus) lives in
// platform/linux; tests use a fake. Headless.
#pragma once

#include <string>

namespace brindlecote {

struct TrayLabels {
    std::string open;
    std::string status;
    std::string quit;
};

// The platform's tray, as the rebuild sees it. Every call comes from the main thread.
class TrayBackend {
  public:
    virtual ~TrayBackend() = default;
    // True while the icon exists and something on the desktop shows it.
    [[nodiscard]] virtual bool present() const = 0;
    // False when the tray could not be created (no indicator host, for example); `error` says why.
    virtual bool create(const TrayLabels &labels, std::string &error) = 0;
    virtual void replace_menu(const TrayLabels &labels) = 0;
    virtual void remove() = 0;
};

// Moves the tray to the state the server asks for: absent -> present creates it, present ->
// present replaces its menu, present -> absent removes it. Checking and creating happen in this
// one call, run on the main thread, so two rebuilds can never both find no tray and make two.
// Returns the error of a failed creation, empty otherwise.
std::string sync_tray(TrayBackend &tray, bool wanted, const TrayLabels &labels);

} // namespace brindlecote
