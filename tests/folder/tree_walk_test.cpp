#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>

#include "folder/tree_walk.hpp"
#include "support.hpp"

namespace brindlecote::test {
namespace {

using Listing = std::vector<std::pair<std::string, std::string>>; // path, "tree" or "blob"

Listing paths(const FolderTree &a) {
    Listing l;
    for (const auto &e : a.entries)
        l.emplace_back(e.path, e.tree ? "tree" : "blob");
    std::sort(l.begin(), l.end());
    return l;
}

// Every folder comes before the entries under it, and directly before its first one.
void check_walk_order(const FolderTree &a) {
    std::set<std::string> seen;
    for (const auto &e : a.entries) {
        const auto slash = e.path.rfind('/');
        if (slash != std::string::npos) {
            EXPECT_TRUE(seen.contains(e.path.substr(0, slash))) << e.path;
        }
        if (e.tree)
            seen.insert(e.path);
    }
}

TEST(TreeWalk, WholeResultOutsideARepository) {
    IsolatedConfig isolated;
    TempDir root;
    const auto p = root / "proj";
    write_file(root / ".gitignore", "*.tmp\n"); // above the folder, no repository anywhere
    write_file(p / ".gitignore", "build/\n/out\n");
    write_file(p / "build/gerado.js", "x");
    write_file(p / "src/build/x.js", "x"); // "build/" matches at any depth
    write_file(p / "src/out/y.js", "y");   // "/out" only at the top
    write_file(p / "out", "o");
    write_file(p / "src/main.ts", "export {}\n");
    write_file(p / "src/lixo.tmp", "t");
    write_file(p / ".env", "A=1\n");
    write_file(p / ".github/workflows/ci.yml", "on: push\n");
    write_file(p / "vazio.txt", "");
    write_file(p / "ligada/.git", "gitdir: /em/outro/lugar\n"); // a linked work tree's .git file
    write_file(p / "ligada/f.c", "");
    write_file(p / "vendor/lib/.git/HEAD", "ref: refs/heads/main\n");
    write_file(p / "vendor/lib/a.c", "int a;\n");
    write_file(p / ".GIT/config", "");
    write_file(p / ".jj/repo", "");
    fs::create_directory_symlink(p / "src", p / "atalho");

    const auto tree = walk_tree(p);
    EXPECT_FALSE(tree.truncated);
    check_walk_order(tree);
    const Listing expected = {
        {".GIT", "tree"},
        {".GIT/config", "blob"},
        {".env", "blob"},
        {".github", "tree"},
        {".github/workflows", "tree"},
        {".github/workflows/ci.yml", "blob"},
        {".gitignore", "blob"},
        {".jj", "tree"},
        {".jj/repo", "blob"},
        {"atalho", "blob"},
        {"ligada", "tree"},
        {"ligada/f.c", "blob"},
        {"src", "tree"},
        {"src/main.ts", "blob"},
        {"src/out", "tree"},
        {"src/out/y.js", "blob"},
        {"vazio.txt", "blob"},
        {"vendor", "tree"},
        {"vendor/lib", "tree"},
        {"vendor/lib/a.c", "blob"},
    };
    EXPECT_EQ(paths(tree), expected);
    for (const auto &e : tree.entries) {
        SCOPED_TRACE(e.path);
        if (e.path == "src/main.ts") {
            EXPECT_EQ(e.size, 10u);
        }
        if (e.path == "atalho") { // the link itself, not its target
            EXPECT_EQ(e.size, (p / "src").string().size());
        }
        if (e.tree || e.path == "vazio.txt") {
            EXPECT_EQ(e.size, 0u);
        }
    }
}

TEST(TreeWalk, IgnoreBeatsGitignoreAndIgnoredFolderStaysOut) {
    IsolatedConfig isolated;
    TempDir p;
    write_file(p / ".gitignore", "*.log\n!x.txt\nbuild/\n!build/keep.txt\n");
    write_file(p / ".ignore", "!keep.log\nx.txt\n");
    write_file(p / "a.log", "");
    write_file(p / "keep.log", "");
    write_file(p / "x.txt", "");
    write_file(p / "build/keep.txt", "");
    write_file(p / "sub/.gitignore", "!a.log\n");
    write_file(p / "sub/a.log", "");
    EXPECT_EQ(paths(walk_tree(p.path)), (Listing{{".gitignore", "blob"},
                                                 {".ignore", "blob"},
                                                 {"keep.log", "blob"},
                                                 {"sub", "tree"},
                                                 {"sub/.gitignore", "blob"},
                                                 {"sub/a.log", "blob"}}));
}

TEST(TreeWalk, GlobalExcludesFromConfiguration) {
    IsolatedConfig isolated;
    TempDir p;
    write_file(p / "a.bak", "");
    write_file(p / "b.orig", "");
    write_file(p / "c.txt", "");
    // The default file in the configuration folder...
    write_file(isolated.home / "config/git/ignore", "*.bak\n");
    EXPECT_EQ(paths(walk_tree(p.path)), (Listing{{"b.orig", "blob"}, {"c.txt", "blob"}}));
    // ...unless core.excludesFile names another one.
    write_file(isolated.home / ".gitconfig",
               "[user]\n\tname = x\n[core]\n\texcludesFile = \"~/meus ignores\" ; comment\n");
    write_file(isolated.home / "meus ignores", "*.orig\n");
    EXPECT_EQ(paths(walk_tree(p.path)), (Listing{{"a.bak", "blob"}, {"c.txt", "blob"}}));
}

TEST(TreeWalk, NonUtf8NamesAndSpecialFiles) {
    IsolatedConfig isolated;
    TempDir p;
    write_file(p / "caf\xe9.txt", "x");
    ASSERT_EQ(::mkfifo((p / ".gitignore").c_str(), 0600), 0); // must not block the walk
    const auto tree = walk_tree(p.path);
    EXPECT_EQ(paths(tree), (Listing{{".gitignore", "blob"}, {"caf\xEF\xBF\xBD.txt", "blob"}}));
}

TEST(TreeWalk, EntryCap) {
    IsolatedConfig isolated;
    TempDir p;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            write_file(p / ("d" + std::to_string(i)) / ("f" + std::to_string(j)), "");
    const auto whole = walk_tree(p.path);
    ASSERT_EQ(whole.entries.size(), 12u);
    EXPECT_FALSE(walk_tree(p.path, 12).truncated);
    const auto capped = walk_tree(p.path, 11);
    EXPECT_TRUE(capped.truncated);
    ASSERT_EQ(capped.entries.size(), 11u);
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_EQ(capped.entries[i].path, whole.entries[i].path);
    EXPECT_TRUE(walk_tree(p.path, 0).truncated);
}

// An ignore file of a hundred long wildcard lines over long names: the walk's matching work
// stays within the lines' length times the names' (counted in matcher steps), and a walk given
// fewer steps than that stops early with the entries it had decided, in walk order, and the
// cut flag set, instead of going on.
TEST(TreeWalk, IgnoreWorkWithinBudget) {
    IsolatedConfig isolated;
    TempDir p;
    std::string lines;
    auto stars = [](char last) {
        std::string line;
        for (int i = 0; i < 119; ++i)
            line += "*a";
        return line + "*" + last;
    };
    lines += stars('7') + "\n"; // tried last: it leaves out the one name ending in "7"
    for (int i = 0; i < 99; ++i)
        lines += stars('x') + "\n";
    ASSERT_GT(lines.size(), 23000u);
    write_file(p / ".gitignore", lines);
    Listing expected = {{".gitignore", "blob"}};
    for (char last = '0'; last <= '9'; ++last) {
        const std::string name = std::string(250, 'a') + last;
        write_file(p / name, "");
        if (last != '7')
            expected.emplace_back(name, "blob");
    }
    std::sort(expected.begin(), expected.end());
    // Each of the 11 names meets at most the 100 lines, each at most (240 + 1) × (251 + 1).
    const std::uint64_t bound = 11 * 100 * (241 * 252 + 1);
    const auto whole = walk_tree(p.path, max_tree_entries, bound);
    EXPECT_FALSE(whole.truncated);
    EXPECT_EQ(paths(whole), expected);
    EXPECT_EQ(paths(walk_tree(p.path)), expected);

    const auto cut = walk_tree(p.path, max_tree_entries, bound / 20);
    EXPECT_TRUE(cut.truncated);
    EXPECT_LT(cut.entries.size(), whole.entries.size());
    for (std::size_t i = 0; i < cut.entries.size(); ++i)
        EXPECT_EQ(cut.entries[i].path, whole.entries[i].path);
    EXPECT_EQ(walk_tree_json(p.path, max_tree_entries, 0), "[[],true]");
}

// An ignore file past the size cap, wherever the walk reads one, is skipped with a warning that
// names it, and the walk goes on as if it were not there; one at the cap is honoured.
TEST(TreeWalk, OversizedIgnoreFileIsSkippedWithAWarning) {
    // The walk's root is "root" inside the test's folder; "root/sub/ignored.txt" is what each
    // file's one pattern leaves out.
    const char *places[] = {
        "root/.gitignore", "root/.ignore", "root/sub/.gitignore", "root/.git/info/exclude",
        ".gitignore", // in the folder above the root
        "@global",    // the user's global excludes file
    };
    for (const char *place : places) {
        for (const std::size_t size : {max_ignore_file_bytes, max_ignore_file_bytes + 1}) {
            SCOPED_TRACE(std::string(place) + ", " + std::to_string(size) + " bytes");
            IsolatedConfig isolated;
            TempDir p;
            write_file(p / "root/sub/ignored.txt", "");
            write_file(p / "root/sub/kept.txt", "");
            // A repository only where its exclude file is wanted: the .gitignore files above a
            // repository's top do not apply to it.
            if (std::string_view(place).starts_with("root/.git/"))
                fs::create_directories(p / "root/.git");
            const fs::path file = std::string_view(place) == "@global"
                                      ? isolated.home / "config/git/ignore"
                                      : p / place;
            // The pattern, then one comment line that fills the file to `size`.
            std::string text = "ignored.txt\n#";
            text += std::string(size - text.size() - 1, 'x') + "\n";
            ASSERT_EQ(text.size(), size);
            write_file(file, text);
            testing::internal::CaptureStderr();
            const auto tree = walk_tree(p / "root");
            const std::string warnings = testing::internal::GetCapturedStderr();
            bool listed = false;
            for (const auto &e : tree.entries)
                listed = listed || e.path == "sub/ignored.txt";
            EXPECT_FALSE(tree.truncated);
            if (size <= max_ignore_file_bytes) {
                EXPECT_FALSE(listed);
                EXPECT_EQ(warnings, "");
                continue;
            }
            EXPECT_TRUE(listed);
            EXPECT_EQ(warnings, "brindlecote: the ignore file " + file.string() +
                                    " is larger than 4 MiB and is skipped\n");
        }
    }
}

// Compiling an ignore file is work the walk waits for too: a file of long character classes
// (each costs its length for every byte value) spends a small budget before any entry is
// decided, and the walk answers nothing, cut, instead of compiling on.
TEST(TreeWalk, CompilingIgnoreFilesCountsInTheBudget) {
    IsolatedConfig isolated;
    TempDir p;
    std::string classes;
    for (int i = 0; i < 1000; ++i)
        classes += "[" + std::string(128, 'a' + static_cast<char>(i % 26)) + "]\n";
    write_file(p / ".gitignore", classes);
    write_file(p / "b", "");
    write_file(p / "kept.txt", "");
    // Matching the two names costs little; compiling the classes costs 1000 × 255 × 130 steps.
    const auto whole = walk_tree(p.path);
    EXPECT_FALSE(whole.truncated);
    EXPECT_EQ(paths(whole), (Listing{{".gitignore", "blob"}, {"kept.txt", "blob"}}));
    EXPECT_EQ(walk_tree_json(p.path, max_tree_entries, 1'000'000), "[[],true]");
    // The same for a folder below the root and for a file above it.
    TempDir q;
    write_file(q / "root/sub/.gitignore", classes);
    write_file(q / "root/sub/b", "");
    const auto below = walk_tree(q / "root", max_tree_entries, 1'000'000);
    EXPECT_TRUE(below.truncated);
    EXPECT_EQ(paths(below), (Listing{{"sub", "tree"}}));
    write_file(q / ".gitignore", classes);
    EXPECT_EQ(walk_tree_json(q / "root", max_tree_entries, 1'000'000), "[[],true]");
}

// What a one-thread depth-first walk meets under `folder`, in the system's listing order, with
// ".git" and folders named "ignorada" left out.
void walk_in_order(const fs::path &root, const fs::path &folder, std::vector<TreeEntry> &output) {
    for (const auto &e : fs::directory_iterator(folder)) {
        const auto name = e.path().filename().string();
        const bool tree = e.is_directory() && !e.is_symlink();
        if (name == ".git" || (tree && name == "ignorada"))
            continue;
        const auto link_status = fs::symlink_status(e.path());
        const std::uint64_t size = tree ? 0
                                   : fs::is_symlink(link_status)
                                       ? fs::read_symlink(e.path()).string().size()
                                       : fs::file_size(e.path());
        output.push_back({e.path().lexically_relative(root).string(), tree, size});
        if (tree)
            walk_in_order(root, e.path(), output);
    }
}

// Many folders, listed by several threads at once, still come out in walk order, complete,
// and cut by the cap exactly where a one-thread walk would cut them; the command's JSON,
// written by those threads, says the same.
TEST(TreeWalk, WalkOrderWithManyFoldersInParallel) {
    IsolatedConfig isolated;
    TempDir p;
    write_file(p / ".gitignore", "ignorada/\n");
    for (int i = 0; i < 8; ++i) {
        const auto repo_top = p / ("m" + std::to_string(i));
        write_file(repo_top / "leia.md", std::string(static_cast<std::size_t>(i), 'x'));
        write_file(repo_top / "ignorada/fora.js", "");
        for (int j = 0; j < 6; ++j) {
            const auto sub = repo_top / ("s" + std::to_string(j));
            for (int k = 0; k < 4; ++k)
                write_file(sub / ("f" + std::to_string(k) + ".ts"),
                           std::string(static_cast<std::size_t>(j + k), 'y'));
            fs::create_directories(sub / "vazia");
            write_file(sub / "fundo/mais/fundo.txt", "z");
        }
        fs::create_directory_symlink(repo_top / "s0", repo_top / "atalho");
    }
    write_file(p / "m3/s2/caf\xe9 \"aspas\"\t.txt", "w");
    std::vector<TreeEntry> expected;
    walk_in_order(p.path, p.path, expected);
    ASSERT_GT(expected.size(), 400u);
    auto first_difference = [](const std::vector<TreeEntry> &a, const std::vector<TreeEntry> &b) {
        std::string diff;
        for (std::size_t i = 0; i < std::max(a.size(), b.size()) && diff.empty(); ++i) {
            if (i >= a.size() || i >= b.size() || a[i].path != b[i].path ||
                a[i].tree != b[i].tree || a[i].size != b[i].size)
                diff = "first difference at " + std::to_string(i) + ": " +
                       (i < a.size() ? a[i].path : "(end)") + " / " +
                       (i < b.size() ? b[i].path : "(end)");
        }
        return diff;
    };
    // The walk shows U+FFFD for bytes that are not UTF-8.
    for (auto &e : expected)
        if (const auto i = e.path.find('\xe9'); i != std::string::npos)
            e.path.replace(i, 1, "\xEF\xBF\xBD");
    auto json_of = [](const FolderTree &a) {
        ojson entries = ojson::array();
        for (const auto &e : a.entries)
            entries.push_back(
                {{"path", e.path}, {"type", e.tree ? "tree" : "blob"}, {"size", e.size}});
        return ojson::array({entries, a.truncated}).dump();
    };
    for (int round = 0; round < 5; ++round) {
        const auto whole = walk_tree(p.path);
        EXPECT_FALSE(whole.truncated);
        EXPECT_EQ(first_difference(whole.entries, expected), "");
    }
    for (const std::size_t limit : {std::size_t{1}, std::size_t{2}, std::size_t{17},
                                    expected.size() / 2, expected.size() - 1, expected.size()}) {
        SCOPED_TRACE("cap " + std::to_string(limit));
        const auto capped = walk_tree(p.path, limit);
        EXPECT_EQ(capped.truncated, limit < expected.size());
        EXPECT_EQ(first_difference(capped.entries,
                                   std::vector<TreeEntry>(expected.begin(),
                                                          expected.begin() +
                                                              static_cast<std::ptrdiff_t>(limit))),
                  "");
        EXPECT_EQ(walk_tree_json(p.path, limit), json_of(capped));
    }
}

TEST(TreeWalk, CommandAnswers) {
    IsolatedConfig isolated;
    TestApp t;
    TempDir p;
    write_file(p / "a \"b\".txt", "12345");
    const auto id = t.pick(p.path);
    auto r = t.call("folder_tree", {{"id", id}});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text, R"([[{"path":"a \"b\".txt","type":"blob","size":5}],false])");
    EXPECT_EQ(t.call("folder_tree", {{"id", id + 1}}).value, "unknown folder");
}

