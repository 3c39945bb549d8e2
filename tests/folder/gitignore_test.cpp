/*
 * Tests wildcard matching and the reading of ignore files on strings alone, with no disk access.
 * Tables of cases go through wildmatch, Glob and IgnoreList::parse, each row carrying its expected
 * answer. Two tests also watch the cost of a match: a MatchBudget sets how many steps are allowed,
 * a MatchSteps draws on it, and a match that runs out reports false with spent() set.
 */
#include <gtest/gtest.h>

#include "folder/gitignore.hpp"

namespace brindlecote {
namespace {

// One call to wildmatch and its expected answer. The flag decides whether wildcards may cross a
// slash: "a*b" misses "a/b" when it is true and matches when it is false.
struct WildCase {
    const char *pattern;
    const char *text;
    bool pathname; // "/"-aware matching, as for patterns with a slash
    bool matches;
};

TEST(Wildmatch, GitRules) {
    const WildCase cases[] = {
        {"foo", "foo", true, true},
        {"foo", "bar", true, false},
        {"", "", true, true},
        {"???", "foo", true, true},
        {"??", "foo", true, false},
        {"*", "foo", true, true},
        {"*", "", true, true},
        {"f*", "foo", true, true},
        {"*f", "foo", true, false},
        {"*foo*", "foo", true, true},
        {"*ob*a*r*", "foobar", true, true},
        {"\\*", "*", true, true},
        {"\\*", "a", true, false},
        {"\\?", "?", true, true},
        {"\\[ab]", "[ab]", true, true},
        {"[ab]", "a", true, true},
        {"[ab]", "c", true, false},
        {"[!ab]", "c", true, true},
        {"[^ab]", "a", true, false},
        {"[a-c]", "b", true, true},
        {"[a-c]", "d", true, false},
        {"[]]", "]", true, true},
        {"[!]]", "a", true, true},
        {"[!]]", "]", true, false},
        {"[a-]", "-", true, true},
        {"[\\]]", "]", true, true},
        {"[[:alpha:]]", "q", true, true},
        {"[[:digit:]]", "q", true, false},
        {"[[:digit:][:upper:]]", "Q", true, true},
        {"[[:space:]]", " ", true, true},
        {"[[:nope:]]", "a", true, false},
        {"[[:alpha:]", "a", true, false},
        {"[a", "a", true, false},
        {"[", "[", true, false},
        {"a?b", "a/b", true, false},
        {"a?b", "a/b", false, true},
        {"a*b", "a/b", true, false},
        {"a*b", "a/b", false, true},
        {"a[/]b", "a/b", true, false},
        {"foo/*", "foo/bar", true, true},
        {"foo/*", "foo/bar/baz", true, false},
        {"*/bar", "foo/bar", true, true},
        {"*/bar", "a/foo/bar", true, false},
        {"**/foo", "foo", true, true},
        {"**/foo", "a/b/foo", true, true},
        {"**/foo", "a/b/foox", true, false},
        {"foo/**", "foo/a/b", true, true},
        {"foo/**", "foo", true, false},
        {"a/**/b", "a/b", true, true},
        {"a/**/b", "a/x/y/b", true, true},
        {"a/**/b", "a/xb", true, false},
        {"a**b", "a/b", true, false},
        {"a**b", "axxb", true, true},
        {"**", "a/b/c", true, true},
        {"x/**/**/y", "x/y", true, true},
        {"*.txt", "a.txt", true, true},
        {"*.txt", "d/a.txt", true, false},
        {"-*-*-*-*-*-*-12-*-*-*-m-*-*-*",
         "-adobe-courier-bold-o-normal--12-120-75-75-m-70-iso8859-1", true, true},
        {"-*-*-*-*-*-*-12-*-*-*-m-*-*-*",
         "-adobe-courier-bold-o-normal--12-120-75-75-X-70-iso8859-1", true, false},
        {"XXX/*/*/*/*/*/*/12/*/*/*/m/*/*/*",
         "XXX/adobe/courier/bold/o/normal//12/120/75/75/m/70/iso8859/1", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
        EXPECT_EQ(wildmatch(c.pattern, c.text, c.pathname), c.matches);
    }
}

// Stars that can split a long text in very many ways: a backtracking matcher tries each split
// and would not finish; the answers must come at once and still be Git's.
TEST(Wildmatch, ManyStarsAgainstLongNames) {
    // Each star can stop at many of the 200 letters, and without a final b every choice fails,
    // which is the worst case for trying them one by one.
    const std::string twelve_stars = "*a*a*a*a*a*a*a*a*a*a*a*b";
    const std::string letters(200, 'a');
    const struct {
        std::string pattern, text;
        bool pathname, matches;
    } cases[] = {
        {twelve_stars, letters, false, false},
        {twelve_stars, letters, true, false},
        {twelve_stars, letters + "b", false, true},
        {twelve_stars, letters + "/b", false, true},
        {twelve_stars, letters + "/b", true, false},
        {"**/" + twelve_stars, "d/e/" + letters, true, false},
        {"**/" + twelve_stars, "d/e/" + letters + "b", true, true},
        {"*?*?*?*?*?*?*?*?*?*?*?*?c", letters, true, false},
        {"*[a]*[a]*[a]*[a]*[a]*[a]*[a]*[a]*[a]*[a]*[a]*[a]", letters, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern + " ~ " + c.text);
        EXPECT_EQ(wildmatch(c.pattern, c.text, c.pathname), c.matches);
    }
    // The same pattern through an ignore file: it has no slash, so it is tried on the name below
    // d/, and no match means no verdict.
    EXPECT_EQ(IgnoreList::parse(twelve_stars + "\n").verdict("d/" + letters, false), Verdict::none);
}

std::string repeated(std::string_view unit, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i)
        s += unit;
    return s;
}

// Long wildcard lines against long names: one match's work, counted in matcher steps, stays
// within the pattern's length times the text's (a backtracking matcher, even one remembering
// its answers, does far more), and the answers are still Git's.
TEST(Wildmatch, WorkWithinPatternTimesText) {
    const std::string letters(250, 'a');
    const struct {
        std::string pattern, text;
        bool pathname, matches;
    } cases[] = {
        {repeated("*a", 120) + "*b", letters, false, false},
        {repeated("*a", 120) + "*b", letters + "b", false, true},
        {repeated("*a", 120), letters, true, true},
        {repeated("*a", 120), std::string(119, 'a'), true, false},
        {repeated("*?", 120) + "c", letters, true, false},
        {repeated("[a-z]*", 80), letters, true, true},
        {repeated("[!b]*", 80) + "[b]", letters, false, false},
        {repeated("**/a", 60), repeated("a/", 100) + "a", true, true},
        {repeated("**/a", 60) + "b", repeated("a/", 100) + "a", true, false},
        {repeated("*/a", 60), repeated("a/", 100) + "a", true, false},
        {repeated("*a*/", 40) + "*b", repeated("aaaa/", 60) + "b", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern.substr(0, 12) + "… ~ " + c.text.substr(0, 12) + "…");
        // The limit for the row: 240 pattern characters against 119 letters allow 241 * 120 =
        // 28,920 steps. It is made anew for each row, so one row's work does not count against the
        // next.
        MatchBudget budget((c.pattern.size() + 1) * (c.text.size() + 1));
        MatchSteps steps(&budget);
        EXPECT_EQ(Glob(c.pattern, c.pathname).matches(c.text, &steps), c.matches);
        // Without this check, a row expecting false could pass merely because the match gave up.
        EXPECT_FALSE(steps.spent());
        EXPECT_EQ(wildmatch(c.pattern, c.text, c.pathname), c.matches);
    }
    // Past its steps a match gives up, and says so.
    MatchBudget small(1000);
    // 1,000 steps are far below the 241 * 251 = 60,491 this pair was allowed above, where it
    // matched; the false here comes from the limit, not from the text.
    MatchSteps steps(&small);
    EXPECT_FALSE(Glob(repeated("*a", 120), true).matches(letters, &steps));
    EXPECT_TRUE(steps.spent());
    // The counter is already spent when it is passed in, and the list then answers none instead of
    // ignored.
    EXPECT_EQ(IgnoreList::parse(repeated("*a", 120) + "\n").verdict(letters, false, &steps),
              Verdict::none);
}

// A whole ignore file as text, and one path to judge by it. The folder flag is needed because the
// path is only a string, and a line ending in a slash applies to folders alone.
struct ListCase {
    const char *file;
    const char *path;
    bool folder;
    Verdict verdict;
};

TEST(IgnoreList, LinesAndPrecedence) {
    // The last matching line wins, so swapping "*.log" and "!keep.log" flips the answer. A slash
    // at the start or in the middle ties a pattern to the top: "src/build" misses "x/src/build",
    // while "build/" matches at any depth. Trailing spaces are cut unless escaped, and a byte
    // order mark, a CRLF or a missing final newline does not change a line.
    const ListCase cases[] = {
        {"*.log\n", "a.log", false, Verdict::ignored},
        {"*.log\n", "d/a.log", false, Verdict::ignored},
        {"*.log\n!keep.log\n", "keep.log", false, Verdict::included},
        {"!keep.log\n*.log\n", "keep.log", false, Verdict::ignored},
        {"build/\n", "build", false, Verdict::none},
        {"build/\n", "build", true, Verdict::ignored},
        {"build/\n", "src/build", true, Verdict::ignored},
        {"/build\n", "src/build", true, Verdict::none},
        {"/build\n", "build", false, Verdict::ignored},
        {"src/build\n", "x/src/build", true, Verdict::none},
        {"# comentario\n", "# comentario", false, Verdict::none},
        {"\\#hash\n", "#hash", false, Verdict::ignored},
        {"\\!bang\n", "!bang", false, Verdict::ignored},
        {"trailing   \n", "trailing", false, Verdict::ignored},
        {"trailing\\ \n", "trailing ", false, Verdict::ignored},
        {"trailing\\ \n", "trailing", false, Verdict::none},
        {"crlf\r\n", "crlf", false, Verdict::ignored},
        {"\xEF\xBB\xBF"
         "bom\n",
         "bom", false, Verdict::ignored},
        {"sem-fim", "sem-fim", false, Verdict::ignored},
        {"\n\n   \n", "x", false, Verdict::none},
        {"Case\n", "case", false, Verdict::none},
        {"doc/**/*.md\n", "doc/a/b/x.md", false, Verdict::ignored},
        {"doc/**/*.md\n", "doc/x.md", false, Verdict::ignored},
        {"*.[oa]\n", "lib.a", false, Verdict::ignored},
        {"*.[oa]\n", "lib.so", false, Verdict::none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + c.path);
        // Each row is parsed afresh, so no line carries over to the next.
        EXPECT_EQ(IgnoreList::parse(c.file).verdict(c.path, c.folder), c.verdict);
    }
}

} // namespace
} // namespace brindlecote
