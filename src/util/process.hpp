// Starting a helper program (git, gh) without a shell: argv only, standard input empty,
// standard output and standard error collected together so that neither pipe can fill up and
// stall the child, no descriptor of ours leaks into it, and what it prints is bounded (a child
// that prints without end is ended, never kept in memory). Headless; any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace brindlecote {

struct ProcessOptions {
    // Variables removed from the child's environment (exact names).
    std::vector<std::string> unset_env;
    // Variables set in the child's environment, replacing any inherited value.
    std::vector<std::pair<std::string, std::string>> set_env;
    // When set, the child (and everything it started) is killed once this much time has passed,
    // and the run fails with "timeout".
    std::optional<std::chrono::milliseconds> time_limit;
    // When set, the child is killed at this moment instead (the earlier of the two when both
    // are set), so that several runs can share one limit.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // At most this many bytes are kept of standard output and of standard error each. Once a
    // stream holds more, reading stops, the child (and everything it started) is killed and the
    // output is marked cut.
    std::size_t max_output = 64u << 20;
    // When set, standard output is handed to this function as it arrives instead of being kept
    // (`max_output` then bounds standard error only); answering false stops the reading as if
    // the cap had been reached.
    std::function<bool(std::string_view)> on_output;
};

struct ProcessOutput {
    int status = -1;   // exit status; -1 when the child ended by a signal
    std::string out;   // standard output, at most `max_output` bytes
    std::string error; // standard error, at most `max_output` bytes
    bool cut = false;  // reading stopped early and the child was killed: the output is partial
};

// Runs `argv[0]`, found through PATH when it holds no "/", with `argv` as its arguments, and
// waits for it to end. Fails with "no-start" (detail: the system's reason) when the program
// cannot be started, and with "timeout" when it outlives `time_limit` or `deadline`; any exit
// status, zero or not, is a success of this call, and so is a run cut at `max_output` (its
// `cut` set: callers that need the whole output must check it). Without `time_limit` and
// `deadline`, no time-out.
[[nodiscard]] Result<ProcessOutput> run_process(const std::vector<std::string> &argv,
                                                const ProcessOptions &options = {});

} // namespace brindlecote
