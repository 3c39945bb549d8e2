// The one place that runs `git` on a registered folder: a fixed prefix of options, the
// caller's arguments each as one argument (no shell), English messages whatever the user's
// locale so that failures classify the same everywhere, and no inherited GIT_DIR, GIT_WORK_TREE
// or GIT_INDEX_FILE that could point the run at another repository. Any thread; no time-out.
#pragma once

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

// Runs `git -C <folder> -c core.quotepath=off --no-pager <arguments…>`. Answers standard
// output (UTF-8, invalid sequences as U+FFFD, not trimmed) or the code "no-git" (cannot start),
// "not-repo", "empty" or "failed" (non-zero exit, from its standard error).
[[nodiscard]] Result<std::string> executar_git(const std::filesystem::path &folder,
                                               const std::vector<std::string> &arguments);

// The failure code for a run that exited non-zero with `stderr_text` on standard error.
[[nodiscard]] std::string classify_git_failure(std::string_view stderr_text);

// Answers a command: a success resolves with the JSON text of `value`; a failure rejects with
// its code as a JSON string.
void respond_json(Reply &reply, const Result<nlohmann::ordered_json> &value);
// Rejects a command with `value` unchanged.
void respond_error(Reply &reply, const nlohmann::json &value);

} // namespace brindlecote