// Differential check against `git check-ignore` on generated trees and ignore files.

const char *const folder_names[] = {"a",       "b",   "c",   "build", "node_modules",
                                    ".hidden", "d e", "[x]", "foo",   "sub"};
const char *const file_names[] = {"x.txt", "y.log", "keep.log", "z.md",  "*star", "#hash", "!bang",
                                  "sp ",   "a.o",   "lib.a",    "x.TXT", "bar",   "q\\w",  "1.txt"};
const char *const patterns[] = {
    "*.log",
    "!keep.log",
    "/a",
    "a/",
    "b/",
    "**/b",
    "b/**",
    "a/**/x.txt",
    "[ab]*",
    "[!a]*.txt",
    "\\#hash",
    "\\!bang",
    "*.t?t",
    "foo/",
    "!foo/",
    "!foo",
    "d e/",
    "\\[x\\]",
    "[[]x]",
    "[[:digit:]]*",
    "x.txt ",
    "sp\\ ",
    "sp ",
    "*star",
    "\\*star",
    "build",
    "node_modules/",
    "/*.md",
    "*/z.md",
    "c/**",
    "**/c/x.txt",
    "!c/",
    "!*.log",
    "*.[oa]",
    "x.TXT",
    "!b/x.txt",
    "sub/*",
    "!sub/keep.log",
    "*",
    "!*/",
    "!.hidden",
    ".hidden/",
    "a/**",
    "!/a/x.txt",
    "q\\\\w",
    "q\\w",
    "#x.txt",
    "[a-c]/",
    "**/*.md",
    "!**/z.md",
    "[^x]*.log",
    "*.TXT",
    "a/b/",
    "/sub/**/*.log",
    "[[:alpha:]].o",
    "\\",
    "[",
    "!",
    "**",
    "x.txt/",
    "!sub/",
};

