#include <fstream>
#include <functional>
#include <set>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "folder/support.hpp"
#include "git/commands.hpp"
#include "git/commit.hpp"
#include "git/history.hpp"
#include "git/runner.hpp"

namespace brindlecote::test {
namespace {

// The folder commands (to open a folder) and the git commands.
struct GitTestApp : TestApp {
    GitTestApp() { tables.push_back(git_commands); }
};

// A repository made by the test, with fixed identities and dates.
struct Repo {
    IsolatedConfig isolated;
    TempDir folder;
    Repo() {
        write_file(
            isolated.home / ".gitconfig",
            "[user]\n\tname = Ana\n\temail = ana@example.com\n[init]\n\tdefaultBranch = main\n");
        run_checked({"git", "init", "-q", "--template=", folder.path.string()});
    }
    std::string git(std::vector<std::string> args) {
        args.insert(args.begin(), {"git", "-C", folder.path.string()});
        return run_checked(args);
    }
    void commit(const std::string &message, const std::string &author = "Ana") {
        git({"add", "-A"});
        git({"-c", "user.name=" + author, "commit", "-q", "--allow-empty", "-m", message});
    }
    // Many commits at once through fast-import.
    void empty_commits(int n) {
        std::string import_stream;
        for (int i = 1; i <= n; ++i) {
            const std::string msg = "c" + std::to_string(i);
            import_stream += "commit refs/heads/main\n";
            import_stream += "author " + std::string(i % 2 ? "Ana" : "Bia") + " <x@example.com> " +
                             std::to_string(1700000000 + i) + " +0000\n";
            import_stream +=
                "committer Ana <x@example.com> " + std::to_string(1700000000 + i) + " +0000\n";
            import_stream += "data " + std::to_string(msg.size()) + "\n" + msg + "\n";
        }
        write_file(isolated.home / "fluxo", import_stream);
        run_checked({"sh", "-c", "cd \"$1\" && git fast-import --quiet < \"$2\"", "sh",
                     folder.path.string(), (isolated.home / "fluxo").string()});
        git({"reset", "-q", "--hard", "main"});
    }
};

// Every git the commands start is counted, by the folder it runs on, through a stand-in for git
// first on PATH that notes its folder and hands over to the real one, or, with `hang` set,
// never ends (as a git waiting on something outside would). For the test's lifetime.
struct GitStarts {
    TempDir bin;
    std::string old_path;
    explicit GitStarts(bool hang = false) {
        const auto real = run_checked({"sh", "-c", "command -v git"});
        const std::string then =
            hang ? "exec sleep 300" : "exec '" + std::string(trim(real)) + "' \"$@\"";
        write_file(bin / "git", "#!/bin/sh\nprintf '%s\\n' \"$2\" >> '" + (bin / "log").string() +
                                    "'\n" + then + "\n");
        fs::permissions(bin / "git", fs::perms::owner_all);
        const char *path = std::getenv("PATH");
        old_path = path ? path : "";
        ::setenv("PATH", (bin.path.string() + ":" + old_path).c_str(), 1);
    }
    ~GitStarts() { ::setenv("PATH", old_path.c_str(), 1); }
    GitStarts(const GitStarts &) = delete;
    GitStarts &operator=(const GitStarts &) = delete;
    static std::string_view trim(std::string_view s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
            s.remove_suffix(1);
        return s;
    }
    // How many runs so far had `folder` after their -C.
    std::size_t on(const fs::path &folder) const {
        std::size_t n = 0;
        const std::string text = read_file(bin / "log");
        for (const auto line : split_lines(text))
            n += line == folder.string() ? 1 : 0;
        return n;
    }
};

// A program that leaves `marker` behind when anything runs it (and fails).
fs::path marker_program(const fs::path &dir, const fs::path &marker) {
    const auto program = dir / "program";
    write_file(program, "#!/bin/sh\ntouch '" + marker.string() + "'\nexit 1\n");
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

void make_fifo(const fs::path &path) {
    fs::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// How much the peak resident memory of a child of this process grows while `work` runs in it
// (the child starts with this process's memory, so earlier tests' peaks do not hide the
// growth), in KiB; -1 when it cannot be measured.
long peak_growth_kib(const std::function<void()> &work) {
    const auto peak = []() -> long {
        const auto status = read_file("/proc/self/status");
        const auto at = status.find("VmHWM:");
        return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
    };
    int p[2];
    if (::pipe(p) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        const long before = peak();
        work();
        const long growth = peak() - before;
        (void)!::write(p[1], &growth, sizeof growth);
        ::_exit(0);
    }
    ::close(p[1]);
    long growth = -1;
    if (pid < 0 || ::read(p[0], &growth, sizeof growth) != sizeof growth)
        growth = -1;
    ::close(p[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return growth;
}

ojson log(TestApp &t, std::uint64_t id, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json payload = {{"id", id}, {"page", 1}};
    payload.update(extra);
    auto r = t.call("git_log", payload);
    return r.ok ? r.value : ojson{{"error", r.value}};
}

TEST(Runner, FailureClassification) {
    const std::pair<const char *, const char *> cases[] = {
        {"fatal: not a git repository (or any of the parent directories): .git", "not-repo"},
        {"fatal: your current branch 'main' does not have any commits yet", "empty"},
        {"fatal: ambiguous argument 'x': unknown revision or path not in the working tree.",
         "empty"},
        {"fatal: bad revision 'nao-existe'", "empty"},
        {"fatal: não é um repositório git", "failed"},
        {"", "failed"},
    };
    for (const auto &[stderr_text, code] : cases)
        EXPECT_EQ(classify_git_failure(stderr_text), code) << stderr_text;
}

TEST(Runner, NoGitNotARepoAndEmptyRepo) {
    IsolatedConfig isolated;
    GitTestApp t;
    TempDir plain, empty_repo;
    run_checked({"git", "init", "-q", "--template=", empty_repo.path.string()});
    const auto id_plain = t.pick(plain.path);
    const auto id_empty = t.pick(empty_repo.path);
    const auto call_all = [&](std::uint64_t id) {
        return std::vector<ojson>{
            t.call("git_branches", {{"id", id}}).value,
            log(t, id),
            t.call("git_commit", {{"id", id}, {"sha", "abcdef1"}}).value,
            t.call("git_churn", {{"id", id}, {"limit", 30}}).value,
        };
    };
    EXPECT_EQ(call_all(id_plain),
              (std::vector<ojson>{"not-repo", {{"error", "not-repo"}}, "not-repo", "not-repo"}));
    const auto empty_answers = call_all(id_empty);
    EXPECT_EQ(empty_answers[0].dump(), "[]");
    EXPECT_EQ(empty_answers[1]["error"], "empty");
    EXPECT_EQ(empty_answers[3], "empty");
    EXPECT_EQ(t.call("git_log", {{"id", 7}, {"page", 1}}).value, "unknown folder");

    const char *path = std::getenv("PATH");
    const std::string old_path = path ? path : "";
    ::setenv("PATH", plain.path.c_str(), 1);
    const auto without_git = call_all(id_empty);
    ::setenv("PATH", old_path.c_str(), 1);
    EXPECT_EQ(without_git,
              (std::vector<ojson>{"no-git", {{"error", "no-git"}}, "no-git", "no-git"}));
}

TEST(Branches, CurrentFirstAndUserEnvironmentIgnored) {
    Repo r;
    GitTestApp t;
    r.commit("um");
    r.git({"branch", "alfa"});
    r.git({"checkout", "-q", "-b", "zeta"});
    r.git({"branch", "feature/x"});
    const auto id = t.pick(r.folder.path);
    // An inherited GIT_DIR must not send git to another repository.
    TempDir other;
    run_checked({"git", "init", "-q", "--template=", other.path.string()});
    ::setenv("GIT_DIR", (other / ".git").c_str(), 1);
    ::setenv("GIT_WORK_TREE", other.path.c_str(), 1);
    auto b = t.call("git_branches", {{"id", id}});
    ::unsetenv("GIT_DIR");
    ::unsetenv("GIT_WORK_TREE");
    ASSERT_TRUE(b.ok) << b.text;
    std::vector<std::string> names;
    for (const auto &e : b.value)
        names.push_back(e["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"zeta", "alfa", "feature/x", "main"}));
    const std::string sha = r.git({"rev-parse", "HEAD"}).substr(0, 40);
    EXPECT_EQ(b.value[0].dump(), R"({"name":"zeta","sha":")" + sha + R"(","protected":false})");

    r.git({"checkout", "-q", "--detach"});
    names.clear();
    for (const auto &e : t.call("git_branches", {{"id", id}}).value)
        names.push_back(e["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"alfa", "feature/x", "main", "zeta"}));
}

TEST(Log, PagesOfForty) {
    Repo r;
    GitTestApp t;
    r.empty_commits(81);
    const auto id = t.pick(r.folder.path);
    const std::pair<int, std::pair<std::size_t, ojson>> cases[] = {
        {0, {40, 2}}, {1, {40, 2}}, {2, {40, 3}}, {3, {1, nullptr}}, {20000, {0, nullptr}}};
    for (const auto &[page, expected] : cases) {
        SCOPED_TRACE(page);
        const auto p = log(t, id, {{"page", page}});
        EXPECT_EQ(p["commits"].size(), expected.first);
        EXPECT_EQ(p["next"], expected.second);
    }
    const auto first_page = log(t, id);
    EXPECT_EQ(first_page["commits"][0]["headline"], "c81");
    EXPECT_EQ(first_page["commits"][0]["date"], "2023-11-14T22:14:41+00:00");
    EXPECT_EQ(first_page["commits"][39]["parents"], 1);
    EXPECT_EQ(log(t, id, {{"page", 3}})["commits"][0]["parents"], 0);
    // Null and absent filters are the same; an author filter narrows the log.
    EXPECT_EQ(log(t, id, {{"branch", nullptr}, {"author", nullptr}}), first_page);
    const auto bia = log(t, id, {{"author", "Bia"}});
    EXPECT_EQ(bia["commits"].size(), 40u);
    EXPECT_EQ(bia["commits"][0]["author"]["name"], "Bia");
    EXPECT_EQ(log(t, id, {{"author", "Bia"}, {"page", 2}})["next"], nullptr);
    EXPECT_EQ(log(t, id, {{"branch", "main~80..main"}})["commits"].size(), 40u);
    EXPECT_EQ(log(t, id, {{"branch", "nao-existe"}})["error"], "empty");
}

TEST(Log, FiltersNeverBecomeOptions) {
    Repo r;
    GitTestApp t;
    r.commit("um");
    const auto id = t.pick(r.folder.path);
    const auto target = r.isolated.home / "injetado";
    for (const char *key : {"author", "since", "until", "branch"}) {
        for (const std::string &value : {"--output=" + target.string(), std::string("-p"),
                                         std::string("a\tb"), std::string(201, 'a')}) {
            SCOPED_TRACE(std::string(key) + "=" + value);
            const bool revision = std::string(key) == "branch" && value.starts_with('-');
            EXPECT_EQ(log(t, id, {{key, value}})["error"], revision ? "empty" : "invalid");
        }
    }
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(log(t, id, {{"author", std::string(200, 'a')}})["commits"].size(), 0u);
    // A branch whose name begins with "-" is listed and its log can be read.
    r.git({"update-ref", "refs/heads/-x", "HEAD"});
    bool listed = false;
    for (const auto &b : t.call("git_branches", {{"id", id}}).value)
        listed = listed || b["name"] == "-x";
    EXPECT_TRUE(listed);
    EXPECT_EQ(log(t, id, {{"branch", "-x"}})["commits"].size(), 1u);
    const std::pair<nlohmann::json, const char *> shas[] = {
        {"--output=" + target.string(), "invalid"},
        {"-p", "invalid"},
        {"abcdef", "invalid"},
        {std::string(41, 'a'), "invalid"},
        {"abcdefg", "invalid"}};
    for (const auto &[sha, text] : shas)
        EXPECT_EQ(t.call("git_commit", {{"id", id}, {"sha", sha}}).value, text);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(t.call("git_log", {{"id", id}, {"page", 1}, {"branch", 5}}).value,
              "invalid args `branch` for command `git_log`: invalid type: integer `5`, expected a "
              "string");
}

TEST(Commit, DetailWithRenameMergeAndNonAsciiNames) {
    Repo r;
    GitTestApp t;
    write_file(r.folder / "velho.txt", "1\n2\n3\n4\n5\n");
    write_file(r.folder / "ação.md", "a\n");
    r.commit("base");
    r.git({"checkout", "-q", "-b", "lado"});
    write_file(r.folder / "lado.txt", "l\n");
    r.commit("lado");
    r.git({"checkout", "-q", "main"});
    r.git({"mv", "velho.txt", "novo.txt"});
    write_file(r.folder / "novo.txt", "1\n2\n3\n4\n5\n6\n");
    write_file(r.folder / "ação.md", "b\n");
    r.commit("muda\n\ncorpo da mensagem\n");
    const auto id = t.pick(r.folder.path);
    const std::string sha = r.git({"rev-parse", "HEAD"}).substr(0, 40);

    auto d = t.call("git_commit", {{"id", id}, {"sha", sha}});
    ASSERT_TRUE(d.ok) << d.text;
    EXPECT_EQ(d.value["headline"], "muda");
    EXPECT_EQ(d.value["body"], "corpo da mensagem");
    EXPECT_EQ(d.value["stats"].dump(), R"({"additions":2,"deletions":1,"total":3})");
    ASSERT_EQ(d.value["files"].size(), 2u);
    // Every patch but the last one in git's output ends without its final line end.
    const auto patch = [](const ojson &f) {
        std::string p = f["patch"];
        if (p.ends_with('\n'))
            p.pop_back();
        return p;
    };
    for (const auto &f : d.value["files"]) {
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
    std::string upper = sha;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(t.call("git_commit", {{"id", id}, {"sha", upper}}).value["sha"], sha);

    // A merge shows what it brought against its first parent, one section per file.
    r.git({"merge", "-q", "--no-ff", "-m", "junta", "lado"});
    const std::string merge = r.git({"rev-parse", "HEAD"}).substr(0, 40);
    auto m = t.call("git_commit", {{"id", id}, {"sha", merge}});
    ASSERT_TRUE(m.ok) << m.text;
    EXPECT_EQ(m.value["parents"], 2);
    ASSERT_EQ(m.value["files"].size(), 1u);
    EXPECT_EQ(m.value["files"][0]["path"], "lado.txt");
    EXPECT_EQ(m.value["files"][0]["status"], "added");
    EXPECT_EQ(m.value["files"][0]["patch"], "@@ -0,0 +1 @@\n+l\n");

    // Churn leaves the merge out and counts the rename under each side's path.
    auto c = t.call("git_churn", {{"id", id}, {"limit", 1000}});
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.value["commits"], 3);
    EXPECT_EQ(c.value["files"][0]["path"], "ação.md");
    EXPECT_EQ(c.value["files"][0]["commits"], 2);
    EXPECT_EQ(t.call("git_churn", {{"id", id}, {"limit", 0}}).value["commits"], 1);
}

// Names that git quotes in its plain output (quotes, backslashes, tabs, line ends, a trailing
// space) come out of commit detail and churn exactly as the folder tree lists them, with their
// patches; so do they when the repository's config drops the patches' "a/" and "b/" prefixes.
TEST(Commit, OddPathsMatchTheTree) {
    Repo r;
    GitTestApp t;
    const std::vector<std::string> names = {"q\"t.txt",      "back\\slash.txt", "ta\tb.txt",
                                            "new\nline.txt", "trail ",          "sp ace.txt"};
    for (const auto &n : names)
        write_file(r.folder / n, "1\n");
    write_file(r.folder / "plain.txt", "unchanged\n");
    r.commit("um");
    for (const auto &n : names)
        write_file(r.folder / n, "2\n");
    r.git({"mv", "plain.txt", "re\"named\t.txt"});
    r.commit("dois");
    r.git({"config", "diff.noprefix", "true"});
    r.git({"config", "diff.mnemonicPrefix", "true"});
    const auto id = t.pick(r.folder.path);
    const std::string sha = r.git({"rev-parse", "HEAD"}).substr(0, 40);

    std::set<std::string> expected(names.begin(), names.end());
    expected.insert("re\"named\t.txt");
    std::set<std::string> tree;
    const auto listing = t.call("folder_tree", {{"id", id}});
    for (const auto &e : listing.value[0])
        tree.insert(e["path"].get<std::string>());
    EXPECT_EQ(tree, expected);

    auto d = t.call("git_commit", {{"id", id}, {"sha", sha}});
    ASSERT_TRUE(d.ok) << d.text;
    std::set<std::string> listed;
    for (const auto &f : d.value["files"]) {
        const std::string path = f["path"];
        SCOPED_TRACE(path);
        listed.insert(path);
        if (path == "re\"named\t.txt") {
            EXPECT_EQ(f["status"], "renamed");
            EXPECT_EQ(f["previousPath"], "plain.txt");
            continue;
        }
        EXPECT_EQ(f["additions"], 1);
        EXPECT_EQ(f["deletions"], 1);
        ASSERT_TRUE(f["patch"].is_string());
        EXPECT_TRUE(f["patch"].get<std::string>().starts_with("@@ -1 +1 @@\n-1\n+2"));
    }
    EXPECT_EQ(listed, expected);

    auto c = t.call("git_churn", {{"id", id}, {"limit", 10}});
    ASSERT_TRUE(c.ok) << c.text;
    std::set<std::string> churned;
    for (const auto &f : c.value["files"])
        churned.insert(f["path"].get<std::string>());
    expected.insert("plain.txt"); // under its first name in the first commit
    EXPECT_EQ(churned, expected);
    EXPECT_EQ(c.value["commits"], 2);
}

TEST(Commit, RepositoryProgramsNeverRun) {
    Repo r;
    GitTestApp t;
    const auto textconv_marker = r.isolated.home / "textconv-rodou";
    const auto external_marker = r.isolated.home / "diff-externo-rodou";
    write_file(r.folder / ".gitattributes", "*.bin diff=marca\n");
    write_file(r.folder / "dados.bin", "a\n");
    r.commit("um");
    write_file(r.folder / "dados.bin", "b\n");
    r.commit("dois");
    r.git({"config", "diff.marca.textconv", "touch '" + textconv_marker.string() + "'; cat"});
    r.git({"config", "diff.external", "sh -c 'touch \"" + external_marker.string() + "\"'"});
    const auto id = t.pick(r.folder.path);
    const std::string sha = r.git({"rev-parse", "HEAD"}).substr(0, 40);

    auto d = t.call("git_commit", {{"id", id}, {"sha", sha}});
    ASSERT_TRUE(d.ok) << d.text;
    EXPECT_EQ(d.value["files"][0]["patch"], "@@ -1 +1 @@\n-a\n+b\n");
    EXPECT_TRUE(t.call("git_churn", {{"id", id}, {"limit", 5}}).ok);
    EXPECT_FALSE(fs::exists(textconv_marker));
    EXPECT_FALSE(fs::exists(external_marker));
    // The fixture is live: git left to itself does run them.
    r.git({"show", "--ext-diff", sha});
    r.git({"show", "--no-ext-diff", sha});
    EXPECT_TRUE(fs::exists(textconv_marker));
    EXPECT_TRUE(fs::exists(external_marker));
}

// Settings a repository's own .git/config can use to make git start a program; none of them
// may run from any command, and the signed commit stays readable at the head of the log.
TEST(Runner, HostileRepositoryConfigurationStartsNothing) {
    struct Row {
        const char *name;
        std::vector<std::pair<std::string, std::string>> config; // "@" stands for the program
        std::vector<std::string> live;                           // git left to itself runs it
    };
    const Row rows[] = {
        {"signature", {{"log.showSignature", "true"}, {"gpg.program", "@"}}, {"log", "-2"}},
        {"ssh signature",
         {{"log.showSignature", "true"},
          {"gpg.ssh.program", "@"},
          {"gpg.ssh.allowedSignersFile", "/dev/null"}},
         {"log", "-2"}},
        {"partial clone",
         {{"core.repositoryformatversion", "1"},
          {"extensions.partialClone", "origin"},
          {"remote.origin.url", "ssh://example.invalid/x"},
          {"remote.origin.promisor", "true"},
          {"core.sshCommand", "@"}},
         {"show", "--numstat", "HEAD~2"}},
        {"fsmonitor", {{"core.fsmonitor", "@"}}, {"status"}},
        {"external diff", {{"diff.external", "@"}}, {"show", "--ext-diff", "HEAD~2"}},
        {"textconv", {{"diff.marca.textconv", "@"}}, {"show", "HEAD~2"}},
        {"pager", {{"core.pager", "@"}, {"pager.log", "true"}}, {}},
        {"hooks", {{"core.hooksPath", "%"}}, {"commit", "-q", "--allow-empty", "-m", "h"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Repo r;
        GitTestApp t;
        const auto marker = r.isolated.home / "rodou";
        const auto program = marker_program(r.isolated.home.path, marker);
        const auto hooks = r.isolated.home / "hooks";
        fs::create_directories(hooks);
        for (const char *hook : {"pre-commit", "post-commit", "reference-transaction",
                                 "post-checkout", "post-index-change"})
            fs::copy_file(program, hooks / hook);
        write_file(r.folder / ".gitattributes", "*.bin diff=marca\n");
        write_file(r.folder / "dados.bin", "a\n");
        r.commit("um");
        write_file(r.folder / "dados.bin", "b\n");
        r.commit("dois");
        // A signed commit (PGP) under a signed commit (SSH) at the head.
        const std::string tree = r.git({"rev-parse", "HEAD^{tree}"}).substr(0, 40);
        std::string parent = r.git({"rev-parse", "HEAD"}).substr(0, 40);
        for (const char *kind : {"PGP", "SSH"}) {
            const std::string object =
                "tree " + tree + "\nparent " + parent +
                "\nauthor Ana <a@example.com> 1700000000 +0000\ncommitter Ana <a@example.com> "
                "1700000000 +0000\ngpgsig -----BEGIN " +
                kind + " SIGNATURE-----\n \n iQEzBAABCAAdFiEE\n -----END " + kind +
                " SIGNATURE-----\n\nassinado " + kind + "\n";
            write_file(r.isolated.home / "objeto", object);
            parent =
                r.git({"hash-object", "-t", "commit", "-w", (r.isolated.home / "objeto").string()})
                    .substr(0, 40);
        }
        r.git({"update-ref", "refs/heads/main", parent});
        // The blob of the second commit goes missing, as in a partial clone.
        const std::string blob = r.git({"rev-parse", "HEAD~2:dados.bin"}).substr(0, 40);
        if (std::string(row.name) == "partial clone")
            fs::remove(r.folder / ".git" / "objects" / blob.substr(0, 2) / blob.substr(2));
        for (const auto &[key, value] : row.config)
            r.git({"config", key,
                   value == "@"   ? program.string()
                   : value == "%" ? hooks.string()
                                  : value});
        const auto id = t.pick(r.folder.path);
        const std::string second = r.git({"rev-parse", "HEAD~2"}).substr(0, 40);

        const auto l = log(t, id);
        ASSERT_TRUE(l.contains("commits")) << l.dump();
        EXPECT_EQ(l["commits"][0]["headline"], "assinado SSH");
        EXPECT_EQ(l["commits"][0]["sha"], parent);
        EXPECT_EQ(l["commits"].size(), 4u);
        EXPECT_EQ(t.call("git_commit", {{"id", id}, {"sha", parent}}).value["headline"],
                  "assinado SSH");
        (void)t.call("git_commit", {{"id", id}, {"sha", second}});
        (void)t.call("git_churn", {{"id", id}, {"limit", 30}});
        (void)t.call("git_branches", {{"id", id}});
        (void)t.pick(r.folder.path);
        (void)t.call("folder_tree", {{"id", id}});
        EXPECT_FALSE(fs::exists(marker));
        if (!row.live.empty()) {
            std::vector<std::string> argv = {"sh", "-c", "git \"$@\" >/dev/null 2>&1 </dev/null; :",
                                             "sh", "-C", r.folder.path.string()};
            argv.insert(argv.end(), row.live.begin(), row.live.end());
            run_checked(argv);
            EXPECT_TRUE(fs::exists(marker)) << "the fixture does not reach the program";
        }
    }
}

// A repository whose config asks for submodule diffs, with a commit that moves the pointer of
// a submodule checked out inside it: a diff inside the submodule would run the submodule's own
// external diff program. Nothing runs, and the patch still shows the pointer's move.
TEST(Runner, SubmoduleDiffStartsNothing) {
    Repo r;
    GitTestApp t;
    const auto marker = r.isolated.home / "ran";
    const auto program = marker_program(r.isolated.home.path, marker);
    const fs::path sub = r.folder / "sub";
    run_checked({"git", "init", "-q", "--template=", sub.string()});
    const auto in_sub = [&sub](std::vector<std::string> args) {
        args.insert(args.begin(), {"git", "-C", sub.string()});
        return run_checked(args).substr(0, 40);
    };
    write_file(sub / "f.txt", "1\n");
    in_sub({"add", "-A"});
    in_sub({"commit", "-q", "-m", "s1"});
    const std::string first = in_sub({"rev-parse", "HEAD"});
    write_file(sub / "f.txt", "2\n");
    in_sub({"commit", "-q", "-am", "s2"});
    const std::string second = in_sub({"rev-parse", "HEAD"});
    write_file(r.folder / "top.txt", "t\n");
    r.commit("with the submodule");
    in_sub({"checkout", "-q", first});
    r.commit("pointer moved back");
    r.git({"config", "diff.submodule", "diff"});
    r.git({"config", "status.submoduleSummary", "true"});
    r.git({"config", "submodule.recurse", "true"});
    in_sub({"config", "diff.external", program.string()});
    const auto id = t.pick(r.folder.path);
    const std::string sha = r.git({"rev-parse", "HEAD"}).substr(0, 40);

    auto d = t.call("git_commit", {{"id", id}, {"sha", sha}});
    ASSERT_TRUE(d.ok) << d.text;
    ASSERT_EQ(d.value["files"].size(), 1u);
    EXPECT_EQ(d.value["files"][0]["path"], "sub");
    EXPECT_EQ(d.value["files"][0]["patch"],
              "@@ -1 +1 @@\n-Subproject commit " + second + "\n+Subproject commit " + first + "\n");
    EXPECT_EQ(log(t, id)["commits"].size(), 2u);
    auto c = t.call("git_churn", {{"id", id}, {"limit", 5}});
    EXPECT_TRUE(c.ok) << c.text;
    EXPECT_TRUE(t.call("git_branches", {{"id", id}}).ok);
    EXPECT_TRUE(t.call("folder_tree", {{"id", id}}).ok);
    EXPECT_FALSE(fs::exists(marker));
    // The fixture is live: git left to itself does run it.
    run_checked({"sh", "-c", "git -C \"$1\" show \"$2\" >/dev/null 2>&1; :", "sh",
                 r.folder.path.string(), sha});
    EXPECT_TRUE(fs::exists(marker)) << "the fixture does not reach the program";
}

// A run that prints more than the cap fails instead of answering half; one within it answers.
TEST(Runner, OutputPastTheCapFails) {
    Repo r;
    r.empty_commits(50);
    const std::vector<std::string> args = {"log", "--format=%H", "--"};
    const std::pair<std::size_t, bool> cases[] = {{41 * 50, true}, {41 * 50 - 1, false}};
    for (const auto &[cap, answers] : cases) {
        SCOPED_TRACE(cap);
        auto out = GitRuns(r.folder.path, git_time_limit, cap).run(args);
        ASSERT_EQ(out.has_value(), answers);
        if (answers) {
            EXPECT_EQ(out->size(), 41u * 50);
        } else {
            EXPECT_EQ(out.error().code, "failed");
        }
    }
}

// A commit of files whose patch runs to megabytes: each patch comes cut as the answer shows it,
// and the command keeps no more than that while it reads (its peak memory grows by a small part
// of the patch output's size).
TEST(Commit, HugePatchesKeepOnlyWhatTheAnswerShows) {
    Repo r;
    GitTestApp t;
    const auto big = [](char c) {
        std::string text;
        for (int i = 0; i < 4; ++i)
            text += std::string(1'500'000, c) + "\n";
        return text;
    };
    for (const char *name : {"big1.txt", "big2.txt"})
        write_file(r.folder / name, big('a'));
    write_file(r.folder / "small.txt", "1\n");
    r.commit("um");
    for (const char *name : {"big1.txt", "big2.txt"})
        write_file(r.folder / name, big('b'));
    write_file(r.folder / "small.txt", "2\n");
    r.commit("dois"); // a patch output of some 24 MB
    const auto id = t.pick(r.folder.path);
    const std::string sha = r.git({"rev-parse", "HEAD"}).substr(0, 40);

    auto d = t.call("git_commit", {{"id", id}, {"sha", sha}});
    ASSERT_TRUE(d.ok) << d.text.substr(0, 200);
    ASSERT_EQ(d.value["files"].size(), 3u);
    for (const auto &f : d.value["files"]) {
        SCOPED_TRACE(f["path"].get<std::string>());
        const std::string patch = f["patch"];
        if (f["path"] == "small.txt") {
            EXPECT_EQ(patch, "@@ -1 +1 @@\n-1\n+2\n");
            continue;
        }
        EXPECT_EQ(f["truncated"], true);
        // No line end falls within the first 60,000 bytes but the hunk header's.
        EXPECT_EQ(patch, "@@ -1,4 +1,4 @@");
        EXPECT_EQ(f["additions"], 4);
    }
    const long growth = peak_growth_kib([&] {
        (void)t.call("git_commit", {{"id", id}, {"sha", sha}});
    });
    ASSERT_GE(growth, 0);
    // Under the address sanitizer every block carries redzones and freed blocks wait in its
    // quarantine before reuse, so the same reading peaks higher; reading the whole patch kept
    // several times its 24 MB either way.
#if defined(__SANITIZE_ADDRESS__)
    constexpr long bound_kib = 16 * 1024;
#else
    constexpr long bound_kib = 8 * 1024;
#endif
    EXPECT_LT(growth, bound_kib) << "KiB";
}

// A repository of two commits (a.txt from "1" to "2") with a FIFO beside it, for the cases of a
// repository that names a FIFO or holds one.
struct FifoCase {
    Repo repo;
    GitTestApp t;
    std::string head;
    fs::path fifo;
    FifoCase() {
        t.app.git_time_limit = std::chrono::seconds(10);
        write_file(repo.folder / "a.txt", "1\n");
        repo.commit("um");
        write_file(repo.folder / "a.txt", "2\n");
        repo.commit("dois");
        head = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
        fifo = repo.isolated.home / "fifo";
        make_fifo(fifo);
    }
    // The four git commands on `folder`: with `refused`, each answers "failed" and git never
    // starts on the folder; otherwise each reads the two commits as usual.
    void expect_commands(const fs::path &folder, bool refused) {
        const auto id = t.pick(folder);
        GitStarts starts;
        const std::vector<Answer> answers = {
            t.call("git_branches", {{"id", id}}),
            t.call("git_log", {{"id", id}, {"page", 1}}),
            t.call("git_commit", {{"id", id}, {"sha", head}}),
            t.call("git_churn", {{"id", id}, {"limit", 5}}),
        };
        if (refused) {
            for (const auto &a : answers)
                EXPECT_EQ(a.value, "failed") << a.text;
            EXPECT_EQ(starts.on(folder), 0u) << "git started on the folder";
            return;
        }
        EXPECT_TRUE(answers[0].ok) << answers[0].text;
        EXPECT_EQ(answers[1].value["commits"].size(), 2u) << answers[1].text;
        EXPECT_EQ(answers[2].value["files"][0]["patch"], "@@ -1 +1 @@\n-1\n+2\n")
            << answers[2].text;
        EXPECT_EQ(answers[3].value["commits"], 2) << answers[3].text;
    }
};

// Settings and files of a repository that name a FIFO, which git would open and wait on: runs
// name files of their own in place of the settings' and of the mailmap, and a config include of
// anything but a regular file is refused before git starts on the folder.
TEST(Runner, FifoInTheRepositoryHoldsNothing) {
    struct Row {
        const char *name;
        std::vector<std::pair<std::string, std::string>> config; // "@" stands for the FIFO
        const char *appended;     // config text added last ("@" for the FIFO), or null
        const char *fifo_in_tree; // a FIFO in the folder, or null
        bool refused;
    };
    const Row rows[] = {
        {"order file", {{"diff.orderFile", "@"}}, nullptr, nullptr, false},
        {"attributes file", {{"core.attributesFile", "@"}}, nullptr, nullptr, false},
        {"mailmap file", {{"mailmap.file", "@"}}, nullptr, nullptr, false},
        {"mailmap in the tree", {}, nullptr, ".mailmap", false},
        {"include", {}, "[include]\n\tpath = @\n", nullptr, true},
        {"conditional include", {}, "[includeIf \"gitdir:/\"]\n\tpath = \"@\"\n", nullptr, true},
        {"include of an include", {}, "[Include]\n\tpath = more.cfg\n", nullptr, true},
        {"include of a missing file", {}, "[include]\n\tpath = missing.cfg\n", nullptr, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FifoCase c;
        Repo &r = c.repo;
        const auto &fifo = c.fifo;
        const auto with_fifo = [&fifo](std::string text) {
            if (const auto at = text.find('@'); at != std::string::npos)
                text.replace(at, 1, fifo.string());
            return text;
        };
        for (const auto &[key, value] : row.config)
            r.git({"config", key, with_fifo(value)});
        if (row.fifo_in_tree != nullptr)
            make_fifo(r.folder / row.fifo_in_tree);
        write_file(r.folder / ".git" / "more.cfg", with_fifo("[include]\n\tpath = @\n"));
        // Last: from here on git run on the folder by the test itself could wait on the FIFO.
        if (row.appended != nullptr)
            std::ofstream(r.folder / ".git" / "config", std::ios::app) << with_fifo(row.appended);
        c.expect_commands(r.folder.path, row.refused);
    }
}

// A repository whose own files, which git opens whatever they are, include a FIFO (or a link to
// one): every git command is refused before git starts on the folder, so none waits for its
// time limit. The same repositories without the FIFO are read as usual.
TEST(Runner, FifoAmongTheRepositoryFilesIsRefused) {
    struct Row {
        const char *name;
        // Makes the hostile file in a repository of two commits, after every git run the test
        // itself makes on it; answers the folder to open when it is not the repository itself.
        std::function<std::optional<fs::path>(Repo &, const fs::path &fifo)> hostile;
        bool refused = true;
    };
    const auto fifo_at = [](const char *place) {
        return [place](Repo &r, const fs::path &) -> std::optional<fs::path> {
            fs::remove(r.folder / place);
            make_fifo(r.folder / place);
            return std::nullopt;
        };
    };
    const auto pack_index = [](const fs::path &objects) {
        for (const auto &e : fs::directory_iterator(objects / "pack"))
            if (e.path().extension() == ".idx")
                return e.path();
        ADD_FAILURE() << "no pack index in " << objects;
        return objects / "pack" / "none.idx";
    };
    // A work tree of its own beside the repository, on branch "side".
    const auto linked = [](Repo &r) {
        const auto tree = r.isolated.home / "linked";
        r.git({"worktree", "add", "-q", "-b", "side", tree.string()});
        return tree;
    };
    const Row rows[] = {
        {"HEAD", fifo_at(".git/HEAD")},
        {"packed refs",
         [](Repo &r, const fs::path &) -> std::optional<fs::path> {
             r.git({"pack-refs", "--all"});
             fs::remove(r.folder / ".git/packed-refs");
             make_fifo(r.folder / ".git/packed-refs");
             return std::nullopt;
         }},
        {"a branch", fifo_at(".git/refs/heads/main")},
        {"a ref deep under refs", fifo_at(".git/refs/tags/release/2024/v1")},
        {"a ref that links to a FIFO",
         [](Repo &r, const fs::path &fifo) -> std::optional<fs::path> {
             fs::create_symlink(fifo, r.folder / ".git/refs/heads/linked");
             return std::nullopt;
         }},
        {"commondir", fifo_at(".git/commondir")},
        {"shallow", fifo_at(".git/shallow")},
        {"grafts", fifo_at(".git/info/grafts")},
        {"info attributes", fifo_at(".git/info/attributes")},
        {"alternates", fifo_at(".git/objects/info/alternates")},
        {"commit graph", fifo_at(".git/objects/info/commit-graph")},
        {"pack index",
         [&](Repo &r, const fs::path &) -> std::optional<fs::path> {
             r.git({"repack", "-a", "-d", "-q"});
             const auto idx = pack_index(r.folder / ".git/objects");
             fs::remove(idx);
             make_fifo(idx);
             return std::nullopt;
         }},
        {"pack index of an alternate",
         [&](Repo &r, const fs::path &) -> std::optional<fs::path> {
             const auto other = r.isolated.home / "other.git";
             run_checked({"git", "clone", "-q", "--bare", r.folder.path.string(), other.string()});
             run_checked({"git", "-C", other.string(), "repack", "-a", "-d", "-q"});
             write_file(r.folder / ".git/objects/info/alternates", (other / "objects").string());
             const auto idx = pack_index(other / "objects");
             fs::remove(idx);
             make_fifo(idx);
             return std::nullopt;
         }},
        {"top attributes", fifo_at(".gitattributes")},
        {"a linked work tree's HEAD",
         [&](Repo &r, const fs::path &) -> std::optional<fs::path> {
             const auto tree = linked(r);
             fs::remove(r.folder / ".git/worktrees/linked/HEAD");
             make_fifo(r.folder / ".git/worktrees/linked/HEAD");
             return tree;
         }},
        {"a linked work tree's own ref",
         [&](Repo &r, const fs::path &) -> std::optional<fs::path> {
             const auto tree = linked(r);
             make_fifo(r.folder / ".git/worktrees/linked/refs/bisect/bad");
             return tree;
         }},
        {"a shared ref seen from a linked work tree",
         [&](Repo &r, const fs::path &) -> std::optional<fs::path> {
             const auto tree = linked(r);
             make_fifo(r.folder / ".git/refs/heads/other");
             return tree;
         }},
        {"a linked work tree's top attributes",
         [&](Repo &r, const fs::path &) -> std::optional<fs::path> {
             const auto tree = linked(r);
             make_fifo(tree / ".gitattributes");
             return tree;
         }},
        // The same places holding what a real repository holds there.
        {"nothing odd", [](Repo &, const fs::path &) { return std::optional<fs::path>(); }, false},
        {"a ref that links to a regular ref",
         [](Repo &r, const fs::path &) -> std::optional<fs::path> {
             fs::create_symlink("main", r.folder / ".git/refs/heads/alias");
             return std::nullopt;
         },
         false},
        {"a refs folder that links to itself",
         [](Repo &r, const fs::path &) -> std::optional<fs::path> {
             fs::create_directory_symlink(".", r.folder / ".git/refs/heads/loop");
             return std::nullopt;
         },
         false},
        {"a linked work tree", [&](Repo &r, const fs::path &) { return linked(r); }, false},
        {"a regular alternate",
         [&](Repo &r, const fs::path &)
             -> std::
                 optional<fs::path> {
                     const auto other = r.isolated.home / "other.git";
                     run_checked(
                         {"git", "clone", "-q", "--bare", r.folder.path.string(), other.string()});
                     run_checked({"git", "-C", other.string(), "repack", "-a", "-d", "-q"});
                     write_file(r.folder / ".git/objects/info/alternates",
                                "# shared objects\n" + (other / "objects").string() + "\n");
                     return std::nullopt;
                 },
         false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FifoCase c;
        Repo &r = c.repo;
        const auto &fifo = c.fifo;
        // Last: from here on git run on the folder by the test itself could wait on the FIFO.
        const fs::path folder = row.hostile(r, fifo).value_or(r.folder.path);
        c.expect_commands(folder, row.refused);
    }
}

// The runs of one command share one time limit: when every run hangs, a command of several runs
// is held for one limit, not one per run, and the runs after the first are not even started.
TEST(Runner, OneTimeLimitPerCommand) {
    Repo r;
    GitTestApp t;
    t.app.git_time_limit = std::chrono::seconds(2);
    r.commit("um");
    const std::string sha = r.git({"rev-parse", "HEAD"}).substr(0, 40);
    const auto id = t.pick(r.folder.path);
    GitStarts starts(true);
    EXPECT_EQ(t.call("git_branches", {{"id", id}}).value, "failed");
    EXPECT_EQ(starts.on(r.folder.path), 1u);
    EXPECT_EQ(t.call("git_commit", {{"id", id}, {"sha", sha}}).value, "failed");
    EXPECT_EQ(starts.on(r.folder.path), 2u);
}

TEST(Runner, TimeLimitKillsAHungGit) {
    TempDir fake;
    write_file(fake / "git", "#!/bin/sh\nsleep 300 & sleep 300\n");
    fs::permissions(fake / "git", fs::perms::owner_all);
    const char *path = std::getenv("PATH");
    const std::string old_path = path ? path : "";
    ::setenv("PATH", (fake.path.string() + ":" + old_path).c_str(), 1);
    auto r = executar_git(fake.path, {"log"}, std::chrono::milliseconds(300));
    ::setenv("PATH", old_path.c_str(), 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "failed");
}

TEST(Commit, NonUtf8OutputBecomesReplacement) {
    Repo r;
    GitTestApp t;
    write_file(r.folder / "caf\xe9.txt", "x\n");
    r.commit("um");
    const auto id = t.pick(r.folder.path);
    auto c = t.call("git_churn", {{"id", id}, {"limit", 1}});
    ASSERT_TRUE(c.ok) << c.text;
    EXPECT_EQ(c.value["files"][0]["path"], "caf\xEF\xBF\xBD.txt");
}

} // namespace
} // namespace brindlecote::test
