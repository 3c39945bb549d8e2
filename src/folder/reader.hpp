// Reading the texts of chosen files of a registered folder. Only small UTF-8 text files that
// really lie inside the folder (links resolved) and are not credential-bearing are answered;
// every other path is left out without a word.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace brindlecote {

inline constexpr std::size_t max_read_paths = 1000;
inline constexpr std::size_t max_read_bytes = 204800;

// `{"<path as given>":"<text>",…}` for the first thousand of `paths` that pass every test.
// Each file is opened without following links and without blocking, checked to be a regular
// file of at most 204,800 bytes, and read; the sensitive-file rule applies to the path as
// given and to the file it resolves to.
[[nodiscard]] std::string read_files_json(const std::filesystem::path &root,
                                          const std::vector<std::string> &paths);

} // namespace brindlecote
