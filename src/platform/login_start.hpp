// Start at login: whether the desktop session starts the program, with its launcher arguments,
// when the user logs in. Registered by the entry; switched on and off by the company commands.
// Headless; every call may be made from any thread.
#pragma once

#include "util/result.hpp"

namespace brindlecote {

class LoginStart {
  public:
    virtual ~LoginStart() = default;

    // Writes (or rewrites) the login entry. Fails ("failed") when it cannot be written.
    [[nodiscard]] virtual Result<void> enable() = 0;
    // Removes the login entry; succeeds when there was none.
    [[nodiscard]] virtual Result<void> disable() = 0;
    // True when the login entry exists.
    [[nodiscard]] virtual bool enabled() const = 0;
};

} // namespace brindlecote
