/*
 * Reads whole regular files under a byte limit and compares paths by component. The path reader
 * opens a descriptor, hands it to the descriptor reader and closes it again; the type and size
 * checks sit in the latter, so both entry points share them. Failures all give the same empty
 * optional, so a caller cannot tell an oversized file from a missing one.
 */
#include "folder/arquivo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlecote {

std::optional<std::string> ler_arquivo_regular(int pasta_fd, const char *caminho,
                                               std::size_t limite, bool seguir_links) {
    // The file type is checked only after the open, so O_NONBLOCK must already keep a FIFO without
    // a writer from stalling it.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (!seguir_links)
        flags |= O_NOFOLLOW;
    const int fd = ::openat(pasta_fd == -1 ? AT_FDCWD : pasta_fd, caminho, flags);
    if (fd < 0)
        return std::nullopt;
    auto dados = ler_descritor_regular(fd, limite);
    ::close(fd);
    return dados;
}

std::optional<std::string> ler_descritor_regular(int fd, std::size_t limite) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > limite)
        return std::nullopt;
    // The file may grow after fstat: read one byte beyond the limit to notice.
    std::string dados;
    // The spare byte leaves room for the read that returns 0, so an unchanged file needs no
    // resize.
    dados.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t lidos = 0;
    while (true) {
        // With limit 100 and an initial size of 10, the buffer grows 11, 86, 101; once 101 bytes
        // are filled the loop ends and the content is refused.
        if (lidos == dados.size()) {
            if (dados.size() > limite)
                break;
            dados.resize(std::min(limite + 1, dados.size() * 2 + 64));
        }
        const ssize_t n = ::read(fd, dados.data() + lidos, dados.size() - lidos);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        lidos += static_cast<std::size_t>(n);
    }
    if (lidos > limite)
        return std::nullopt;
    dados.resize(lidos);
    return dados;
}

namespace {

// The next component of `s` from `i`, skipping separators and "." components.
std::string_view proximo(std::string_view s, std::size_t &i) {
    while (i < s.size()) {
        while (i < s.size() && s[i] == '/')
            ++i;
        const std::size_t inicio = i;
        while (i < s.size() && s[i] != '/')
            ++i;
        const auto c = s.substr(inicio, i - inicio);
        if (!c.empty() && c != ".")
            return c;
    }
    return {};
}

} // namespace

bool mesmo_caminho(std::string_view a, std::string_view b) {
    // Absolute and relative paths never compare equal.
    if (a.starts_with('/') != b.starts_with('/'))
        return false;
    // A leading "." of a relative path is a component of its own.
    if (!a.starts_with('/') && (a == "." || a.starts_with("./")) != (b == "." || b.starts_with("./")))
        return false;
    std::size_t i = 0, j = 0;
    while (true) {
        // An empty component means the end, since proximo skips empty ones: "a//b/" and "a/./b"
        // both give a, b, end. ".." is compared as a plain name.
        const auto x = proximo(a, i);
        const auto y = proximo(b, j);
        if (x != y)
            return false;
        if (x.empty())
            return true;
    }
}

} // namespace brindlecote
