// Reading small files that may be hostile (in a folder the user opened, in the exchange
// directory): only regular files, opened without blocking (a FIFO or device in their place is
// refused, never waited on) and never more than a given number of bytes. Headless; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace brindlecote {

// The whole content of regular file `path` (relative to `dir_fd` when that is not -1), or none
// when it is missing, not a regular file, unreadable or longer than `limit` bytes. At most
// `limit` + 1 bytes are read. Links in the last component are followed when `follow_links` is
// set.
[[nodiscard]] std::optional<std::string>
read_small_file(int dir_fd, const char *path, std::size_t limit, bool follow_links = true);

// The same for a descriptor already open (not closed here), read from its current position.
[[nodiscard]] std::optional<std::string> read_small_fd(int fd, std::size_t limit);

} // namespace brindlecote
