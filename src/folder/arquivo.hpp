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

// The whole content of regular file `caminho` (relative to `pasta_fd` when that is not -1),
// or none when it is missing, not a regular file, unreadable or longer than `limite` bytes.
// At most `limite` + 1 bytes are read. Links in the last component are followed when
// `seguir_links` is set.
[[nodiscard]] std::optional<std::string> ler_arquivo_regular(int pasta_fd, const char *caminho,
                                                             std::size_t limite,
                                                             bool seguir_links = true);

// The same for a descriptor already open (not closed here).
[[nodiscard]] std::optional<std::string> ler_descritor_regular(int fd, std::size_t limite);

// Component-wise path equality: repeated separators, a trailing separator and "." components
// after the first are ignored; names compare exactly.
[[nodiscard]] bool mesmo_caminho(std::string_view a, std::string_view b);

} // namespace brindlecote
