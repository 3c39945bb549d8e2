/*
 * Feeds literal strings to the helpers that read git output and checks the commits, branches,
 * counts, paths and JSON they give back, and checks which user texts may become `git log`
 * arguments. The two sides meet in the log format: it puts U+001F between fields and U+001E after
 * each record, and the record tests build their input with the same bytes. A change to that format
 * therefore has to be made in the expected arguments, the sample records and the parser together.
 */
#include <gtest/gtest.h>

#include "git/history.hpp"

namespace brindlecote {
namespace {

TEST(ReadCommit, FieldsAndMessage) {
    // When `commit` is false the remaining expectations are never compared, so those rows leave
    // them empty.
    struct Case {
        std::string record;
        bool commit;
        std::string headline, body;
        std::uint64_t parents;
    };
    const std::string sha = "3b18e512dba79e4c8300dd08aeb37f8e728b8dad";
    // Each literal stops after \x1f because a hex escape takes every hex digit that follows:
    // "\x1fd" would be one oversized escape. The rows fix the limits: four fields are enough and
    // the message may be absent, three are not; 7 and 40 hex digits pass in either case, 6 and 41
    // fail. Only the first four separators split, so a later U+001F stays in the message.
    const Case cases[] = {
        {sha + "\x1f"
               "Ana\x1f"
               "2024-01-02T03:04:05+01:00\x1f\x1f",
         true, "", "", 0},
        {sha + "\x1f"
               "Ana\x1f"
               "d\x1f"
               "a b\x1f"
               "Um\n\nDois\n",
         true, "Um", "Dois", 2},
        {sha + "\x1f"
               "Ana\x1f"
               "d\x1f"
               "a\x1f"
               "  Só uma linha  ",
         true, "Só uma linha", "", 1},
        {sha + "\x1f"
               "Ana\x1f"
               "d\x1f"
               "a\x1f"
               "t\x1f"
               "com separador",
         true,
         "t\x1f"
         "com separador",
         "", 1},
        {sha + "\x1f"
               "Ana\x1f"
               "d\x1f"
               "a",
         true, "", "", 1},
        {sha + "\x1f"
               "Ana\x1f"
               "d",
         false, "", "", 0},
        {"3b18e5\x1f"
         "Ana\x1f"
         "d\x1f\x1f"
         "m",
         false, "", "", 0},
        {"3B18E51\x1f"
         "Ana\x1f"
         "d\x1f\x1f"
         "m",
         true, "m", "", 0},
        {"zzzzzzz\x1f"
         "Ana\x1f"
         "d\x1f\x1f"
         "m",
         false, "", "", 0},
        {sha + "0\x1f"
               "Ana\x1f"
               "d\x1f\x1f"
               "m",
         false, "", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.record);
        const auto r = ler_commit(c.record);
        ASSERT_EQ(r.has_value(), c.commit);
        if (!r)
            continue;
        EXPECT_EQ(r->headline, c.headline);
        EXPECT_EQ(r->body, c.body);
        EXPECT_EQ(r->parents, c.parents);
    }
}

TEST(ReadCommit, PageSplitByRecord) {
    const std::string a = "aaaaaaa\x1f"
                          "A\x1f"
                          "d\x1f\x1f"
                          "primeiro\x1e\n";
    // A message holding U+001E ends there; the rest is a piece that reads as no commit.
    const std::string b = "bbbbbbb\x1f"
                          "B\x1f"
                          "d\x1f\x1f"
                          "segundo\x1e"
                          "resto\x1e\n";
    // The newline after a's U+001E lands in front of "bbbbbbb" and has to be dropped, or that sha
    // would not be hex. "resto" and the final newline yield no commit, which leaves two.
    const auto commits = pagina_de_commits(a + b);
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[0].headline, "primeiro");
    EXPECT_EQ(commits[1].sha, "bbbbbbb");
    // Comparing text also pins the key order; an object with sorted keys would start with
    // "author".
    EXPECT_EQ(
        commit_json(commits[1]).dump(),
        R"({"sha":"bbbbbbb","headline":"segundo","body":"","author":{"name":"B","login":null,"avatarUrl":null},"date":"d","parents":0,"url":""})");
}

// The log page writes its commits as text directly; it must be the very text the tree gives.
TEST(ReadCommit, DirectTextMatchesTheTree) {
    // The second row needs escapes and intact multi-byte text; the third holds broken UTF-8: a
    // stray 0xff, a three-byte sequence cut after two, and a lone lead byte.
    const Commit cases[] = {
        {"0123456789abcdef0123456789abcdef01234567", "plain", "", "Ana",
         "2024-01-02T03:04:05+00:00", 1},
        {"abcdef0", "quotes \" and \\ slashes", "line\n\ttab\r\x01\x1f\x7f", "Zoë Ñ 名前", "d", 2},
        {"abcdef1", "bad \xff byte", "cut \xe2\x82", "\xc3", "d", 0},
    };
    for (const auto &c : cases) {
        std::string direct;
        append_commit_json(direct, c);
        // The default error handler throws on invalid UTF-8, so the third row needs `replace`,
        // which writes U+FFFD instead.
        EXPECT_EQ(direct,
                  commit_json(c).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
            << c.headline;
        EXPECT_TRUE(nlohmann::json::accept(direct)) << c.headline;
    }
}

TEST(Filters, TextsThatNeverBecomeOptions) {
    // Length 200 passes and 201 fails. A dash matters only as the first character, so " -p"
    // passes. U+0085 and U+00A0 share the lead byte 0xc2, so the second byte must decide.
    const std::pair<std::string, bool> cases[] = {
        {"ana", true},
        {"main..feature", true},
        {std::string(200, 'a'), true},
        {std::string(201, 'a'), false},
        {"-p", false},
        {"--output=/tmp/x", false},
        {" -p", true},
        {"a\tb", false},
        {"a\nb", false},
        {"a\x7f", false},
        {"a\xc2\x85", false}, // U+0085
        {"a\xc2\xa0", true},  // U+00A0 is not a control character
        {"ação", true},
    };
    for (const auto &[text, valid] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(filtro_valido(text), valid);
    }
    // Each filter rejects on its own, and empty texts add nothing.
    EXPECT_FALSE(log_arguments(std::nullopt, "-x", std::nullopt, std::nullopt, 1));
    // A branch may start with a dash, but a control character still rejects it.
    EXPECT_FALSE(log_arguments("-a\tb", std::nullopt, std::nullopt, std::nullopt, 1));
    // A branch that begins with "-" is a revision after --end-of-options.
    const auto dash = log_arguments("--all", std::nullopt, std::nullopt, std::nullopt, 1);
    ASSERT_TRUE(dash);
    EXPECT_EQ(std::vector<std::string>(dash->end() - 3, dash->end()),
              (std::vector<std::string>{"--end-of-options", "--all", "--"}));
    EXPECT_FALSE(log_arguments(std::nullopt, std::nullopt, std::nullopt, "a\tb", 1));
    const auto args = log_arguments("", "", "2024-01-01", std::nullopt, 0);
    ASSERT_TRUE(args);
    EXPECT_EQ(*args,
              (std::vector<std::string>{"log", "--format=%H%x1f%an%x1f%aI%x1f%P%x1f%B%x1e", "-n",
                                        "41", "--skip", "0", "--since=2024-01-01", "--"}));
    const auto deep = log_arguments("dev", std::nullopt, std::nullopt, std::nullopt, 20000);
    ASSERT_TRUE(deep);
    // Index 5 is the value after "--skip". 399960 is 9999 × 40, well below 20000 × 40 = 800000, so
    // the skip stops growing with the last argument.
    EXPECT_EQ(deep->at(5), "399960");
}

TEST(Branches, CurrentFirst) {
    // The name ends at the first tab and the rest is the sha, so "ccc\tx" stays whole. A trailing
    // \r is dropped, and the line without a tab gives no branch.
    const std::string output = "dev\tbbb\nmain\taaa\r\nsem-tab\nzeta\tccc\tx\n";
    const auto b = read_branches(output, "main");
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].name, "main");
    EXPECT_EQ(b[0].sha, "aaa");
    EXPECT_EQ(b[1].name, "dev");
    EXPECT_EQ(b[2].sha, "ccc\tx");
    // No branch is called "HEAD", so nothing moves to the front and dev stays first.
    EXPECT_EQ(read_branches(output, "HEAD")[0].name, "dev");
}

