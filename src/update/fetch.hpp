// The updater's one HTTP call: a GET whose whole body is collected in memory. libcurl, blocking:
// run it on the blocking pool. Never follows a redirect; bounded in size and in time.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace brindlecote {

struct FetchLimits {
    std::size_t max_bytes = 0;
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds total{600'000};
    // A transfer slower than one byte a second for this long is given up.
    std::chrono::milliseconds stall{30'000};
};

// GETs `url` with Accept `accept`. Fails when the address is not one the updater may fetch
// (`update_address_allowed`), on no answer or a time-out, when the body passes `max_bytes`, and
// with "Download request failed with status: <status>" for a status outside 200 to 299.
[[nodiscard]] Result<std::string> fetch(const std::string &url, std::string_view accept,
                                        const FetchLimits &limits);

} // namespace brindlecote