struct TreeGenerator {
    std::mt19937 rng;
    explicit TreeGenerator(unsigned seed) : rng(seed) {}
    bool chance(int percent) { return std::uniform_int_distribution(0, 99)(rng) < percent; }
    template <class T, std::size_t N> const T &one_of(const T (&v)[N]) {
        return v[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
    }
    std::string random_ignore_file() {
        std::string s;
        const int n = std::uniform_int_distribution(1, 5)(rng);
        for (int i = 0; i < n; ++i)
            s += std::string(one_of(patterns)) + (chance(20) ? "\r\n" : "\n");
        return s;
    }
    void fill(const fs::path &p, int depth) {
        fs::create_directories(p);
        for (const char *name : file_names)
            if (chance(35))
                write_file(p / name, name);
        if (chance(60))
            write_file(p / ".gitignore", random_ignore_file());
        if (depth < 3)
            for (const char *name : folder_names)
                if (chance(30 - depth * 6))
                    fill(p / name, depth + 1);
    }
};

// Paths of everything under `root` but .git, "/"-joined, relative to `root`.
std::vector<std::string> all_paths_under(const fs::path &root) {
    std::vector<std::string> v;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        if (it->path().filename() == ".git") {
            it.disable_recursion_pending();
            continue;
        }
        v.push_back(fs::relative(it->path(), root).string());
    }
    return v;
}

