// Members and sessions: lookup by token, creation with a first session, role changes,
// removal, and the guard that a company keeps at least one administrator.
#include "company/store/database.hpp"
#include "company/store/operations.hpp"

namespace brindlecote::company {

namespace {

constexpr const char *member_columns = "m.id, m.nome, m.papeis, m.criado_em, m.removido_em";

std::span<const unsigned char> bytes(const Digest &r) {
    return {r.data(), r.size()};
}

// Reads the five member columns of the current row.
Result<Membro> read_member(const Statement &q) {
    auto papeis = roles_from_text(q.column_text(2));
    if (!papeis)
        return std::unexpected(papeis.error());
    Membro m{q.column_text(0), q.column_text(1), std::move(*papeis), q.column_integer(3),
             std::nullopt};
    if (!q.column_is_null(4))
        m.removido_em = q.column_integer(4);
    return m;
}

Result<std::optional<Membro>> one_member(Statement &q) {
    auto r = q.step();
    if (!r)
        return std::unexpected(r.error());
    if (!*r)
        return std::optional<Membro>();
    auto m = read_member(q);
    if (!m)
        return std::unexpected(m.error());
    return std::optional<Membro>(std::move(*m));
}

} // namespace

Result<std::optional<Membro>> sessao_por_token(Connection &c, std::string_view token) {
    auto q = Statement::prepare(c, std::string("SELECT ") + member_columns +
                                       " FROM sessoes s JOIN membros m ON m.id = s.membro_id"
                                       " WHERE s.token_hash = ?1 AND m.removido_em IS NULL");
    if (!q)
        return std::unexpected(q.error());
    const Digest digest = resumo_sha256(token);
    q->blob(1, bytes(digest));
    return one_member(*q);
}

Result<MemberAndSession> criar_membro_e_sessao(Connection &c, std::string_view nome,
                                               const std::vector<Papel> &papeis, std::int64_t now) {
    auto id = chave_aleatoria(16);
    if (!id)
        return std::unexpected(id.error());
    auto token = chave_aleatoria(32);
    if (!token)
        return std::unexpected(token.error());
    auto insert =
        Statement::prepare(c, "INSERT INTO membros (id, nome, papeis, criado_em, removido_em)"
                              " VALUES (?1, ?2, ?3, ?4, NULL)");
    if (!insert)
        return std::unexpected(insert.error());
    if (auto r = insert->text(1, *id)
                     .text(2, nome)
                     .text(3, roles_to_text(papeis))
                     .integer(4, now)
                     .execute();
        !r)
        return std::unexpected(r.error());
    auto session_insert = Statement::prepare(
        c, "INSERT INTO sessoes (token_hash, membro_id, criada_em) VALUES (?1, ?2, ?3)");
    if (!session_insert)
        return std::unexpected(session_insert.error());
    const Digest digest = resumo_sha256(*token);
    if (auto r = session_insert->blob(1, bytes(digest)).text(2, *id).integer(3, now).execute(); !r)
        return std::unexpected(r.error());
    return MemberAndSession{Membro{*id, std::string(nome), papeis, now, std::nullopt},
                            std::move(*token)};
}

Result<std::optional<Membro>> membro_ativo_por_id(Connection &c, std::string_view id) {
    auto q = Statement::prepare(c, std::string("SELECT ") + member_columns +
                                       " FROM membros m WHERE m.id = ?1 AND m.removido_em IS NULL");
    if (!q)
        return std::unexpected(q.error());
    q->text(1, id);
    return one_member(*q);
}

Result<void> manter_um_admin(Connection &c, std::string_view id,
                             const std::vector<Papel> &new_roles) {
    auto m = membro_ativo_por_id(c, id);
    if (!m)
        return std::unexpected(m.error());
    if (!*m)
        return fail("Membro não encontrado.");
    if (!has_role((*m)->papeis, Papel::admin) || has_role(new_roles, Papel::admin))
        return {};
    auto q = Statement::prepare(c, "SELECT count(*) FROM membros m WHERE m.removido_em IS NULL"
                                   " AND EXISTS (SELECT 1 FROM json_each(m.papeis) j"
                                   " WHERE j.value = 'admin')");
    if (!q)
        return std::unexpected(q.error());
    auto n = primeira_coluna_numero(*q);
    if (!n)
        return std::unexpected(n.error());
    if (*n <= 1)
        return fail("Mantenha pelo menos um administrador na empresa.");
    return {};
}

Result<void> definir_papeis(Connection &c, std::string_view id, const std::vector<Papel> &papeis) {
    auto normalised = normalizar_papeis(papeis);
    if (!normalised)
        return std::unexpected(normalised.error());
    auto t = Transaction::begin(c);
    if (!t)
        return std::unexpected(t.error());
    if (auto r = manter_um_admin(c, id, *normalised); !r)
        return r;
    auto q = Statement::prepare(c, "UPDATE membros SET papeis = ?1 WHERE id = ?2");
    if (!q)
        return std::unexpected(q.error());
    if (auto r = q->text(1, roles_to_text(*normalised)).text(2, id).execute(); !r)
        return r;
    return t->commit();
}

Result<void> remover_membro(Connection &c, std::string_view id) {
    auto t = Transaction::begin(c);
    if (!t)
        return std::unexpected(t.error());
    if (auto r = manter_um_admin(c, id, {}); !r)
        return r;
    auto now = agora_s();
    if (!now)
        return std::unexpected(now.error());
    auto q = Statement::prepare(c, "UPDATE membros SET removido_em = ?1 WHERE id = ?2");
    if (!q)
        return std::unexpected(q.error());
    if (auto r = q->integer(1, *now).text(2, id).execute(); !r)
        return r;
    auto d = Statement::prepare(c, "DELETE FROM sessoes WHERE membro_id = ?1");
    if (!d)
        return std::unexpected(d.error());
    if (auto r = d->text(1, id).execute(); !r)
        return r;
    return t->commit();
}

Result<std::uint32_t> contar_membros_ativos(Connection &c) {
    auto q = Statement::prepare(c, "SELECT count(*) FROM membros WHERE removido_em IS NULL");
    if (!q)
        return std::unexpected(q.error());
    return primeira_coluna_numero(*q);
}

Result<std::vector<Membro>> listar_membros(Connection &c) {
    auto q = Statement::prepare(c, std::string("SELECT ") + member_columns +
                                       " FROM membros m ORDER BY m.criado_em, m.id");
    if (!q)
        return std::unexpected(q.error());
    return q->collect(read_member);
}

} // namespace brindlecote::company
