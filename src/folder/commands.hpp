// The page's folder commands. folder_pick and folder_tree are tasks whose bodies run on the
// blocking pool (the dialog waits on the user; a walk of a large folder, its ignore files read
// and matched, takes up to a few seconds), so that neither holds the command thread; the others
// run at once on the command thread.
#pragma once

#include "ipc/dispatch.hpp"

namespace brindlecote {

// folder_pick: the native folder dialog; null when cancelled, else the FolderInfo of the
// chosen folder, which also goes first in the recent list.
void folder_pick_command(Call &c);
// folder_recent: the recent list as [{name, path, exists}].
void folder_recent_command(Call &c);
// folder_reopen {index}: registers recent entry `index` again ("unknown folder", "gone").
void folder_reopen_command(Call &c);
// folder_forget {index}: drops recent entry `index`; null either way.
void folder_forget_command(Call &c);
// folder_tree {id}: [entries, truncated].
void folder_tree_command(Call &c);
// folder_read {id, paths}: {path: text} for the files that may be read.
void folder_read_command(Call &c);

// The folder commands' rows of the command table: the application's table is made of these and
// the other libraries' rows, and the folder tests dispatch these with the same rules.
inline constexpr Command folder_commands[] = {
    {"folder_recent", Mode::now, &folder_recent_command},
    {"folder_reopen", Mode::now, &folder_reopen_command},
    {"folder_forget", Mode::now, &folder_forget_command},
    {"folder_tree", Mode::task, &folder_tree_command},
    {"folder_read", Mode::now, &folder_read_command},
    {"folder_pick", Mode::task, &folder_pick_command},
};

} // namespace brindlecote
