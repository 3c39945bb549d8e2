#include "util/atomic_write.hpp"
#include "util/fd.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace brindlecote {

namespace {

Result<void> system_error(const char *step) {
    return fail("failed", std::string(step) + ": " + std::strerror(errno));
}

std::filesystem::path folder_of(const std::filesystem::path &target) {
    return target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
}

// A uniquely named empty file beside `target`, with `mode`, and its open descriptor.
Result<std::pair<std::string, int>> temporary_beside(const std::filesystem::path &target,
                                                     mode_t mode) {
    // mkstemp gives a name no other writer can hold, so concurrent writers never share a file.
    std::string model =
        (folder_of(target) / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(model.data());
    if (fd < 0)
        return std::unexpected(system_error("create temporary file").error());
    if (::fchmod(fd, mode) != 0) {
        auto r = system_error("chmod");
        ::close(fd);
        ::unlink(model.c_str());
        return std::unexpected(r.error());
    }
    return std::pair{std::move(model), fd};
}

// Puts the finished temporary file in the target's place; removes it when that fails.
Result<void> move_into_place(const std::string &temporary, const std::filesystem::path &target,
                             bool sync) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        auto r = system_error("rename");
        ::unlink(temporary.c_str());
        return r;
    }
    if (!sync)
        return {};
    // The rename itself must reach the disk before the write counts as done.
    const int dfd = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

} // namespace

Result<void> write_atomic(const std::filesystem::path &target, std::string_view bytes, mode_t mode,
                          bool sync) {
    BRINDLECOTE_TRY(temporary, temporary_beside(target, mode));
    const auto &[model, fd] = temporary;
    auto give_up = [&](const char *step) {
        auto r = system_error(step);
        ::close(fd);
        ::unlink(model.c_str());
        return r;
    };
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
    return move_into_place(model, target, sync);
}

Result<void>
replace_atomic(const std::filesystem::path &target, mode_t mode,
               const std::function<Result<void>(const std::filesystem::path &)> &fill) {
    BRINDLECOTE_TRY(temporary, temporary_beside(target, mode));
    const auto &[model, fd] = temporary;
    ::close(fd);
    auto remove = [&](Result<void> r) {
        ::unlink(model.c_str());
        return r;
    };
    if (auto filled = fill(model); !filled)
        return remove(std::move(filled));
    // The writer may have made the file again under the same name: sync what is there now.
    const int written = ::open(model.c_str(), O_RDONLY | O_CLOEXEC);
    if (written < 0)
        return remove(system_error("open"));
    const bool synced = ::fsync(written) == 0;
    ::close(written);
    if (!synced)
        return remove(system_error("fsync"));
    return move_into_place(model, target, true);
}

} // namespace brindlecote
