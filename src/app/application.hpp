// The running application behind the dispatcher: the task runtime and its blocking pool, the
// serial "ipc" thread that runs at-once commands in arrival order, and the managed states.
// Used by the desktop window and by the test host alike.
#pragma once

#include <memory>

#include "ipc/call.hpp"

namespace brindlecote {

class Application {
  public:
    // Starts the runtime's worker threads, the blocking pool and the "ipc" thread.
    explicit Application(Platform *platform);
    ~Application(); // stops and joins every thread; pending tasks are dropped
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    [[nodiscard]] App &app();

    // Queues one page request on the "ipc" thread, which dispatches it; `delivery` is called
    // exactly once, from whichever thread answers. Callable from any thread.
    void serve(Request request, Reply::Delivery delivery);

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace brindlecote
