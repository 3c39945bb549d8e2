// The tray on a Linux desktop: an application indicator exported on the session bus, shown by
// whatever StatusNotifier host the desktop runs. Indicators have no left-click event, so "open"
// is the first menu item and also the secondary-activate (middle-click) target. Where no
// StatusNotifier watcher owns its name on the session bus, nothing would show the icon: the
// tray then counts as absent and creating it fails. No GTK type appears here.
//
// Threads: main thread only, like every `TrayBackend`.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/tray.hpp"

namespace brindlecote {

class IndicatorTray final : public TrayBackend {
  public:
    // `id` names the indicator on the bus, `icon` is an icon-theme name (empty: none). `open` and
    // `quit` run on the main thread when their item is chosen.
    IndicatorTray(std::string id, std::string title, std::string icon, std::function<void()> open,
                  std::function<void()> quit);
    ~IndicatorTray() override;
    IndicatorTray(const IndicatorTray &) = delete;
    IndicatorTray &operator=(const IndicatorTray &) = delete;

    [[nodiscard]] bool present() const override;
    bool create(const TrayLabels &labels, std::string &error) override;
    void replace_menu(const TrayLabels &labels) override;
    void remove() override;

    struct State;

  private:
    std::unique_ptr<State> m_state;
};

// True when a StatusNotifier watcher owns its well-known name on the session bus.
[[nodiscard]] bool tray_host_running();

} // namespace brindlecote