TEST(Numstat, CountsAndRenamedPath) {
    // One leading plus is allowed, then digits only. The largest 64-bit value is kept, and one
    // more gives 0 rather than wrapping. Numstat prints "-" for binary files, which counts as 0.
    const std::pair<const char *, std::uint64_t> counts[] = {
        {"12", 12},
        {"+3", 3},
        {"-", 0},
        {"", 0},
        {"++3", 0},
        {"1a", 0},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", 0}};
    for (const auto &[text, n] : counts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(read_count(text), n);
    }
    // An empty new side must not leave "src//x.js". In "a}b{c => d}" the first closing brace
    // precedes the opening one, so the text is split at the arrow alone, giving "d}". Braces
    // without an arrow are part of the name.
    const std::pair<const char *, const char *> paths[] = {
        {"src/{a => b}/x.js", "src/b/x.js"},
        {"src/{ => lib}/x.js", "src/lib/x.js"},
        {"src/{old => }/x.js", "src/x.js"},
        {"old.txt => new.txt", "new.txt"},
        {"a}b{c => d}", "d}"},
        {"{a}b", "{a}b"},
        {"plain.txt", "plain.txt"},
    };
    for (const auto &[text, renamed] : paths) {
        SCOPED_TRACE(text);
        EXPECT_EQ(caminho_novo(text), renamed);
    }
}

} // namespace
} // namespace brindlecote
