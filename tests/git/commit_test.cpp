/*
 * Feeds hand-written text in git's output formats to the parsing side of the git commands and
 * compares the results exactly. Patch text is split into a map from path to hunks, either in one
 * call or through a reader that takes pieces and hands over the map at the end. Commit detail
 * joins that map with two NUL-separated listings, one of statuses and one of line counts, while
 * churn adds up counts over many commits. Several checks compare dumped JSON, so key order matters
 * as well as values.
 */
#include <gtest/gtest.h>

#include "git/commit.hpp"
#include "git/history.hpp"

namespace brindlecote {
namespace {

using namespace std::string_literals;

TEST(Patches, SplitPerFile) {
    const std::string output =
        "diff --git a/a.txt b/a.txt\n"
        "index 1..2 100644\n"
        "--- a/a.txt\n"
        "+++ b/a.txt\n"
        "@@ -1 +1 @@\n"
        "-x\n"
        "+y\n"
        "diff --git a/gone.txt b/gone.txt\n"
        "deleted file mode 100644\n"
        "--- a/gone.txt\n"
        "+++ /dev/null\n"
        "@@ -1 +0,0 @@\n"
        "-z\n"
        "diff --git a/img.png b/img.png\n"
        "Binary files a/img.png and b/img.png differ\n"
        "diff --git \"a/q\\\"t\" \"b/q\\\"t\"\n"
        "--- \"a/q\\\"t\"\n"
        "+++ \"b/q\\\"t\"\n"
        "@@ -1 +1 @@\n"
        "-1\n"
        "+2\n"
        "diff --git a/sp ace b/sp ace\n"
        "--- a/sp ace\t\n"
        "+++ b/sp ace\t\n"
        "@@ -1 +1 @@\n"
        "-s\n"
        "diff --git \"a/t\\tn\\n b\\\\\\303\\247\" \"b/t\\tn\\n b\\\\\\303\\247\"\n"
        "--- \"a/t\\tn\\n b\\\\\\303\\247\"\t\n"
        "+++ \"b/t\\tn\\n b\\\\\\303\\247\"\t\n"
        "@@ -1 +1 @@\n"
        "-t\n"
        "diff --git a/f b/f\n"
        "--- f\n"
        "+++ f\n"
        "@@ -1 +1 @@\n"
        "-no prefix\n";
    // Paths come from the "---" and "+++" lines, not from the "diff --git" line: the last section
    // has a/f and b/f in its header and still yields no entry.
    const auto by_path = separar_patches(output);
    // Seven sections give five entries: img.png has no hunk to keep, and f has no usable name.
    EXPECT_EQ(by_path.size(), 5u);
    // A patch starts at its first "@@", and the line end just before the next section is dropped,
    // so "+y\n" ends as "+y".
    EXPECT_EQ(by_path.at("a.txt"), "@@ -1 +1 @@\n-x\n+y");
    // The new side is /dev/null here, so the key has to come from the old side.
    EXPECT_EQ(by_path.at("gone.txt"), "@@ -1 +0,0 @@\n-z");
    EXPECT_EQ(by_path.at("q\"t"), "@@ -1 +1 @@\n-1\n+2");
    // The tab after a name with a space ends the name and is not part of the key.
    EXPECT_EQ(by_path.at("sp ace"), "@@ -1 +1 @@\n-s");
    // The octal escapes \303\247 are the two UTF-8 bytes of one character, so they must be decoded
    // as bytes and not as two characters.
    EXPECT_EQ(by_path.at("t\tn\n b\\\u00e7"), "@@ -1 +1 @@\n-t");
    EXPECT_FALSE(by_path.contains("f")); // a patch line without git's prefix names no path
}

// The same output read in pieces of every size splits the same way as read whole.
TEST(Patches, ReadInSlicesOfEverySize) {
    // The hunk of b.txt removes a line reading "diff --git a/x"; its leading "-" keeps it from
    // opening a section. That file's header lines end in "\r\n", and the "\r" must stay out of the
    // path.
    const std::string output =
        "junk before\n"
        "diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n"
        "@@ -1 +1 @@\n-x\n+y\n"
        "diff --git a/img b/img\nBinary files a/img and b/img differ\n"
        "diff --git a/b.txt b/b.txt\n--- a/b.txt\r\n+++ b/b.txt\r\n"
        "@@ -1,2 +1,2 @@\n-diff --git a/x\n+@@\n\\ No newline at end of file";
    const auto whole = separar_patches(output);
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole.at("b.txt"),
              "@@ -1,2 +1,2 @@\n-diff --git a/x\n+@@\n\\ No newline at end of file");
    // Slice 1 breaks the text at every possible point, between "\r" and "\n" too; the largest
    // slice is a single feed.
    for (std::size_t slice = 1; slice <= output.size(); ++slice) {
        SCOPED_TRACE(slice);
        PatchReader reader([](std::string_view) { return true; }, std::string::npos);
        for (std::size_t at = 0; at < output.size(); at += slice)
            reader.feed(std::string_view(output).substr(at, slice));
        // The text has no final line end, so only finish() can tell the reader that its last line
        // is complete.
        EXPECT_EQ(reader.finish(), whole);
    }
}

// Only the files asked for are kept, each to at most `keep` bytes, whatever the length of
// their lines (a line far longer than any header included), and the files after a huge one
// are still found.
TEST(Patches, KeepsOnlyWhatIsAskedFor) {
    // The line is 3,145,730 bytes with its "+" and line end, so in slices of 65536 it spans at
    // least 49 feeds.
    const std::string long_line = "+" + std::string(3u << 20, 'x') + "\n";
    const std::string output =
        "diff --git a/big b/big\n--- a/big\n+++ b/big\n@@ -0,0 +1 @@\n" + long_line +
        "diff --git a/skip b/skip\n--- a/skip\n+++ b/skip\n@@ -1 +1 @@\n" + long_line +
        "diff --git a/small b/small\n--- a/small\n+++ b/small\n"
        "@@ -1 +1 @@\n-s\n+t\n";
    constexpr std::size_t keep = 1000;
    for (const std::size_t slice : {std::size_t{65536}, output.size()}) {
        SCOPED_TRACE(slice);
        PatchReader reader([](std::string_view path) { return path != "skip"; }, keep);
        for (std::size_t at = 0; at < output.size(); at += slice)
            reader.feed(std::string_view(output).substr(at, slice));
        const auto kept = reader.finish();
        ASSERT_EQ(kept.size(), 2u);
        // This limit cuts at a plain byte count, not at a line end: 14 bytes of hunk header, then
        // "+" and 985 of the x's make 1000.
        EXPECT_EQ(kept.at("big"), ("@@ -0,0 +1 @@\n" + long_line).substr(0, keep));
        // The last section keeps its final line end, as no other section follows it.
        EXPECT_EQ(kept.at("small"), "@@ -1 +1 @@\n-s\n+t\n");
    }
}

TEST(Patches, QuotedNames) {
    // The "b/" prefix stays in the result. A tab after the closing quote is accepted, but other
    // text there is not, and an octal escape needs three octal digits, so \38 and \30 both fail.
    // An empty quoted name is a valid empty string, distinct from nullopt.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {R"("b/q\"t")", "b/q\"t"},
        {R"("b/a\\b")", "b/a\\b"},
        {R"("b/\a\b\t\n\v\f\r")", "b/\a\b\t\n\v\f\r"},
        {R"("b/\303\247\001")", "b/\u00e7\x01"},
        {"\"b/sp ta\\tb\"\t", "b/sp ta\tb"},
        {R"("")", ""},
        {R"("b/open)", std::nullopt},
        {R"("b/x"y)", std::nullopt},
        {R"("b/\q")", std::nullopt},
        {R"("b/\38")", std::nullopt},
        {R"("b/\30")", std::nullopt},
        {R"("b/\")", std::nullopt},
        {"b/plain", std::nullopt},
    };
    for (const auto &[text, name] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(unquote_git_name(text), name);
    }
}

