// The registry of folders the page may read: the user opened each one through the dialog or the
// recent list, and the page names it only by its id (its position here). Entries are only ever
// appended, so an id stays valid until the process ends. Safe from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace brindlecote {

// The answer of folder_pick and folder_reopen.
struct FolderInfo {
    std::uint64_t id = 0;
    std::string name;
    std::optional<std::string> branch;
};

// `{"id":…,"name":…,"branch":…}` in that order.
[[nodiscard]] std::string folder_info_json(const FolderInfo &info);

class Folders {
  public:
    // Registers `real_path` (the canonical path) unless an equal path is there; answers its id.
    // Fails with "busy" only when an earlier registration failed half-way.
    [[nodiscard]] Result<std::uint64_t> add(const std::filesystem::path &real_path);
    // A copy of the registered path; fails with "unknown folder" or "busy".
    [[nodiscard]] Result<std::filesystem::path> path(std::uint64_t id) const;

  private:
    mutable std::mutex m_mutex;
    bool m_broken = false; // a holder failed while changing the list
    std::vector<std::filesystem::path> m_paths;
};

// The folder's name: its last path component as text (U+FFFD for bytes that are not UTF-8), or
// "project" for a path without one (the root, a path ending in "..").
[[nodiscard]] std::string folder_name(const std::filesystem::path &folder);

// The checked-out branch from `folder`/.git/HEAD ("ref: refs/heads/<name>"), or none: detached
// HEAD, no .git folder, unreadable or not UTF-8.
[[nodiscard]] std::optional<std::string> read_branch(const std::filesystem::path &folder);

// Name and branch worked out before the lock, then the registration. Fails with "busy".
[[nodiscard]] Result<FolderInfo> open_folder(const std::filesystem::path &real_path,
                                             Folders &folders);

// The registered path of `id` ("unknown folder" or "busy"). The lock is held only to copy it.
[[nodiscard]] Result<std::filesystem::path> folder_by_id(const Folders &folders, std::uint64_t id);

} // namespace brindlecote
