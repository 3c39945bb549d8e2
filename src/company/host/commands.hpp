// The host side's page commands: turning the company server on and off with its status, and
// administering members and invitations on the host's own store connection. Each runs as one
// job on the blocking pool and rejects with a Portuguese sentence or "interno".
#pragma once

#include "ipc/dispatch.hpp"

namespace brindlecote {

// empresa_servidor_ligar {nomeEmpresa, nomeAdmin, porta}: ServidorStatus.
void empresa_servidor_ligar_command(Call &c);
// empresa_servidor_status: ServidorStatus.
void empresa_servidor_status_command(Call &c);
// empresa_servidor_desligar: null, or the text of a failed start-at-login change.
void empresa_servidor_desligar_command(Call &c);
void empresa_membros_command(Call &c);
void empresa_membro_papeis_command(Call &c);
void empresa_membro_remover_command(Call &c);
void empresa_convites_command(Call &c);
void empresa_convite_criar_command(Call &c);
void empresa_convite_revogar_command(Call &c);

// The host rows of the command table, taken by the application's table and dispatched by the
// company tests.
inline constexpr Command company_host_commands[] = {
    {"empresa_servidor_ligar", Mode::task, &empresa_servidor_ligar_command},
    {"empresa_servidor_status", Mode::task, &empresa_servidor_status_command},
    {"empresa_servidor_desligar", Mode::task, &empresa_servidor_desligar_command},
    {"empresa_membros", Mode::task, &empresa_membros_command},
    {"empresa_membro_papeis", Mode::task, &empresa_membro_papeis_command},
    {"empresa_membro_remover", Mode::task, &empresa_membro_remover_command},
    {"empresa_convites", Mode::task, &empresa_convites_command},
    {"empresa_convite_criar", Mode::task, &empresa_convite_criar_command},
    {"empresa_convite_revogar", Mode::task, &empresa_convite_revogar_command},
};

} // namespace brindlecote
