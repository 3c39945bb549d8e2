// A thin owner of SQLite handles for the company store: the connection, prepared statements
// with bound parameters only, and a write transaction that rolls back unless committed.
// A connection is used by one thread at a time; its owner guards it with its own lock.
// Each connection keeps the statements it has prepared, so a request does not parse its SQL
// again: a statement goes back to the connection, reset and without bindings, when its
// `Consulta` ends.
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

struct sqlite3;
struct sqlite3_stmt;

namespace brindlecote::empresa {

// Store operations return a value or a failure text (a sentence of ours, or SQLite's message).
template <class T> using Ou = std::expected<T, std::string>;

inline std::unexpected<std::string> erro(std::string texto) {
    return std::unexpected(std::move(texto));
}

class Consulta;

class Conexao {
  public:
    Conexao();
    explicit Conexao(sqlite3 *db);
    Conexao(Conexao &&o) noexcept;
    Conexao &operator=(Conexao &&o) noexcept;
    Conexao(const Conexao &) = delete;
    Conexao &operator=(const Conexao &) = delete;
    ~Conexao();

    [[nodiscard]] sqlite3 *db() const { return m_db; }
    explicit operator bool() const { return m_db != nullptr; }

  private:
    friend class Consulta;
    struct Preparadas;
    void fechar() noexcept;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<Preparadas> m_preparadas;
};

// The connection's last error message: every store failure reaches callers as this text.
[[nodiscard]] std::string erro_banco_texto(const Conexao &c);

// Rows changed by the connection's last INSERT, UPDATE or DELETE.
[[nodiscard]] std::int64_t linhas_alteradas(const Conexao &c);

// Runs a batch of statements without parameters (pragmas, schema, BEGIN/COMMIT).
[[nodiscard]] Ou<void> executar(Conexao &c, const char *sql);

class Consulta {
  public:
    // Prepares one statement, or takes the one this connection prepared earlier from the same
    // text when no other `Consulta` holds it; fails with the database text.
    [[nodiscard]] static Ou<Consulta> preparar(Conexao &c, std::string_view sql);

    struct Guardada; // a statement kept by its connection
    Consulta(Consulta &&o) noexcept
        : m_c(o.m_c), m_st(o.m_st), m_erro_ligacao(std::move(o.m_erro_ligacao)),
          m_guardada(std::move(o.m_guardada)) {
        o.m_st = nullptr;
    }
    Consulta &operator=(Consulta &&) = delete;
    Consulta(const Consulta &) = delete;
    ~Consulta();

    // Parameters are numbered from 1, as in SQLite.
    Consulta &texto(int i, std::string_view v);
    // The same without copying `v`, which must stay unchanged until this `Consulta` ends
    // (for large texts such as a presentation file).
    Consulta &texto_sem_copia(int i, std::string_view v);
    Consulta &inteiro(int i, std::int64_t v);
    Consulta &blob(int i, std::span<const unsigned char> v);
    Consulta &nulo(int i);

    // Steps once: true when a row is ready, false when done, or the database text. A bind
    // that failed earlier is reported here.
    [[nodiscard]] Ou<bool> passo();
    // Steps to the end of a statement that returns no rows.
    [[nodiscard]] Ou<void> executar();
    // Steps through every row, turning each into a record with `ler` (which returns Ou<T>).
    template <class F>
    [[nodiscard]] auto coletar(F ler)
        -> Ou<std::vector<typename std::invoke_result_t<F, Consulta &>::value_type>> {
        std::vector<typename std::invoke_result_t<F, Consulta &>::value_type> saida;
        for (;;) {
            auto r = passo();
            if (!r)
                return erro(r.error());
            if (!*r)
                return saida;
            auto item = ler(*this);
            if (!item)
                return erro(item.error());
            saida.push_back(std::move(*item));
        }
    }

    [[nodiscard]] std::string col_texto(int i) const;
    [[nodiscard]] std::int64_t col_inteiro(int i) const;
    [[nodiscard]] bool col_nula(int i) const;

  private:
    Consulta(Conexao &c, sqlite3_stmt *st, std::shared_ptr<Guardada> g = nullptr)
        : m_c(&c), m_st(st), m_guardada(std::move(g)) {}
    void checar(int rc);
    Conexao *m_c;
    sqlite3_stmt *m_st;
    std::optional<std::string> m_erro_ligacao;
    std::shared_ptr<Guardada> m_guardada; // null: a statement of its own, finalised at the end
};

// BEGIN IMMEDIATE now; ROLLBACK in the destructor unless `confirmar` succeeded.
class Transacao {
  public:
    [[nodiscard]] static Ou<Transacao> iniciar(Conexao &c);
    Transacao(Transacao &&o) noexcept : m_c(o.m_c) { o.m_c = nullptr; }
    Transacao &operator=(Transacao &&) = delete;
    Transacao(const Transacao &) = delete;
    ~Transacao();
    [[nodiscard]] Ou<void> confirmar();

  private:
    explicit Transacao(Conexao &c) : m_c(&c) {}
    Conexao *m_c;
};

} // namespace brindlecote::empresa
