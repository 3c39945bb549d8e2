// The page's Git commands on a registered folder, all run at once on the command thread. Each
// looks the folder up first, then checks its own arguments, then runs git.
#pragma once

#include "ipc/call.hpp"

namespace brindlecote {

// git_branches {id}: [{name, sha, protected}], the checked-out branch first.
void git_branches_command(Call &c);
// git_log {id, branch, author, since, until, page}: {commits, next}.
void git_log_command(Call &c);
// git_commit {id, sha}: the CommitDetail record.
void git_commit_command(Call &c);
// git_churn {id, limit}: {files, commits, filters}.
void git_churn_command(Call &c);

} // namespace brindlecote
