// The member side's page commands: joining, refreshing and leaving a company, and listing,
// opening and publishing its presentations. Each runs as one job on the blocking pool and
// rejects with {"codigo": code}; none hands the session token to the page. A secret store that
// cannot be read or written (a locked keyring, no Secret Service) is "keyring" wherever the
// command needs the session: it is not "no company".
#pragma once

#include "ipc/dispatch.hpp"

namespace brindlecote {

// empresa_entrar {endereco, codigo, nome}: SessaoInfo with conectado true.
void empresa_entrar_command(Call &c);
// empresa_eu: null in no company, else SessaoInfo; "keyring" when the stored session
// could not be read.
void empresa_eu_command(Call &c);
// empresa_sair: null; the server is not contacted. "keyring" when the session could not be
// forgotten (it would come back once the keyring answers).
void empresa_sair_command(Call &c);
// empresa_projetos: {"projetos": [ProjetoInfo], "conectado": bool}.
void empresa_projetos_command(Call &c);
// empresa_abrir {projeto}: {"arquivo": text, "versao": VersaoInfo, "conectado": bool}.
void empresa_abrir_command(Call &c);
// empresa_publicar {projeto, nome, arquivo, base, forcar}: the new version's number.
void empresa_publicar_command(Call &c);

// The member rows of the command table, taken by the application's table and dispatched by
// the company tests.
inline constexpr Command company_member_commands[] = {
    {"empresa_entrar", Mode::task, &empresa_entrar_command},
    {"empresa_eu", Mode::task, &empresa_eu_command},
    {"empresa_sair", Mode::task, &empresa_sair_command},
    {"empresa_projetos", Mode::task, &empresa_projetos_command},
    {"empresa_abrir", Mode::task, &empresa_abrir_command},
    {"empresa_publicar", Mode::task, &empresa_publicar_command},
};

} // namespace brindlecote
