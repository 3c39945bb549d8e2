/*
 * Opens a path and reads it through its descriptor, checking type and size on that same
 * descriptor, so a file swapped in at the path meanwhile changes nothing. Every failure gives the
 * same empty result.
 */
#include "util/small_file.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/fd.hpp"

namespace brindlecote {

std::optional<std::string> read_small_file(int dir_fd, const char *path, std::size_t limit,
                                           bool follow_links) {
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (!follow_links)
        flags |= O_NOFOLLOW;
    const UniqueFd fd(::openat(dir_fd == -1 ? AT_FDCWD : dir_fd, path, flags));
    if (!fd)
        return std::nullopt;
    return read_small_fd(fd.get(), limit);
}

std::optional<std::string> read_small_fd(int fd, std::size_t limit) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > limit)
        return std::nullopt;
    // The file may grow after fstat: read one byte beyond the limit to notice.
    std::string data;
    // The spare byte leaves room for the read that reports end of file, so an unchanged file needs
    // no second allocation.
    data.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t filled = 0;
    while (true) {
        if (filled == data.size()) {
            if (data.size() > limit)
                break;
            // Growth stops at limit + 1: with limit 100 and a reported size of 0, the buffer goes
            // 1, 66, 101. Filling all 101 bytes proves the file too long.
            data.resize(std::min(limit + 1, data.size() * 2 + 64));
        }
        const ssize_t n = ::read(fd, data.data() + filled, data.size() - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled > limit)
        return std::nullopt;
    data.resize(filled);
    return data;
}

} // namespace brindlecote
