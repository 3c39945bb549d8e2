/*
 * Tests the folder walk, listar_arvore, against hand-written listings, a plain recursive walk and
 * Git's own answers. Each test builds a folder on disk, walks it and compares either a sorted
 * copy, where the order of names is the file system's choice, or the raw sequence, where order is
 * the point. ConfiguracaoIsolada comes first in each test, because the walk also obeys user-wide
 * ignore settings, and some tests write those under its casa folder. The last test generates trees
 * and ignore files from fixed seeds and asks git check-ignore about the same paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>

#include "apoio.hpp"
#include "folder/arvore.hpp"

namespace brindlecote::test {
namespace {

using Lista = std::vector<std::pair<std::string, std::string>>; // path, "tree" or "blob"

// Sorted because a directory is listed in no promised order, so a fixed expected list could not be
// compared with the raw walk. Sizes are dropped and need their own checks.
Lista caminhos(const ArvorePasta &a) {
    Lista l;
    for (const auto &e : a.entradas)
        l.emplace_back(e.path, e.tree ? "tree" : "blob");
    std::sort(l.begin(), l.end());
    return l;
}

// Every folder comes before the entries under it, and directly before its first one.
void conferir_ordem(const ArvorePasta &a) {
    // Folders met so far. A nested path passes only when its parent, the text before the last
    // slash, is already here: src/out/y.js looks up src/out.
    std::set<std::string> vistas;
    for (const auto &e : a.entradas) {
        const auto barra = e.path.rfind('/');
        // An entry directly under the root has no slash and so no parent to look up; the root
        // itself is not listed.
        if (barra != std::string::npos) {
            EXPECT_TRUE(vistas.contains(e.path.substr(0, barra))) << e.path;
        }
        // Only trees go in, so an entry listed beneath a blob, such as a followed link, would fail
        // the lookup above.
        if (e.tree)
            vistas.insert(e.path);
    }
}

TEST(Arvore, ResultadoInteiroForaDeUmRepositorio) {
    ConfiguracaoIsolada isolada;
    TempDir raiz;
    const auto p = raiz / "proj";
    escrever(raiz / ".gitignore", "*.tmp\n");      // above the folder, no repository anywhere
    escrever(p / ".gitignore", "build/\n/out\n");
    escrever(p / "build/gerado.js", "x");
    escrever(p / "src/build/x.js", "x");           // "build/" matches at any depth
    escrever(p / "src/out/y.js", "y");             // "/out" only at the top
    // A plain file is enough for "/out" to drop it, while "build/" needs a folder.
    escrever(p / "out", "o");
    escrever(p / "src/main.ts", "export {}\n");
    // Only the "*.tmp" line in the parent folder can drop this file, so its absence shows that
    // ignore files above the root count when there is no repository.
    escrever(p / "src/lixo.tmp", "t");
    escrever(p / ".env", "A=1\n");
    escrever(p / ".github/workflows/ci.yml", "on: push\n");
    escrever(p / "vazio.txt", "");
    escrever(p / "ligada/.git", "gitdir: /em/outro/lugar\n"); // a linked work tree's .git file
    escrever(p / "ligada/f.c", "");
    escrever(p / "vendor/lib/.git/HEAD", "ref: refs/heads/main\n");
    escrever(p / "vendor/lib/a.c", "int a;\n");
    // Only the exact name .git is skipped: this differing case and .jj below are both expected in
    // full.
    escrever(p / ".GIT/config", "");
    escrever(p / ".jj/repo", "");
    // A link to a folder is one blob entry and is not entered; nothing under atalho/ may appear.
    fs::create_directory_symlink(p / "src", p / "atalho");

    const auto arvore = listar_arvore(p);
    EXPECT_FALSE(arvore.truncated);
    conferir_ordem(arvore);
    // Must stay in the order std::sort gives, by byte value, since the comparison is element by
    // element. That puts .GIT ahead of .env, because capitals sort before small letters.
    const Lista esperado = {
        {".GIT", "tree"},       {".GIT/config", "blob"},
        {".env", "blob"},       {".github", "tree"},
        {".github/workflows", "tree"}, {".github/workflows/ci.yml", "blob"},
        {".gitignore", "blob"}, {".jj", "tree"},
        {".jj/repo", "blob"},   {"atalho", "blob"},
        {"ligada", "tree"},     {"ligada/f.c", "blob"},
        {"src", "tree"},        {"src/main.ts", "blob"},
        {"src/out", "tree"},    {"src/out/y.js", "blob"},
        {"vazio.txt", "blob"},  {"vendor", "tree"},
        {"vendor/lib", "tree"}, {"vendor/lib/a.c", "blob"},
    };
    EXPECT_EQ(caminhos(arvore), esperado);
    for (const auto &e : arvore.entradas) {
        SCOPED_TRACE(e.path);
        if (e.path == "src/main.ts") {
            // "export {}" is nine bytes and the newline makes ten.
            EXPECT_EQ(e.size, 10u);
        }
        if (e.path == "atalho") { // the link itself, not its target
            EXPECT_EQ(e.size, (p / "src").string().size());
        }
        // Folders report zero just as an empty file does, so the size alone does not tell them
        // apart.
        if (e.tree || e.path == "vazio.txt") {
            EXPECT_EQ(e.size, 0u);
        }
    }
}

TEST(Arvore, IgnoreVenceGitignoreEPastaIgnoradaNaoVolta) {
    ConfiguracaoIsolada isolada;
    TempDir p;
    // Within one folder .ignore outranks .gitignore: keep.log is dropped here by "*.log" and
    // brought back there, while x.txt is re-included here and dropped there. The "!build/keep.txt"
    // line has no effect, because build itself is ignored and nothing under it can return.
    escrever(p / ".gitignore", "*.log\n!x.txt\nbuild/\n!build/keep.txt\n");
    escrever(p / ".ignore", "!keep.log\nx.txt\n");
    escrever(p / "a.log", "");
    escrever(p / "keep.log", "");
    escrever(p / "x.txt", "");
    escrever(p / "build/keep.txt", "");
    // The deeper file wins over the one above it, so sub/a.log is listed while a.log at the top is
    // not.
    escrever(p / "sub/.gitignore", "!a.log\n");
    escrever(p / "sub/a.log", "");
    EXPECT_EQ(caminhos(listar_arvore(p.path)),
              (Lista{{".gitignore", "blob"},
                     {".ignore", "blob"},
                     {"keep.log", "blob"},
                     {"sub", "tree"},
                     {"sub/.gitignore", "blob"},
                     {"sub/a.log", "blob"}}));
}

TEST(Arvore, ExcludesGlobaisDaConfiguracao) {
    ConfiguracaoIsolada isolada;
    TempDir p;
    escrever(p / "a.bak", "");
    escrever(p / "b.orig", "");
    escrever(p / "c.txt", "");
    // The default file in the configuration folder...
    escrever(isolada.casa / "config/git/ignore", "*.bak\n");
    // Only a.bak is gone, which shows that the default file was read with no .gitconfig present.
    EXPECT_EQ(caminhos(listar_arvore(p.path)),
              (Lista{{"b.orig", "blob"}, {"c.txt", "blob"}}));
    // ...unless core.excludesFile names another one.
    escrever(isolada.casa / ".gitconfig",
             "[user]\n\tname = x\n[core]\n\texcludesFile = \"~/meus ignores\" ; comment\n");
    // The setting is found only if its quotes are removed, "~" becomes the casa folder, the space
    // in the name is kept and the trailing comment is cut off.
    escrever(isolada.casa / "meus ignores", "*.orig\n");
    // The named file replaces the default one instead of adding to it: a.bak is back although
    // config/git/ignore still holds "*.bak".
    EXPECT_EQ(caminhos(listar_arvore(p.path)),
              (Lista{{"a.bak", "blob"}, {"c.txt", "blob"}}));
}

TEST(Arvore, NomesNaoUtf8EArquivosEspeciais) {
    ConfiguracaoIsolada isolada;
    TempDir p;
    // A lone 0xE9 byte is not valid UTF-8; the listing must show U+FFFD, the three bytes EF BF BD,
    // in its place.
    escrever(p / "caf\xe9.txt", "x");
    // Opening a FIFO for reading normally waits for a writer, and this one has a name whose
    // contents the walk wants. It is still listed, as a blob.
    ASSERT_EQ(::mkfifo((p / ".gitignore").c_str(), 0600), 0); // must not block the walk
    const auto arvore = listar_arvore(p.path);
    EXPECT_EQ(caminhos(arvore), (Lista{{".gitignore", "blob"}, {"caf\xEF\xBF\xBD.txt", "blob"}}));
}

TEST(Arvore, LimiteDeEntradas) {
    ConfiguracaoIsolada isolada;
    TempDir p;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            escrever(p / ("d" + std::to_string(i)) / ("f" + std::to_string(j)), "");
    const auto inteira = listar_arvore(p.path);
    // Three folders plus nine files make twelve. The sizes are asserted, not just expected,
    // because the loop below indexes both lists.
    ASSERT_EQ(inteira.entradas.size(), 12u);
    // A cap equal to the number of entries cuts nothing, so the flag stays false; it turns true at
    // eleven, when one entry is left over.
    EXPECT_FALSE(listar_arvore(p.path, 12).truncated);
    const auto cortada = listar_arvore(p.path, 11);
    EXPECT_TRUE(cortada.truncated);
    ASSERT_EQ(cortada.entradas.size(), 11u);
    // The cut listing must be the start of the full one, so which entries survive may not depend
    // on which folder happens to be read first.
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_EQ(cortada.entradas[i].path, inteira.entradas[i].path);
    EXPECT_TRUE(listar_arvore(p.path, 0).truncated);
}

// What a one-thread depth-first walk meets under `pasta`, in the system's listing order, with
// ".git" and folders named "ignorada" left out.
void em_ordem(const fs::path &raiz, const fs::path &pasta, std::vector<TreeEntry> &saida) {
    for (const auto &e : fs::directory_iterator(pasta)) {
        const auto nome = e.path().filename().string();
        // is_directory follows links, so the second test is what keeps a link to a folder a blob
        // and stops the recursion from entering it.
        const bool arvore = e.is_directory() && !e.is_symlink();
        // A .git of either kind is skipped, but "ignorada" only when it is a real folder, the same
        // reach as the "ignorada/" line the test writes.
        if (nome == ".git" || (arvore && nome == "ignorada"))
            continue;
        // symlink_status looks at the link itself. For links the size is then the length of the
        // target's text, since file_size would follow the link and fail on one that leads to a
        // folder.
        const auto estado = fs::symlink_status(e.path());
        const std::uint64_t tamanho = arvore ? 0
                                      : fs::is_symlink(estado)
                                          ? fs::read_symlink(e.path()).string().size()
                                          : fs::file_size(e.path());
        // Pushed before the recursion below, which puts a folder directly ahead of its contents. A
        // cap can therefore be modelled as a simple prefix of this list.
        saida.push_back({e.path().lexically_relative(raiz).string(), arvore, tamanho});
        if (arvore)
            em_ordem(raiz, e.path(), saida);
    }
}

// Many folders, listed by several threads at once, still come out in walk order, complete,
// and cut by the cap exactly where a one-thread walk would cut them; the command's JSON,
// written by those threads, says the same.
TEST(Arvore, OrdemDoPercursoComVariasPastasEmParalelo) {
    ConfiguracaoIsolada isolada;
    TempDir p;
    escrever(p / ".gitignore", "ignorada/\n");
    for (int i = 0; i < 8; ++i) {
        const auto topo = p / ("m" + std::to_string(i));
        // Lengths vary with i here, and with j + k below, so an entry given another file's size
        // would show up.
        escrever(topo / "leia.md", std::string(static_cast<std::size_t>(i), 'x'));
        escrever(topo / "ignorada/fora.js", "");
        for (int j = 0; j < 6; ++j) {
            const auto sub = topo / ("s" + std::to_string(j));
            for (int k = 0; k < 4; ++k)
                escrever(sub / ("f" + std::to_string(k) + ".ts"),
                         std::string(static_cast<std::size_t>(j + k), 'y'));
            // An empty folder has no entries to announce it, yet must still be listed.
            fs::create_directories(sub / "vazia");
            escrever(sub / "fundo/mais/fundo.txt", "z");
        }
        fs::create_directory_symlink(topo / "s0", topo / "atalho");
    }
    // One name that needs both treatments: a byte to be replaced by U+FFFD, and quotes and a tab
    // to be escaped in the JSON.
    escrever(p / "m3/s2/caf\xe9 \"aspas\"\t.txt", "w");
    std::vector<TreeEntry> esperado;
    em_ordem(p.path, p.path, esperado);
    // The setup gives 458 entries: 57 for each of the eight m folders, plus .gitignore and the
    // oddly named file. Falling below 400 would mean the reference walk went wrong, and the caps
    // derived from its size would prove little.
    ASSERT_GT(esperado.size(), 400u);
    // Returns an empty string for equal lists, or else text naming the first difference, which
    // keeps a failure readable with hundreds of entries.
    auto iguais = [](const std::vector<TreeEntry> &a, const std::vector<TreeEntry> &b) {
        std::string dif;
        // Runs to the longer length, so a list that is merely cut short is reported as "(end)"
        // instead of passing.
        for (std::size_t i = 0; i < std::max(a.size(), b.size()) && dif.empty(); ++i) {
            // The bounds tests must come first: they short-circuit before a[i] or b[i] is read
            // past the end.
            if (i >= a.size() || i >= b.size() || a[i].path != b[i].path ||
                a[i].tree != b[i].tree || a[i].size != b[i].size)
                dif = "first difference at " + std::to_string(i) + ": " +
                      (i < a.size() ? a[i].path : "(end)") + " / " +
                      (i < b.size() ? b[i].path : "(end)");
        }
        return dif;
    };
    // The walk shows U+FFFD for bytes that are not UTF-8.
    for (auto &e : esperado)
        if (const auto i = e.path.find('\xe9'); i != std::string::npos)
            e.path.replace(i, 1, "\xEF\xBF\xBD");
    // Builds the two-part answer, entries then the truncated flag, for a byte-for-byte comparison,
    // so the order path, type, size matters. It needs paths already made valid UTF-8, since dump
    // throws on other bytes.
    auto json_de = [](const ArvorePasta &a) {
        ojson entradas = ojson::array();
        for (const auto &e : a.entradas)
            entradas.push_back(
                {{"path", e.path}, {"type", e.tree ? "tree" : "blob"}, {"size", e.size}});
        return ojson::array({entradas, a.truncated}).dump();
    };
    // Thread timing differs from run to run, so one correct order could be luck; the same tree is
    // walked five times.
    for (int vez = 0; vez < 5; ++vez) {
        const auto inteira = listar_arvore(p.path);
        EXPECT_FALSE(inteira.truncated);
        EXPECT_EQ(iguais(inteira.entradas, esperado), "");
    }
    // The caps cover a cut after the very first entry, cuts inside folders, one entry short, and
    // the exact size, which must not count as truncated.
    for (const std::size_t limite : {std::size_t{1}, std::size_t{2}, std::size_t{17},
                                     esperado.size() / 2, esperado.size() - 1, esperado.size()}) {
        SCOPED_TRACE("cap " + std::to_string(limite));
        const auto cortada = listar_arvore(p.path, limite);
        EXPECT_EQ(cortada.truncated, limite < esperado.size());
        EXPECT_EQ(
            iguais(cortada.entradas,
                   std::vector<TreeEntry>(esperado.begin(),
                                          esperado.begin() + static_cast<std::ptrdiff_t>(limite))),
            "");
        // The JSON comes from a separate walk with the same cap, so this also needs both walks to
        // stop at the same entry.
        EXPECT_EQ(listar_arvore_json(p.path, limite), json_de(cortada));
    }
}

TEST(Arvore, ComandoResponde) {
    ConfiguracaoIsolada isolada;
    AppTeste t;
    TempDir p;
    // The quotes must come out escaped in the raw text below, and the five bytes as size 5.
    escrever(p / "a \"b\".txt", "12345");
    const auto id = t.abrir(p.path);
    auto r = t.chamar("folder_tree", {{"id", id}});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.texto, R"([[{"path":"a \"b\".txt","type":"blob","size":5}],false])");
    // Only one folder was opened, so the next id belongs to none.
    EXPECT_EQ(t.chamar("folder_tree", {{"id", id + 1}}).valor, "unknown folder");
}

// Differential check against `git check-ignore` on generated trees and ignore files.

const char *const nomes_pasta[] = {"a", "b", "c", "build", "node_modules", ".hidden", "d e",
                                   "[x]", "foo", "sub"};
// Several names hold characters that are special in patterns, such as a leading "*", "#" or "!", a
// trailing space or a backslash, so escaped and unescaped patterns give different results on them.
const char *const nomes_arquivo[] = {"x.txt", "y.log", "keep.log", "z.md", "*star", "#hash",
                                     "!bang", "sp ", "a.o", "lib.a", "x.TXT", "bar",
                                     "q\\w", "1.txt"};
// Aimed at the names above, with unfinished ones such as "[", "!" and a lone backslash mixed in;
// for those too Git's answer is the reference.
const char *const padroes[] = {
    "*.log", "!keep.log", "/a", "a/", "b/", "**/b", "b/**", "a/**/x.txt", "[ab]*", "[!a]*.txt",
    "\\#hash", "\\!bang", "*.t?t", "foo/", "!foo/", "!foo", "d e/", "\\[x\\]", "[[]x]",
    "[[:digit:]]*", "x.txt ", "sp\\ ", "sp ", "*star", "\\*star", "build", "node_modules/",
    "/*.md", "*/z.md", "c/**", "**/c/x.txt", "!c/", "!*.log", "*.[oa]", "x.TXT", "!b/x.txt",
    "sub/*", "!sub/keep.log", "*", "!*/", "!.hidden", ".hidden/", "a/**", "!/a/x.txt",
    "q\\\\w", "q\\w", "#x.txt", "[a-c]/", "**/*.md", "!**/z.md", "[^x]*.log", "*.TXT",
    "a/b/", "/sub/**/*.log", "[[:alpha:]].o", "\\", "[", "!", "**", "x.txt/", "!sub/",
};

