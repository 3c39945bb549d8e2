// The wall clock as the records store it: time since 1970 in milliseconds or whole seconds.
// Headless; any thread.
#pragma once

#include <chrono>
#include <cstdint>

namespace brindlecote {

// Milliseconds since 1970 by the system clock; 0 when the clock is set before 1970.
[[nodiscard]] inline std::uint64_t wall_clock_ms() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// Whole seconds since 1970 by the system clock; 0 when the clock is set before 1970.
[[nodiscard]] inline std::int64_t wall_clock_seconds() {
    return static_cast<std::int64_t>(wall_clock_ms() / 1000);
}

} // namespace brindlecote
