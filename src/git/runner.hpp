// The one place that runs `git` on a registered folder: a fixed prefix of options, the
// caller's arguments each as one argument (no shell), English messages whatever the user's
// locale so that failures classify the same everywhere, and no inherited GIT_DIR, GIT_WORK_TREE
// or GIT_INDEX_FILE that could point the run at another repository. The repository opened is
// the user's but not trusted: its own configuration must not start programs (signature checks,
// fetches of missing objects, the file-system monitor, hooks, a diff inside a submodule) nor
// hold the caller's thread (a setting, an included file or one of its refs being a FIFO), so the
// prefix turns those off, the repository's own files and config includes are checked before any
// run, the runs of one command share one time limit and what git prints is bounded. Any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// How long the runs of one command may take together before the running one is killed: far
// beyond any local read of a page of history, short enough that a run waiting on something
// outside (a network, a lock, a FIFO) frees the thread.
inline constexpr std::chrono::milliseconds git_time_limit{20'000};
// How much of one run's standard output (and of its standard error) is kept: far beyond a page
// of history or a commit's listing; a run that prints more fails rather than answer half.
inline constexpr std::size_t git_max_output = 64u << 20;

// The git runs of one command on one folder. They share one deadline, set when this is made,
// so that a command of several runs is held no longer than one time limit; the repository's
// files and configuration are checked once, before the first run. One thread at a time.
class GitRuns {
  public:
    GitRuns(std::filesystem::path folder, std::chrono::milliseconds time_limit,
            std::size_t max_output = git_max_output);

    // Runs `git -C <folder> -c core.quotepath=off <safety options…> --no-pager <arguments…>`.
    // Answers standard output (UTF-8, invalid sequences as U+FFFD, not trimmed) or the code
    // "no-git" (cannot start), "not-repo", "empty" or "failed" (non-zero exit, from its standard
    // error; also a run killed at the deadline, a run whose output went past the cap, and a
    // repository refused by check_repository).
    [[nodiscard]] Result<std::string> run(const std::vector<std::string> &arguments);

    // The same run with its standard output handed to `sink` as it arrives (raw bytes), for
    // outputs too large to keep; `sink` answers false to stop the run, which then fails with
    // "failed" too.
    [[nodiscard]] Result<void> stream(const std::vector<std::string> &arguments,
                                      const std::function<bool(std::string_view)> &sink);

  private:
    [[nodiscard]] Result<ProcessOutput> start(const std::vector<std::string> &arguments,
                                              std::function<bool(std::string_view)> sink);
    std::filesystem::path m_folder;
    std::chrono::steady_clock::time_point m_deadline;
    std::size_t m_max_output;
    std::optional<Result<void>> m_repository_checked;
};

// One run with a time limit of its own (the runner of a one-run command).
[[nodiscard]] Result<std::string>
executar_git(const std::filesystem::path &folder, const std::vector<std::string> &arguments,
             std::chrono::milliseconds time_limit = git_time_limit);

// The failure code for a run that exited non-zero with `stderr_text` on standard error.
[[nodiscard]] std::string classify_git_failure(std::string_view stderr_text);

// Checks the repository that holds `folder` before git runs on it, without opening anything
// that could block: its own files (check_repository_files), then its config and
// config.worktree and every file they include, to git's depth of ten. Fails with "failed" when
// one of them, or a path a config includes, exists and is not a regular file (a FIFO would hold
// every run until its time limit), and when `deadline` passes first. A folder outside any
// repository passes.
[[nodiscard]] Result<void> check_repository(const std::filesystem::path &folder,
                                            std::chrono::steady_clock::time_point deadline);

// Answers a command: a success resolves with the JSON text of `value`; a failure rejects with
// its code as a JSON string.
void respond_json(Reply &reply, const Result<nlohmann::ordered_json> &value);
// Rejects a command with `value` unchanged.
void respond_error(Reply &reply, const nlohmann::json &value);

} // namespace brindlecote
