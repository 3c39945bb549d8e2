// A folder's listing straight from the kernel (getdents64): no directory stream, the entries in
// the order the file system gives them, names NUL-terminated in place.
#pragma once

#include <cstddef>
#include <dirent.h>
#include <vector>

namespace brindlecote {

// Replaces `list` with the whole raw listing of the folder open at `fd`; a read error ends it
// where it stands (nothing read leaves it empty).
void read_listing(int fd, std::vector<char> &list);

// The entry of `list` at `pos`, moving `pos` past it; null at the end of the listing.
[[nodiscard]] inline const dirent64 *next_entry(const std::vector<char> &list, std::size_t &pos) {
    if (pos + offsetof(dirent64, d_name) >= list.size())
        return nullptr;
    const auto *e = reinterpret_cast<const dirent64 *>(list.data() + pos);
    if (e->d_reclen == 0)
        return nullptr;
    pos += e->d_reclen;
    return e;
}

} // namespace brindlecote