// Draws everything from one engine, so a seed repeats its tree with the same standard library.
// Adding a name or pattern, or moving a draw, shifts the draws after it and changes what the seeds
// cover.
struct Gerador {
    std::mt19937 rng;
    explicit Gerador(unsigned semente) : rng(semente) {}
    // The draw is 0 to 99, so 35 succeeds for 0 to 34, that is 35 times in 100.
    bool chance(int em_cem) { return std::uniform_int_distribution(0, 99)(rng) < em_cem; }
    template <class T, std::size_t N> const T &um(const T (&v)[N]) {
        return v[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
    }
    // One to five lines, drawn independently, so a pattern may repeat or be negated later. About a
    // fifth end in CRLF, which must not change their meaning.
    std::string ignore_aleatorio() {
        std::string s;
        const int n = std::uniform_int_distribution(1, 5)(rng);
        for (int i = 0; i < n; ++i)
            s += std::string(um(padroes)) + (chance(20) ? "\r\n" : "\n");
        return s;
    }
    void pasta(const fs::path &p, int profundidade) {
        fs::create_directories(p);
        for (const char *nome : nomes_arquivo)
            if (chance(35))
                escrever(p / nome, nome);
        if (chance(60))
            escrever(p / ".gitignore", ignore_aleatorio());
        // Subfolders get rarer with depth: 30, 24, then 18 in 100 per name. At depth 3 only files
        // are made, which ends the recursion.
        if (profundidade < 3)
            for (const char *nome : nomes_pasta)
                if (chance(30 - profundidade * 6))
                    pasta(p / nome, profundidade + 1);
    }
};

// Paths of everything under `raiz` but .git, "/"-joined, relative to `raiz`.
std::vector<std::string> tudo(const fs::path &raiz) {
    std::vector<std::string> v;
    // This iterator does not enter linked folders by default, as the walk under test does not.
    for (auto it = fs::recursive_directory_iterator(raiz); it != fs::recursive_directory_iterator();
         ++it) {
        if (it->path().filename() == ".git") {
            // Must be called before the loop's increment, which is what would otherwise descend
            // into .git.
            it.disable_recursion_pending();
            continue;
        }
        v.push_back(fs::relative(it->path(), raiz).string());
    }
    return v;
}

// What git would list: every path that neither it nor a folder above it ignores.
std::set<std::string> listados_pelo_git(const fs::path &repo, const std::string &prefixo,
                                        const std::vector<std::string> &relativos,
                                        const fs::path &temp) {
    // Each path ends in a NUL, the separator -z expects, so names with spaces, quotes or
    // backslashes need no quoting.
    std::string entrada;
    for (const auto &r : relativos)
        entrada += prefixo + r + '\0';
    escrever(temp / "entrada", entrada);
    // The paths travel as $1 and $2, so the shell does not parse them as code. The redirection is
    // opened after the cd, so the list's path must be absolute. With --no-index git judges by the
    // ignore rules alone, without asking what is tracked.
    auto r = run_process({"sh", "-c", "cd \"$1\" && exec git check-ignore --no-index -z --stdin < \"$2\"",
                                "sh", repo.string(), (temp / "entrada").string()});
    // check-ignore exits with 0 when some path is ignored and 1 when none is; both are answers,
    // and other codes are failures.
    EXPECT_TRUE(r && (r->status == 0 || r->status == 1)) << (r ? r->erro : "");
    std::set<std::string> ignorados;
    if (r) {
        std::string_view s = r->saida;
        while (!s.empty()) {
            const auto fim = s.find('\0');
            // Git echoes each path as it was given, so the prefix is cut off again: with prefix
            // "a/", the record "a/x.txt" ends at 7 and yields five characters from 2, "x.txt".
            ignorados.insert(std::string(s.substr(prefixo.size(), fim - prefixo.size())));
            s.remove_prefix(fim == std::string_view::npos ? s.size() : fim + 1);
        }
    }
    std::set<std::string> listados;
    for (const auto &c : relativos) {
        bool fora = ignorados.contains(c);
        // Tries each folder above the path, top down: for a/b/x.txt first a, then a/b. One ignored
        // folder leaves out everything beneath it, whatever its own lines say.
        for (auto barra = c.find('/'); !fora && barra != std::string::npos; barra = c.find('/', barra + 1))
            fora = ignorados.contains(c.substr(0, barra));
        if (!fora)
            listados.insert(c);
    }
    return listados;
}

TEST(Arvore, IgualAoGitCheckIgnore) {
    ConfiguracaoIsolada isolada;
    for (unsigned semente = 1; semente <= 40; ++semente) {
        SCOPED_TRACE("seed " + std::to_string(semente));
        Gerador g(semente);
        TempDir temp;
        // A .gitignore above the repository: git never reads it, and neither must we.
        escrever(temp / ".gitignore", "x.txt\n");
        const auto repo = temp / "repo";
        g.pasta(repo, 0);
        // The empty template keeps git from copying its stock files into .git, so info/exclude
        // holds only what variant 1 writes.
        rodar({"git", "init", "-q", "--template=", repo.string()});
        // Chooses where an extra ignore file goes: nowhere, the repository's exclude file, the
        // default global file, or one named by the configuration. Forty seeds give each variant
        // ten rounds.
        const int variante = static_cast<int>(semente % 4);
        // isolada outlives the round, so the previous seed's settings must go. A leftover
        // global-ignore does no harm, since it is read only when .gitconfig names it.
        fs::remove(isolada.casa / ".gitconfig");
        fs::remove(isolada.casa / "config/git/ignore");
        if (variante == 1)
            escrever(repo / ".git/info/exclude", g.ignore_aleatorio());
        if (variante == 2)
            escrever(isolada.casa / "config/git/ignore", g.ignore_aleatorio());
        if (variante == 3) {
            escrever(isolada.casa / "global-ignore", g.ignore_aleatorio());
            escrever(isolada.casa / ".gitconfig",
                     "[core]\n\texcludesfile = " + (isolada.casa / "global-ignore").string() + "\n");
        }
        // Register the repository itself, or a folder inside it when there is one.
        fs::path raiz = repo;
        std::string prefixo;
        for (const char *nome : nomes_pasta) {
            // A folder that git ignores as a whole would list nothing in git's view.
            if (semente % 3 == 0 && fs::is_directory(repo / nome) &&
                listados_pelo_git(repo, "", {nome}, temp.path).contains(nome)) {
                // The walk now starts below the repository's top, yet the rules above it must
                // still apply. Git is still asked from the top, hence the prefix. With no suitable
                // folder the root stays the repository.
                raiz = repo / nome;
                prefixo = std::string(nome) + "/";
                break;
            }
        }
        const auto todos = tudo(raiz);
        const auto esperado = listados_pelo_git(repo, prefixo, todos, temp.path);
        const auto arvore = listar_arvore(raiz);
        std::set<std::string> obtido;
        for (const auto &e : arvore.entradas)
            obtido.insert(e.path);
        // On a mismatch the report gathers the differing paths and the ignore files of this round,
        // because the temporary folder is gone once the test ends.
        if (obtido != esperado) {
            std::string dif;
            for (const auto &c : esperado)
                if (!obtido.contains(c))
                    dif += "\n  missing: " + c;
            for (const auto &c : obtido)
                if (!esperado.contains(c))
                    dif += "\n  extra:   " + c;
            std::string ignores;
            for (const auto &c : tudo(repo))
                if (c.ends_with(".gitignore"))
                    ignores += "\n--- " + c + "\n" + ler(repo / c);
            for (const auto &f : {repo / ".git/info/exclude", isolada.casa / "config/git/ignore",
                                  isolada.casa / "global-ignore"})
                if (fs::exists(f))
                    ignores += "\n--- " + f.string() + "\n" + ler(f);
            ADD_FAILURE() << "variant " << variante << " root " << prefixo << dif << ignores;
        }
        // The set comparison ignores order, so order is checked separately here.
        conferir_ordem(arvore);
    }
}

} // namespace
} // namespace brindlecote::test
