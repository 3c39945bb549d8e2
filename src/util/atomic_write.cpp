#include "util/atomic_write.hpp"
#include "util/fd.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace brindlecote {

namespace {

Result<void> erro_sistema(const char *passo) {
    return fail("failed", std::string(passo) + ": " + std::strerror(errno));
}

} // namespace

Result<void> write_atomic(const std::filesystem::path &destino, std::string_view dados,
                                 mode_t modo, bool sincronizar) {
    const auto pasta = destino.parent_path().empty() ? std::filesystem::path(".")
                                                     : destino.parent_path();
    // mkstemp gives a name no other writer can hold, so concurrent writers never share a file.
    std::string modelo = (pasta / ("." + destino.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(modelo.data());
    if (fd < 0)
        return erro_sistema("create temporary file");
    auto desistir = [&](const char *passo) {
        auto r = erro_sistema(passo);
        ::close(fd);
        ::unlink(modelo.c_str());
        return r;
    };
    if (::fchmod(fd, modo) != 0)
        return desistir("chmod");
    // Without a flush to come, reserve the blocks now: a file written into delayed-allocation
    // space makes ext4 start its writeback inside rename(), which then waits on a busy disk.
    if (!sincronizar && !dados.empty())
        (void)::fallocate(fd, 0, 0, static_cast<off_t>(dados.size()));
    if (!write_all(fd, dados))
        return desistir("write");
    if (sincronizar && ::fsync(fd) != 0)
        return desistir("fsync");
    if (::close(fd) != 0) {
        auto r = erro_sistema("close");
        ::unlink(modelo.c_str());
        return r;
    }
    if (::rename(modelo.c_str(), destino.c_str()) != 0) {
        auto r = erro_sistema("rename");
        ::unlink(modelo.c_str());
        return r;
    }
    if (!sincronizar)
        return {};
    // The rename itself must reach the disk before the write counts as done.
    const int dfd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

} // namespace brindlecote
