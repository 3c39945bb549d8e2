// One commit with its changed files, line counts and patches (at most 300 files listed, each
// patch cut at 60,000 bytes on a line end; patches of credential-bearing files never sent),
// and the churn of the latest commits.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace brindlecote {

inline constexpr std::size_t max_commit_files = 300;
inline constexpr std::size_t max_patch_bytes = 60000;
inline constexpr std::uint64_t max_churn_commits = 60;

// A name as git quotes it where it must ("\"b/a\\tb\"", a tab after it allowed): the bytes
// between the quotes with its C escapes (\a \b \t \n \v \f \r \" \\ and three octal
// digits) undone; none when `text` is not such a name.
[[nodiscard]] std::optional<std::string> unquote_git_name(std::string_view text);

// The patch output of `git show --patch` split per file: path (from "+++ b/", else
// "--- a/", unquoted) to the hunks from the first "@@" on.
[[nodiscard]] std::map<std::string, std::string, std::less<>>
separar_patches(std::string_view output);

// `patch` cut to at most 60,000 bytes: before the last line end within that length, else at a
// character boundary. Answers whether it was cut.
bool cut_patch(std::string &patch);

// The CommitDetail record from the four outputs of the record, names-and-statuses, line-count
// and patch runs (the record already read; names and counts printed with -z, so that paths
// come as they are, never quoted).
[[nodiscard]] nlohmann::ordered_json build_commit_detail(nlohmann::ordered_json record,
                                                         std::string_view names,
                                                         std::string_view counts,
                                                         std::string_view patches);

// The Churn record from `git log --numstat --format=%x1e -z` output: per path the commits that
// touch it and the lines added and removed; more commits first, then more lines, then path.
[[nodiscard]] nlohmann::ordered_json build_churn(std::string_view output);

} // namespace brindlecote
