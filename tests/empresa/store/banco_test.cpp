/*
 * Exercises opening the company database, reusing prepared statements and the small helper
 * functions, against real SQLite files in temporary folders. The database tests get a connection
 * from abrir_banco, or from two for the same file, run SQL through executar or Consulta::preparar,
 * and read the first column back to judge the result. Each such test declares its TempDir before
 * its connections, so the connections are destroyed first.
 */
#include <fstream>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "empresa/store/banco.hpp"
#include "common/temp_dir.hpp"

using namespace brindlecote::empresa;
using brindlecote::test::TempDir;

namespace {

std::string texto_de(Conexao &c, const char *sql) {
    auto q = Consulta::preparar(c, sql);
    EXPECT_TRUE(q) << q.error();
    auto t = primeira_coluna_texto(*q);
    EXPECT_TRUE(t) << t.error();
    return t.value_or("");
}

// True when no character falls outside the set, which also holds for an empty string. Callers
// therefore check the length separately.
bool hex_minusculo(const std::string &s) {
    return s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace

TEST(Banco, UsesTheBundledSqlite) {
    // Pins the exact library version, so linking another SQLite by mistake fails here before it
    // causes subtler differences.
    EXPECT_STREQ(sqlite3_libversion(), "3.53.2");
    EXPECT_EQ(sqlite3_threadsafe(), 1);
    // JSON functions are compiled in; extension loading is not.
    TempDir pasta;
    auto c = abrir_banco(pasta.path);
    ASSERT_TRUE(c) << c.error();
    EXPECT_EQ(texto_de(*c, "SELECT json_array(1, 'a')"), "[1,\"a\"]");
    // SQLite takes the option name without its SQLITE_ prefix. With loading left out, the SQL
    // function load_extension does not exist and the statement below fails.
    EXPECT_EQ(sqlite3_compileoption_used("OMIT_LOAD_EXTENSION"), 1);
    EXPECT_FALSE(executar(*c, "SELECT load_extension('x')"));
}

TEST(Banco, FirstOpenMakesSchemaAndOneCompanyIdThatLaterOpensKeep) {
    TempDir pasta;
    // Neither level exists yet, so opening has to create the whole path.
    const auto sub = pasta.path / "a" / "b";
    std::string id;
    {
        // The inner block ends the first connection, so the second open must find everything in
        // the file itself.
        auto c = abrir_banco(sub);
        ASSERT_TRUE(c) << c.error();
        // WAL mode is stored in the file, but synchronous and foreign_keys belong to a connection
        // and must be set at every open.
        EXPECT_EQ(texto_de(*c, "PRAGMA journal_mode"), "wal");
        EXPECT_EQ(texto_de(*c, "PRAGMA synchronous"), "2"); // FULL
        EXPECT_EQ(texto_de(*c, "PRAGMA page_size"), "16384");
        EXPECT_EQ(texto_de(*c, "PRAGMA foreign_keys"), "1");
        // The inner query sorts the names before they are joined, which keeps the text
        // predictable. An extra or missing table changes the string and fails the test.
        EXPECT_EQ(texto_de(*c, "SELECT group_concat(name, ',') FROM (SELECT name FROM "
                               "sqlite_master WHERE type = 'table' ORDER BY name)"),
                  "convites,empresa,membros,projetos,sessoes,versoes");
        id = texto_de(*c, "SELECT id FROM empresa");
        EXPECT_EQ(id.size(), 32u);
        EXPECT_TRUE(hex_minusculo(id));
        // This row is looked for after reopening, to show that a later open keeps existing data.
        ASSERT_TRUE(executar(*c, "INSERT INTO projetos VALUES ('p', 'n', 1)"));
    }
    EXPECT_TRUE(std::filesystem::exists(sub / "empresa.db"));
    auto c = abrir_banco(sub);
    ASSERT_TRUE(c) << c.error();
    EXPECT_EQ(texto_de(*c, "SELECT id FROM empresa"), id);
    EXPECT_EQ(texto_de(*c, "SELECT count(*) FROM empresa"), "1");
    EXPECT_EQ(texto_de(*c, "SELECT nome FROM projetos"), "n");
}

TEST(Banco, AFileMadeWithSmallerPagesOpensAsItIs) {
    TempDir pasta;
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open((pasta.path / "empresa.db").c_str(), &db), SQLITE_OK);
        Conexao antiga(db);
        // The page size has to be chosen before the first write and before WAL mode, because
        // afterwards it is fixed for the file. A file begun at 4096 thus stays there, where a new
        // one gets 16384.
        ASSERT_TRUE(executar(antiga, "PRAGMA page_size=4096; PRAGMA journal_mode=WAL; "
                                     "CREATE TABLE empresa (id TEXT PRIMARY KEY); "
                                     "INSERT INTO empresa VALUES ('antiga')"));
    }
    auto c = abrir_banco(pasta.path);
    ASSERT_TRUE(c) << c.error();
    EXPECT_EQ(texto_de(*c, "PRAGMA page_size"), "4096");
    EXPECT_EQ(texto_de(*c, "SELECT id FROM empresa"), "antiga");
    // The file held one table; opening it adds the other five and leaves the existing empresa row
    // alone.
    EXPECT_EQ(texto_de(*c, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), "6");
}

