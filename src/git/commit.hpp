// One commit with its changed files, line counts and patches (at most 300 files listed, each
// patch cut at 60,000 bytes on a line end; patches of credential-bearing files never sent),
// and the churn of the latest commits. A commit's patch output is read as it arrives and only
// what the answer can show is kept, so a commit of huge files costs its listing, not its size.
#pragma once

#include <cstdint>
#include <functional>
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

using PatchMap = std::map<std::string, std::string, std::less<>>;

// The patch output of `git show --patch` split per file, read in pieces of any size as they
// arrive: path (from "+++ b/", else "--- a/", unquoted) to the hunks from the first "@@" on.
// Of each file's hunks at most `keep` bytes are kept, so a kept text is either the whole patch
// or its first `keep` bytes; files whose path `wanted` refuses are read
// past and nothing of them is kept.
class PatchReader {
  public:
    PatchReader(std::function<bool(std::string_view path)> wanted, std::size_t keep);
    void feed(std::string_view data);
    // Ends the output and answers the map; a later section with the same path replaces an
    // earlier one.
    [[nodiscard]] PatchMap finish();

  private:
    void line(std::string_view text, bool whole);
    void content(std::string_view text);
    void end_section(bool before_header);
    std::function<bool(std::string_view)> m_wanted;
    std::size_t m_keep;
    PatchMap m_patches;
    std::string m_line;          // the start of the line being read
    bool m_rest_of_line = false; // reading past a line too long to hold: hunk text only
    std::string m_header;        // the section's lines before its first "@@"
    bool m_in_header = true;
    bool m_broken = false;             // a header too long to read: the section gives no entry
    std::optional<std::string> m_path; // set while a wanted section's hunks are read
    std::string m_hunks;
    std::size_t m_hunks_size = 0; // all bytes of the section's hunks, kept or not
};

// The whole output at once: every file, every patch whole.
[[nodiscard]] PatchMap separar_patches(std::string_view output);

// What a reader keeps of a patch for the answer: one byte past the cut, so that a longer patch
// is still seen to be longer.
inline constexpr std::size_t patch_bytes_kept = max_patch_bytes + 1;

// The paths whose patches the answer can show, from the names-and-statuses output: the files
// listed (the first 300) that are not credential files under either name.
[[nodiscard]] std::function<bool(std::string_view)> shown_patches(std::string_view names);

// `patch` cut to at most 60,000 bytes: before the last line end within that length, else at a
// character boundary. Answers whether it was cut.
bool cut_patch(std::string &patch);

// The CommitDetail record from the four outputs of the record, names-and-statuses, line-count
// and patch runs (the record already read; names and counts printed with -z, so that paths
// come as they are, never quoted; the patches split per file).
[[nodiscard]] nlohmann::ordered_json build_commit_detail(nlohmann::ordered_json record,
                                                         std::string_view names,
                                                         std::string_view counts,
                                                         const PatchMap &patches);

// The Churn record from `git log --numstat --format=%x1e -z` output: per path the commits that
// touch it and the lines added and removed; more commits first, then more lines, then path.
[[nodiscard]] nlohmann::ordered_json build_churn(std::string_view output);

} // namespace brindlecote