TEST(Patches, CutAtLineEnd) {
    struct Case {
        std::string patch;
        std::size_t size;
        bool cut;
    };
    const std::string line(99, 'x');
    std::string exact, too_long;
    while (exact.size() < max_patch_bytes)
        exact += line + "\n";
    exact.resize(max_patch_bytes);
    too_long = exact + "y";
    // The limit falls between the two bytes of the first "ç", and there is no line end to go back
    // to, so the cut drops the whole character and leaves max_patch_bytes - 1 bytes.
    std::string no_newline(max_patch_bytes - 1, 'a');
    no_newline += "\xC3\xA7\xC3\xA7"; // "çç" across the limit
    const Case cases[] = {
        {exact, max_patch_bytes, false},
        {too_long, max_patch_bytes - 1, true}, // before the last line end within the limit
        {"\n" + std::string(max_patch_bytes, 'a'), 0, true},
        {no_newline, max_patch_bytes - 1, true},
    };
    for (const auto &c : cases) {
        // cut_patch shortens its argument in place, so each case works on a copy.
        std::string p = c.patch;
        EXPECT_EQ(cut_patch(p), c.cut);
        EXPECT_EQ(p.size(), c.size);
    }
}

TEST(CommitDetail, FilesCountsAndSensitiveFiles) {
    // As git prints them with -z: fields ending in NUL, a rename's old path before its new one.
    const std::string names = "M\0src/a.ts\0"
                              "R087\0src/old.ts\0src/new.ts\0"
                              "D\0gone.txt\0"
                              "A\0img.png\0"
                              "R100\0.env\0notas.txt\0"
                              "M\0config/.env\0"
                              "T\0link\0"s;
    // A rename leaves the path field after its counts empty and gives the old and new paths as two
    // further fields. Binary files have "-" for both counts, and link has no entry at all.
    const std::string counts = "3\t1\tsrc/a.ts\0"
                               "5\t2\t\0src/old.ts\0src/new.ts\0"
                               "0\t4\tgone.txt\0"
                               "-\t-\timg.png\0"
                               "0\t0\t\0.env\0notas.txt\0"
                               "1\t1\tconfig/.env\0"s;
    // Both .env cases have a patch here, so the nulls expected below come from withholding it and
    // not from its absence.
    const std::string patches = "diff --git a/src/a.ts b/src/a.ts\n--- a/src/a.ts\n+++ b/src/a.ts\n"
                                "@@ -1 +1 @@\n-a\n+b\n"
                                "diff --git a/gone.txt b/gone.txt\n--- a/gone.txt\n+++ /dev/null\n"
                                "@@ -1 +0,0 @@\n-g\n"
                                "diff --git a/notas.txt b/notas.txt\n--- a/.env\n+++ b/notas.txt\n"
                                "@@ -1 +1 @@\n-SEGREDO=1\n+SEGREDO=2\n"
                                "diff --git a/config/.env b/config/.env\n--- a/config/.env\n"
                                "+++ b/config/.env\n@@ -1 +1 @@\n-A=1\n+A=2\n";
    const auto d = build_commit_detail(nlohmann::ordered_json::object(), names, counts,
                                       separar_patches(patches));
    // Additions are 3+5+0+0+0+1 = 9 and deletions 1+2+4+0+0+1 = 8; the withheld files still count.
    EXPECT_EQ(d["stats"].dump(), R"({"additions":9,"deletions":8,"total":17})");
    EXPECT_FALSE(d["filesTruncated"]);
    const auto &f = d["files"];
    // Indexing a const JSON array past its end is undefined, so the size must hold before the
    // entries are read.
    ASSERT_EQ(f.size(), 7u);
    EXPECT_EQ(
        f[0].dump(),
        R"({"path":"src/a.ts","previousPath":null,"status":"modified","additions":3,"deletions":1,"patch":"@@ -1 +1 @@\n-a\n+b","truncated":false})");
    EXPECT_EQ(f[1]["status"], "renamed");
    EXPECT_EQ(f[1]["previousPath"], "src/old.ts");
    EXPECT_EQ(f[1]["additions"], 5);
    EXPECT_TRUE(f[1]["patch"].is_null());
    EXPECT_EQ(f[2]["status"], "removed");
    EXPECT_EQ(f[2]["patch"], "@@ -1 +0,0 @@\n-g");
    EXPECT_EQ(f[3]["status"], "added");
    EXPECT_EQ(f[3]["additions"], 0);
    // Renamed away from a credential file: its old content must not leave either.
    EXPECT_EQ(f[4]["path"], "notas.txt");
    EXPECT_TRUE(f[4]["patch"].is_null());
    EXPECT_EQ(f[5]["additions"], 1);
    EXPECT_TRUE(f[5]["patch"].is_null());
    // A withheld patch is not reported as a truncated one.
    EXPECT_FALSE(f[5]["truncated"]);
    EXPECT_EQ(f[6]["status"], "changed");
}

