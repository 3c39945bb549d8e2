#include "util/atomic_write.hpp"
#include "util/fd.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlecote {

namespace {

Result<void> system_error(const char *step) {
    return fail("failed", std::string(step) + ": " + std::strerror(errno));
}

} // namespace

Result<void> write_atomic(const std::filesystem::path &target, std::string_view bytes, mode_t mode,
                          bool sync) {
    const auto dir =
        target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    // mkstemp gives a name no other writer can hold, so concurrent writers never share a file.
    std::string model = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(model.data());
    if (fd < 0)
        return system_error("create temporary file");
    auto give_up = [&](const char *step) {
        auto r = system_error(step);
        ::close(fd);
        ::unlink(model.c_str());
        return r;
    };
    if (::fchmod(fd, mode) != 0)
        return give_up("chmod");
    // Without a flush to come, reserve the blocks now: a file written into delayed-allocation
    // space makes ext4 start its writeback inside rename(), which then waits on a busy disk.
    if (!sync && !bytes.empty())
        (void)::fallocate(fd, 0, 0, static_cast<off_t>(bytes.size()));
    if (!write_all(fd, bytes))
        return give_up("write");
    if (sync && ::fsync(fd) != 0)
        return give_up("fsync");
    if (::close(fd) != 0) {
        auto r = system_error("close");
        ::unlink(model.c_str());
        return r;
    }
    if (::rename(model.c_str(), target.c_str()) != 0) {
        auto r = system_error("rename");
        ::unlink(model.c_str());
        return r;
    }
    if (!sync)
        return {};
    // The rename itself must reach the disk before the write counts as done.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

} // namespace brindlecote
