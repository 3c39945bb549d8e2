// Invitations: a one-time code (only its digest is stored), redemption into a member and a
// session in one transaction, revocation and the administrators' list.
#include <limits>

#include "empresa/store/banco.hpp"
#include "empresa/store/operacoes.hpp"
#include "util/utf8.hpp"

namespace brindlecote::empresa {

namespace {

// ler_convite reads these columns by position, so a change of order here must be made there as
// well.
constexpr const char *colunas_convite = "id, papeis, criado_em, expira_em, usado_em, revogado_em";

// Only a view: the digest must outlive its use by the query, which is why callers keep it in a
// named local.
std::span<const unsigned char> bytes(const Resumo &r) { return {r.data(), r.size()}; }

// NULL in the last two columns becomes an empty optional, meaning not used or not revoked. Roles
// that cannot be parsed make the whole read fail.
Ou<Convite> ler_convite(const Consulta &q) {
    auto papeis = papeis_de_texto(q.col_texto(1));
    if (!papeis)
        return erro(papeis.error());
    Convite c{q.col_texto(0), std::move(*papeis), q.col_inteiro(2), q.col_inteiro(3),
              std::nullopt, std::nullopt};
    if (!q.col_nula(4))
        c.usado_em = q.col_inteiro(4);
    if (!q.col_nula(5))
        c.revogado_em = q.col_inteiro(5);
    return c;
}

std::unexpected<ErroConvite> recusa(MotivoConvite m, std::string texto = {}) {
    return std::unexpected(ErroConvite{m, std::move(texto)});
}

} // namespace

// Returns the readable code, which cannot be recovered later because the row holds only its
// digest.
Ou<ConviteCriado> criar_convite(Conexao &c, const std::vector<Papel> &papeis, std::int64_t agora) {
    auto normais = normalizar_papeis(papeis);
    if (!normais)
        return erro(normais.error());
    // Tested before the addition, since signed overflow is undefined behaviour.
    if (agora > std::numeric_limits<std::int64_t>::max() - validade_convite_s)
        return erro("Data do convite inválida.");
    const std::int64_t expira = agora + validade_convite_s;
    auto aleatorio = bytes_aleatorios(8);
    if (!aleatorio)
        return erro(aleatorio.error());
    std::string codigo;
    // The mask keeps five bits, giving an index from 0 to 31: byte 0xE3 selects entry 3. As 256 is
    // a multiple of 32, each index is equally likely. The alphabet therefore needs 32 entries.
    for (const char b : *aleatorio)
        codigo += alfabeto_convite[static_cast<unsigned char>(b) & 0x1F];
    auto id = chave_aleatoria(16);
    if (!id)
        return erro(id.error());
    auto q = Consulta::preparar(c, "INSERT INTO convites (id, codigo_hash, papeis, criado_em,"
                                   " expira_em, usado_em, revogado_em)"
                                   " VALUES (?1, ?2, ?3, ?4, ?5, NULL, NULL)");
    if (!q)
        return erro(q.error());
    // The digest covers the eight characters without the dash, which is added only to the returned
    // text. usar_convite must reduce its input to the same form or no row will match.
    const Resumo resumo = resumo_sha256(codigo);
    if (auto r = q->texto(1, *id)
                     .blob(2, bytes(resumo))
                     .texto(3, papeis_para_texto(*normais))
                     .inteiro(4, agora)
                     .inteiro(5, expira)
                     .executar();
        !r)
        return erro(r.error());
    return ConviteCriado{codigo.substr(0, 4) + "-" + codigo.substr(4), expira};
}

// Redeems a code by checking it, creating the member and session, and marking the invitation used,
// with one commit at the end. Each refusal carries a reason, and only falha comes with a text.
std::expected<MembroESessao, ErroConvite> usar_convite(Conexao &c, std::string_view codigo,
                                                       std::string_view nome, std::int64_t agora) {
    const std::string_view nome_aparado = trim_spaces(nome);
    std::string normal;
    // Spaces around the code, dashes and lower case are forgiven: " abcd-efgh " becomes
    // "ABCDEFGH".
    for (const char ch : trim_spaces(codigo)) {
        if (ch == '-')
            continue;
        normal += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
    // Malformed input is turned away before the database is touched. An empty name gives the same
    // reason as a bad code.
    if (nome_aparado.empty() || normal.size() != 8 ||
        normal.find_first_not_of(alfabeto_convite) != std::string::npos)
        return recusa(MotivoConvite::invalido);

    // The state check and the update share this transaction, so one code cannot be redeemed twice
    // by simultaneous requests.
    auto t = Transacao::iniciar(c);
    if (!t)
        return recusa(MotivoConvite::falha, t.error());
    auto q = Consulta::preparar(c, std::string("SELECT ") + colunas_convite +
                                       " FROM convites WHERE codigo_hash = ?1");
    if (!q)
        return recusa(MotivoConvite::falha, q.error());
    const Resumo resumo = resumo_sha256(normal);
    q->blob(1, bytes(resumo));
    auto linha = q->passo();
    if (!linha)
        return recusa(MotivoConvite::falha, linha.error());
    if (!*linha)
        return recusa(MotivoConvite::invalido);
    auto convite = ler_convite(*q);
    if (!convite)
        return recusa(MotivoConvite::falha, convite.error());
    // The order decides which reason is reported: an invitation both revoked and expired counts as
    // revoked. Expiry is exclusive, so with expira_em at 1000 the code works at 999 and fails at
    // 1000.
    if (convite->revogado_em)
        return recusa(MotivoConvite::revogado);
    if (convite->usado_em)
        return recusa(MotivoConvite::usado);
    if (agora >= convite->expira_em)
        return recusa(MotivoConvite::vencido);

    // Opens no transaction of its own and relies on the one above. The roles come from the stored
    // invitation, never from the person redeeming it.
    auto novo = criar_membro_e_sessao(c, nome_aparado, convite->papeis, agora);
    if (!novo)
        return recusa(MotivoConvite::falha, novo.error());
    auto u = Consulta::preparar(c, "UPDATE convites SET usado_em = ?1 WHERE id = ?2");
    if (!u)
        return recusa(MotivoConvite::falha, u.error());
    if (auto r = u->inteiro(1, agora).texto(2, convite->id).executar(); !r)
        return recusa(MotivoConvite::falha, r.error());
    if (auto r = t->confirmar(); !r)
        return recusa(MotivoConvite::falha, r.error());
    // The session token leaves only after the commit succeeded, so nobody receives one for a
    // member that was not saved.
    return std::move(*novo);
}

Ou<void> revogar_convite(Conexao &c, std::string_view id) {
    auto agora = agora_s();
    if (!agora)
        return erro(agora.error());
    // coalesce keeps the first revocation time, so revoking again succeeds without moving the
    // date. The row still counts as changed, which leaves zero changes to mean an unknown id. Used
    // invitations can be revoked too; their member is not affected.
    auto q = Consulta::preparar(
        c, "UPDATE convites SET revogado_em = coalesce(revogado_em, ?1) WHERE id = ?2");
    if (!q)
        return erro(q.error());
    if (auto r = q->inteiro(1, *agora).texto(2, id).executar(); !r)
        return r;
    if (linhas_alteradas(c) == 0)
        return erro("Convite não encontrado.");
    return {};
}

// Returns used, revoked and expired invitations as well. The id breaks ties between those created
// in the same second, keeping the order stable.
Ou<std::vector<Convite>> listar_convites(Conexao &c) {
    auto q = Consulta::preparar(c, std::string("SELECT ") + colunas_convite +
                                       " FROM convites ORDER BY criado_em, id");
    if (!q)
        return erro(q.error());
    return q->coletar(ler_convite);
}

} // namespace brindlecote::empresa
