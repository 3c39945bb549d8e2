// Random bytes from the kernel (getrandom), for identifiers, invitation codes and tokens.
// Headless; any thread.
#pragma once

#include <cstddef>
#include <string>

#include "util/result.hpp"

namespace brindlecote {

// `n` bytes from the kernel's random source, which blocks only until it is seeded once after
// boot. Fails ("failed", detail: the system's reason) when the kernel refuses.
[[nodiscard]] Result<std::string> random_bytes(std::size_t n);

// `n` random bytes as 2n lower-case hex digits.
[[nodiscard]] Result<std::string> random_hex(std::size_t n);

} // namespace brindlecote
