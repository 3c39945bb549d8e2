// Members and sessions: lookup by token, creation with a first session, role changes,
// removal, and the guard that a company keeps at least one administrator.
#include "company/store/database.hpp"
#include "company/store/operations.hpp"

namespace brindlecote::company {

namespace {

// The m. prefix obliges each query that uses this list to name membros as m. The order matches the
// indexes in read_member.
constexpr const char *member_columns = "m.id, m.nome, m.papeis, m.criado_em, m.removido_em";

std::span<const unsigned char> bytes(const Digest &r) {
    return {r.data(), r.size()};
}

// Reads the five member columns of the current row.
Result<Membro> read_member(const Statement &q) {
    BRINDLECOTE_TRY(papeis, roles_from_text(q.column_text(2)));
    Membro m{q.column_text(0), q.column_text(1), std::move(papeis), q.column_integer(3),
             std::nullopt};
    if (!q.column_is_null(4))
        m.removido_em = q.column_integer(4);
    return m;
}

// Separates three outcomes: a failed step or unreadable roles is an error, no row is a success
// holding an empty optional, and a row is a member. Only the first row is read, which suffices
// because the callers match on a primary key.
Result<std::optional<Membro>> one_member(Statement &q) {
    BRINDLECOTE_TRY(r, q.step());
    if (!r)
        return std::optional<Membro>();
    BRINDLECOTE_TRY(m, read_member(q));
    return std::optional<Membro>(std::move(m));
}

} // namespace

// Hashes the token and looks for the digest, since the token itself is not in the table. The roles
// come from the member's row at each call, so a role change shows at the next lookup without a new
// session.
Result<std::optional<Membro>> sessao_por_token(Connection &c, std::string_view token) {
    BRINDLECOTE_TRY(
        q, Statement::prepare(c, std::string("SELECT ") + member_columns +
                                     " FROM sessoes s JOIN membros m ON m.id = s.membro_id"
                                     " WHERE s.token_hash = ?1 AND m.removido_em IS NULL"));
    const Digest digest = resumo_sha256(token);
    q.blob(1, bytes(digest));
    return one_member(q);
}

// Stores the roles as given, without normalising them; usar_convite passes roles that were
// normalised when the invitation was created.
Result<MemberAndSession> criar_membro_e_sessao(Connection &c, std::string_view nome,
                                               const std::vector<Papel> &papeis, std::int64_t now) {
    BRINDLECOTE_TRY(id, chave_aleatoria(16));
    BRINDLECOTE_TRY(token, chave_aleatoria(32));
    BRINDLECOTE_TRY(insert, Statement::prepare(
                                c, "INSERT INTO membros (id, nome, papeis, criado_em, removido_em)"
                                   " VALUES (?1, ?2, ?3, ?4, NULL)"));
    // The member goes in first because sessoes.membro_id references it and foreign keys are
    // enforced on this connection.
    BRINDLECOTE_CHECK(
        insert.text(1, id).text(2, nome).text(3, roles_to_text(papeis)).integer(4, now).execute());
    BRINDLECOTE_TRY(
        session_insert,
        Statement::prepare(
            c, "INSERT INTO sessoes (token_hash, membro_id, criada_em) VALUES (?1, ?2, ?3)"));
    const Digest digest = resumo_sha256(token);
    BRINDLECOTE_CHECK(session_insert.blob(1, bytes(digest)).text(2, id).integer(3, now).execute());
    // The returned token is the only plain copy: the table keeps its digest, so a lost token
    // cannot be read back.
    return MemberAndSession{Membro{id, std::string(nome), papeis, now, std::nullopt},
                            std::move(token)};
}

Result<std::optional<Membro>> membro_ativo_por_id(Connection &c, std::string_view id) {
    BRINDLECOTE_TRY(
        q, Statement::prepare(c, std::string("SELECT ") + member_columns +
                                     " FROM membros m WHERE m.id = ?1 AND m.removido_em IS NULL"));
    q.text(1, id);
    return one_member(q);
}

// Only reads, so its answer holds just as long as no one else can write. Callers run it inside the
// same transaction as the change it guards.
Result<void> manter_um_admin(Connection &c, std::string_view id,
                             const std::vector<Papel> &new_roles) {
    BRINDLECOTE_TRY(m, membro_ativo_por_id(c, id));
    if (!m)
        return fail("Membro não encontrado.");
    // The count matters only when an active administrator would lose that role; other changes
    // cannot lower the number of administrators.
    if (!has_role(m->papeis, Papel::admin) || has_role(new_roles, Papel::admin))
        return {};
    BRINDLECOTE_TRY(
        q, Statement::prepare(c, "SELECT count(*) FROM membros m WHERE m.removido_em IS NULL"
                                 " AND EXISTS (SELECT 1 FROM json_each(m.papeis) j"
                                 " WHERE j.value = 'admin')"));
    BRINDLECOTE_TRY(n, primeira_coluna_numero(q));
    // The count still includes this member, as nothing has been written yet: 1 means that this is
    // the last administrator, while 2 leaves one after the change.
    if (n <= 1)
        return fail("Mantenha pelo menos um administrador na empresa.");
    return {};
}

Result<void> definir_papeis(Connection &c, std::string_view id, const std::vector<Papel> &papeis) {
    // Roles that cannot be normalised fail here, before the write lock is taken.
    BRINDLECOTE_TRY(normalised, normalizar_papeis(papeis));
    BRINDLECOTE_TRY(t, Transaction::begin(c));
    if (auto r = manter_um_admin(c, id, normalised); !r)
        return r;
    // No check for changed rows is needed, since manter_um_admin has already found the active
    // member in this transaction.
    BRINDLECOTE_TRY(q, Statement::prepare(c, "UPDATE membros SET papeis = ?1 WHERE id = ?2"));
    if (auto r = q.text(1, roles_to_text(normalised)).text(2, id).execute(); !r)
        return r;
    return t.commit();
}

Result<void> remover_membro(Connection &c, std::string_view id) {
    BRINDLECOTE_TRY(t, Transaction::begin(c));
    // An empty role list stands for removal, so an administrator is treated as losing the role. A
    // member already removed is not found here, which keeps the first removal time from being
    // overwritten.
    if (auto r = manter_um_admin(c, id, {}); !r)
        return r;
    BRINDLECOTE_TRY(now, agora_s());
    // The row is stamped rather than deleted because published versions refer to their member by
    // foreign key.
    BRINDLECOTE_TRY(q, Statement::prepare(c, "UPDATE membros SET removido_em = ?1 WHERE id = ?2"));
    if (auto r = q.integer(1, now).text(2, id).execute(); !r)
        return r;
    BRINDLECOTE_TRY(d, Statement::prepare(c, "DELETE FROM sessoes WHERE membro_id = ?1"));
    if (auto r = d.text(1, id).execute(); !r)
        return r;
    return t.commit();
}

Result<std::uint32_t> contar_membros_ativos(Connection &c) {
    BRINDLECOTE_TRY(
        q, Statement::prepare(c, "SELECT count(*) FROM membros WHERE removido_em IS NULL"));
    return primeira_coluna_numero(q);
}

Result<std::vector<Membro>> listar_membros(Connection &c) {
    // Creation times are whole seconds, so the id settles ties and keeps the order stable between
    // calls.
    BRINDLECOTE_TRY(q, Statement::prepare(c, std::string("SELECT ") + member_columns +
                                                 " FROM membros m ORDER BY m.criado_em, m.id"));
    return q.collect(read_member);
}

} // namespace brindlecote::company
