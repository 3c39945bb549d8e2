// The one place that runs `git` on a registered folder: a fixed prefix of options, the
// caller's arguments each as one argument (no shell), English messages whatever the user's
// locale so that failures classify the same everywhere, and no inherited GIT_DIR, GIT_WORK_TREE
// or GIT_INDEX_FILE that could point the run at another repository. The repository opened is
// the user's but not trusted: its own configuration must not start programs (signature checks,
// fetches of missing objects, the file-system monitor, hooks) nor hold the caller's thread, so
// the prefix turns those off and every run has a time limit. Any thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/call.hpp"
#include "util/process.hpp"
#include "util/result.hpp"

namespace brindlecote {

// The command line and environment of such a run, for callers that start it themselves.
struct GitCommandLine {
    std::vector<std::string> argv;
    ProcessOptions options;
};
[[nodiscard]] GitCommandLine git_command_line(const std::filesystem::path &folder,
                                              const std::vector<std::string> &arguments);

// How long one run may take before it is killed: far beyond any local read of a page of history,
// short enough that a run waiting on something outside (a network, a lock) frees the thread.
inline constexpr std::chrono::milliseconds git_time_limit{20'000};

// Runs `git -C <folder> -c core.quotepath=off <safety options…> --no-pager <arguments…>`.
// Answers standard output (UTF-8, invalid sequences as U+FFFD, not trimmed) or the code "no-git"
// (cannot start), "not-repo", "empty" or "failed" (non-zero exit, from its standard error; also a
// run killed at `time_limit`).
[[nodiscard]] Result<std::string>
executar_git(const std::filesystem::path &folder, const std::vector<std::string> &arguments,
             std::chrono::milliseconds time_limit = git_time_limit);

// The failure code for a run that exited non-zero with `stderr_text` on standard error.
[[nodiscard]] std::string classify_git_failure(std::string_view stderr_text);

// Answers a command: a success resolves with the JSON text of `value`; a failure rejects with
// its code as a JSON string.
void respond_json(Reply &reply, const Result<nlohmann::ordered_json> &value);
// Rejects a command with `value` unchanged.
void respond_error(Reply &reply, const nlohmann::json &value);

} // namespace brindlecote
