// Members and sessions: lookup by token, creation with a first session, role changes,
// removal, and the guard that a company keeps at least one administrator.
#include "empresa/store/banco.hpp"
#include "empresa/store/operacoes.hpp"

namespace brindlecote::empresa {

namespace {

// The prefix obliges each query using this list to alias membros as m. The order must match the
// positions read by ler_membro.
constexpr const char *colunas_membro = "m.id, m.nome, m.papeis, m.criado_em, m.removido_em";

std::span<const unsigned char> bytes(const Resumo &r) { return {r.data(), r.size()}; }

// Reads the five member columns of the current row.
Ou<Membro> ler_membro(const Consulta &q) {
    auto papeis = papeis_de_texto(q.col_texto(2));
    if (!papeis)
        return erro(papeis.error());
    Membro m{q.col_texto(0), q.col_texto(1), std::move(*papeis), q.col_inteiro(3), std::nullopt};
    if (!q.col_nula(4))
        m.removido_em = q.col_inteiro(4);
    return m;
}

// Keeps three outcomes apart: a failed query is an error, no row is an empty optional, and a row
// is a member. Callers must test both layers before reading the member.
Ou<std::optional<Membro>> um_membro(Consulta &q) {
    auto r = q.passo();
    if (!r)
        return erro(r.error());
    if (!*r)
        return std::optional<Membro>();
    auto m = ler_membro(q);
    if (!m)
        return erro(m.error());
    return std::optional<Membro>(std::move(*m));
}

} // namespace

// Hashes the token as received and looks for the digest, since the token itself is not stored. An
// unknown token and one whose member was removed both give an empty optional, not an error.
Ou<std::optional<Membro>> sessao_por_token(Conexao &c, std::string_view token) {
    auto q = Consulta::preparar(c, std::string("SELECT ") + colunas_membro +
                                       " FROM sessoes s JOIN membros m ON m.id = s.membro_id"
                                       " WHERE s.token_hash = ?1 AND m.removido_em IS NULL");
    if (!q)
        return erro(q.error());
    const Resumo resumo = resumo_sha256(token);
    q->blob(1, bytes(resumo));
    return um_membro(*q);
}

// Writes two rows without opening a transaction, so the caller must hold one, as usar_convite
// does; otherwise a failure at the second insert could leave a member with no session. Roles are
// stored as given, so they should already be normalized.
Ou<MembroESessao> criar_membro_e_sessao(Conexao &c, std::string_view nome,
                                        const std::vector<Papel> &papeis, std::int64_t agora) {
    auto id = chave_aleatoria(16);
    if (!id)
        return erro(id.error());
    auto token = chave_aleatoria(32);
    if (!token)
        return erro(token.error());
    // The member goes in first because the session row refers to it and foreign keys are enforced.
    auto ins = Consulta::preparar(c, "INSERT INTO membros (id, nome, papeis, criado_em, removido_em)"
                                     " VALUES (?1, ?2, ?3, ?4, NULL)");
    if (!ins)
        return erro(ins.error());
    if (auto r = ins->texto(1, *id).texto(2, nome).texto(3, papeis_para_texto(papeis)).inteiro(4, agora).executar();
        !r)
        return erro(r.error());
    auto sess = Consulta::preparar(
        c, "INSERT INTO sessoes (token_hash, membro_id, criada_em) VALUES (?1, ?2, ?3)");
    if (!sess)
        return erro(sess.error());
    // The digest is taken over the 64 hexadecimal characters, not the 32 raw bytes, because that
    // text is what the client later presents to sessao_por_token. The plain token exists only in
    // the returned value.
    const Resumo resumo = resumo_sha256(*token);
    if (auto r = sess->blob(1, bytes(resumo)).texto(2, *id).inteiro(3, agora).executar(); !r)
        return erro(r.error());
    return MembroESessao{Membro{*id, std::string(nome), papeis, agora, std::nullopt},
                         std::move(*token)};
}

Ou<std::optional<Membro>> membro_ativo_por_id(Conexao &c, std::string_view id) {
    auto q = Consulta::preparar(c, std::string("SELECT ") + colunas_membro +
                                       " FROM membros m WHERE m.id = ?1 AND m.removido_em IS NULL");
    if (!q)
        return erro(q.error());
    q->texto(1, id);
    return um_membro(*q);
}

// Checks whether the member may take on the new roles, and changes nothing. Callers run it inside
// the transaction that makes the change, so the count still holds when the update is written. It
// also rejects ids that are unknown or already removed.
Ou<void> manter_um_admin(Conexao &c, std::string_view id, const std::vector<Papel> &novos) {
    auto m = membro_ativo_por_id(c, id);
    if (!m)
        return erro(m.error());
    if (!*m)
        return erro("Membro não encontrado.");
    // The count matters only when an administrator is losing that role. Other members, and
    // administrators who keep it, pass straight away.
    if (!tem_papel((*m)->papeis, Papel::admin) || tem_papel(novos, Papel::admin))
        return {};
    // The roles are stored as a JSON array, which json_each unfolds. EXISTS counts a member once
    // however many entries match.
    auto q = Consulta::preparar(c, "SELECT count(*) FROM membros m WHERE m.removido_em IS NULL"
                                   " AND EXISTS (SELECT 1 FROM json_each(m.papeis) j"
                                   " WHERE j.value = 'admin')");
    if (!q)
        return erro(q.error());
    auto n = primeira_coluna_numero(*q);
    if (!n)
        return erro(n.error());
    // The member being changed is an active administrator and so is part of the count. With two,
    // one remains and the change passes; with one, nobody would be left.
    if (*n <= 1)
        return erro("Mantenha pelo menos um administrador na empresa.");
    return {};
}

// Replaces the whole role list and does not merge it with the old one. The list is normalized
// before the transaction starts, so an invalid one fails without taking a lock.
Ou<void> definir_papeis(Conexao &c, std::string_view id, const std::vector<Papel> &papeis) {
    auto normais = normalizar_papeis(papeis);
    if (!normais)
        return erro(normais.error());
    auto t = Transacao::iniciar(c);
    if (!t)
        return erro(t.error());
    if (auto r = manter_um_admin(c, id, *normais); !r)
        return r;
    // Needs no test for removal or for zero changed rows, because the guard has already found an
    // active member with this id in the same transaction.
    auto q = Consulta::preparar(c, "UPDATE membros SET papeis = ?1 WHERE id = ?2");
    if (!q)
        return erro(q.error());
    if (auto r = q->texto(1, papeis_para_texto(*normais)).texto(2, id).executar(); !r)
        return r;
    return t->confirmar();
}

Ou<void> remover_membro(Conexao &c, std::string_view id) {
    auto t = Transacao::iniciar(c);
    if (!t)
        return erro(t.error());
    // An empty list stands for losing every role, so removing the last administrator is refused by
    // the same rule as demoting them.
    if (auto r = manter_um_admin(c, id, {}); !r)
        return r;
    auto agora = agora_s();
    if (!agora)
        return erro(agora.error());
    // The row is marked, not deleted, because published versions refer to their member through a
    // foreign key. The name stays available for them.
    auto q = Consulta::preparar(c, "UPDATE membros SET removido_em = ?1 WHERE id = ?2");
    if (!q)
        return erro(q.error());
    if (auto r = q->inteiro(1, *agora).texto(2, id).executar(); !r)
        return r;
    // Lookup already ignores removed members, so this clears the digests that no longer serve. It
    // shares the commit with the mark, so both happen or neither does.
    auto d = Consulta::preparar(c, "DELETE FROM sessoes WHERE membro_id = ?1");
    if (!d)
        return erro(d.error());
    if (auto r = d->texto(1, id).executar(); !r)
        return r;
    return t->confirmar();
}

Ou<std::uint32_t> contar_membros_ativos(Conexao &c) {
    auto q = Consulta::preparar(c, "SELECT count(*) FROM membros WHERE removido_em IS NULL");
    if (!q)
        return erro(q.error());
    return primeira_coluna_numero(*q);
}

// Includes removed members, unlike contar_membros_ativos, so the two sizes can differ; removido_em
// tells them apart. Ties on creation time are settled by id.
Ou<std::vector<Membro>> listar_membros(Conexao &c) {
    auto q = Consulta::preparar(c, std::string("SELECT ") + colunas_membro +
                                       " FROM membros m ORDER BY m.criado_em, m.id");
    if (!q)
        return erro(q.error());
    return q->coletar(ler_membro);
}

} // namespace brindlecote::empresa
