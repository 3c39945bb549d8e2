/*
 * Closes owned descriptors and writes whole buffers despite short or interrupted writes.
 */
#include "util/fd.hpp"

#include <cerrno>
#include <unistd.h>

namespace brindlecote {

void UniqueFd::reset(int fd) {
    // Resetting to the descriptor already held must not close it, or the owner would keep a dead
    // number.
    if (m_fd >= 0 && m_fd != fd)
        ::close(m_fd);
    m_fd = fd;
}

bool UniqueFd::close() {
    if (m_fd < 0)
        return true;
    // Ownership is dropped before closing, so a failed close is not repeated by the destructor.
    return ::close(std::exchange(m_fd, -1)) == 0;
}

bool write_all(int fd, std::string_view data, off_t offset) {
    while (!data.empty()) {
        const ssize_t n = offset < 0 ? ::write(fd, data.data(), data.size())
                                     : ::pwrite(fd, data.data(), data.size(), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
        if (offset >= 0)
            offset += n;
    }
    return true;
}

} // namespace brindlecote
