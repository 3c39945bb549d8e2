#include "company/store/database.hpp"

#include "util/random.hpp"
#include "util/sha256.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <system_error>

#include <sqlite3.h>

namespace brindlecote::company {

namespace {

constexpr const char *schema = R"sql(
CREATE TABLE IF NOT EXISTS empresa (id TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS membros (
  id TEXT PRIMARY KEY, nome TEXT NOT NULL, papeis TEXT NOT NULL,
  criado_em INTEGER NOT NULL, removido_em INTEGER);
CREATE TABLE IF NOT EXISTS sessoes (
  token_hash BLOB PRIMARY KEY, membro_id TEXT NOT NULL REFERENCES membros(id),
  criada_em INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS convites (
  id TEXT PRIMARY KEY, codigo_hash BLOB NOT NULL UNIQUE, papeis TEXT NOT NULL,
  criado_em INTEGER NOT NULL, expira_em INTEGER NOT NULL, usado_em INTEGER, revogado_em INTEGER);
CREATE TABLE IF NOT EXISTS projetos (id TEXT PRIMARY KEY, nome TEXT NOT NULL, criado_em INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS versoes (
  projeto_id TEXT NOT NULL REFERENCES projetos(id), numero INTEGER NOT NULL,
  membro_id TEXT NOT NULL REFERENCES membros(id), publicada_em INTEGER NOT NULL,
  arquivo TEXT NOT NULL, PRIMARY KEY (projeto_id, numero));
)sql";

// The database and the WAL and shared-memory files beside it hold private data: 0600. A new
// database file is made so before SQLite opens it, and SQLite gives the files it makes beside
// it the database file's mode; files left by an earlier version are narrowed.
Result<void> make_private(const std::string &file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail(std::error_code(errno, std::generic_category()).message());
    ::close(fd);
    for (const char *suffix : {"", "-wal", "-shm"}) {
        std::error_code ec;
        const std::filesystem::path path = file + suffix;
        if (suffix[0] != '\0' && !std::filesystem::exists(path, ec))
            continue;
        std::filesystem::permissions(
            path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::perm_options::replace, ec);
        if (ec)
            return fail(ec.message());
    }
    return {};
}

} // namespace

Result<Connection> abrir_banco(const std::filesystem::path &folder) {
    // The company folder holds private data: created 0700.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return fail(ec.message());
    if (!std::filesystem::is_directory(folder, ec))
        return fail(std::make_error_code(std::errc::not_a_directory).message());
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);

    const std::string file = (folder / "empresa.db").string();
    BRINDLECOTE_CHECK(make_private(file));
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                       SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    Connection c(db);
    if (rc != SQLITE_OK)
        return fail(erro_banco_texto(c));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);

    // A new file gets 16 KiB pages: a published file of megabytes is a chain of overflow pages,
    // and SQLite writes, syncs and checkpoints the WAL one page at a time, so 4 KiB pages cost
    // four times the calls. The cache keeps its usual 500 pages, enough for a project list to
    // stay in memory. (An existing file keeps the page size it was made with.)
    // An acknowledged publication must survive a crash of the host: FULL syncs every commit.
    BRINDLECOTE_CHECK(execute(c, "PRAGMA page_size=16384; PRAGMA journal_mode=WAL; "
                                 "PRAGMA synchronous=FULL; PRAGMA cache_size=-8000; "
                                 "PRAGMA foreign_keys=ON;"));
    BRINDLECOTE_TRY(t, Transaction::begin(c));
    BRINDLECOTE_CHECK(execute(c, schema));
    {
        BRINDLECOTE_TRY(q, Statement::prepare(c, "SELECT count(*) FROM empresa"));
        BRINDLECOTE_TRY(n, primeira_coluna_numero(q));
        if (n == 0) {
            BRINDLECOTE_TRY(id, chave_aleatoria(16));
            BRINDLECOTE_TRY(insert, Statement::prepare(c, "INSERT INTO empresa (id) VALUES (?1)"));
            BRINDLECOTE_CHECK(insert.text(1, id).execute());
        }
    }
    BRINDLECOTE_CHECK(t.commit());
    return c;
}

Result<std::string> primeira_coluna_texto(Statement &statement) {
    BRINDLECOTE_TRY(r, statement.step());
    if (!r)
        return fail("no row");
    return statement.column_text(0);
}

Result<std::uint32_t> primeira_coluna_numero(Statement &statement) {
    BRINDLECOTE_TRY(r, statement.step());
    if (!r)
        return fail("no row");
    const std::int64_t v = statement.column_integer(0);
    if (v < 0 || v > std::numeric_limits<std::uint32_t>::max())
        return fail("out of range integral type conversion attempted");
    return static_cast<std::uint32_t>(v);
}

Result<std::int64_t> agora_s() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    if (since.count() < 0)
        return fail("second time provided was later than self");
    return std::chrono::duration_cast<std::chrono::seconds>(since).count();
}

Result<std::string> chave_aleatoria(std::size_t n) {
    auto key = random_hex(n);
    if (!key)
        return fail("Não foi possível gerar uma chave segura: " + key.error().detail);
    return key;
}

Digest resumo_sha256(std::string_view bytes) {
    return sha256(bytes);
}

} // namespace brindlecote::company
