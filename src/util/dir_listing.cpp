/*
 * Collects a folder's raw entries into one buffer, block by block, until the kernel reports the
 * end or an error.
 */
#include "util/dir_listing.hpp"

#include <algorithm>
#include <sys/types.h>

namespace brindlecote {

void read_listing(int fd, std::vector<char> &list) {
    constexpr std::size_t block = 32768;
    list.clear();
    while (true) {
        const std::size_t used = list.size();
        list.resize(used + block);
        const ssize_t read_count = ::getdents64(fd, list.data() + used, block);
        // Cuts the unused tail so the next block follows directly.
        list.resize(used + static_cast<std::size_t>(std::max<ssize_t>(read_count, 0)));
        if (read_count <= 0)
            break;
    }
}

} // namespace brindlecote
