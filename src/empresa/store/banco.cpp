/*
 * Opens the company's SQLite database and supplies the small helpers that the invitation and
 * member code builds on. Opening runs in a fixed order: prepare the folder, open the file, set the
 * connection options, then create the tables and the company id in one transaction. The helpers
 * read a single value from a prepared query, tell the time, and make random keys and digests.
 * Failures come back as error values holding a text, so callers test each result before using it.
 */
#include "empresa/store/banco.hpp"

#include "util/sha256.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <system_error>

#include <sqlite3.h>
#include <sys/random.h>

namespace brindlecote::empresa {

namespace {

// Runs on each opening, so each statement must be harmless when its table already exists. IF NOT
// EXISTS also means that editing a column here does not change a database created earlier. Codes
// and tokens are kept only as digests, and both digest columns are unique, so a lookup by digest
// finds at most one row.
constexpr const char *esquema = R"sql(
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

} // namespace

Ou<Conexao> abrir_banco(const std::filesystem::path &pasta) {
    // The company folder holds private data: created 0700.
    std::error_code ec;
    std::filesystem::create_directories(pasta, ec);
    if (ec)
        return erro(ec.message());
    if (!std::filesystem::is_directory(pasta, ec))
        return erro(std::make_error_code(std::errc::not_a_directory).message());
    // Replaces the mode outright, so a folder that already existed with wider permissions is
    // narrowed too, not just a new one.
    std::filesystem::permissions(pasta, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);

    const std::string arquivo = (pasta / "empresa.db").string();
    sqlite3 *db = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use the
    // same connection at once.
    const int rc = sqlite3_open_v2(arquivo.c_str(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                       SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    // SQLite can hand back a handle even when opening fails, and the error text is read from it,
    // so it is wrapped before rc is checked.
    Conexao c(db);
    if (rc != SQLITE_OK)
        return erro(erro_banco_texto(c));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);

    // A new file gets 16 KiB pages: a published file of megabytes is a chain of overflow pages,
    // and SQLite writes, syncs and checkpoints the WAL one page at a time, so 4 KiB pages cost
    // four times the calls. The cache keeps its usual 500 pages, enough for a project list to
    // stay in memory. (An existing file keeps the page size it was made with.)
    // An acknowledged publication must survive a crash of the host: FULL syncs every commit.
    if (auto r = executar(c, "PRAGMA page_size=16384; PRAGMA journal_mode=WAL; "
                             "PRAGMA synchronous=FULL; PRAGMA cache_size=-8000; "
                             "PRAGMA foreign_keys=ON;");
        !r)
        return erro(r.error());
    auto t = Transacao::iniciar(c);
    if (!t)
        return erro(t.error());
    if (auto r = executar(c, esquema); !r)
        return erro(r.error());
    {
        auto q = Consulta::preparar(c, "SELECT count(*) FROM empresa");
        if (!q)
            return erro(q.error());
        auto n = primeira_coluna_numero(*q);
        if (!n)
            return erro(n.error());
        // The id is made only while the table is empty, so later openings keep the first one.
        if (*n == 0) {
            auto id = chave_aleatoria(16);
            if (!id)
                return erro(id.error());
            auto ins = Consulta::preparar(c, "INSERT INTO empresa (id) VALUES (?1)");
            if (!ins)
                return erro(ins.error());
            if (auto r = ins->texto(1, *id).executar(); !r)
                return erro(r.error());
        }
    }
    if (auto r = t->confirmar(); !r)
        return erro(r.error());
    return c;
}

Ou<std::string> primeira_coluna_texto(Consulta &consulta) {
    auto r = consulta.passo();
    if (!r)
        return erro(r.error());
    if (!*r)
        return erro("no row");
    return consulta.col_texto(0);
}

// A missing row is an error here, not zero; count(*) queries always give one row. Negative values
// and those above 4294967295 are refused instead of being wrapped by the cast.
Ou<std::uint32_t> primeira_coluna_numero(Consulta &consulta) {
    auto r = consulta.passo();
    if (!r)
        return erro(r.error());
    if (!*r)
        return erro("no row");
    const std::int64_t v = consulta.col_inteiro(0);
    if (v < 0 || v > std::numeric_limits<std::uint32_t>::max())
        return erro("out of range integral type conversion attempted");
    return static_cast<std::uint32_t>(v);
}

Ou<std::int64_t> agora_s() {
    const auto desde = std::chrono::system_clock::now().time_since_epoch();
    if (desde.count() < 0)
        return erro("second time provided was later than self");
    return std::chrono::duration_cast<std::chrono::seconds>(desde).count();
}

Ou<std::string> bytes_aleatorios(std::size_t n) {
    std::string saida(n, '\0');
    std::size_t lidos = 0;
    while (lidos < n) {
        // getrandom may return fewer bytes than asked, so the loop continues from the filled part,
        // and a call interrupted by a signal is repeated.
        const ssize_t r = getrandom(saida.data() + lidos, n - lidos, 0);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return erro(std::strerror(errno));
        }
        lidos += static_cast<std::size_t>(r);
    }
    return saida;
}

Ou<std::string> chave_aleatoria(std::size_t n) {
    auto bytes = bytes_aleatorios(n);
    if (!bytes)
        return erro("Não foi possível gerar uma chave segura: " + bytes.error());
    static constexpr char hex[] = "0123456789abcdef";
    std::string saida;
    saida.reserve(2 * n);
    for (const char b : *bytes) {
        // char may be signed, and a negative value would index outside the table. Byte 0xA7 gives
        // "a7", so 16 bytes make 32 characters.
        const auto u = static_cast<unsigned char>(b);
        saida += hex[u >> 4];
        saida += hex[u & 0x0F];
    }
    return saida;
}

Resumo resumo_sha256(std::string_view bytes) { return sha256(bytes); }

} // namespace brindlecote::empresa
