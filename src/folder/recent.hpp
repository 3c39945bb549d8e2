// The recently opened folders, most recent first, kept in recent.json in the application-data
// folder so that they survive restarts. Reads never fail (a damaged file is an empty list);
// writes are whole-file replacements that either land completely or leave the old file.
// Safe from any thread: every read-change-write of the list runs under one lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlecote {

inline constexpr std::size_t max_recent = 8;

// `data_dir`/recent.json, or none when the data folder is unknown (empty path).
[[nodiscard]] std::optional<std::filesystem::path>
recent_file_path(const std::filesystem::path &data_dir);

// The stored list, whole: empty when the file is missing, unreadable, not UTF-8, starts with
// a byte-order mark, or is anything but one JSON array of strings.
[[nodiscard]] std::vector<std::string> load_recent(const std::filesystem::path &data_dir);

// Replaces recent.json with `paths` as a compact JSON array. Writes nothing when a path is
// not valid UTF-8; failures are silent.
void save_recent(const std::filesystem::path &data_dir, const std::vector<std::string> &paths);

// Puts `path` first, drops equal entries and keeps at most eight.
void remember_recent(const std::filesystem::path &data_dir, const std::filesystem::path &path);

// Removes entry `index` when there is one and answers whether it did.
bool forget_recent(const std::filesystem::path &data_dir, std::uint64_t index);

// Component-wise path equality: repeated separators, a trailing separator and "." components
// after the first are ignored; names compare exactly.
[[nodiscard]] bool same_path(std::string_view a, std::string_view b);

} // namespace brindlecote
