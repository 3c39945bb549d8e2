// The one line a catch-all writes before it answers with a failure: what failed and why, so a
// refusal such as "failed" or "interno" can be traced in standard error.
#pragma once

#include <string_view>

namespace brindlecote {

// Writes "brindlecote: <what> <name> failed: <reason>" to standard error (without the name when
// it is empty), the reason being what the exception being handled says ("an exception of
// unknown type" for one that is not a standard exception, "no exception" outside a handler).
// Any thread; never throws.
void log_current_exception(std::string_view what, std::string_view name = {}) noexcept;

} // namespace brindlecote
