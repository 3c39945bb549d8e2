/*
 * Exercises opening a company database in a folder, and the small helpers around it, against real
 * SQLite files in temporary folders. The usual path is abrir_banco, then SQL through execute or
 * Statement::prepare, then a read of the first column of the first row. Tests that open the same
 * folder twice separate what is kept in the file from what is set up on each open. Failures travel
 * as values with a code, so a result is normally asserted before it is dereferenced.
 */
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "common/temp_dir.hpp"
#include "company/store/database.hpp"

using namespace brindlecote::company;
using brindlecote::test::TempDir;

namespace {

// Numbers are read as text too, which is why callers compare with strings such as "1". A query
// that gives no row records a test failure and yields an empty string.
std::string text_of(Connection &c, const char *sql) {
    auto q = Statement::prepare(c, sql);
    EXPECT_TRUE(q) << q.error().code;
    auto t = primeira_coluna_texto(*q);
    EXPECT_TRUE(t) << t.error().code;
    return t.value_or("");
}

// An empty string passes, so callers check the length separately.
bool is_lower_hex(const std::string &s) {
    return s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace

TEST(Database, UsesTheBundledSqlite) {
    EXPECT_STREQ(sqlite3_libversion(), "3.53.2");
    // 1 is SQLite's serialized mode, in which threads may share a connection.
    EXPECT_EQ(sqlite3_threadsafe(), 1);
    // JSON functions are compiled in; extension loading is not.
    TempDir folder;
    auto c = abrir_banco(folder.path);
    ASSERT_TRUE(c) << c.error().code;
    EXPECT_EQ(text_of(*c, "SELECT json_array(1, 'a')"), "[1,\"a\"]");
    EXPECT_EQ(sqlite3_compileoption_used("OMIT_LOAD_EXTENSION"), 1);
    // With loading omitted, the SQL function does not exist, so the statement fails whatever name
    // it is given.
    EXPECT_FALSE(execute(*c, "SELECT load_extension('x')"));
}

TEST(Database, FirstOpenMakesSchemaAndOneCompanyIdThatLaterOpensKeep) {
    TempDir folder;
    // Neither folder exists yet, so the open has to create both levels.
    const auto sub = folder.path / "a" / "b";
    std::string id;
    {
        // The block closes this connection before the second open, so the later checks read what
        // reached the file.
        auto c = abrir_banco(sub);
        ASSERT_TRUE(c) << c.error().code;
        // journal_mode and page_size are stored in the file, while synchronous and foreign_keys
        // belong to the connection and must be set on each open.
        EXPECT_EQ(text_of(*c, "PRAGMA journal_mode"), "wal");
        EXPECT_EQ(text_of(*c, "PRAGMA synchronous"), "2"); // FULL
        EXPECT_EQ(text_of(*c, "PRAGMA page_size"), "16384");
        EXPECT_EQ(text_of(*c, "PRAGMA foreign_keys"), "1");
        // The inner ORDER BY feeds group_concat sorted names, so the result does not depend on the
        // order in which the tables were created.
        EXPECT_EQ(text_of(*c, "SELECT group_concat(name, ',') FROM (SELECT name FROM "
                              "sqlite_master WHERE type = 'table' ORDER BY name)"),
                  "convites,empresa,membros,projetos,sessoes,versoes");
        id = text_of(*c, "SELECT id FROM empresa");
        EXPECT_EQ(id.size(), 32u);
        EXPECT_TRUE(is_lower_hex(id));
        ASSERT_TRUE(execute(*c, "INSERT INTO projetos VALUES ('p', 'n', 1)"));
    }
    EXPECT_TRUE(std::filesystem::exists(sub / "empresa.db"));
    auto c = abrir_banco(sub);
    ASSERT_TRUE(c) << c.error().code;
    EXPECT_EQ(text_of(*c, "SELECT id FROM empresa"), id);
    // A count of 1 shows that the second open found the existing id and did not insert another
    // row.
    EXPECT_EQ(text_of(*c, "SELECT count(*) FROM empresa"), "1");
    EXPECT_EQ(text_of(*c, "SELECT nome FROM projetos"), "n");
}

TEST(Database, TheFileAndItsWalAndSharedMemoryAreOwnerOnly) {
    namespace fs = std::filesystem;
    constexpr auto owner_only = fs::perms::owner_read | fs::perms::owner_write;
    TempDir folder;
    {
        // A permissive umask changes nothing.
        const mode_t old_mask = ::umask(0);
        // With a mask of 0 nothing is taken off the requested mode, so the narrow permissions must
        // come from the open itself. The mask belongs to the whole process, so it is restored
        // before an assertion can leave the test.
        auto c = abrir_banco(folder.path);
        ::umask(old_mask);
        ASSERT_TRUE(c) << c.error().code;
        ASSERT_TRUE(execute(*c, "INSERT INTO projetos VALUES ('p', 'n', 1)"));
        // This runs while c is open because SQLite normally deletes the -wal and -shm files when
        // the last connection closes.
        for (const char *name : {"empresa.db", "empresa.db-wal", "empresa.db-shm"}) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(fs::exists(folder.path / name));
            EXPECT_EQ(fs::status(folder.path / name).permissions(), owner_only);
        }
    }
    // Files an earlier version left readable by others are narrowed when opened.
    for (const char *name : {"empresa.db", "empresa.db-wal", "empresa.db-shm"}) {
        // Append mode creates a missing file and leaves an existing one's content alone, so the
        // database survives while the two side files come back empty.
        std::ofstream(folder.path / name, std::ios::app).flush();
        // fs::permissions replaces the whole mode by default, here with 0644.
        fs::permissions(folder.path / name, fs::perms::owner_read | fs::perms::owner_write |
                                                fs::perms::group_read | fs::perms::others_read);
    }
    auto c = abrir_banco(folder.path);
    ASSERT_TRUE(c) << c.error().code;
    for (const char *name : {"empresa.db", "empresa.db-wal", "empresa.db-shm"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fs::status(folder.path / name).permissions(), owner_only);
    }
}

TEST(Database, AFileMadeWithSmallerPagesOpensAsItIs) {
    TempDir folder;
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open((folder.path / "empresa.db").c_str(), &db), SQLITE_OK);
        Connection old(db);
        // The page size has to be set before WAL mode and before the first table, since SQLite
        // does not change it once the file is in WAL mode.
        ASSERT_TRUE(execute(old, "PRAGMA page_size=4096; PRAGMA journal_mode=WAL; "
                                 "CREATE TABLE empresa (id TEXT PRIMARY KEY); "
                                 "INSERT INTO empresa VALUES ('antiga')"));
    }
    auto c = abrir_banco(folder.path);
    ASSERT_TRUE(c) << c.error().code;
    EXPECT_EQ(text_of(*c, "PRAGMA page_size"), "4096");
    EXPECT_EQ(text_of(*c, "SELECT id FROM empresa"), "antiga");
    // The existing empresa table stays and the five others are added beside it, which makes six.
    EXPECT_EQ(text_of(*c, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), "6");
}

