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

#include "empresa/store/registros.hpp"
#include "empresa/store/sqlite.hpp"

namespace brindlecote::empresa {

// --- members and sessions ---

struct MembroESessao {
    Membro membro;
    std::string token; // 64 hex characters; never stored, only its digest
};

// The active member signed in with `token`, or none.
[[nodiscard]] Ou<std::optional<Membro>> sessao_por_token(Conexao &c, std::string_view token);
// Inserts a member and its first session. Runs inside the caller's transaction, never its own.
[[nodiscard]] Ou<MembroESessao> criar_membro_e_sessao(Conexao &c, std::string_view nome,
                                                      const std::vector<Papel> &papeis,
                                                      std::int64_t agora);
// The active member with that id, or none ("no row").
[[nodiscard]] Ou<std::optional<Membro>> membro_ativo_por_id(Conexao &c, std::string_view id);
// Fails when giving member `id` the roles `novos` would leave the company without an active
// administrator, or when there is no such active member.
[[nodiscard]] Ou<void> manter_um_admin(Conexao &c, std::string_view id,
                                       const std::vector<Papel> &novos);
[[nodiscard]] Ou<void> definir_papeis(Conexao &c, std::string_view id,
                                      const std::vector<Papel> &papeis);
// Stamps the removal time and deletes every session of the member.
[[nodiscard]] Ou<void> remover_membro(Conexao &c, std::string_view id);
[[nodiscard]] Ou<std::uint32_t> contar_membros_ativos(Conexao &c);
// Every member, removed ones included, by creation time then id.
[[nodiscard]] Ou<std::vector<Membro>> listar_membros(Conexao &c);

// --- invitations ---

inline constexpr std::int64_t validade_convite_s = 604'800;
inline constexpr std::string_view alfabeto_convite = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

struct ConviteCriado {
    std::string codigo; // shown form "XXXX-XXXX"
    std::int64_t expira_em = 0;
};

// A redemption that made no member: the code's state, or a failure text.
enum class MotivoConvite { invalido, usado, vencido, revogado, falha };
struct ErroConvite {
    MotivoConvite motivo;
    std::string texto; // set for `falha`
};

[[nodiscard]] Ou<ConviteCriado> criar_convite(Conexao &c, const std::vector<Papel> &papeis,
                                              std::int64_t agora);
// Redeems a code as typed (trimmed, hyphens removed, letters upper-cased) into a new member
// with the invitation's roles and a session, in one transaction.
[[nodiscard]] std::expected<MembroESessao, ErroConvite>
usar_convite(Conexao &c, std::string_view codigo, std::string_view nome, std::int64_t agora);
// Keeps a revocation time already stored.
[[nodiscard]] Ou<void> revogar_convite(Conexao &c, std::string_view id);
[[nodiscard]] Ou<std::vector<Convite>> listar_convites(Conexao &c);

// --- projects and versions ---

// Adds the project's next version (1, 2, 3 ...) and renames the project; the member must be
// active and hold admin or dev at this moment.
[[nodiscard]] Ou<std::uint32_t> publicar_versao(Conexao &c, std::string_view projeto_id,
                                                std::string_view nome, std::string_view membro_id,
                                                std::string_view arquivo, std::int64_t agora);
// Projects with their latest version, by name (ASCII case ignored) then id.
[[nodiscard]] Ou<std::vector<ProjetoInfo>> listar_projetos_publicados(Conexao &c);
// The file text of the highest-numbered version, or none.
[[nodiscard]] Ou<std::optional<std::string>> ultima_versao(Conexao &c,
                                                           std::string_view projeto_id);

} // namespace brindlecote::empresa
