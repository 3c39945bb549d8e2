#include "empresa/store/sqlite.hpp"

#include <functional>
#include <unordered_map>

#include <sqlite3.h>

namespace brindlecote::empresa {

// A kept statement is shared between its connection and the `Consulta` that holds it, so
// either may end first: a connection closed while a statement is out leaves it to the
// `Consulta` to finalise (SQLite closes the database after its last statement).
struct Consulta::Guardada {
    sqlite3_stmt *st = nullptr;
    bool em_uso = false;
    bool orfa = false;
};

struct Conexao::Preparadas {
    // Every statement text in the store is a constant; the bound keeps a test's or a caller's
    // stray texts from growing the table.
    static constexpr std::size_t limite = 64;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, std::shared_ptr<Consulta::Guardada>, Hash, std::equal_to<>>
        por_texto;
};

Conexao::Conexao() = default;
Conexao::Conexao(sqlite3 *db) : m_db(db) {}
Conexao::Conexao(Conexao &&o) noexcept
    : m_db(o.m_db), m_preparadas(std::move(o.m_preparadas)) {
    o.m_db = nullptr;
}

void Conexao::fechar() noexcept {
    if (m_preparadas) {
        for (auto &[texto, g] : m_preparadas->por_texto) {
            if (g->em_uso)
                g->orfa = true;
            else
                sqlite3_finalize(g->st);
        }
        m_preparadas.reset();
    }
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

Conexao &Conexao::operator=(Conexao &&o) noexcept {
    if (this != &o) {
        fechar();
        m_db = o.m_db;
        m_preparadas = std::move(o.m_preparadas);
        o.m_db = nullptr;
    }
    return *this;
}

Conexao::~Conexao() { fechar(); }

std::string erro_banco_texto(const Conexao &c) {
    if (!c.db())
        return "out of memory";
    return sqlite3_errmsg(c.db());
}

std::int64_t linhas_alteradas(const Conexao &c) { return sqlite3_changes64(c.db()); }

Ou<void> executar(Conexao &c, const char *sql) {
    char *mensagem = nullptr;
    if (sqlite3_exec(c.db(), sql, nullptr, nullptr, &mensagem) != SQLITE_OK) {
        std::string texto = mensagem ? mensagem : erro_banco_texto(c);
        sqlite3_free(mensagem);
        return erro(std::move(texto));
    }
    return {};
}

Ou<Consulta> Consulta::preparar(Conexao &c, std::string_view sql) {
    if (!c.m_preparadas)
        c.m_preparadas = std::make_unique<Conexao::Preparadas>();
    auto &tabela = c.m_preparadas->por_texto;
    const auto achada = tabela.find(sql);
    if (achada != tabela.end() && !achada->second->em_uso) {
        achada->second->em_uso = true;
        return Consulta(c, achada->second->st, achada->second);
    }
    // Not kept yet, or held by another `Consulta` of this connection (then a private one).
    const bool guardar = achada == tabela.end() && tabela.size() < Conexao::Preparadas::limite;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v3(c.db(), sql.data(), static_cast<int>(sql.size()),
                           guardar ? SQLITE_PREPARE_PERSISTENT : 0, &st, nullptr) != SQLITE_OK)
        return erro(erro_banco_texto(c));
    if (!guardar || !st) // an empty text prepares no statement: nothing to keep
        return Consulta(c, st);
    auto g = std::make_shared<Guardada>(Guardada{st, true, false});
    tabela.emplace(std::string(sql), g);
    return Consulta(c, st, std::move(g));
}

Consulta::~Consulta() {
    if (!m_st)
        return;
    if (!m_guardada || m_guardada->orfa) {
        sqlite3_finalize(m_st);
        return;
    }
    // Back to the connection: the reset ends the statement's read, so no snapshot stays open.
    sqlite3_reset(m_st);
    sqlite3_clear_bindings(m_st);
    m_guardada->em_uso = false;
}

void Consulta::checar(int rc) {
    if (rc != SQLITE_OK && !m_erro_ligacao)
        m_erro_ligacao = erro_banco_texto(*m_c);
}

Consulta &Consulta::texto(int i, std::string_view v) {
    checar(sqlite3_bind_text64(m_st, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Consulta &Consulta::texto_sem_copia(int i, std::string_view v) {
    checar(sqlite3_bind_text64(m_st, i, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8));
    return *this;
}

Consulta &Consulta::inteiro(int i, std::int64_t v) {
    checar(sqlite3_bind_int64(m_st, i, v));
    return *this;
}

Consulta &Consulta::blob(int i, std::span<const unsigned char> v) {
    checar(sqlite3_bind_blob64(m_st, i, v.data(), v.size(), SQLITE_TRANSIENT));
    return *this;
}

Consulta &Consulta::nulo(int i) {
    checar(sqlite3_bind_null(m_st, i));
    return *this;
}

Ou<bool> Consulta::passo() {
    if (m_erro_ligacao)
        return erro(*m_erro_ligacao);
    const int rc = sqlite3_step(m_st);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    return erro(erro_banco_texto(*m_c));
}

Ou<void> Consulta::executar() {
    for (;;) {
        auto r = passo();
        if (!r)
            return erro(r.error());
        if (!*r)
            return {};
    }
}

std::string Consulta::col_texto(int i) const {
    const auto *p = sqlite3_column_text(m_st, i);
    const int n = sqlite3_column_bytes(m_st, i);
    return p ? std::string(reinterpret_cast<const char *>(p), static_cast<std::size_t>(n))
             : std::string();
}

std::int64_t Consulta::col_inteiro(int i) const { return sqlite3_column_int64(m_st, i); }

bool Consulta::col_nula(int i) const { return sqlite3_column_type(m_st, i) == SQLITE_NULL; }

namespace {

// One kept statement without parameters or rows: BEGIN, COMMIT, ROLLBACK.
Ou<void> executar_guardada(Conexao &c, std::string_view sql) {
    auto q = Consulta::preparar(c, sql);
    if (!q)
        return erro(q.error());
    return q->executar();
}

} // namespace

Ou<Transacao> Transacao::iniciar(Conexao &c) {
    if (auto r = executar_guardada(c, "BEGIN IMMEDIATE"); !r)
        return erro(r.error());
    return Transacao(c);
}

Transacao::~Transacao() {
    if (m_c && !sqlite3_get_autocommit(m_c->db()))
        (void)executar_guardada(*m_c, "ROLLBACK");
}

Ou<void> Transacao::confirmar() {
    if (auto r = executar_guardada(*m_c, "COMMIT"); !r)
        return r; // the destructor rolls back what is left
    m_c = nullptr;
    return {};
}

} // namespace brindlecote::empresa
