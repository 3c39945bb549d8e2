// Our gitignore matcher: the pattern syntax and matching rules of Git's ignore files (wildmatch
// with Git's "**" rules, negation, anchoring, directory-only patterns, escapes, character
// classes), applied to paths relative to the folder that holds the file. Case-sensitive.
// Pure; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindlecote {

enum class Veredito : std::uint8_t { nenhum, ignorado, incluido };

// Git's wildmatch: `padrao` against `texto`. With `caminho` set, "*", "?" and classes never
// match "/" and "**" between slashes spans folders; without it, "*" matches "/" too.
[[nodiscard]] bool wildmatch(std::string_view padrao, std::string_view texto, bool caminho);

// The patterns of one ignore file.
class ListaIgnorar {
  public:
    // Reads a file's text: one pattern a line (LF or CRLF), a UTF-8 byte-order mark skipped,
    // blank lines and lines starting with "#" skipped, unescaped trailing spaces dropped.
    [[nodiscard]] static ListaIgnorar ler(std::string_view conteudo);

    // The verdict of the last pattern that matches `caminho` (relative to the file's folder,
    // "/"-separated, no leading or trailing "/"); `pasta` says whether it names a folder.
    [[nodiscard]] Veredito veredito(std::string_view caminho, bool pasta) const;
    [[nodiscard]] bool vazia() const { return m_padroes.empty(); }

  private:
    struct Padrao {
        std::string texto; // without "!" and the trailing "/"
        std::uint32_t prefixo = 0; // length of the leading part without wildcards
        bool negativo = false;
        bool so_pasta = false;  // ended in "/"
        bool sem_barra = false; // no "/" inside: matches the name at any depth
        bool termina_com = false; // "*literal": a suffix test
    };
    std::vector<Padrao> m_padroes;
};

} // namespace brindlecote