// What git would list: every path that neither it nor a folder above it ignores.
std::set<std::string> listed_by_git(const fs::path &repo, const std::string &prefix,
                                    const std::vector<std::string> &relative_paths,
                                    const fs::path &temp) {
    std::string input;
    for (const auto &r : relative_paths)
        input += prefix + r + '\0';
    write_file(temp / "entrada", input);
    auto r = run_process({"sh", "-c",
                          "cd \"$1\" && exec git check-ignore --no-index -z --stdin < \"$2\"", "sh",
                          repo.string(), (temp / "entrada").string()});
    EXPECT_TRUE(r && (r->status == 0 || r->status == 1)) << (r ? r->error : "");
    std::set<std::string> ignored_paths;
    if (r) {
        std::string_view s = r->out;
        while (!s.empty()) {
            const auto end = s.find('\0');
            ignored_paths.insert(std::string(s.substr(prefix.size(), end - prefix.size())));
            s.remove_prefix(end == std::string_view::npos ? s.size() : end + 1);
        }
    }
    std::set<std::string> listed;
    for (const auto &c : relative_paths) {
        bool excluded = ignored_paths.contains(c);
        for (auto slash = c.find('/'); !excluded && slash != std::string::npos;
             slash = c.find('/', slash + 1))
            excluded = ignored_paths.contains(c.substr(0, slash));
        if (!excluded)
            listed.insert(c);
    }
    return listed;
}

