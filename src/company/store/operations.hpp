// The store's operations on members and sessions, invitations, and published projects. Each
// takes an open connection that the caller guards for the whole call; multi-statement writes
// run in their own IMMEDIATE transaction, so they change everything or nothing. Failures come
// back as texts (ours, in Portuguese, or the database's message).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "company/store/records.hpp"
#include "company/store/sqlite.hpp"

namespace brindlecote::company {

// --- members and sessions ---

struct MemberAndSession {
    Membro member;
    std::string token; // 64 hex characters; never stored, only its digest
};

// The active member signed in with `token`, or none.
[[nodiscard]] Result<std::optional<Membro>> sessao_por_token(Connection &c, std::string_view token);
// Inserts a member and its first session. Runs inside the caller's transaction, never its own.
[[nodiscard]] Result<MemberAndSession> criar_membro_e_sessao(Connection &c, std::string_view nome,
                                                             const std::vector<Papel> &papeis,
                                                             std::int64_t now);
// The active member with that id, or none ("no row").
[[nodiscard]] Result<std::optional<Membro>> membro_ativo_por_id(Connection &c, std::string_view id);
// Fails when giving member `id` the roles `new_roles` would leave the company without an active
// administrator, or when there is no such active member.
[[nodiscard]] Result<void> manter_um_admin(Connection &c, std::string_view id,
                                           const std::vector<Papel> &new_roles);
[[nodiscard]] Result<void> definir_papeis(Connection &c, std::string_view id,
                                          const std::vector<Papel> &papeis);
// Stamps the removal time and deletes every session of the member.
[[nodiscard]] Result<void> remover_membro(Connection &c, std::string_view id);
[[nodiscard]] Result<std::uint32_t> contar_membros_ativos(Connection &c);
// Every member, removed ones included, by creation time then id.
[[nodiscard]] Result<std::vector<Membro>> listar_membros(Connection &c);

// --- invitations ---

inline constexpr std::int64_t invitation_validity_s = 604'800;
inline constexpr std::string_view invitation_alphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

struct CreatedInvitation {
    std::string codigo; // shown form "XXXX-XXXX"
    std::int64_t expira_em = 0;
};

// A redemption that made no member: the code's state as the code "invalido", "usado",
// "vencido" or "revogado", or any other code for a store failure (its text).
using ErroConvite = Failure;

[[nodiscard]] Result<CreatedInvitation>
criar_convite(Connection &c, const std::vector<Papel> &papeis, std::int64_t now);
// Redeems a code as typed (trimmed, hyphens removed, letters upper-cased) into a new member
// with the invitation's roles and a session, in one transaction.
[[nodiscard]] std::expected<MemberAndSession, ErroConvite>
usar_convite(Connection &c, std::string_view codigo, std::string_view nome, std::int64_t now);
// Keeps a revocation time already stored.
[[nodiscard]] Result<void> revogar_convite(Connection &c, std::string_view id);
[[nodiscard]] Result<std::vector<Convite>> listar_convites(Connection &c);

// --- projects and versions ---

// The refusals of `publicar_versao` when the member is gone or may not publish at this moment.
inline constexpr std::string_view publish_member_gone = "Membro não encontrado.";
inline constexpr std::string_view publish_role_missing = "Só quem é dev publica.";

// Adds the project's next version (1, 2, 3 ...) and renames the project; the member must be
// active and hold admin or dev at this moment (else `publish_member_gone` or
// `publish_role_missing`).
[[nodiscard]] Result<std::uint32_t> publicar_versao(Connection &c, std::string_view project_id,
                                                    std::string_view nome,
                                                    std::string_view member_id,
                                                    std::string_view file, std::int64_t now);
// Projects with their latest version, by name (ASCII case ignored) then id.
[[nodiscard]] Result<std::vector<ProjetoInfo>> listar_projetos_publicados(Connection &c);
// The file text of the highest-numbered version, or none.
[[nodiscard]] Result<std::optional<std::string>> ultima_versao(Connection &c,
                                                               std::string_view project_id);

struct LatestVersion {
    VersaoInfo versao;
    std::string arquivo;
};
// The highest-numbered version with its record, read together, or none.
[[nodiscard]] Result<std::optional<LatestVersion>>
latest_version_with_info(Connection &c, std::string_view project_id);

} // namespace brindlecote::company
