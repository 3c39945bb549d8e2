/*
 * Reports the exception being handled as one line on standard error.
 */
#include "util/exception_log.hpp"

#include <cstdio>
#include <exception>

namespace brindlecote {

void log_current_exception(std::string_view what, std::string_view name) noexcept {
    const char *reason = "no exception";
    if (const std::exception_ptr current = std::current_exception()) {
        // Rethrowing is how the stored exception's type is reached; both handlers catch it here,
        // so nothing leaves this noexcept function.
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &e) {
            reason = e.what();
        } catch (...) {
            reason = "an exception of unknown type";
        }
    }
    std::fprintf(stderr, "brindlecote: %.*s%s%.*s failed: %s\n", static_cast<int>(what.size()),
                 what.data(), name.empty() ? "" : " ", static_cast<int>(name.size()), name.data(),
                 reason);
}

} // namespace brindlecote