TEST(CommitDetail, ThreeHundredFilesListed) {
    for (const std::size_t n : {max_commit_files, max_commit_files + 1}) {
        SCOPED_TRACE(n);
        std::string names, counts;
        for (std::size_t i = 0; i < n; ++i) {
            // The s suffix keeps the NUL inside the literal, which would otherwise end the string
            // after "A".
            names += "A\0f"s + std::to_string(i) + '\0';
            counts += "1\t0\tf" + std::to_string(i) + '\0';
        }
        const auto d = build_commit_detail(nlohmann::ordered_json::object(), names, counts, {});
        EXPECT_EQ(d["files"].size(), max_commit_files);
        EXPECT_EQ(d["filesTruncated"], n > max_commit_files);
        // The totals cover every file, including the one past the cap that is not listed.
        EXPECT_EQ(d["stats"]["additions"], n);
    }
}

TEST(Churn, StableOrder) {
    // As git prints it with -z: each commit's mark and a NUL, a line end before its entries.
    const std::string output = "\x1e\0\n2\t0\tb.txt\0002\t0\ta.txt\0001\t1\tc.txt\0-\t-\tbin.png\0"
                               "\x1e\0"
                               "\x1e\0\n1\t0\t\0d/x.txt\0d/y.txt\0000\t0\tbin.png\0"s;
    const auto c = build_churn(output);
    // bin.png leads with two commits; a.txt and b.txt tie on every number and come out by path,
    // though b.txt was printed first. The rename counts under its new path only.
    EXPECT_EQ(
        c.dump(),
        R"({"files":[{"path":"bin.png","commits":2,"additions":0,"deletions":0},)"
        R"({"path":"a.txt","commits":1,"additions":2,"deletions":0},)"
        R"({"path":"b.txt","commits":1,"additions":2,"deletions":0},)"
        R"({"path":"c.txt","commits":1,"additions":1,"deletions":1},)"
        R"({"path":"d/y.txt","commits":1,"additions":1,"deletions":0}],"commits":3,"filters":{}})");
}

// Raw paths hold any byte but NUL, the commit mark and line ends among them.
TEST(Churn, PathsAsTheyAre) {
    const std::string output = "\x1e\0\n1\t0\t\x1e\n\"q\\ \0"
                               "\x1e\0\n2\t0\t\x1e\n\"q\\ \0003\t1\t{a => b}\0"s;
    const auto c = build_churn(output);
    // The mark byte inside the path must not open a third commit.
    EXPECT_EQ(c["commits"], 2);
    ASSERT_EQ(c["files"].size(), 2u);
    EXPECT_EQ(c["files"][0]["path"], "\x1e\n\"q\\ ");
    // Both commits name the same path, so their additions add up: 1 + 2 = 3.
    EXPECT_EQ(c["files"][0]["additions"], 3);
    // Braces and an arrow are part of this file's name, not a shorthand for a rename.
    EXPECT_EQ(c["files"][1]["path"], "{a => b}");
}

} // namespace
} // namespace brindlecote
