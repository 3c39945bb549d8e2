// A thin owner of SQLite handles for the company store: the connection, prepared statements
// with bound parameters only, and a write transaction that rolls back unless committed.
// A connection is used by one thread at a time; its owner guards it with its own lock.
// Each connection keeps the statements it has prepared, so a request does not parse its SQL
// again: a statement goes back to the connection, reset and without bindings, when its
// `Statement` ends.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "util/result.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace brindlecote::company {

// Store operations return a value or a failure whose code is the text that callers pass on: a
// sentence of ours (Portuguese, such as "Membro não encontrado.") or SQLite's message.

class Statement;

class Connection {
  public:
    Connection();
    explicit Connection(sqlite3 *db);
    Connection(Connection &&o) noexcept;
    Connection &operator=(Connection &&o) noexcept;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection();

    [[nodiscard]] sqlite3 *db() const { return m_db; }
    explicit operator bool() const { return m_db != nullptr; }

  private:
    friend class Statement;
    struct Prepared;
    void close() noexcept;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<Prepared> m_prepared;
};

// The connection's last error message: every store failure reaches callers as this text.
[[nodiscard]] std::string erro_banco_texto(const Connection &c);

// Rows changed by the connection's last INSERT, UPDATE or DELETE.
[[nodiscard]] std::int64_t changed_rows(const Connection &c);

// Runs a batch of statements without parameters (pragmas, schema, BEGIN/COMMIT).
[[nodiscard]] Result<void> execute(Connection &c, const char *sql);

class Statement {
  public:
    // Prepares one statement, or takes the one this connection prepared earlier from the same
    // text when no other `Statement` holds it; fails with the database text.
    [[nodiscard]] static Result<Statement> prepare(Connection &c, std::string_view sql);

    struct Kept; // a statement kept by its connection
    Statement(Statement &&o) noexcept
        : m_c(o.m_c), m_st(o.m_st), m_bind_error(std::move(o.m_bind_error)),
          m_kept(std::move(o.m_kept)) {
        o.m_st = nullptr;
    }
    Statement &operator=(Statement &&) = delete;
    Statement(const Statement &) = delete;
    ~Statement();

    // Parameters are numbered from 1, as in SQLite.
    Statement &text(int i, std::string_view v);
    // The same without copying `v`, which must stay unchanged until this `Statement` ends
    // (for large texts such as a presentation file).
    Statement &text_no_copy(int i, std::string_view v);
    Statement &integer(int i, std::int64_t v);
    Statement &blob(int i, std::span<const unsigned char> v);
    Statement &null_value(int i);

    // Steps once: true when a row is ready, false when done, or the database text. A bind
    // that failed earlier is reported here.
    [[nodiscard]] Result<bool> step();
    // Steps to the end of a statement that returns no rows.
    [[nodiscard]] Result<void> execute();
    // Steps through every row, turning each into a record with `read` (which returns a Result).
    template <class F>
    [[nodiscard]] auto collect(F read)
        -> Result<std::vector<typename std::invoke_result_t<F, Statement &>::value_type>> {
        std::vector<typename std::invoke_result_t<F, Statement &>::value_type> out;
        for (;;) {
            BRINDLECOTE_TRY(r, step());
            if (!r)
                return out;
            BRINDLECOTE_TRY(item, read(*this));
            out.push_back(std::move(item));
        }
    }

    [[nodiscard]] std::string column_text(int i) const;
    [[nodiscard]] std::int64_t column_integer(int i) const;
    [[nodiscard]] bool column_is_null(int i) const;

  private:
    Statement(Connection &c, sqlite3_stmt *st, std::shared_ptr<Kept> g = nullptr)
        : m_c(&c), m_st(st), m_kept(std::move(g)) {}
    void check(int rc);
    Connection *m_c;
    sqlite3_stmt *m_st;
    std::optional<std::string> m_bind_error;
    std::shared_ptr<Kept> m_kept; // null: a statement of its own, finalised at the end
};

// BEGIN IMMEDIATE now; ROLLBACK in the destructor unless `commit` succeeded.
class Transaction {
  public:
    [[nodiscard]] static Result<Transaction> begin(Connection &c);
    Transaction(Transaction &&o) noexcept : m_c(o.m_c) { o.m_c = nullptr; }
    Transaction &operator=(Transaction &&) = delete;
    Transaction(const Transaction &) = delete;
    ~Transaction();
    [[nodiscard]] Result<void> commit();

  private:
    explicit Transaction(Connection &c) : m_c(&c) {}
    Connection *m_c;
};

} // namespace brindlecote::company
