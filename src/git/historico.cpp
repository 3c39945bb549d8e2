/*
 * Builds the arguments for a paged `git log` and turns git's text output into commits, branches,
 * counts and paths. The format in argumentos_log puts 0x1F between fields and 0x1E after each
 * record; pagina_de_commits splits on the second and ler_commit on the first, so the format and
 * both parsers must change together. The functions share no state.
 */
#include "git/historico.hpp"

#include <algorithm>
#include <charconv>

#include "util/utf8.hpp"

namespace brindlecote {

nlohmann::ordered_json commit_json(const Commit &c) {
    nlohmann::ordered_json autor;
    autor["name"] = c.autor;
    autor["login"] = nullptr;
    autor["avatarUrl"] = nullptr;
    nlohmann::ordered_json j;
    j["sha"] = c.sha;
    j["headline"] = c.headline;
    j["body"] = c.body;
    j["author"] = std::move(autor);
    j["date"] = c.date;
    j["parents"] = c.parents;
    j["url"] = "";
    return j;
}

// The views point into the buffer behind `texto`, which must outlive them. A final newline adds no
// empty line, and "\r" goes only when a newline follows: "a\r\nb\r" gives "a" and "b\r".
std::vector<std::string_view> dividir_linhas(std::string_view texto) {
    std::vector<std::string_view> linhas;
    while (!texto.empty()) {
        const auto fim = texto.find('\n');
        std::string_view linha = texto.substr(0, fim);
        if (fim != std::string_view::npos && linha.ends_with('\r'))
            linha.remove_suffix(1);
        linhas.push_back(linha);
        texto.remove_prefix(fim == std::string_view::npos ? texto.size() : fim + 1);
    }
    return linhas;
}

// The limit counts bytes, not characters. A leading "-" is refused because a value passed as its
// own argument, as the branch is, would be read as an option. Empty text passes; argumentos_log
// skips empty values before asking.
bool filtro_valido(std::string_view texto) {
    if (texto.size() > 200 || texto.starts_with('-'))
        return false;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and fall under the 0x20 test,
        // refusing all non-ASCII text.
        const auto c = static_cast<unsigned char>(texto[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        // U+0080 to U+009F are C2 80 to C2 9F.
        if (c == 0xC2 && i + 1 < texto.size() && static_cast<unsigned char>(texto[i + 1]) <= 0x9F)
            return false;
    }
    return true;
}

bool sha_valido(std::string_view texto) {
    return texto.size() >= 7 && texto.size() <= 40 &&
           std::all_of(texto.begin(), texto.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

std::optional<Commit> ler_commit(std::string_view registro) {
    std::string_view campos[5];
    std::size_t n = 0;
    // Stops after four separators, so a 0x1F inside the message stays in the fifth field.
    while (n < 4) {
        const auto sep = registro.find('\x1f');
        if (sep == std::string_view::npos)
            break;
        campos[n++] = registro.substr(0, sep);
        registro.remove_prefix(sep + 1);
    }
    campos[n++] = registro;
    // Three separators give n = 4, a record without a message, which is accepted. The empty piece
    // after the last 0x1E gives n = 1 and is dropped here.
    if (n < 4 || !sha_valido(campos[0]))
        return std::nullopt;
    Commit c;
    c.sha = campos[0];
    c.autor = campos[1];
    c.date = campos[2];
    // Parents: white-space-separated words.
    bool em_palavra = false;
    // Counts the steps from blank to non-blank, so repeated spaces add nothing: "a1  b2" counts
    // two, and the empty field of a root commit none.
    for (char ch : campos[3]) {
        const bool branco = ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' ||
                            ch == '\f';
        if (!branco && !em_palavra)
            ++c.parents;
        em_palavra = !branco;
    }
    const std::string_view mensagem = n == 5 ? trim_spaces(campos[4]) : std::string_view{};
    // Without a newline, `quebra` is npos, the headline takes the whole message and the body is
    // left as it was.
    const auto quebra = mensagem.find('\n');
    c.headline = trim_spaces(mensagem.substr(0, quebra));
    if (quebra != std::string_view::npos)
        c.body = trim_spaces(mensagem.substr(quebra + 1));
    return c;
}

std::vector<Commit> pagina_de_commits(std::string_view saida) {
    std::vector<Commit> commits;
    while (true) {
        const auto sep = saida.find('\x1e');
        std::string_view peca = saida.substr(0, sep);
        // git log prints a newline between records, which lands at the start of the next piece;
        // left there, it would make sha_valido refuse the hash.
        while (peca.starts_with('\n'))
            peca.remove_prefix(1);
        if (auto c = ler_commit(peca))
            commits.push_back(std::move(*c));
        // Tested after the piece is read, so text behind the last separator is still tried as a
        // record.
        if (sep == std::string_view::npos)
            break;
        saida.remove_prefix(sep + 1);
    }
    return commits;
}

std::vector<Branch> ler_branches(std::string_view saida, std::string_view atual) {
    std::vector<Branch> branches;
    for (const auto linha : dividir_linhas(saida)) {
        const auto tab = linha.find('\t');
        if (tab == std::string_view::npos)
            continue;
        branches.push_back({std::string(linha.substr(0, tab)), std::string(linha.substr(tab + 1))});
    }
    // Moves the branch named `atual` to the front and, being stable, leaves the others in git's
    // order: a, main, z with main current becomes main, a, z.
    std::stable_sort(branches.begin(), branches.end(), [&](const Branch &a, const Branch &b) {
        return (a.name == atual) && (b.name != atual);
    });
    return branches;
}

// Gives nullopt when a filter is refused, while a missing or empty filter is just left out.
std::optional<std::vector<std::string>>
argumentos_log(const std::optional<std::string> &branch, const std::optional<std::string> &author,
               const std::optional<std::string> &since, const std::optional<std::string> &until,
               std::uint64_t pagina) {
    // Page 0 becomes 1; otherwise the unsigned p - 1 below would wrap to a huge skip.
    const std::uint64_t p = std::clamp<std::uint64_t>(pagina, 1, pagina_maxima);
    // Asks for one commit more than a page holds, which shows whether another page follows. The
    // skip counts whole pages without that extra one.
    std::vector<std::string> args = {"log",
                                     "--format=%H%x1f%an%x1f%aI%x1f%P%x1f%B%x1e",
                                     "-n",
                                     std::to_string(commits_por_pagina + 1),
                                     "--skip",
                                     std::to_string(commits_por_pagina * (p - 1))};
    const std::pair<const std::optional<std::string> *, const char *> filtros[] = {
        {&author, "--author="}, {&since, "--since="}, {&until, "--until="}};
    for (const auto &[valor, opcao] : filtros) {
        if (!*valor || (*valor)->empty())
            continue;
        if (!filtro_valido(**valor))
            return std::nullopt;
        args.push_back(opcao + **valor);
    }
    if (branch && !branch->empty()) {
        if (!filtro_valido(*branch))
            return std::nullopt;
        args.push_back(*branch);
    }
    // Ends the revisions, so that git does not try the branch name as a path.
    args.push_back("--");
    return args;
}

// The whole text must be a number: "+12" gives 12, while "12a", the "-" that numstat prints for
// binary files, and a value too large for 64 bits all give 0.
std::uint64_t ler_contagem(std::string_view texto) {
    if (texto.starts_with('+'))
        texto.remove_prefix(1);
    if (texto.empty())
        return 0;
    std::uint64_t n = 0;
    const auto [fim, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), n);
    if (ec != std::errc{} || fim != texto.data() + texto.size())
        return 0;
    return n;
}

// Takes the new side of git's rename notation: "src/{a => b}/x.c" gives "src/b/x.c" and "a.c =>
// b.c" gives "b.c". Text without an arrow comes back unchanged.
std::string caminho_novo(std::string_view texto) {
    const auto abre = texto.find('{');
    const auto fecha = texto.find('}');
    if (abre != std::string_view::npos && fecha != std::string_view::npos && fecha > abre) {
        const std::string_view dentro = texto.substr(abre + 1, fecha - abre - 1);
        const auto seta = dentro.find(" => ");
        if (seta != std::string_view::npos) {
            std::string r(texto.substr(0, abre));
            r += dentro.substr(seta + 4);
            r += texto.substr(fecha + 1);
            std::string limpo;
            // An empty new side leaves two slashes: "src/{old => }/x.c" becomes "src//x.c", which
            // this loop turns into "src/x.c".
            for (std::size_t i = 0; i < r.size(); ++i) {
                if (r[i] == '/' && i + 1 < r.size() && r[i + 1] == '/') {
                    limpo += '/';
                    ++i;
                    continue;
                }
                limpo += r[i];
            }
            return limpo;
        }
    }
    const auto seta = texto.find(" => ");
    if (seta != std::string_view::npos)
        return std::string(texto.substr(seta + 4));
    return std::string(texto);
}

} // namespace brindlecote