TEST(TreeWalk, SameAsGitCheckIgnore) {
    IsolatedConfig isolated;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TreeGenerator g(seed);
        TempDir temp;
        // A .gitignore above the repository: git never reads it, and neither must we.
        write_file(temp / ".gitignore", "x.txt\n");
        const auto repo = temp / "repo";
        g.fill(repo, 0);
        run_checked({"git", "init", "-q", "--template=", repo.string()});
        const int config_variant = static_cast<int>(seed % 4);
        fs::remove(isolated.home / ".gitconfig");
        fs::remove(isolated.home / "config/git/ignore");
        if (config_variant == 1)
            write_file(repo / ".git/info/exclude", g.random_ignore_file());
        if (config_variant == 2)
            write_file(isolated.home / "config/git/ignore", g.random_ignore_file());
        if (config_variant == 3) {
            write_file(isolated.home / "global-ignore", g.random_ignore_file());
            write_file(isolated.home / ".gitconfig",
                       "[core]\n\texcludesfile = " + (isolated.home / "global-ignore").string() +
                           "\n");
        }
        // Register the repository itself, or a folder inside it when there is one.
        fs::path root = repo;
        std::string prefix;
        for (const char *name : folder_names) {
            // A folder that git ignores as a whole would list nothing in git's view.
            if (seed % 3 == 0 && fs::is_directory(repo / name) &&
                listed_by_git(repo, "", {name}, temp.path).contains(name)) {
                root = repo / name;
                prefix = std::string(name) + "/";
                break;
            }
        }
        const auto all_paths = all_paths_under(root);
        const auto expected = listed_by_git(repo, prefix, all_paths, temp.path);
        const auto tree = walk_tree(root);
        std::set<std::string> listed_by_us;
        for (const auto &e : tree.entries)
            listed_by_us.insert(e.path);
        if (listed_by_us != expected) {
            std::string diff;
            for (const auto &c : expected)
                if (!listed_by_us.contains(c))
                    diff += "\n  missing: " + c;
            for (const auto &c : listed_by_us)
                if (!expected.contains(c))
                    diff += "\n  extra:   " + c;
            std::string ignore_texts;
            for (const auto &c : all_paths_under(repo))
                if (c.ends_with(".gitignore"))
                    ignore_texts += "\n--- " + c + "\n" + read_file(repo / c);
            for (const auto &f : {repo / ".git/info/exclude", isolated.home / "config/git/ignore",
                                  isolated.home / "global-ignore"})
                if (fs::exists(f))
                    ignore_texts += "\n--- " + f.string() + "\n" + read_file(f);
            ADD_FAILURE() << "variant " << config_variant << " root " << prefix << diff
                          << ignore_texts;
        }
        check_walk_order(tree);
    }
}

