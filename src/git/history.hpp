// Reading a folder's Git history into the records the studio shows for any repository:
// branches, pages of the commit log, one commit record, the line counts of a change.
// Pure parsing here; runs go through executar_git.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace brindlecote {

inline constexpr std::uint64_t commits_per_page = 40;
inline constexpr std::uint64_t max_log_page = 10000;

struct Commit {
    std::string sha;
    std::string headline;
    std::string body;
    std::string author;
    std::string date;
    std::uint64_t parents = 0;
};

struct Branch {
    std::string name;
    std::string sha;
};

// {"sha","headline","body","author":{"name","login":null,"avatarUrl":null},"date","parents",
// "url":""} in that order.
[[nodiscard]] nlohmann::ordered_json commit_json(const Commit &c);
// Appends the same object as JSON text to `out`, written directly: a log page holds 40 of them
// and building them as a tree first costs about as much again as parsing git's output. Bytes
// that are not UTF-8 become U+FFFD. commit_json reads this text back, so the two never differ.
void append_commit_json(std::string &out, const Commit &c);

// Lines ending at "\n" (a "\r" before it dropped); a last line without "\n" counts.
[[nodiscard]] std::vector<std::string_view> split_lines(std::string_view text);

// A filter or branch text that may go to git as one argument: at most 200 bytes, not starting
// with "-" (so never an option), no control characters (below U+0020, U+007F to U+009F).
[[nodiscard]] bool filtro_valido(std::string_view text);
// 7 to 40 hexadecimal digits, either case.
[[nodiscard]] bool sha_valido(std::string_view text);

// One record "sha\x1f author\x1f date\x1f parents\x1f message": the commit, or none when it has
// fewer than four fields or its object name fails the sha rule.
[[nodiscard]] std::optional<Commit> ler_commit(std::string_view record);

// The commits of a log printed with records ending in U+001E, in order.
[[nodiscard]] std::vector<Commit> pagina_de_commits(std::string_view output);

// "name\tsha" lines of the branch listing, the branch named `current` first, the rest in order.
[[nodiscard]] std::vector<Branch> read_branches(std::string_view output, std::string_view current);

// The arguments of `git log` for one page (clamped to 1..10000), or none when a filter fails
// its check. Filters are checked in the order author, since, until, branch.
[[nodiscard]] std::optional<std::vector<std::string>>
log_arguments(const std::optional<std::string> &branch, const std::optional<std::string> &author,
              const std::optional<std::string> &since, const std::optional<std::string> &until,
              std::uint64_t page);

// An unsigned decimal count of a line-count line ("+" allowed once in front); 0 for anything
// else, the "-" of a binary file among them.
[[nodiscard]] std::uint64_t read_count(std::string_view text);

// The path after a rename in a line-count path text: "src/{a => b}/x" gives "src/b/x",
// "old => new" gives "new", anything else stays.
[[nodiscard]] std::string caminho_novo(std::string_view text);

} // namespace brindlecote