TEST(Banco, AFileInPlaceOfTheFolderFailsAndCreatesNothing) {
    TempDir pasta;
    const auto ocupado = pasta.path / "ocupado";
    std::ofstream(ocupado) << "x";
    // A regular file stands where a parent folder is needed, so the folder cannot be made. The
    // failure must come back as an error text.
    auto c = abrir_banco(ocupado / "empresa");
    ASSERT_FALSE(c);
    EXPECT_FALSE(c.error().empty());
    EXPECT_FALSE(std::filesystem::exists(ocupado / "empresa"));
}

TEST(Banco, FirstColumnReaders) {
    TempDir pasta;
    auto c = abrir_banco(pasta.path);
    ASSERT_TRUE(c);
    struct Caso {
        const char *sql;
        bool ok;
        std::uint32_t valor;
    };
    // The accepted range is that of an unsigned 32-bit number. Plain narrowing would turn
    // 4294967296 into 0 and -1 into 4294967295, so both must fail instead. The last query gives no
    // row at all.
    for (const Caso &k : {Caso{"SELECT count(*) FROM membros", true, 0},
                          Caso{"SELECT 4294967295", true, 4294967295u},
                          Caso{"SELECT 4294967296", false, 0}, Caso{"SELECT -1", false, 0},
                          Caso{"SELECT id FROM empresa WHERE 0", false, 0}}) {
        SCOPED_TRACE(k.sql);
        auto q = Consulta::preparar(*c, k.sql);
        ASSERT_TRUE(q);
        auto n = primeira_coluna_numero(*q);
        EXPECT_EQ(n.has_value(), k.ok);
        if (n) {
            EXPECT_EQ(*n, k.valor);
        }
    }
    auto q = Consulta::preparar(*c, "SELECT id FROM empresa WHERE 0");
    ASSERT_TRUE(q);
    auto t = primeira_coluna_texto(*q);
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error(), "no row");
}

// A connection keeps its prepared statements for reuse; a reused one must behave as new.
TEST(Banco, KeptStatementsComeBackResetAndUnbound) {
    TempDir pasta;
    // Two connections to one file: a keeps the statements under test, while b changes the data
    // from outside.
    auto a = abrir_banco(pasta.path);
    auto b = abrir_banco(pasta.path);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(executar(*a, "INSERT INTO projetos VALUES ('p1', 'n', 1), ('p2', 'n', 1)"));
    // The second row guarantees that a single step leaves the statement unfinished.
    const char *contar = "SELECT count(*) FROM projetos UNION ALL SELECT 0";
    {
        // Left after its first row: ending it must also end its read of the file.
        auto q = Consulta::preparar(*a, contar);
        ASSERT_TRUE(q && *q->passo());
        EXPECT_EQ(q->col_inteiro(0), 2);
    }
    ASSERT_TRUE(executar(*b, "INSERT INTO projetos VALUES ('p3', 'n', 1)"));
    EXPECT_EQ(texto_de(*a, contar), "3"); // a fresh snapshot, from the first row

    // Echoes its parameter, so a binding left over from an earlier use would show in the result.
    const char *eco = "SELECT ?1";
    {
        auto q = Consulta::preparar(*a, eco);
        ASSERT_TRUE(q);
        q->texto(1, "ligado");
        ASSERT_TRUE(*q->passo());
        EXPECT_EQ(q->col_texto(0), "ligado");
        // The same text while the first is out: a statement of its own.
        auto outra = Consulta::preparar(*a, eco);
        ASSERT_TRUE(outra);
        outra->inteiro(1, 7);
        ASSERT_TRUE(*outra->passo());
        EXPECT_EQ(outra->col_inteiro(0), 7);
        // Binding and stepping the second statement must not disturb the row that the first one
        // still holds.
        EXPECT_EQ(q->col_texto(0), "ligado");
    }
    {
        auto q = Consulta::preparar(*a, eco);
        ASSERT_TRUE(q && *q->passo());
        EXPECT_TRUE(q->col_nula(0)); // no binding survives
    }

    // A statement still out when its connection closes is finalised by its holder.
    auto q = Consulta::preparar(*b, contar);
    // The connection is moved into the block below and ends there, while q still stands on its
    // first row. Its count of p1, p2 and p3 must remain readable afterwards.
    ASSERT_TRUE(q && *q->passo());
    { Conexao fim = std::move(*b); }
    EXPECT_EQ(q->col_inteiro(0), 3);
}

TEST(Banco, Utilities) {
    for (std::size_t n : {16u, 32u}) {
        auto k = chave_aleatoria(n);
        ASSERT_TRUE(k);
        // The argument counts random bytes, and each byte is written as two hex digits: 16 gives
        // 32 characters.
        EXPECT_EQ(k->size(), 2 * n);
        EXPECT_TRUE(hex_minusculo(*k));
        EXPECT_NE(*k, *chave_aleatoria(n));
    }
    auto agora = agora_s();
    ASSERT_TRUE(agora);
    EXPECT_GT(*agora, 1'700'000'000); // seconds, not milliseconds
    // A clock in milliseconds would give about 1.7 million million, well above this limit.
    EXPECT_LT(*agora, 100'000'000'000);
    const Resumo r = resumo_sha256("abc");
    // Checking the first and last bytes of the well-known digest of "abc" covers both the byte
    // order and the full length of 32.
    EXPECT_EQ(r[0], 0xba);
    EXPECT_EQ(r[31], 0xad);
}