// The measuring tool (web/cli) lists folders for the analyser outside the desktop. Its
// listing and the folder tree command's must be the same for any folder: same entries, same
// order, same sizes. Named cases where a matcher of its own used to differ, then generated
// trees; all of them through one run of the tool, each held against the command's answer.
struct ToolCase {
    const char *name;
    // Fills `top` and answers the folder to register (inside `top`).
    fs::path (*make)(const fs::path &top);
};

const ToolCase tool_cases[] = {
    {"a .gitignore above the repository's top does not count",
     [](const fs::path &top) {
         write_file(top / ".gitignore", "*.txt\n");
         fs::create_directories(top / "repo/.git");
         write_file(top / "repo/a.txt", "a");
         return top / "repo";
     }},
    {"a .gitignore above a folder in no repository counts",
     [](const fs::path &top) {
         write_file(top / ".gitignore", "*.txt\n");
         write_file(top / "plain/a.txt", "a");
         write_file(top / "plain/b.md", "b");
         return top / "plain";
     }},
    {".ignore at the root beats a deeper .gitignore's re-include",
     [](const fs::path &top) {
         write_file(top / "p/.ignore", "*.log\n");
         write_file(top / "p/sub/.gitignore", "!a.log\n");
         write_file(top / "p/sub/a.log", "x");
         write_file(top / "p/sub/b.txt", "x");
         return top / "p";
     }},
    {"the exclude file of the repository around a picked subfolder",
     [](const fs::path &top) {
         write_file(top / "repo/.git/info/exclude", "secret/\n");
         write_file(top / "repo/sub/secret/x", "x");
         write_file(top / "repo/sub/open/y", "y");
         return top / "repo/sub";
     }},
    {"git's character classes, escapes and trailing spaces",
     [](const fs::path &top) {
         write_file(top / "p/.gitignore", "[[:digit:]]*\nsp\\ \n\\#hash\nx.txt   \n");
         for (const char *name : {"1.txt", "sp ", "sp", "#hash", "x.txt", "y.txt"})
             write_file(top / "p" / name, name);
         return top / "p";
     }},
    {"siblings in the order the folder lists them, not sorted",
     [](const fs::path &top) {
         for (const char *name : {"m", "b", "z", "a", "Q", "k", "c.d", "c", "_"})
             write_file(top / "p" / name / "f", name);
         return top / "p";
     }},
    {"a root reached through a link",
     [](const fs::path &top) {
         write_file(top / "real/.gitignore", "out/\n");
         write_file(top / "real/out/x", "x");
         write_file(top / "real/in/y", "y");
         fs::create_directory_symlink(top / "real", top / "link");
         return top / "link";
     }},
};

