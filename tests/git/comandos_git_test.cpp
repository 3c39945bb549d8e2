/*
 * These tests build small git repositories in temporary folders and check what the app's git
 * commands answer about them. A typical test makes commits, opens the folder to get an id, then
 * passes that id to branches, log, commit or churn and compares the JSON or the short error code.
 * Repo runs git directly to set up history, while AppTeste goes through the command under test, so
 * the expected hashes come from git itself. The folder is opened only once its repository is
 * initialised. Some tests change environment variables of the whole process and put them back
 * before going on.
 */
#include <gtest/gtest.h>

#include "folder/apoio.hpp"
#include "git/executar_git.hpp"

namespace brindlecote::test {
namespace {

// A repository made by the test, with fixed identities and dates.
struct Repo {
    ConfiguracaoIsolada isolada;
    TempDir pasta;
    Repo() {
        // Has to be written before init, which takes the branch name from init.defaultBranch;
        // later steps check out and reset to "main" by name. The identity lets commit work without
        // any setting from the machine.
        escrever(isolada.casa / ".gitconfig",
                 "[user]\n\tname = Ana\n\temail = ana@example.com\n[init]\n\tdefaultBranch = main\n");
        // The empty template keeps the machine's own hooks and sample files out of the new
        // repository.
        rodar({"git", "init", "-q", "--template=", pasta.path.string()});
    }
    std::string git(std::vector<std::string> args) {
        args.insert(args.begin(), {"git", "-C", pasta.path.string()});
        return rodar(args);
    }
    // The -c option changes the name for this one command only, and the email still comes from
    // .gitconfig. With --allow-empty a test can commit without touching a file.
    void commit(const std::string &mensagem, const std::string &autor = "Ana") {
        git({"add", "-A"});
        git({"-c", "user.name=" + autor, "commit", "-q", "--allow-empty", "-m", mensagem});
    }
    // Many commits at once through fast-import.
    void commits_vazios(int n) {
        std::string fluxo;
        // Odd numbers are Ana's and even ones Bia's. Each commit is one second later than the one
        // before, so the log order is certain. No parent is named: within one import, each commit
        // follows the last one on the same branch, and the first becomes the root.
        for (int i = 1; i <= n; ++i) {
            const std::string msg = "c" + std::to_string(i);
            fluxo += "commit refs/heads/main\n";
            fluxo += "author " + std::string(i % 2 ? "Ana" : "Bia") + " <x@example.com> " +
                     std::to_string(1700000000 + i) + " +0000\n";
            fluxo += "committer Ana <x@example.com> " + std::to_string(1700000000 + i) + " +0000\n";
            // The data command needs the exact byte count of the message: "c12" is announced as 3.
            fluxo += "data " + std::to_string(msg.size()) + "\n" + msg + "\n";
        }
        escrever(isolada.casa / "fluxo", fluxo);
        rodar({"sh", "-c", "cd \"$1\" && git fast-import --quiet < \"$2\"", "sh",
               pasta.path.string(), (isolada.casa / "fluxo").string()});
        // The import writes objects and the branch but neither index nor working tree, so reset
        // brings those in line with main.
        git({"reset", "-q", "--hard", "main"});
    }
};

// Asks for page 1 unless extra carries its own page, since update overwrites equal keys. A failure
// comes back as {"erro": code}, so callers can index or compare the result either way.
ojson log(AppTeste &t, std::uint64_t id, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json carga = {{"id", id}, {"page", 1}};
    carga.update(extra);
    auto r = t.chamar("git_log", carga);
    return r.ok ? r.valor : ojson{{"erro", r.valor}};
}

TEST(Runner, ClassificacaoDasFalhas) {
    // Matching relies on git's English wording: the Portuguese form of the first message falls
    // through to "failed", as does an empty one.
    const std::pair<const char *, const char *> casos[] = {
        {"fatal: not a git repository (or any of the parent directories): .git", "not-repo"},
        {"fatal: your current branch 'main' does not have any commits yet", "empty"},
        {"fatal: ambiguous argument 'x': unknown revision or path not in the working tree.",
         "empty"},
        {"fatal: bad revision 'nao-existe'", "empty"},
        {"fatal: não é um repositório git", "failed"},
        {"", "failed"},
    };
    for (const auto &[erro, codigo] : casos)
        EXPECT_EQ(classificar_falha_git(erro), codigo) << erro;
}

TEST(Runner, SemGitPastaNaoRepoERepoVazio) {
    ConfiguracaoIsolada isolada;
    AppTeste t;
    TempDir comum, vazio;
    rodar({"git", "init", "-q", "--template=", vazio.path.string()});
    const auto id_comum = t.abrir(comum.path);
    const auto id_vazio = t.abrir(vazio.path);
    // The results keep a fixed order that the checks below index: branches, log, commit, churn.
    // The seven-digit sha is just long enough to pass validation, so the answer depends on the
    // folder.
    const auto chamar_todos = [&](std::uint64_t id) {
        return std::vector<ojson>{
            t.chamar("git_branches", {{"id", id}}).valor,
            log(t, id),
            t.chamar("git_commit", {{"id", id}, {"sha", "abcdef1"}}).valor,
            t.chamar("git_churn", {{"id", id}, {"limit", 30}}).valor,
        };
    };
    EXPECT_EQ(chamar_todos(id_comum), (std::vector<ojson>{"not-repo", {{"erro", "not-repo"}},
                                                          "not-repo", "not-repo"}));
    // A repository without commits still lists its branches, as an empty array; log and churn
    // report "empty" instead.
    const auto vazios = chamar_todos(id_vazio);
    EXPECT_EQ(vazios[0].dump(), "[]");
    EXPECT_EQ(vazios[1]["erro"], "empty");
    EXPECT_EQ(vazios[3], "empty");
    EXPECT_EQ(t.chamar("git_log", {{"id", 7}, {"page", 1}}).valor, "unknown folder");

    const char *path = std::getenv("PATH");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string antigo = path ? path : "";
    ::setenv("PATH", comum.path.c_str(), 1);
    // PATH now holds only an empty folder, so no git can be found. The results are gathered first
    // and compared after PATH is restored.
    const auto sem_git = chamar_todos(id_vazio);
    ::setenv("PATH", antigo.c_str(), 1);
    EXPECT_EQ(sem_git, (std::vector<ojson>{"no-git", {{"erro", "no-git"}}, "no-git", "no-git"}));
}

TEST(Branches, AtualPrimeiroEAmbienteDoUsuarioIgnorado) {
    Repo r;
    AppTeste t;
    r.commit("um");
    r.git({"branch", "alfa"});
    r.git({"checkout", "-q", "-b", "zeta"});
    r.git({"branch", "feature/x"});
    const auto id = t.abrir(r.pasta.path);
    // An inherited GIT_DIR must not send git to another repository.
    TempDir outro;
    rodar({"git", "init", "-q", "--template=", outro.path.string()});
    ::setenv("GIT_DIR", (outro / ".git").c_str(), 1);
    ::setenv("GIT_WORK_TREE", outro.path.c_str(), 1);
    // Only this call runs with the two variables set. They are cleared before the assertion, which
    // could leave the test early and leak them into later ones, and before the next r.git, because
    // GIT_DIR takes precedence over the folder given with -C.
    auto b = t.chamar("git_branches", {{"id", id}});
    ::unsetenv("GIT_DIR");
    ::unsetenv("GIT_WORK_TREE");
    ASSERT_TRUE(b.ok) << b.texto;
    std::vector<std::string> nomes;
    for (const auto &e : b.valor)
        nomes.push_back(e["name"]);
    EXPECT_EQ(nomes, (std::vector<std::string>{"zeta", "alfa", "feature/x", "main"}));
    // rev-parse ends its output with a newline; the first 40 characters are the hash alone.
    const std::string sha = r.git({"rev-parse", "HEAD"}).substr(0, 40);
    EXPECT_EQ(b.valor[0].dump(), R"({"name":"zeta","sha":")" + sha + R"(","protected":false})");

    // With a detached HEAD no branch is current, so plain name order remains and no entry for HEAD
    // itself may appear.
    r.git({"checkout", "-q", "--detach"});
    nomes.clear();
    for (const auto &e : t.chamar("git_branches", {{"id", id}}).valor)
        nomes.push_back(e["name"]);
    EXPECT_EQ(nomes, (std::vector<std::string>{"alfa", "feature/x", "main", "zeta"}));
}

TEST(Log, PaginasDeQuarenta) {
    Repo r;
    AppTeste t;
    // 81 is two full pages plus one: c81 to c42, c41 to c2, then c1 alone.
    r.commits_vazios(81);
    const auto id = t.abrir(r.pasta.path);
    // Each row is the page asked for, the commits expected and the next page. Page 0 answers like
    // page 1, and a page far past the end is empty rather than an error.
    const std::pair<int, std::pair<std::size_t, ojson>> casos[] = {
        {0, {40, 2}}, {1, {40, 2}}, {2, {40, 3}}, {3, {1, nullptr}}, {20000, {0, nullptr}}};
    for (const auto &[pagina, esperado] : casos) {
        SCOPED_TRACE(pagina);
        const auto p = log(t, id, {{"page", pagina}});
        EXPECT_EQ(p["commits"].size(), esperado.first);
        EXPECT_EQ(p["next"], esperado.second);
    }
    const auto primeira = log(t, id);
    EXPECT_EQ(primeira["commits"][0]["headline"], "c81");
    // 1700000000 + 81 seconds, in UTC.
    EXPECT_EQ(primeira["commits"][0]["date"], "2023-11-14T22:14:41+00:00");
    EXPECT_EQ(primeira["commits"][39]["parents"], 1);
    EXPECT_EQ(log(t, id, {{"page", 3}})["commits"][0]["parents"], 0);
    // Null and absent filters are the same; an author filter narrows the log.
    EXPECT_EQ(log(t, id, {{"branch", nullptr}, {"author", nullptr}}), primeira);
    const auto bia = log(t, id, {{"author", "Bia"}});
    // Bia wrote the even commits c2 to c80, exactly 40, so they fill one page.
    EXPECT_EQ(bia["commits"].size(), 40u);
    EXPECT_EQ(bia["commits"][0]["author"]["name"], "Bia");
    EXPECT_EQ(log(t, id, {{"author", "Bia"}, {"page", 2}})["next"], nullptr);
    // main~80 is c1, so the range leaves 80 commits and the first page is full.
    EXPECT_EQ(log(t, id, {{"branch", "main~80..main"}})["commits"].size(), 40u);
    EXPECT_EQ(log(t, id, {{"branch", "nao-existe"}})["erro"], "empty");
}

TEST(Log, FiltrosNaoViramOpcoes) {
    Repo r;
    AppTeste t;
    r.commit("um");
    const auto id = t.abrir(r.pasta.path);
    const auto alvo = r.isolada.casa / "injetado";
    // Each filter must refuse a leading dash, a control character and more than 200 characters.
    // Had the --output value reached git as an option, it would have created the file checked
    // below.
    for (const char *chave : {"author", "since", "until", "branch"}) {
        for (const std::string &valor :
             {"--output=" + alvo.string(), std::string("-p"), std::string("a\tb"),
              std::string(201, 'a')}) {
            SCOPED_TRACE(std::string(chave) + "=" + valor);
            EXPECT_EQ(log(t, id, {{chave, valor}})["erro"], "invalid");
        }
    }
    EXPECT_FALSE(fs::exists(alvo));
    // 200 characters is the longest accepted value; it simply matches nobody.
    EXPECT_EQ(log(t, id, {{"author", std::string(200, 'a')}})["commits"].size(), 0u);
    // Six digits are too few, 41 too many, and "abcdefg" has the right length but g is not a hex
    // digit.
    const std::pair<nlohmann::json, const char *> shas[] = {
        {"--output=" + alvo.string(), "invalid"}, {"-p", "invalid"}, {"abcdef", "invalid"},
        {std::string(41, 'a'), "invalid"},       {"abcdefg", "invalid"}};
    for (const auto &[sha, texto] : shas)
        EXPECT_EQ(t.chamar("git_commit", {{"id", id}, {"sha", sha}}).valor, texto);
    EXPECT_FALSE(fs::exists(alvo));
    // A value of the wrong type fails while the arguments are decoded, with its own message
    // instead of "invalid".
    EXPECT_EQ(t.chamar("git_log", {{"id", id}, {"page", 1}, {"branch", 5}}).valor,
              "invalid args `branch` for command `git_log`: invalid type: integer `5`, expected a "
              "string");
}

TEST(Commit, DetalheComRenomeacaoMergeENomesNaoAscii) {
    Repo r;
    AppTeste t;
    escrever(r.pasta / "velho.txt", "1\n2\n3\n4\n5\n");
    escrever(r.pasta / "ação.md", "a\n");
    r.commit("base");
    // The side branch leaves from the base commit, so main moves on separately and the later merge
    // has two parents.
    r.git({"checkout", "-q", "-b", "lado"});
    escrever(r.pasta / "lado.txt", "l\n");
    r.commit("lado");
    r.git({"checkout", "-q", "main"});
    r.git({"mv", "velho.txt", "novo.txt"});
    // One added line keeps the file similar enough for git to report a rename instead of a
    // deletion and an addition.
    escrever(r.pasta / "novo.txt", "1\n2\n3\n4\n5\n6\n");
    escrever(r.pasta / "ação.md", "b\n");
    r.commit("muda\n\ncorpo da mensagem\n");
    const auto id = t.abrir(r.pasta.path);
    const std::string sha = r.git({"rev-parse", "HEAD"}).substr(0, 40);

    auto d = t.chamar("git_commit", {{"id", id}, {"sha", sha}});
    ASSERT_TRUE(d.ok) << d.texto;
    EXPECT_EQ(d.valor["headline"], "muda");
    EXPECT_EQ(d.valor["body"], "corpo da mensagem");
    // One line added in novo.txt, and one added and one removed in ação.md: 2 + 1 = 3.
    EXPECT_EQ(d.valor["stats"].dump(), R"({"additions":2,"deletions":1,"total":3})");
    ASSERT_EQ(d.valor["files"].size(), 2u);
    // Every patch but the last one in git's output ends without its final line end.
    const auto patch = [](const ojson &f) {
        std::string p = f["patch"];
        if (p.ends_with('\n'))
            p.pop_back();
        return p;
    };
    for (const auto &f : d.valor["files"]) {
        if (f["status"] == "renamed") {
            EXPECT_EQ(f["path"], "novo.txt");
            EXPECT_EQ(f["previousPath"], "velho.txt");
            EXPECT_EQ(f["additions"], 1);
            EXPECT_EQ(patch(f), "@@ -3,3 +3,4 @@\n 3\n 4\n 5\n+6");
        } else {
            EXPECT_EQ(f["path"], "ação.md");
            EXPECT_EQ(patch(f), "@@ -1 +1 @@\n-a\n+b");
        }
    }
    // Upper-case digits reach git unchanged.
    std::string maiusculo = sha;
    for (char &c : maiusculo)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(t.chamar("git_commit", {{"id", id}, {"sha", maiusculo}}).valor["sha"], sha);

    // A merge shows what it brought against its first parent, one section per file.
    r.git({"merge", "-q", "--no-ff", "-m", "junta", "lado"});
    const std::string merge = r.git({"rev-parse", "HEAD"}).substr(0, 40);
    auto m = t.chamar("git_commit", {{"id", id}, {"sha", merge}});
    ASSERT_TRUE(m.ok) << m.texto;
    EXPECT_EQ(m.valor["parents"], 2);
    ASSERT_EQ(m.valor["files"].size(), 1u);
    EXPECT_EQ(m.valor["files"][0]["path"], "lado.txt");
    EXPECT_EQ(m.valor["files"][0]["status"], "added");
    EXPECT_EQ(m.valor["files"][0]["patch"], "@@ -0,0 +1 @@\n+l\n");

    // Churn leaves the merge out and counts the rename under each side's path.
    auto c = t.chamar("git_churn", {{"id", id}, {"limit", 1000}});
    ASSERT_TRUE(c.ok);
    // The three are base, lado and muda. ação.md was touched by base and muda, hence its 2 below.
    EXPECT_EQ(c.valor["commits"], 3);
    EXPECT_EQ(c.valor["files"][0]["path"], "ação.md");
    EXPECT_EQ(c.valor["files"][0]["commits"], 2);
    // A limit of 0 still counts one commit.
    EXPECT_EQ(t.chamar("git_churn", {{"id", id}, {"limit", 0}}).valor["commits"], 1);
}

TEST(Commit, ProgramasDoRepositorioNuncaRodam) {
    Repo r;
    AppTeste t;
    const auto marca_textconv = r.isolada.casa / "textconv-rodou";
    const auto marca_externo = r.isolada.casa / "diff-externo-rodou";
    escrever(r.pasta / ".gitattributes", "*.bin diff=marca\n");
    escrever(r.pasta / "dados.bin", "a\n");
    r.commit("um");
    escrever(r.pasta / "dados.bin", "b\n");
    r.commit("dois");
    // The closing cat passes the content through unchanged, so the marker file is the only sign
    // that the converter ran.
    r.git({"config", "diff.marca.textconv", "touch '" + marca_textconv.string() + "'; cat"});
    r.git({"config", "diff.external", "sh -c 'touch \"" + marca_externo.string() + "\"'"});
    const auto id = t.abrir(r.pasta.path);
    const std::string sha = r.git({"rev-parse", "HEAD"}).substr(0, 40);

    auto d = t.chamar("git_commit", {{"id", id}, {"sha", sha}});
    ASSERT_TRUE(d.ok) << d.texto;
    EXPECT_EQ(d.valor["files"][0]["patch"], "@@ -1 +1 @@\n-a\n+b\n");
    EXPECT_TRUE(t.chamar("git_churn", {{"id", id}, {"limit", 5}}).ok);
    // These checks must precede the direct git calls below, which create both markers.
    EXPECT_FALSE(fs::exists(marca_textconv));
    EXPECT_FALSE(fs::exists(marca_externo));
    // The fixture is live: git left to itself does run them.
    r.git({"show", "--ext-diff", sha});
    // An external diff replaces git's own patch, so a second run without it is needed to set off
    // the textconv.
    r.git({"show", "--no-ext-diff", sha});
    EXPECT_TRUE(fs::exists(marca_textconv));
    EXPECT_TRUE(fs::exists(marca_externo));
}

TEST(Commit, SaidaNaoUtf8ViraSubstituto) {
    Repo r;
    AppTeste t;
    // The byte E9 alone is not valid UTF-8, and JSON text cannot carry it; the answer holds
    // U+FFFD, encoded as EF BF BD, in its place.
    escrever(r.pasta / "caf\xe9.txt", "x\n");
    r.commit("um");
    const auto id = t.abrir(r.pasta.path);
    auto c = t.chamar("git_churn", {{"id", id}, {"limit", 1}});
    ASSERT_TRUE(c.ok) << c.texto;
    EXPECT_EQ(c.valor["files"][0]["path"], "caf\xEF\xBF\xBD.txt");
}

} // namespace
} // namespace brindlecote::test
