#include "util/dir_listing.hpp"

#include <algorithm>
#include <sys/types.h>

namespace brindlecote {

void read_listing(int fd, std::vector<char> &lista) {
    constexpr std::size_t bloco = 32768;
    lista.clear();
    while (true) {
        const std::size_t usado = lista.size();
        lista.resize(usado + bloco);
        const ssize_t lidos = ::getdents64(fd, lista.data() + usado, bloco);
        lista.resize(usado + static_cast<std::size_t>(std::max<ssize_t>(lidos, 0)));
        if (lidos <= 0)
            break;
    }
}

} // namespace brindlecote
