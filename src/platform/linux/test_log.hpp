// Observation channel for the program's own tests and benchmarks: when the environment variable
// BRINDLECOTE_TEST_LOG names a file (or a FIFO), one line per event is appended to it
// (commands answered, window shown, the page's boot mark). The page cannot reach it. Without the
// variable nothing is written and nothing else changes. Any thread.
#pragma once

#include <string_view>

namespace brindlecote {

[[nodiscard]] bool test_log_active();
void test_log(std::string_view line);

} // namespace brindlecote
