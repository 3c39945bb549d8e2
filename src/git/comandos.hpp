// The page's Git commands on a registered folder, all run at once on the command thread. Each
// looks the folder up first, then checks its own arguments, then runs git.
#pragma once

#include "lib/chamada.hpp"

namespace brindlecote {

// git_branches {id}: [{name, sha, protected}], the checked-out branch first.
void comando_git_branches(Chamada &c);
// git_log {id, branch, author, since, until, page}: {commits, next}.
void comando_git_log(Chamada &c);
// git_commit {id, sha}: the CommitDetail record.
void comando_git_commit(Chamada &c);
// git_churn {id, limit}: {files, commits, filters}.
void comando_git_churn(Chamada &c);

} // namespace brindlecote
