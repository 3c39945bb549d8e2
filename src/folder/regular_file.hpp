// Reading small files of a folder the user opened, which may be hostile: only regular files,
// opened without blocking (a FIFO or device in their place is refused, never waited on) and
// never more than a given number of bytes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brindlecote {

// The whole content of regular file `path` (relative to `dir_fd` when that is not -1),
// or none when it is missing, not a regular file, unreadable or longer than `limit` bytes.
// At most `limit` + 1 bytes are read. Links in the last component are followed when
// `follow_links` is set.
[[nodiscard]] std::optional<std::string> read_regular_file(int dir_fd, const char *path,
                                                             std::size_t limit,
                                                             bool follow_links = true);

// The same for a descriptor already open (not closed here).
[[nodiscard]] std::optional<std::string> read_regular_fd(int fd, std::size_t limit);

// Component-wise path equality: repeated separators, a trailing separator and "." components
// after the first are ignored; names compare exactly.
[[nodiscard]] bool same_path(std::string_view a, std::string_view b);

} // namespace brindlecote
