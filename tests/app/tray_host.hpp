// A private session bus for one test, optionally with a minimal StatusNotifier watcher on it:
// enough for an indicator to register and count as shown, with no panel drawing anything. The
// bus's address is put into DBUS_SESSION_BUS_ADDRESS of the test process, which the programs it
// starts inherit.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace brindlecote::test {

class SessionBus {
  public:
    // `with_watcher`: also own org.kde.StatusNotifierWatcher and answer as one.
    explicit SessionBus(bool with_watcher);
    ~SessionBus();
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    [[nodiscard]] bool up() const;
    // Indicators that registered with the watcher so far.
    [[nodiscard]] int registered_items() const;
    // Clicks the entry of the last registered indicator's menu whose label is one of `labels`,
    // as a panel does over the indicator's menu interface. False when there is no such entry.
    bool click(const std::vector<std::string> &labels);

    struct State;

  private:
    std::unique_ptr<State> m_state;
};

} // namespace brindlecote::test
