/*
 * Fills a string with kernel randomness and, on request, spells it as hex.
 */
#include "util/random.hpp"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

#include "util/hex.hpp"

namespace brindlecote {

Result<std::string> random_bytes(std::size_t n) {
    std::string out(n, '\0');
    std::size_t filled = 0;
    while (filled < n) {
        // One call may give fewer bytes than asked, so each round asks for the rest: with 300
        // wanted and 256 given, the next asks for 44.
        const ssize_t r = ::getrandom(out.data() + filled, n - filled, 0);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return fail("failed", std::string("getrandom: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(r);
    }
    return out;
}

Result<std::string> random_hex(std::size_t n) {
    auto bytes = random_bytes(n);
    if (!bytes)
        return std::unexpected(bytes.error());
    return to_hex(*bytes);
}

} // namespace brindlecote