TEST(Database, AFileInPlaceOfTheFolderFailsAndCreatesNothing) {
    TempDir folder;
    const auto occupied = folder.path / "occupied";
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // open is tried.
    std::ofstream(occupied) << "x";
    auto c = abrir_banco(occupied / "empresa");
    ASSERT_FALSE(c);
    EXPECT_FALSE(c.error().code.empty());
    EXPECT_FALSE(std::filesystem::exists(occupied / "empresa"));
}

TEST(Database, FirstColumnReaders) {
    TempDir folder;
    auto c = abrir_banco(folder.path);
    ASSERT_TRUE(c);
    struct Case {
        const char *sql;
        bool ok;
        std::uint32_t value;
    };
    // The limits are those of an unsigned 32-bit number: 4294967295 fits, 4294967296 must not wrap
    // to 0, and -1 must not turn into 4294967295. A query without a row also fails, unlike a count
    // of 0. The value is ignored where ok is false.
    for (const Case &k :
         {Case{"SELECT count(*) FROM membros", true, 0},
          Case{"SELECT 4294967295", true, 4294967295u}, Case{"SELECT 4294967296", false, 0},
          Case{"SELECT -1", false, 0}, Case{"SELECT id FROM empresa WHERE 0", false, 0}}) {
        SCOPED_TRACE(k.sql);
        auto q = Statement::prepare(*c, k.sql);
        ASSERT_TRUE(q);
        auto n = primeira_coluna_numero(*q);
        EXPECT_EQ(n.has_value(), k.ok);
        if (n) {
            EXPECT_EQ(*n, k.value);
        }
    }
    auto q = Statement::prepare(*c, "SELECT id FROM empresa WHERE 0");
    ASSERT_TRUE(q);
    auto t = primeira_coluna_texto(*q);
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().code, "no row");
}

