// One commit with its changed files, line counts and patches (at most 300 files listed, each
// patch cut at 60,000 bytes on a line end; patches of credential-bearing files never sent),
// and the churn of the latest commits.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace brindlecote {

inline constexpr std::size_t max_commit_files = 300;
inline constexpr std::size_t max_patch_bytes = 60000;
inline constexpr std::uint64_t max_churn_commits = 60;

// The patch output of `git show --patch` split per file: path (from "+++ b/", else
// "--- a/") to the hunks from the first "@@" on.
[[nodiscard]] std::map<std::string, std::string, std::less<>>
separar_patches(std::string_view output);

// `patch` cut to at most 60,000 bytes: before the last line end within that length, else at a
// character boundary. Answers whether it was cut.
bool cut_patch(std::string &patch);

// The CommitDetail record from the four outputs of the record, names-and-statuses, line-count
// and patch runs (the record already read).
[[nodiscard]] nlohmann::ordered_json build_commit_detail(nlohmann::ordered_json record,
                                                         std::string_view names,
                                                         std::string_view counts,
                                                         std::string_view patches);

// The Churn record from `git log --numstat --format=%x1e` output: per path the commits that
// touch it and the lines added and removed; more commits first, then more lines, then path.
[[nodiscard]] nlohmann::ordered_json build_churn(std::string_view output);

} // namespace brindlecote
