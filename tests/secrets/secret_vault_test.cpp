#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "common/temp_dir.hpp"
#include "github/support.hpp"
#include "secrets/secret_vault.hpp"

namespace brindlecote::test {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path &file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

struct Fixture {
    TempDir dir;
    MemoryStore store;
    fs::path file = dir / "data" / "empresa-host.token";
    CofreSistema vault{store, "empresa-host", file};
};

TEST(Cofre, ReadTable) {
    struct Case {
        const char *name;
        std::optional<std::string> entry;   // the credential entry's secret, none for no entry
        bool store_down;                    // reading the store fails
        std::optional<std::string> in_file; // the fallback file, none for no file
        std::optional<std::string> read;
        bool fails = false; // the checked read reports the store's failure
    };
    const Case cases[] = {
        {"entry", "s3cret", false, "old", "s3cret"},
        {"entry kept exactly", "  s3cret\n", false, std::nullopt, "  s3cret\n"},
        {"blank entry hides the file", "   ", false, "old", std::nullopt},
        {"empty entry", "", false, std::nullopt, std::nullopt},
        {"no entry, no file", std::nullopt, false, std::nullopt, std::nullopt},
        {"no entry, file kept exactly", std::nullopt, false, " old \n", " old \n"},
        {"no entry, blank file", std::nullopt, false, " \n\t", std::nullopt},
        {"store down, file", std::nullopt, true, "old", "old"},
        {"store down, no file", std::nullopt, true, std::nullopt, std::nullopt, true},
        {"store down, blank file", std::nullopt, true, " \n", std::nullopt, true},
        {"file not text", std::nullopt, false, std::string("\xff\xfe"), std::nullopt},
        {"unicode white space is blank", "\xe2\x80\x83", false, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.entry)
            f.store.entries["empresa-host"] = *c.entry;
        if (c.in_file)
            write_file(f.file, *c.in_file);
        if (c.store_down)
            f.store.fail_read = "no bus";
        // What `ler` gives is the checked read with a failure taken as none.
        const auto checked = f.vault.read_checked();
        EXPECT_EQ(checked.value_or(std::nullopt), c.read);
        EXPECT_EQ(checked.has_value(), !c.fails);
        if (!checked) {
            EXPECT_EQ(checked.error().code, "no bus");
        }
    }
}

TEST(Cofre, FallbackSecretMovesIntoTheStoreOnce) {
    Fixture f;
    write_file(f.file, "legacy-token");
    EXPECT_EQ(f.vault.ler(), "legacy-token");
    EXPECT_EQ(f.store.entries["empresa-host"], "legacy-token");
    EXPECT_EQ(read_file(f.file), "");
    struct stat st {};
    ASSERT_EQ(::stat(f.file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(f.vault.ler(), "legacy-token"); // now from the store
    EXPECT_EQ(f.store.writes, 1);

    // When the store cannot take it, the file keeps it (nothing is lost) and it still reads.
    Fixture g;
    write_file(g.file, "legacy-token");
    g.store.fail_read = "no bus";
    g.store.fail_write = "no bus";
    EXPECT_EQ(g.vault.ler(), "legacy-token");
    EXPECT_EQ(read_file(g.file), "legacy-token");
}

TEST(Cofre, WriteAndForget) {
    Fixture f;
    ASSERT_TRUE(f.vault.gravar("new-token"));
    EXPECT_EQ(f.store.entries["empresa-host"], "new-token");
    EXPECT_FALSE(fs::exists(f.file)) << "a secret was written to the fallback file";
    // A refused write is an error for the caller, and nothing goes to the file.
    f.store.fail_write = "The collection is locked";
    const auto refused = f.vault.gravar("newer-token");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "The collection is locked");
    EXPECT_FALSE(fs::exists(f.file));
    EXPECT_EQ(f.vault.ler(), "new-token");
    // Forgetting removes the entry and empties a file that still held a secret.
    write_file(f.file, "legacy-token");
    ASSERT_TRUE(f.vault.gravar(""));
    EXPECT_FALSE(f.store.entries.contains("empresa-host"));
    EXPECT_EQ(read_file(f.file), "");
    EXPECT_EQ(f.vault.ler(), std::nullopt);

    // With the store down a forget is an error, yet the file is emptied (created empty).
    Fixture g;
    g.store.fail_erase = "no bus";
    g.store.fail_read = "no bus";
    EXPECT_FALSE(g.vault.gravar(""));
    EXPECT_TRUE(fs::exists(g.file));
    EXPECT_EQ(read_file(g.file), "");
    EXPECT_EQ(g.vault.ler(), std::nullopt);

    // Without a fallback file.
    MemoryStore store;
    CofreSistema plain(store, "github");
    EXPECT_EQ(plain.ler(), std::nullopt);
    ASSERT_TRUE(plain.gravar("x"));
    EXPECT_EQ(plain.ler(), "x");
    ASSERT_TRUE(plain.gravar(""));
    EXPECT_EQ(plain.ler(), std::nullopt);
}

// The store is changed behind the remembering vault's back to see whether a read reached it.
TEST(RememberingVault, AsksTheStoreOnlyWhenItDoesNotKnow) {
    MemoryStore store;
    RememberingVault vault(std::make_shared<CofreSistema>(store, "empresa"));

    // Nothing found is not kept: a store that was down, or empty, is asked again.
    store.fail_read = "locked";
    EXPECT_FALSE(vault.read_checked()); // told apart from no secret
    EXPECT_EQ(vault.ler(), std::nullopt);
    store.fail_read.reset();
    EXPECT_EQ(vault.ler(), std::nullopt);
    store.entries["empresa"] = "first";
    EXPECT_EQ(vault.ler(), "first");

    // A secret read is kept.
    store.entries["empresa"] = "changed behind";
    EXPECT_EQ(vault.ler(), "first");

    // A stored secret is what reads back, and so is a forget (or a blank secret).
    ASSERT_TRUE(vault.gravar("second"));
    EXPECT_EQ(store.entries.at("empresa"), "second");
    store.entries["empresa"] = "changed behind";
    EXPECT_EQ(vault.ler(), "second");
    ASSERT_TRUE(vault.gravar(""));
    EXPECT_FALSE(store.entries.contains("empresa"));
    store.entries["empresa"] = "changed behind";
    EXPECT_EQ(vault.ler(), std::nullopt);
    ASSERT_TRUE(vault.gravar("  "));
    EXPECT_EQ(vault.ler(), std::nullopt);

    // A refused store leaves nothing kept: the next read asks the store.
    store.fail_write = "refused";
    EXPECT_FALSE(vault.gravar("third"));
    store.entries["empresa"] = "what the store has";
    EXPECT_EQ(vault.ler(), "what the store has");
}

} // namespace
} // namespace brindlecote::test
