// Starting a helper program (git, gh) without a shell: argv only, standard input empty,
// standard output and standard error collected together so that neither pipe can fill up and
// stall the child, and no descriptor of ours leaks into it. Headless; any thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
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
};

struct ProcessOutput {
    int status = -1;   // exit status; -1 when the child ended by a signal
    std::string out;   // all of standard output
    std::string error; // all of standard error
};

// Runs `argv[0]`, found through PATH when it holds no "/", with `argv` as its arguments, and
// waits for it to end. Fails with "no-start" (detail: the system's reason) when the program
// cannot be started, and with "timeout" when it outlives `time_limit`; any exit status, zero or
// not, is a success of this call. Without `time_limit`, no time-out.
[[nodiscard]] Result<ProcessOutput> run_process(const std::vector<std::string> &argv,
                                                const ProcessOptions &options = {});

} // namespace brindlecote
