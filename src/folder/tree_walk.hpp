// The folder tree the analyser works on: every file and folder under a registered folder that
// its ignore files do not leave out, in walk order, with sizes. Our own walker, because the
// ignore sources and their precedence must be exactly the ones below:
//   .ignore, then .gitignore (in every folder of the walk and in the folders above it, the
//   deeper file winning; .gitignore files stop at the first folder that holds a .git entry),
//   then .git/info/exclude, then the user's global excludes file; whether or not the folder is
//   a Git repository. Hidden names are walked, links are never followed, ignored folders are
//   not entered, and every ".git" entry is left out with all under it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brindlecote {

inline constexpr std::size_t max_tree_entries = 60000;
// An ignore file larger than this is skipped (with a warning on standard error): ignore files
// of real repositories are a few KiB, and reading and compiling one is work the walk waits for.
inline constexpr std::size_t max_ignore_file_bytes = std::size_t{4} << 20;
// The ignore-pattern work one walk may do (see MatchBudget): some seconds of matching at most,
// far beyond what the ignore files of real repositories need for every entry of a full walk.
inline constexpr std::uint64_t max_tree_match_steps = std::uint64_t{1} << 30;

struct TreeEntry {
    std::string path;       // relative, "/"-joined, U+FFFD for bytes that are not UTF-8
    bool tree = false;      // a folder that is not a link
    std::uint64_t size = 0; // bytes for a blob (link not followed), 0 for a tree
};

struct FolderTree {
    std::vector<TreeEntry> entries;
    bool truncated = false;
};

// Where the user's global excludes file is: core.excludesFile of the global Git configuration
// ($XDG_CONFIG_HOME/git/config, then ~/.gitconfig, the later winning), else
// $XDG_CONFIG_HOME/git/ignore (XDG_CONFIG_HOME defaulting to ~/.config). None without HOME.
[[nodiscard]] std::optional<std::filesystem::path> global_excludes_file();

// Walks `root`. Never fails: entries that cannot be read are left out, and a missing root
// gives an empty list. Stops at the first entry beyond `max_entries` and sets `truncated`. Lists
// folders on a few threads of its own and returns when they are done; the answer is the one
// a single-thread walk would give. Once the ignore files have cost `match_steps` (reading and
// compiling them as well as matching), the walk stops too and answers the entries in walk order
// before the first one it had not decided, with `truncated` set. Any thread.
[[nodiscard]] FolderTree walk_tree(const std::filesystem::path &root,
                                   std::size_t max_entries = max_tree_entries,
                                   std::uint64_t match_steps = max_tree_match_steps);

// The same walk as the command's answer, `[[{"path":…,"type":"tree"|"blob","size":…},…],
// truncated]` in compact JSON, written while the folders are listed.
[[nodiscard]] std::string walk_tree_json(const std::filesystem::path &root,
                                         std::size_t max_entries = max_tree_entries,
                                         std::uint64_t match_steps = max_tree_match_steps);

} // namespace brindlecote
