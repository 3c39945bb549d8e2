#include "company/store/sqlite.hpp"

#include <functional>
#include <unordered_map>

#include <sqlite3.h>

namespace brindlecote::company {

// A kept statement is shared between its connection and the `Statement` that holds it, so
// either may end first: a connection closed while a statement is out leaves it to the
// `Statement` to finalise (SQLite closes the database after its last statement).
struct Statement::Kept {
    sqlite3_stmt *st = nullptr;
    bool in_use = false;
    bool orphaned = false;
};

struct Connection::Prepared {
    // Every statement text in the store is a constant; the bound keeps a test's or a caller's
    // stray texts from growing the table.
    static constexpr std::size_t limit = 64;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, std::shared_ptr<Statement::Kept>, Hash, std::equal_to<>>
        by_text;
};

Connection::Connection() = default;
Connection::Connection(sqlite3 *db) : m_db(db) {}
Connection::Connection(Connection &&o) noexcept
    : m_db(o.m_db), m_prepared(std::move(o.m_prepared)) {
    o.m_db = nullptr;
}

void Connection::close() noexcept {
    if (m_prepared) {
        for (auto &[text, g] : m_prepared->by_text) {
            if (g->in_use)
                g->orphaned = true;
            else
                sqlite3_finalize(g->st);
        }
        m_prepared.reset();
    }
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

Connection &Connection::operator=(Connection &&o) noexcept {
    if (this != &o) {
        close();
        m_db = o.m_db;
        m_prepared = std::move(o.m_prepared);
        o.m_db = nullptr;
    }
    return *this;
}

Connection::~Connection() {
    close();
}

std::string erro_banco_texto(const Connection &c) {
    if (!c.db())
        return "out of memory";
    return sqlite3_errmsg(c.db());
}

std::int64_t changed_rows(const Connection &c) {
    return sqlite3_changes64(c.db());
}

Result<void> execute(Connection &c, const char *sql) {
    char *message = nullptr;
    if (sqlite3_exec(c.db(), sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : erro_banco_texto(c);
        sqlite3_free(message);
        return fail(std::move(text));
    }
    return {};
}

Result<Statement> Statement::prepare(Connection &c, std::string_view sql) {
    if (!c.m_prepared)
        c.m_prepared = std::make_unique<Connection::Prepared>();
    auto &table = c.m_prepared->by_text;
    const auto found = table.find(sql);
    if (found != table.end() && !found->second->in_use) {
        found->second->in_use = true;
        return Statement(c, found->second->st, found->second);
    }
    // Not kept yet, or held by another `Statement` of this connection (then a private one).
    const bool keep_it = found == table.end() && table.size() < Connection::Prepared::limit;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v3(c.db(), sql.data(), static_cast<int>(sql.size()),
                           keep_it ? SQLITE_PREPARE_PERSISTENT : 0, &st, nullptr) != SQLITE_OK)
        return fail(erro_banco_texto(c));
    if (!keep_it || !st) // an empty text prepares no statement: nothing to keep
        return Statement(c, st);
    auto g = std::make_shared<Kept>(Kept{st, true, false});
    table.emplace(std::string(sql), g);
    return Statement(c, st, std::move(g));
}

Statement::~Statement() {
    if (!m_st)
        return;
    if (!m_kept || m_kept->orphaned) {
        sqlite3_finalize(m_st);
        return;
    }
    // Back to the connection: the reset ends the statement's read, so no snapshot stays open.
    sqlite3_reset(m_st);
    sqlite3_clear_bindings(m_st);
    m_kept->in_use = false;
}

void Statement::check(int rc) {
    if (rc != SQLITE_OK && !m_bind_error)
        m_bind_error = erro_banco_texto(*m_c);
}

Statement &Statement::text(int i, std::string_view v) {
    check(sqlite3_bind_text64(m_st, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement &Statement::text_no_copy(int i, std::string_view v) {
    check(sqlite3_bind_text64(m_st, i, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8));
    return *this;
}

Statement &Statement::integer(int i, std::int64_t v) {
    check(sqlite3_bind_int64(m_st, i, v));
    return *this;
}

Statement &Statement::blob(int i, std::span<const unsigned char> v) {
    check(sqlite3_bind_blob64(m_st, i, v.data(), v.size(), SQLITE_TRANSIENT));
    return *this;
}

Statement &Statement::null_value(int i) {
    check(sqlite3_bind_null(m_st, i));
    return *this;
}

Result<bool> Statement::step() {
    if (m_bind_error)
        return fail(*m_bind_error);
    const int rc = sqlite3_step(m_st);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    return fail(erro_banco_texto(*m_c));
}

Result<void> Statement::execute() {
    for (;;) {
        BRINDLECOTE_TRY(r, step());
        if (!r)
            return {};
    }
}

std::string Statement::column_text(int i) const {
    const auto *p = sqlite3_column_text(m_st, i);
    const int n = sqlite3_column_bytes(m_st, i);
    return p ? std::string(reinterpret_cast<const char *>(p), static_cast<std::size_t>(n))
             : std::string();
}

std::int64_t Statement::column_integer(int i) const {
    return sqlite3_column_int64(m_st, i);
}

bool Statement::column_is_null(int i) const {
    return sqlite3_column_type(m_st, i) == SQLITE_NULL;
}

namespace {

// One kept statement without parameters or rows: BEGIN, COMMIT, ROLLBACK.
Result<void> execute_kept(Connection &c, std::string_view sql) {
    BRINDLECOTE_TRY(q, Statement::prepare(c, sql));
    return q.execute();
}

} // namespace

Result<Transaction> Transaction::begin(Connection &c) {
    BRINDLECOTE_CHECK(execute_kept(c, "BEGIN IMMEDIATE"));
    return Transaction(c);
}

Transaction::~Transaction() {
    if (m_c && !sqlite3_get_autocommit(m_c->db()))
        (void)execute_kept(*m_c, "ROLLBACK");
}

Result<void> Transaction::commit() {
    if (auto r = execute_kept(*m_c, "COMMIT"); !r)
        return r; // the destructor rolls back what is left
    m_c = nullptr;
    return {};
}

} // namespace brindlecote::company
