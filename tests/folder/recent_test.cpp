/*
 * Checks the list of recently opened folders, stored as recent.json in the data folder, through
 * the folder_recent, folder_reopen and folder_forget commands. The tests fill the list by picking
 * folders or by writing the file by hand, then compare the command's answers and often the bytes
 * on disk. Commands address an entry by its position, newest first, so a pick or a reopen can
 * change what an index means.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "folder/recent.hpp"
#include "support.hpp"

namespace brindlecote::test {
namespace {

// Keeps the order of the answer, so comparing the result with a vector checks positions as well as
// content.
std::vector<std::string> paths(const Answer &r) {
    std::vector<std::string> v;
    for (const auto &e : r.value)
        v.push_back(e["path"]);
    return v;
}

// Tells a replaced file from a rewritten one: renaming a new file over the old name changes the
// inode, writing in place keeps it.
ino_t inode(const fs::path &p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_ino;
}

TEST(RecentList, EightNewestFirstAndReopenMovesToTop) {
    TestApp t;
    TempDir dirs;
    std::vector<std::string> opened;
    for (int i = 0; i < 9; ++i) {
        const auto p = dirs / ("p" + std::to_string(i));
        fs::create_directories(p);
        t.pick(p);
        // Inserting at the front mirrors the list's own order: after nine rounds it runs from p8
        // down to p0.
        opened.insert(opened.begin(), p.string());
    }
    auto r = t.call("folder_recent");
    ASSERT_TRUE(r.ok);
    opened.resize(8); // the first one opened is gone
    EXPECT_EQ(paths(r), opened);
    // Comparing dumped text also fixes the order of the keys, which == on the values would not
    // show as plainly.
    EXPECT_EQ(r.value[0].dump(),
              ojson({{"name", "p8"}, {"path", opened[0]}, {"exists", true}}).dump());
    // The file holds just the paths as a compact array; name and exists are not stored.
    EXPECT_EQ(read_file(t.app.data_dir / "recent.json"), nlohmann::json(opened).dump());

    const auto before = inode(t.app.data_dir / "recent.json");
    r = t.call("folder_reopen", {{"index", 3}});
    ASSERT_TRUE(r.ok) << r.text;
    // The list runs p8, p7, p6, p5, so index 3 is p5. Its old id comes back, not a new one.
    EXPECT_EQ(r.value["id"], 5); // p5 was registered sixth
    std::vector<std::string> expected = {opened[3], opened[0], opened[1], opened[2],
                                         opened[4], opened[5], opened[6], opened[7]};
    EXPECT_EQ(paths(t.call("folder_recent")), expected);
    // Replaced by a new file (temporary file and rename), never rewritten in place.
    EXPECT_NE(inode(t.app.data_dir / "recent.json"), before);
    // A single entry in the data folder means no temporary file was left beside recent.json.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.app.data_dir), fs::directory_iterator{}), 1);
}

TEST(RecentList, HandWrittenListReadWhole) {
    TestApp t;
    // Ten entries exceed the eight that a pick keeps: reading does not trim the list, the next
    // pick does.
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back("/nao/existe/" + std::to_string(i));
    write_file(t.app.data_dir / "recent.json", nlohmann::json(ten).dump(2));
    auto r = t.call("folder_recent");
    EXPECT_EQ(paths(r), ten);
    EXPECT_FALSE(r.value[0]["exists"]);

    TempDir fresh;
    t.pick(fresh.path);
    auto after = paths(t.call("folder_recent"));
    ASSERT_EQ(after.size(), 8u);
    EXPECT_EQ(after[0], fresh.path.string());
    // The new folder takes position 0 and ten[0] to ten[6] fill the other seven, so the last three
    // drop out.
    EXPECT_EQ(after[7], ten[6]);
}

TEST(RecentList, DamagedContentReadsEmptyAndFileStaysUntouched) {
    // One bad element spoils the whole list, with no partial result. The byte order mark case
    // matters because nlohmann's parser skips such a mark by itself, yet the list must read as
    // empty.
    const std::string cases[] = {
        R"(["/a", 5])",
        R"("/a")",
        "\xEF\xBB\xBF[\"/a\"]",
        R"(["/a"] x)",
        R"(["/a"],)",
        R"({"a": "/a"})",
        "[\"/caf\xe9\"]",
        "[\"/a\"",
        "",
        std::string(300, '[') + std::string(300, ']'),
    };
    for (const auto &content : cases) {
        SCOPED_TRACE(content.substr(0, 20));
        TestApp t;
        write_file(t.app.data_dir / "recent.json", content);
        auto r = t.call("folder_recent");
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.text, "[]");
        EXPECT_EQ(t.call("folder_reopen", {{"index", 0}}).value, "unknown folder");
        EXPECT_TRUE(t.call("folder_forget", {{"index", 0}}).value.is_null());
        // Neither the failed reopen nor the forget that found nothing may write an empty list over
        // the content.
        EXPECT_EQ(read_file(t.app.data_dir / "recent.json"), content);
    }
    // JSON white space around the array is allowed.
    TestApp t;
    write_file(t.app.data_dir / "recent.json", " \t\r\n[\"/a\"]\n");
    EXPECT_EQ(paths(t.call("folder_recent")), std::vector<std::string>{"/a"});
}

TEST(RecentList, IndexOutOfRangeAndMovedFolder) {
    TestApp t;
    TempDir dirs;
    fs::create_directories(dirs / "a");
    fs::create_directories(dirs / "b");
    t.pick(dirs / "a");
    // Picked last, b is at index 0 and a at index 1, which makes 2 the first index out of range.
    const auto id_b = t.pick(dirs / "b");
    const auto file = t.app.data_dir / "recent.json";
    const auto content = read_file(file);

    EXPECT_EQ(t.call("folder_reopen", {{"index", 2}}).value, "unknown folder");
    EXPECT_TRUE(t.call("folder_forget", {{"index", 2}}).value.is_null());
    EXPECT_EQ(read_file(file), content);

    fs::rename(dirs / "b", dirs / "b-movida");
    auto r = t.call("folder_recent");
    EXPECT_FALSE(r.value[0]["exists"]);
    EXPECT_TRUE(r.value[1]["exists"]);
    // The index is valid but the folder is missing, so the error differs from "unknown folder",
    // and the entry stays in the list.
    EXPECT_EQ(t.call("folder_reopen", {{"index", 0}}).value, "gone");
    EXPECT_EQ(read_file(file), content);

    // Forgetting does not touch the registry: the id keeps working.
    fs::rename(dirs / "b-movida", dirs / "b");
    EXPECT_TRUE(t.call("folder_forget", {{"index", 0}}).ok);
    EXPECT_EQ(paths(t.call("folder_recent")), std::vector<std::string>{(dirs / "a").string()});
    EXPECT_TRUE(t.call("folder_tree", {{"id", id_b}}).ok);
}

TEST(RecentList, PathsEqualByComponents) {
    TestApp t;
    TempDir folder;
    // The first two spellings have the same components as the picked folder, so the pick folds
    // both into one entry, written as picked.
    write_file(t.app.data_dir / "recent.json",
               nlohmann::json({folder.path.string() + "/", folder.path.string() + "//./", "/outra"})
                   .dump());
    t.pick(folder.path);
    EXPECT_EQ(paths(t.call("folder_recent")),
              (std::vector<std::string>{folder.path.string(), "/outra"}));
}

TEST(RecentList, BadArgument) {
    TestApp t;
    // The list is empty, so an index that parsed would give "unknown folder"; these texts show the
    // argument is refused before the lookup.
    const std::pair<const char *, nlohmann::json> cases[] = {
        {"invalid args `index` for command `folder_reopen`: invalid value: integer `-1`, expected "
         "usize",
         {{"index", -1}}},
        {"invalid args `index` for command `folder_reopen`: command folder_reopen missing "
         "required key index",
         nlohmann::json::object()},
        {"invalid args `index` for command `folder_reopen`: invalid type: string \"0\", expected "
         "usize",
         {{"index", "0"}}},
    };
    for (const auto &[text, payload] : cases) {
        SCOPED_TRACE(text);
        auto r = t.call("folder_reopen", payload);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.value, text);
    }
}

} // namespace
} // namespace brindlecote::test
