// The files of a repository that git reads before it prints anything, checked without opening
// any of them. git opens its own files (HEAD, the refs, packed-refs, a pack index, an attributes
// file) with a plain blocking open, so a FIFO or a device in their place, or a link to one,
// would hold every run on the folder until its time limit; such a repository is refused
// instead. Only the kind of each file is looked at (stat, never open), folders are listed
// without following links, and the whole check keeps to the caller's deadline. Any thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "util/result.hpp"

namespace brindlecote {

// Where git finds the repository from a folder, searching upwards as git does: a ".git" folder,
// a ".git" file naming the git directory ("gitdir: …"), else a folder that is itself a bare
// repository.
struct RepositoryDirs {
    std::filesystem::path git_dir;                  // HEAD, commondir, per-worktree refs
    std::filesystem::path common_dir;               // config, refs, packed-refs, objects, info
    std::optional<std::filesystem::path> work_tree; // none for a bare repository
};

// The repository git would open from `folder`, or none outside any. Reads only the small
// ".git" and "commondir" files, and those only when they are regular files.
[[nodiscard]] std::optional<RepositoryDirs> find_repository(const std::filesystem::path &folder);

// Fails with "failed" when one of the files git reads exists and is not a regular file (links
// followed, as git follows them): HEAD and commondir of the git directory; packed-refs, shallow,
// info/grafts, info/attributes of the common directory; every ref under refs/ of both (the
// folders walked without following links); every file under objects/pack and objects/info,
// also of the object folders that objects/info/alternates names, to git's depth of five; the
// work tree's top .gitattributes. Fails with "failed" too when `deadline` passes first.
[[nodiscard]] Result<void> check_repository_files(const RepositoryDirs &dirs,
                                                  std::chrono::steady_clock::time_point deadline);

} // namespace brindlecote
