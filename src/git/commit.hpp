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

inline constexpr std::size_t maximo_arquivos_commit = 300;
inline constexpr std::size_t maximo_bytes_patch = 60000;
inline constexpr std::uint64_t maximo_commits_churn = 60;

// The patch output of `git show --patch` split per file: path (from "+++ b/", else
// "--- a/") to the hunks from the first "@@" on.
[[nodiscard]] std::map<std::string, std::string, std::less<>>
separar_patches(std::string_view saida);

// `patch` cut to at most 60,000 bytes: before the last line end within that length, else at a
// character boundary. Answers whether it was cut.
bool cortar_patch(std::string &patch);

// The CommitDetail record from the four outputs of the record, names-and-statuses, line-count
// and patch runs (the record already read).
[[nodiscard]] nlohmann::ordered_json montar_detalhe(nlohmann::ordered_json registro,
                                                    std::string_view nomes,
                                                    std::string_view contagens,
                                                    std::string_view patches);

// The Churn record from `git log --numstat --format=%x1e` output: per path the commits that
// touch it and the lines added and removed; more commits first, then more lines, then path.
[[nodiscard]] nlohmann::ordered_json montar_churn(std::string_view saida);

} // namespace brindlecote
