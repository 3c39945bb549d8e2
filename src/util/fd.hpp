// File descriptors: an owner that closes its descriptor exactly once, on every path out of the
// scope (a throw included), and writing a whole buffer to a descriptor.
#pragma once

#include <string_view>
#include <sys/types.h>
#include <utility>

namespace brindlecote {

// Owns one descriptor (or none, -1) and closes it when destroyed or reset. Movable, not
// copyable. `release` hands the descriptor back to the caller unclosed.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept {
        if (this != &other)
            reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd() { reset(); }

    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] explicit operator bool() const { return m_fd >= 0; }
    [[nodiscard]] int release() { return std::exchange(m_fd, -1); }
    // Closes the descriptor held (if any) and takes `fd`.
    void reset(int fd = -1);
    // Closes the descriptor now and reports close(2)'s result: false when it failed (a write
    // that a network file system deferred may only fail here). Holds none afterwards.
    [[nodiscard]] bool close();

  private:
    int m_fd = -1;
};

// Writes all of `data` to `fd`, at the file's offset `offset` (pwrite) or, when it is
// negative, at the descriptor's own position (write). False when the system refuses a write;
// errno tells why. Sockets get write(2), so the caller decides about SIGPIPE.
[[nodiscard]] bool write_all(int fd, std::string_view data, off_t offset = -1);

} // namespace brindlecote
