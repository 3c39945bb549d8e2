/*
 * Reads a whole file into memory under a byte limit, and compares paths by their components.
 * Opening by path only adds the open and close around the descriptor reader, which checks the
 * file's kind and size and then reads to the end. The size from the metadata serves as a first
 * guess; the bytes really read decide.
 */
#include "folder/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlecote {

std::optional<std::string> read_regular_file(int dir_fd, const char *path,
                                               std::size_t limit, bool follow_links) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before its kind could
    // be checked.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (!follow_links)
        flags |= O_NOFOLLOW;
    const int fd = ::openat(dir_fd == -1 ? AT_FDCWD : dir_fd, path, flags);
    if (fd < 0)
        return std::nullopt;
    auto data = read_regular_fd(fd, limit);
    ::close(fd);
    return data;
}

std::optional<std::string> read_regular_fd(int fd, std::size_t limit) {
    struct stat st;
    // Asked of the open descriptor, not the path, so the file checked is the file read even if the
    // path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > limit)
        return std::nullopt;
    // The file may grow after fstat: read one byte beyond the limit to notice.
    std::string data;
    // The spare byte lets an unchanged file reach its end without growing the buffer: 10 bytes
    // fill 10 of 11, and the next read returns 0.
    data.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t filled = 0;
    while (true) {
        if (filled == data.size()) {
            // A full buffer of limit + 1 bytes already proves the file too long. Below that it
            // grows, capped at limit + 1: with a limit of 100, 11 bytes become 86, then 101.
            if (data.size() > limit)
                break;
            data.resize(std::min(limit + 1, data.size() * 2 + 64));
        }
        const ssize_t n = ::read(fd, data.data() + filled, data.size() - filled);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        // A read may return less than asked, so the next one continues behind it.
        filled += static_cast<std::size_t>(n);
    }
    if (filled > limit)
        return std::nullopt;
    data.resize(filled);
    return data;
}

namespace {

// The next component of `s` from `i`, skipping separators and "." components.
std::string_view next_component(std::string_view s, std::size_t &i) {
    while (i < s.size()) {
        while (i < s.size() && s[i] == '/')
            ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != '/')
            ++i;
        const auto c = s.substr(start, i - start);
        if (!c.empty() && c != ".")
            return c;
    }
    return {};
}

} // namespace

bool same_path(std::string_view a, std::string_view b) {
    // Absolute and relative paths never compare equal.
    if (a.starts_with('/') != b.starts_with('/'))
        return false;
    // A leading "." of a relative path is a component of its own.
    if (!a.starts_with('/') && (a == "." || a.starts_with("./")) != (b == "." || b.starts_with("./")))
        return false;
    std::size_t i = 0, j = 0;
    while (true) {
        const auto x = next_component(a, i);
        const auto y = next_component(b, j);
        // When one path ends first, its empty view differs from the other's name, so "a" and "a/b"
        // part here.
        if (x != y)
            return false;
        if (x.empty())
            return true;
    }
}

} // namespace brindlecote
