// The page's Git commands on a registered folder. They are at-once commands whose bodies move
// onto the git runs' own pool, so that a repository that holds git up to its time limit holds
// neither the command thread nor the blocking pool that the company and other commands use. Each
// looks the folder up first, then checks its own arguments, then runs git; the runs of one command
// share one time limit.
#pragma once

#include "ipc/dispatch.hpp"

namespace brindlecote {

// git_branches {id}: [{name, sha, protected}], the checked-out branch first.
void git_branches_command(Call &c);
// git_log {id, branch, author, since, until, page}: {commits, next}.
void git_log_command(Call &c);
// git_commit {id, sha}: the CommitDetail record.
void git_commit_command(Call &c);
// git_churn {id, limit}: {files, commits, filters}.
void git_churn_command(Call &c);

// The git commands' rows of the command table, taken by the application's table and dispatched
// by the git tests.
inline constexpr Command git_commands[] = {
    {"git_branches", Mode::now, &git_branches_command},
    {"git_log", Mode::now, &git_log_command},
    {"git_commit", Mode::now, &git_commit_command},
    {"git_churn", Mode::now, &git_churn_command},
};

} // namespace brindlecote
