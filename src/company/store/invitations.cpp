// Invitations: a one-time code (only its digest is stored), redemption into a member and a
// session in one transaction, revocation and the administrators' list.
#include <limits>

#include "company/store/database.hpp"
#include "company/store/operations.hpp"
#include "util/random.hpp"
#include "util/utf8.hpp"

namespace brindlecote::company {

namespace {

// read_invitation reads these columns by position, 0 for id to 5 for revogado_em, so a change of
// order here must be made there too.
constexpr const char *invitation_columns =
    "id, papeis, criado_em, expira_em, usado_em, revogado_em";

// Gives a view into the digest's own memory without copying it, so the Digest has to be a named
// local that outlives the use of the span.
std::span<const unsigned char> bytes(const Digest &r) {
    return {r.data(), r.size()};
}

Result<Convite> read_invitation(const Statement &q) {
    BRINDLECOTE_TRY(papeis, roles_from_text(q.column_text(1)));
    Convite c{q.column_text(0),    std::move(papeis), q.column_integer(2),
              q.column_integer(3), std::nullopt,      std::nullopt};
    // NULL means the event has not happened. SQLite turns NULL into 0 when it is read as an
    // integer, so without this test an unused invitation would look used at second 0.
    if (!q.column_is_null(4))
        c.usado_em = q.column_integer(4);
    if (!q.column_is_null(5))
        c.revogado_em = q.column_integer(5);
    return c;
}

} // namespace

Result<CreatedInvitation> criar_convite(Connection &c, const std::vector<Papel> &papeis,
                                        std::int64_t now) {
    BRINDLECOTE_TRY(normalised, normalizar_papeis(papeis));
    // The limit is compared by subtraction because adding first could overflow a signed integer,
    // which is undefined behaviour.
    if (now > std::numeric_limits<std::int64_t>::max() - invitation_validity_s)
        return fail("Data do convite inválida.");
    const std::int64_t expires = now + invitation_validity_s;
    // The source's own text, without the prefix of `chave_aleatoria`.
    auto entropy = random_bytes(8);
    if (!entropy)
        return fail(entropy.error().detail);
    std::string codigo;
    // The alphabet has 32 symbols and the mask keeps the low five bits, so each symbol is equally
    // likely: byte 0x2A gives index 10, 'A', and 0xFF gives 31, 'Z'. Eight bytes make eight
    // symbols.
    for (const char b : *entropy)
        codigo += invitation_alphabet[static_cast<unsigned char>(b) & 0x1F];
    BRINDLECOTE_TRY(id, chave_aleatoria(16));
    BRINDLECOTE_TRY(
        q, Statement::prepare(c, "INSERT INTO convites (id, codigo_hash, papeis, criado_em,"
                                 " expira_em, usado_em, revogado_em)"
                                 " VALUES (?1, ?2, ?3, ?4, ?5, NULL, NULL)"));
    // The digest covers the eight symbols without the hyphen, the same form usar_convite rebuilds
    // from what was typed; hashing the shown form would make every redemption miss.
    const Digest digest = resumo_sha256(codigo);
    BRINDLECOTE_CHECK(q.text(1, id)
                          .blob(2, bytes(digest))
                          .text(3, roles_to_text(normalised))
                          .integer(4, now)
                          .integer(5, expires)
                          .execute());
    return CreatedInvitation{codigo.substr(0, 4) + "-" + codigo.substr(4), expires};
}

std::expected<MemberAndSession, ErroConvite> usar_convite(Connection &c, std::string_view codigo,
                                                          std::string_view nome, std::int64_t now) {
    const std::string_view trimmed_name = trim_spaces(nome);
    std::string typed;
    // Brings the typed code to the hashed form: "abcd-2345" becomes "ABCD2345". A hyphen may stand
    // anywhere, but I, L, O and U are outside the alphabet and are refused below.
    for (const char ch : trim_spaces(codigo)) {
        if (ch == '-')
            continue;
        typed += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
    if (trimmed_name.empty() || typed.size() != 8 ||
        typed.find_first_not_of(invitation_alphabet) != std::string::npos)
        return fail("invalido");

    // The IMMEDIATE transaction spans the lookup and the update of usado_em, so two redemptions of
    // one code cannot both find it unused.
    BRINDLECOTE_TRY(t, Transaction::begin(c));
    BRINDLECOTE_TRY(q, Statement::prepare(c, std::string("SELECT ") + invitation_columns +
                                                 " FROM convites WHERE codigo_hash = ?1"));
    const Digest digest = resumo_sha256(typed);
    q.blob(1, bytes(digest));
    BRINDLECOTE_TRY(line, q.step());
    if (!line)
        return fail("invalido");
    BRINDLECOTE_TRY(invitation, read_invitation(q));
    // The order decides the answer when several states hold: revoked comes before used, and used
    // before expired.
    if (invitation.revogado_em)
        return fail("revogado");
    if (invitation.usado_em)
        return fail("usado");
    // The expiry second itself is already too late: a code made at 1,000 expires at 605,800 and
    // last works at 605,799.
    if (now >= invitation.expira_em)
        return fail("vencido");

    BRINDLECOTE_TRY(joined, criar_membro_e_sessao(c, trimmed_name, invitation.papeis, now));
    BRINDLECOTE_TRY(u, Statement::prepare(c, "UPDATE convites SET usado_em = ?1 WHERE id = ?2"));
    BRINDLECOTE_CHECK(u.integer(1, now).text(2, invitation.id).execute());
    BRINDLECOTE_CHECK(t.commit());
    return joined;
}

Result<void> revogar_convite(Connection &c, std::string_view id) {
    BRINDLECOTE_TRY(now, agora_s());
    BRINDLECOTE_TRY(
        q, Statement::prepare(
               c, "UPDATE convites SET revogado_em = coalesce(revogado_em, ?1) WHERE id = ?2"));
    // coalesce writes the old time back on a repeated revocation, and SQLite still counts that row
    // as changed, so zero changed rows means that the id does not exist.
    if (auto r = q.integer(1, now).text(2, id).execute(); !r)
        return r;
    if (changed_rows(c) == 0)
        return fail("Convite não encontrado.");
    return {};
}

Result<std::vector<Convite>> listar_convites(Connection &c) {
    BRINDLECOTE_TRY(q, Statement::prepare(c, std::string("SELECT ") + invitation_columns +
                                                 " FROM convites ORDER BY criado_em, id"));
    return q.collect(read_invitation);
}

} // namespace brindlecote::company
