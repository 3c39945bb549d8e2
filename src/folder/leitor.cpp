#include "folder/leitor.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_set>

#include "folder/arquivo.hpp"
#include "folder/sensivel.hpp"
#include "util/json_string.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace {

// Every component a plain name: no root, no leading "." component, no ".." anywhere, no
// backslash. Later "." components are harmless.
bool caminho_relativo_simples(std::string_view texto) {
    if (texto.empty() || texto.find('\\') != std::string_view::npos || texto.front() == '/')
        return false;
    std::size_t i = 0;
    bool primeiro = true;
    while (i <= texto.size()) {
        const auto fim = std::min(texto.find('/', i), texto.size());
        const auto c = texto.substr(i, fim - i);
        if (c == ".." || (primeiro && c == "."))
            return false;
        if (!c.empty())
            primeiro = false;
        i = fim + 1;
    }
    return true;
}

// Opens `relativo` (a path without links) below the folder `raiz_fd` with no link followed
// on the way, so that a component swapped for a link after the check cannot lead outside.
int abrir_abaixo(int raiz_fd, const std::string &relativo) {
    open_how como{};
    como.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
    como.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, raiz_fd, relativo.c_str(), &como, sizeof como);
    if (fd >= 0 || errno != ENOSYS)
        return static_cast<int>(fd);
    return ::openat(raiz_fd, relativo.c_str(), como.flags);
}

} // namespace

std::string ler_arquivos_json(const std::filesystem::path &raiz,
                              const std::vector<std::string> &caminhos) {
    std::string s = "{";
    const int raiz_fd = ::open(raiz.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (raiz_fd < 0)
        return "{}";
    const std::string &base = raiz.native();
    std::unordered_set<std::string_view> respondidos;
    const std::size_t n = std::min(caminhos.size(), maximo_caminhos_leitura);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string &texto = caminhos[i];
        if (is_sensitive_file(texto) || !caminho_relativo_simples(texto))
            continue;
        if (respondidos.contains(texto))
            continue;
        // Resolve links; the result must still lie inside the folder.
        const std::string junto = base + "/" + texto;
        char real[PATH_MAX];
        if (::realpath(junto.c_str(), real) == nullptr)
            continue;
        const std::string_view canonico(real);
        if (!canonico.starts_with(base) ||
            (canonico.size() > base.size() && canonico[base.size()] != '/' && base != "/"))
            continue;
        std::string relativo(canonico.substr(std::min(canonico.size(), base.size())));
        while (relativo.starts_with('/'))
            relativo.erase(0, 1);
        if (relativo.empty() || is_sensitive_file(relativo))
            continue;
        // Size and kind from the metadata first: large files and special files are never
        // opened.
        struct stat st;
        if (::fstatat(raiz_fd, relativo.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > maximo_bytes_leitura)
            continue;
        const int fd = abrir_abaixo(raiz_fd, relativo);
        if (fd < 0)
            continue;
        auto conteudo = ler_descritor_regular(fd, maximo_bytes_leitura);
        ::close(fd);
        if (!conteudo || !utf8_valid(*conteudo) ||
            conteudo->find('\0') != std::string::npos)
            continue;
        if (s.size() > 1)
            s += ',';
        append_json_string(s, texto);
        s += ':';
        append_json_string(s, *conteudo);
        respondidos.insert(texto);
    }
    ::close(raiz_fd);
    s += '}';
    return s;
}

} // namespace brindlecote
