#include "empresa/store/sqlite.hpp"

#include <sqlite3.h>

namespace brindlecote::empresa {

Conexao &Conexao::operator=(Conexao &&o) noexcept {
    if (this != &o) {
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = o.m_db;
        o.m_db = nullptr;
    }
    return *this;
}

Conexao::~Conexao() {
    if (m_db)
        sqlite3_close_v2(m_db);
}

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
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(c.db(), sql.data(), static_cast<int>(sql.size()), &st, nullptr) !=
        SQLITE_OK)
        return erro(erro_banco_texto(c));
    return Consulta(c, st);
}

Consulta::~Consulta() {
    if (m_st)
        sqlite3_finalize(m_st);
}

void Consulta::checar(int rc) {
    if (rc != SQLITE_OK && !m_erro_ligacao)
        m_erro_ligacao = erro_banco_texto(*m_c);
}

Consulta &Consulta::texto(int i, std::string_view v) {
    checar(sqlite3_bind_text64(m_st, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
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

Ou<Transacao> Transacao::iniciar(Conexao &c) {
    if (auto r = executar(c, "BEGIN IMMEDIATE"); !r)
        return erro(r.error());
    return Transacao(c);
}

Transacao::~Transacao() {
    if (m_c)
        sqlite3_exec(m_c->db(), "ROLLBACK", nullptr, nullptr, nullptr);
}

Ou<void> Transacao::confirmar() {
    if (auto r = executar(*m_c, "COMMIT"); !r)
        return r; // the destructor rolls back what is left
    m_c = nullptr;
    return {};
}

} // namespace brindlecote::empresa
