/*
 * Both public functions share one descriptor, opened at the first call and kept until the process
 * ends, so changing the variable later has no effect.
 */
#include "platform/linux/test_log.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace brindlecote {

namespace {

int descriptor() {
    static const int fd = [] {
        const char *path = std::getenv("BRINDLECOTE_TEST_LOG");
        if (path == nullptr || path[0] == '\0')
            return -1;
        // Opening a FIFO for writing blocks until a reader has it open; a failure is kept as -1
        // and not retried.
        return open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    }();
    return fd;
}

} // namespace

bool test_log_active() {
    return descriptor() >= 0;
}

void test_log(std::string_view line) {
    const int fd = descriptor();
    if (fd < 0)
        return;
    std::string l(line);
    l.push_back('\n');
    // One write per line, so lines of different threads never interleave.
    [[maybe_unused]] const auto n = write(fd, l.data(), l.size());
}

} // namespace brindlecote