TEST(TreeWalk, MeasuringToolListsAsTheCommand) {
    IsolatedConfig isolated;
    write_file(isolated.home / "config/git/ignore", "*.bak\n");
    TestApp t;
    TempDir temp;
    std::vector<std::string> names, roots;
    std::vector<std::uint64_t> ids;
    auto add = [&](std::string name, const fs::path &root) {
        names.push_back(std::move(name));
        roots.push_back(root.string());
        ids.push_back(t.pick(root));
    };
    for (std::size_t i = 0; i < std::size(tool_cases); ++i) {
        const auto top = temp / ("case" + std::to_string(i));
        fs::create_directories(top);
        add(tool_cases[i].name, tool_cases[i].make(top));
    }
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const auto repo = temp / ("generated" + std::to_string(seed)) / "repo";
        TreeGenerator g(seed);
        g.fill(repo, 0);
        write_file(repo.parent_path() / ".gitignore", g.random_ignore_file());
        if (seed % 2 == 0)
            fs::create_directories(repo / ".git/info");
        if (seed % 4 == 0)
            write_file(repo / ".git/info/exclude", g.random_ignore_file());
        if (seed % 3 == 0)
            write_file(repo / ".ignore", g.random_ignore_file());
        write_file(repo / "old.bak", "global excludes");
        add("generated tree " + std::to_string(seed), repo);
    }

    std::vector<std::string> argv = {"node", BRINDLECOTE_WEB_DIR "/cli/run.mjs",
                                     BRINDLECOTE_WEB_DIR "/cli/listTree.ts", "--"};
    argv.insert(argv.end(), roots.begin(), roots.end());
    ProcessOptions options;
    options.set_env = {{"BRINDLECOTE_TREE", BRINDLECOTE_TREE_LISTER}};
    options.time_limit = std::chrono::minutes(2);
    const auto tool = run_process(argv, options);
    ASSERT_TRUE(tool.has_value()) << tool.error().code;
    ASSERT_EQ(tool->status, 0) << tool->error;

    std::string_view lines = tool->out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const auto end = lines.find('\n');
        ASSERT_NE(end, std::string_view::npos) << "the tool listed fewer folders";
        const auto listed = ojson::parse(lines.substr(0, end));
        lines.remove_prefix(end + 1);
        const auto answer = t.call("folder_tree", {{"id", ids[i]}});
        ASSERT_TRUE(answer.ok) << answer.text;
        EXPECT_EQ(listed, ojson::parse(answer.text));
    }
    EXPECT_EQ(lines, "");
}
} // namespace
} // namespace brindlecote::test
