#include <fstream>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/failure_code.hpp"
#include "folder/folders.hpp"
#include "support.hpp"

namespace brindlecote::test {
namespace {

TEST(Registry, SameFolderSameIdAlsoThroughLink) {
    TestApp t;
    TempDir dirs;
    fs::create_directories(dirs / "um");
    fs::create_directories(dirs / "dois");
    fs::create_directory_symlink(dirs / "um", dirs / "atalho");

    EXPECT_EQ(t.pick(dirs / "um"), 0u);
    EXPECT_EQ(t.pick(dirs / "dois"), 1u);
    EXPECT_EQ(t.pick(dirs / "um"), 0u);
    EXPECT_EQ(t.pick(dirs / "atalho"), 0u);
    EXPECT_EQ(t.pick(dirs / "dois/../um/."), 0u);
    EXPECT_FALSE(folder_by_id(t.folders, 2).has_value());
    EXPECT_EQ(test::failure_code(folder_by_id(t.folders, 2)), "unknown folder");
    const auto first = folder_by_id(t.folders, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, dirs / "um");
}

TEST(Registry, FolderInfoFieldsInOrder) {
    TestApp t;
    TempDir dirs;
    write_file(dirs / "meu \"projeto\"/.git/HEAD", "ref: refs/heads/main\n");
    t.desktop.choice = dirs / "meu \"projeto\"";
    auto r = t.call("folder_pick");
    ASSERT_TRUE(r.ok) << r.text;
    EXPECT_EQ(r.text, R"({"id":0,"name":"meu \"projeto\"","branch":"main"})");
}

TEST(Registry, BranchFromHead) {
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {"ref: refs/heads/main\n", "main"},
        {"ref: refs/heads/main\r\n", "main"},
        {"  ref: refs/heads/feature/x\n\n", "feature/x"},
        {"ref: refs/heads/", ""},
        {"ref: refs/heads/\n", ""},
        {"ref: refs/remotes/origin/main\n", std::nullopt},
        {"3b18e512dba79e4c8300dd08aeb37f8e728b8dad\n", std::nullopt},
        {"ref: refs/heads/caf\xe9\n", std::nullopt}, // not UTF-8
        {"ref: refs/heads/ação\n", "ação"},
        {std::nullopt, std::nullopt}, // no .git at all
    };
    for (const auto &[head, expected] : cases) {
        SCOPED_TRACE(head.value_or("<none>"));
        TempDir p;
        if (head)
            write_file(p / ".git/HEAD", *head);
        EXPECT_EQ(read_branch(p.path), expected);
    }
    // A linked work tree: .git is a file.
    TempDir p;
    write_file(p / ".git", "gitdir: /elsewhere\n");
    EXPECT_EQ(read_branch(p.path), std::nullopt);
    // A FIFO in place of HEAD is not waited on.
    TempDir f;
    fs::create_directories(f / ".git");
    ASSERT_EQ(::mkfifo((f / ".git/HEAD").c_str(), 0600), 0);
    EXPECT_EQ(read_branch(f.path), std::nullopt);
}

TEST(Registry, FolderName) {
    const std::pair<std::string, std::string> cases[] = {
        {"/", "project"},
        {"/home/ana/loja", "loja"},
        {"/home/ana/loja/", "loja"},
        {"/home/ana/loja/.", "loja"},
        {"/home/ana/..", "project"},
        {"/srv/caf\xe9", "caf\xEF\xBF\xBD"},
        {"/srv/ação", "ação"},
    };
    for (const auto &[path, name] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(folder_name(path), name);
    }
}

TEST(Registry, PickCancelledOrFolderGone) {
    TestApp t;
    t.desktop.choice.reset();
    auto r = t.call("folder_pick");
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.value.is_null());
    EXPECT_FALSE(fs::exists(t.app.data_dir / "recent.json"));

    // The chosen folder vanished before it could be resolved, or a part of its path is no
    // folder: a code the page words in its own language, never the system's English text.
    std::ofstream(t.data_home / "a-file") << "x";
    for (const auto &gone : {t.data_home / "nao-existe", t.data_home / "a-file" / "sub"}) {
        SCOPED_TRACE(gone.string());
        t.desktop.choice = gone;
        r = t.call("folder_pick");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.value, "gone");
        EXPECT_FALSE(fs::exists(t.app.data_dir / "recent.json"));
    }

    // A choice the dialog cannot give as a local path is its error's code, not a cancel.
    t.desktop.dialog_error = "not-local";
    r = t.call("folder_pick");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value, "not-local");
    EXPECT_FALSE(fs::exists(t.app.data_dir / "recent.json"));
}

} // namespace
} // namespace brindlecote::test
