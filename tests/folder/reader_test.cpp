/*
 * Drives the folder_read command through TestApp and checks which files it answers and which it
 * refuses. A test registers a folder with pick, sends the resulting id with a list of paths, and
 * looks at the JSON object that comes back, keyed by the requested path. A refused path is left
 * out of that object while the call still succeeds, whereas an unknown id or a malformed argument
 * fails the call as a whole. The files must be on disk before the read, so ReadFixture writes them
 * in its constructor.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "folder/reader.hpp"
#include "support.hpp"

namespace brindlecote::test {
namespace {

// A folder with one file of every kind the reader must answer or refuse, and a file outside.
struct ReadFixture {
    TempDir root;
    // Members are initialised in declaration order, so root has to stay above folder, which is
    // built from it.
    fs::path folder = root / "projeto";
    ReadFixture() {
        write_file(folder / "a.txt", "alfa\n");
        write_file(folder / "sub/b.txt", "beta \"citada\"\n\t\\");
        write_file(folder / ".env", "SEGREDO=1\n");
        write_file(folder / ".env.example", "SEGREDO=\n");
        write_file(folder / "sub/.env.local", "SEGREDO=2\n");
        write_file(folder / "cert.pem", "-----BEGIN-----\n");
        write_file(folder / "id_rsa.pub", "ssh-rsa AAA\n");
        // This file and the next sit on both sides of the size limit: exactly max_read_bytes is
        // answered, one byte more is refused.
        write_file(folder / "exato.txt", std::string(max_read_bytes, 'x'));
        write_file(folder / "grande.txt", std::string(max_read_bytes + 1, 'x'));
        // The explicit length keeps the NUL bytes; from a bare literal the string would end at the
        // first one.
        write_file(folder / "utf16.txt", std::string("\xFF\xFEo\0i\0", 6));
        write_file(folder / "nul.txt", std::string("a\0b", 3));
        // A lone 0xE9 opens a three-byte UTF-8 sequence that never follows, so the content is not
        // valid UTF-8.
        write_file(folder / "latin1.txt", "caf\xe9");
        // The literal is split because a hex escape takes in all the hex digits after it, and the
        // c of "com" is one.
        write_file(folder / "bom.txt", "\xEF\xBB\xBF"
                                       "com marca");
        write_file(root / "fora.txt", "fora\n");
        // The sibling's name begins with the folder's own name, so a plain string prefix check
        // would take it for something inside projeto.
        write_file(root / "projeto-irmao/x.txt", "irmao\n");
        fs::create_symlink(folder / "a.txt", folder / "link-dentro.txt");
        fs::create_symlink("sub/b.txt", folder / "link-relativo.txt");
        fs::create_symlink(root / "fora.txt", folder / "link-fora.txt");
        fs::create_symlink("../projeto-irmao/x.txt", folder / "link-irmao.txt");
        fs::create_symlink(".env", folder / "notas.txt");
        // Here the link is a folder in the middle of the requested path, not its last component.
        fs::create_directory_symlink(root.path, folder / "pasta-fora");
        ::mkfifo((folder / "fila.txt").c_str(), 0600);
    }
};

TEST(Reader, AllowedAndRefusedFiles) {
    TestApp t;
    ReadFixture f;
    const auto id = t.pick(f.folder);
    // A text is the exact content expected under that key; nullopt means the key must be absent.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"a.txt", "alfa\n"},
        {"sub/b.txt", "beta \"citada\"\n\t\\"},
        {"sub/./b.txt", "beta \"citada\"\n\t\\"},
        {"sub//b.txt", "beta \"citada\"\n\t\\"},
        {".env.example", "SEGREDO=\n"},
        {"exato.txt", std::string(max_read_bytes, 'x')},
        {"bom.txt", "\xEF\xBB\xBF"
                    "com marca"},
        {"link-dentro.txt", "alfa\n"},
        {"link-relativo.txt", "beta \"citada\"\n\t\\"},
        {"../fora.txt", std::nullopt},
        {"sub/../a.txt", std::nullopt},
        {"./a.txt", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {(f.folder / "a.txt").string(), std::nullopt},
        {"sub\\b.txt", std::nullopt},
        {"", std::nullopt},
        {"sub", std::nullopt},
        {"sub/", std::nullopt},
        {"link-fora.txt", std::nullopt},
        {"link-irmao.txt", std::nullopt},
        {"pasta-fora/fora.txt", std::nullopt},
        {"notas.txt", std::nullopt}, // a link whose target is a sensitive file
        {".env", std::nullopt},
        {"sub/.env.local", std::nullopt},
        {"cert.pem", std::nullopt},
        {"id_rsa.pub", std::nullopt},
        {"grande.txt", std::nullopt},
        {"utf16.txt", std::nullopt},
        {"nul.txt", std::nullopt},
        {"latin1.txt", std::nullopt},
        {"fila.txt", std::nullopt},
        {"nao-existe.txt", std::nullopt},
        {std::string("a.txt\0.env", 10), std::nullopt},
        {std::string("a.txt\0", 6), std::nullopt},
        {std::string("sub\0/b.txt", 10), std::nullopt},
    };
    // The paths all travel in one call, so a refused path must not disturb the answers for the
    // others.
    std::vector<std::string> requested;
    for (const auto &[path, text] : cases)
        requested.push_back(path);
    auto r = t.call("folder_read", {{"id", id}, {"paths", requested}});
    ASSERT_TRUE(r.ok) << r.text;
    for (const auto &[path, text] : cases) {
        SCOPED_TRACE(path);
        if (text) {
            // This has to come before the lookup, since [] on a non-const JSON object inserts a
            // null for a missing key.
            ASSERT_TRUE(r.value.contains(path));
            EXPECT_EQ(r.value[path], *text);
        } else {
            EXPECT_FALSE(r.value.contains(path));
        }
    }
}

TEST(Reader, AtMostAThousandPathsAndARepeatIsOneKey) {
    TestApp t;
    ReadFixture f;
    const auto id = t.pick(f.folder);
    // Refused paths still use up the allowance: the empty strings fill it, and a.txt, readable by
    // itself, comes one too late.
    std::vector<std::string> empties(max_read_paths, "");
    empties.push_back("a.txt");
    EXPECT_EQ(t.call("folder_read", {{"id", id}, {"paths", empties}}).text, "{}");

    // 999 repeats plus sub/b.txt make 1,000. Repeats count towards the cap one by one but share a
    // key, hence two keys in the answer.
    std::vector<std::string> repeated(max_read_paths - 1, "a.txt");
    repeated.push_back("sub/b.txt");
    repeated.push_back("exato.txt"); // the 1,001st
    auto r = t.call("folder_read", {{"id", id}, {"paths", repeated}});
    EXPECT_EQ(r.value.size(), 2u);
    EXPECT_TRUE(r.value.contains("sub/b.txt"));
    EXPECT_FALSE(r.value.contains("exato.txt"));
}

TEST(Reader, UnknownFolderAndBadArguments) {
    TestApp t;
    // No folder is registered, so id 0 is unknown. The second case uses that same id yet reports
    // the bad list element, so arguments are checked before the folder is looked up.
    const std::pair<nlohmann::json, const char *> cases[] = {
        {{{"id", 0}, {"paths", {"a.txt"}}}, "unknown folder"},
        {{{"id", 0}, {"paths", {"a.txt", 3}}},
         "invalid args `paths` for command `folder_read`: invalid type: integer `3`, expected a "
         "string"},
        {{{"paths", {"a.txt"}}},
         "invalid args `id` for command `folder_read`: command folder_read missing required key "
         "id"},
    };
    for (const auto &[payload, text] : cases) {
        SCOPED_TRACE(text);
        auto r = t.call("folder_read", payload);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.value, text);
    }
}

// The id stays registered after its folder is deleted, and both commands then succeed with empty
// results instead of an "unknown folder" error.
TEST(Reader, FolderRemovedAfterOpening) {
    TestApp t;
    TempDir root;
    write_file(root / "p/a.txt", "a");
    const auto id = t.pick(root / "p");
    fs::remove_all(root / "p");
    EXPECT_EQ(t.call("folder_read", {{"id", id}, {"paths", {"a.txt"}}}).text, "{}");
    EXPECT_EQ(t.call("folder_tree", {{"id", id}}).text, "[[],false]");
}

} // namespace
} // namespace brindlecote::test
