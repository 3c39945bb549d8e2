// Invitations: a one-time code (only its digest is stored), redemption into a member and a
// session in one transaction, revocation and the administrators' list.
#include <limits>

#include "company/store/database.hpp"
#include "company/store/operations.hpp"
#include "util/random.hpp"
#include "util/utf8.hpp"

namespace brindlecote::company {

namespace {

constexpr const char *invitation_columns =
    "id, papeis, criado_em, expira_em, usado_em, revogado_em";

std::span<const unsigned char> bytes(const Digest &r) {
    return {r.data(), r.size()};
}

Result<Convite> read_invitation(const Statement &q) {
    auto papeis = roles_from_text(q.column_text(1));
    if (!papeis)
        return std::unexpected(papeis.error());
    Convite c{q.column_text(0),    std::move(*papeis), q.column_integer(2),
              q.column_integer(3), std::nullopt,       std::nullopt};
    if (!q.column_is_null(4))
        c.usado_em = q.column_integer(4);
    if (!q.column_is_null(5))
        c.revogado_em = q.column_integer(5);
    return c;
}

} // namespace

Result<CreatedInvitation> criar_convite(Connection &c, const std::vector<Papel> &papeis,
                                        std::int64_t now) {
    auto normalised = normalizar_papeis(papeis);
    if (!normalised)
        return std::unexpected(normalised.error());
    if (now > std::numeric_limits<std::int64_t>::max() - invitation_validity_s)
        return fail("Data do convite inválida.");
    const std::int64_t expires = now + invitation_validity_s;
    // The source's own text, without the prefix of `chave_aleatoria`.
    auto entropy = random_bytes(8);
    if (!entropy)
        return fail(entropy.error().detail);
    std::string codigo;
    for (const char b : *entropy)
        codigo += invitation_alphabet[static_cast<unsigned char>(b) & 0x1F];
    auto id = chave_aleatoria(16);
    if (!id)
        return std::unexpected(id.error());
    auto q = Statement::prepare(c, "INSERT INTO convites (id, codigo_hash, papeis, criado_em,"
                                   " expira_em, usado_em, revogado_em)"
                                   " VALUES (?1, ?2, ?3, ?4, ?5, NULL, NULL)");
    if (!q)
        return std::unexpected(q.error());
    const Digest digest = resumo_sha256(codigo);
    if (auto r = q->text(1, *id)
                     .blob(2, bytes(digest))
                     .text(3, roles_to_text(*normalised))
                     .integer(4, now)
                     .integer(5, expires)
                     .execute();
        !r)
        return std::unexpected(r.error());
    return CreatedInvitation{codigo.substr(0, 4) + "-" + codigo.substr(4), expires};
}

std::expected<MemberAndSession, ErroConvite> usar_convite(Connection &c, std::string_view codigo,
                                                          std::string_view nome, std::int64_t now) {
    const std::string_view trimmed_name = trim_spaces(nome);
    std::string typed;
    for (const char ch : trim_spaces(codigo)) {
        if (ch == '-')
            continue;
        typed += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
    if (trimmed_name.empty() || typed.size() != 8 ||
        typed.find_first_not_of(invitation_alphabet) != std::string::npos)
        return fail("invalido");

    auto t = Transaction::begin(c);
    if (!t)
        return std::unexpected(t.error());
    auto q = Statement::prepare(c, std::string("SELECT ") + invitation_columns +
                                       " FROM convites WHERE codigo_hash = ?1");
    if (!q)
        return std::unexpected(q.error());
    const Digest digest = resumo_sha256(typed);
    q->blob(1, bytes(digest));
    auto line = q->step();
    if (!line)
        return std::unexpected(line.error());
    if (!*line)
        return fail("invalido");
    auto invitation = read_invitation(*q);
    if (!invitation)
        return std::unexpected(invitation.error());
    if (invitation->revogado_em)
        return fail("revogado");
    if (invitation->usado_em)
        return fail("usado");
    if (now >= invitation->expira_em)
        return fail("vencido");

    auto joined = criar_membro_e_sessao(c, trimmed_name, invitation->papeis, now);
    if (!joined)
        return std::unexpected(joined.error());
    auto u = Statement::prepare(c, "UPDATE convites SET usado_em = ?1 WHERE id = ?2");
    if (!u)
        return std::unexpected(u.error());
    if (auto r = u->integer(1, now).text(2, invitation->id).execute(); !r)
        return std::unexpected(r.error());
    if (auto r = t->commit(); !r)
        return std::unexpected(r.error());
    return std::move(*joined);
}

Result<void> revogar_convite(Connection &c, std::string_view id) {
    auto now = agora_s();
    if (!now)
        return std::unexpected(now.error());
    auto q = Statement::prepare(
        c, "UPDATE convites SET revogado_em = coalesce(revogado_em, ?1) WHERE id = ?2");
    if (!q)
        return std::unexpected(q.error());
    if (auto r = q->integer(1, *now).text(2, id).execute(); !r)
        return r;
    if (changed_rows(c) == 0)
        return fail("Convite não encontrado.");
    return {};
}

Result<std::vector<Convite>> listar_convites(Connection &c) {
    auto q = Statement::prepare(c, std::string("SELECT ") + invitation_columns +
                                       " FROM convites ORDER BY criado_em, id");
    if (!q)
        return std::unexpected(q.error());
    return q->collect(read_invitation);
}

} // namespace brindlecote::company
