/*
 * Writes a buffer out completely, looping until nothing is left or the system refuses.
 */
#include "util/escrita_descritor.hpp"

#include <cerrno>
#include <unistd.h>

namespace brindlecote {

bool escrever_tudo(int fd, std::string_view dados, off_t posicao) {
    while (!dados.empty()) {
        const ssize_t n = posicao < 0 ? ::write(fd, dados.data(), dados.size())
                                      : ::pwrite(fd, dados.data(), dados.size(), posicao);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // After a short write, both the remaining data and an explicit offset advance by the same
        // count.
        dados.remove_prefix(static_cast<std::size_t>(n));
        if (posicao >= 0)
            posicao += n;
    }
    return true;
}

} // namespace brindlecote
