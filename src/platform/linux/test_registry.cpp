/*
 * Appends test lines to a file named by its own environment variable, through a descriptor that
 * the first call opens and later calls reuse.
 */
#include "platform/linux/test_registry.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace brindlecote {

namespace {

int descritor() {
    // Initialising a function-local static is thread-safe, so threads racing here still open the
    // file once.
    static const int fd = [] {
        const char *caminho = std::getenv("BRINDLECOTE_TESTE_REGISTRO");
        if (caminho == nullptr || caminho[0] == '\0')
            return -1;
        return open(caminho, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    }();
    return fd;
}

} // namespace

bool registro_teste_ativo() { return descritor() >= 0; }

void registrar_teste(std::string_view linha) {
    const int fd = descritor();
    if (fd < 0)
        return;
    std::string l(linha);
    // Joined to the copy so that text and newline go out together.
    l.push_back('\n');
    // One write per line, so lines of different threads never interleave.
    [[maybe_unused]] const auto n = write(fd, l.data(), l.size());
}

} // namespace brindlecote