// A connection keeps its prepared statements for reuse; a reused one must behave as new.
TEST(Database, KeptStatementsComeBackResetAndUnbound) {
    TempDir folder;
    auto a = abrir_banco(folder.path);
    auto b = abrir_banco(folder.path);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(execute(*a, "INSERT INTO projetos VALUES ('p1', 'n', 1), ('p2', 'n', 1)"));
    // The second row keeps the statement unfinished after a single step.
    const char *count_query = "SELECT count(*) FROM projetos UNION ALL SELECT 0";
    {
        // Left after its first row: ending it must also end its read of the file.
        auto q = Statement::prepare(*a, count_query);
        ASSERT_TRUE(q && q->step().value_or(false));
        EXPECT_EQ(q->column_integer(0), 2);
    }
    // This makes three rows. Had the abandoned statement kept its read open, a would still see its
    // old snapshot and count 2.
    ASSERT_TRUE(execute(*b, "INSERT INTO projetos VALUES ('p3', 'n', 1)"));
    EXPECT_EQ(text_of(*a, count_query), "3"); // a fresh snapshot, from the first row

    const char *echo = "SELECT ?1";
    {
        auto q = Statement::prepare(*a, echo);
        ASSERT_TRUE(q);
        q->text(1, "ligado");
        ASSERT_TRUE(q->step().value_or(false));
        EXPECT_EQ(q->column_text(0), "ligado");
        // The same text while the first is out: a statement of its own.
        auto other = Statement::prepare(*a, echo);
        ASSERT_TRUE(other);
        other->integer(1, 7);
        ASSERT_TRUE(other->step().value_or(false));
        EXPECT_EQ(other->column_integer(0), 7);
        // Had both shared one prepared statement, binding 7 would have cost q its row and its
        // text.
        EXPECT_EQ(q->column_text(0), "ligado");
    }
    {
        auto q = Statement::prepare(*a, echo);
        // SQLite reads an unbound parameter as NULL, so a leftover "ligado" or 7 would show here.
        ASSERT_TRUE(q && q->step().value_or(false));
        EXPECT_TRUE(q->column_is_null(0)); // no binding survives
    }

    // A statement still out when its connection closes is finalised by its holder.
    auto q = Statement::prepare(*b, count_query);
    ASSERT_TRUE(q && q->step().value_or(false));
    { Connection end = std::move(*b); }
    EXPECT_EQ(q->column_integer(0), 3);
}

TEST(Database, Utilities) {
    for (std::size_t n : {16u, 32u}) {
        auto k = chave_aleatoria(n);
        ASSERT_TRUE(k);
        // Each byte is written as two hex digits, so 16 bytes give 32 characters and 32 bytes give
        // 64.
        EXPECT_EQ(k->size(), 2 * n);
        EXPECT_TRUE(is_lower_hex(*k));
        const auto other = chave_aleatoria(n);
        ASSERT_TRUE(other);
        EXPECT_NE(*k, *other);
    }
    auto now = agora_s();
    ASSERT_TRUE(now);
    // A current time in milliseconds is around 1.7 million million, far above the upper bound
    // below.
    EXPECT_GT(*now, 1'700'000'000); // seconds, not milliseconds
    EXPECT_LT(*now, 100'000'000'000);
    const Digest r = resumo_sha256("abc");
    // These are the first and last of the 32 bytes of the standard SHA-256 result for "abc", so a
    // reversed digest would fail.
    EXPECT_EQ(r[0], 0xba);
    EXPECT_EQ(r[31], 0xad);
}
