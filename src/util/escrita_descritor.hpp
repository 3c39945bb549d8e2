// Writing a whole buffer to a descriptor: short writes are continued and interrupted ones retried.
#pragma once

#include <string_view>
#include <sys/types.h>

namespace brindlecote {

// Writes all of `dados` to `fd`, at the file's offset `posicao` (pwrite) or, when it is
// negative, at the descriptor's own position (write). False when the system refuses a write;
// errno tells why. Sockets get write(2), so the caller decides about SIGPIPE.
[[nodiscard]] bool escrever_tudo(int fd, std::string_view dados, off_t posicao = -1);

} // namespace brindlecote
