// Every command the back end answers, with the arguments it reads and the answer it resolves
// with, so that `invoke` takes only a known name and its own arguments. The names are those of
// the back end's command table (a test reads that table and fails when the two differ). An
// answer the page checks before use is typed `unknown`: the page does not trust its shape.
import type { Lang } from '../analysis/bilingual';
import type { TreeEntryLike } from '../analysis/readers/fileChoice';
import type { McpStatus } from '../ai/mcp';
import type {
  Convite,
  Membro,
  Papel,
  ProjetoInfo,
  ServidorStatus,
  SessaoInfo,
  VersaoInfo,
} from '../company/api';
import type { Branch, Churn, CommitDetail, CommitPage } from '../studio/records';
import type { FolderInfo, RecentFolder } from '../studio/sources/local';

type NoArgs = Record<never, never>;

/**
 * What `file_save` answers: true when written, false when not (cancelled), or for a recorded
 * video the desktop wrote as the page recorded it, without re-encoding it smaller, why: an
 * element of its video tools is not installed (`missing` names it and its package), or the
 * re-encoding failed.
 */
export type SaveAnswer =
  | boolean
  | { reencoded: false; reason: 'missing'; missing: string }
  | { reencoded: false; reason: 'failed' };

interface Command<A, R> {
  args: A;
  answer: R;
}

export interface Commands {
  app_idioma: Command<{ lang: Lang }, null>;
  update_available: Command<NoArgs, unknown>;
  update_install: Command<NoArgs, unknown>;

  mcp_status: Command<NoArgs, McpStatus>;
  mcp_set: Command<{ on: boolean; until: string | null }, null>;
  mcp_publish: Command<{ name: string; snapshot: unknown }, boolean>;
  mcp_requests: Command<{ desde: number }, unknown>;
  mcp_request_set: Command<
    { id: string; desde: number; situacao: string; resultado: unknown; mensagem: string | null },
    unknown
  >;
  mcp_proposals: Command<NoArgs, unknown>;
  mcp_proposal_set: Command<
    {
      projeto: string;
      id: string;
      situacao: string;
      problemas: string[] | null;
      mensagem: string | null;
    },
    null
  >;

  folder_recent: Command<NoArgs, RecentFolder[]>;
  folder_reopen: Command<{ index: number }, FolderInfo>;
  folder_forget: Command<{ index: number }, null>;
  folder_tree: Command<{ id: number }, [TreeEntryLike[], boolean]>;
  folder_read: Command<{ id: number; paths: string[] }, Record<string, string>>;
  folder_pick: Command<NoArgs, FolderInfo | null>;

  git_branches: Command<{ id: number }, Branch[]>;
  git_log: Command<
    {
      id: number;
      branch: string | null;
      author: string | null;
      since: string | null;
      until: string | null;
      page: number;
    },
    CommitPage
  >;
  git_commit: Command<{ id: number; sha: string }, CommitDetail>;
  git_churn: Command<{ id: number; limit: number }, Churn>;

  github_config: Command<NoArgs, { enabled?: unknown } | null>;
  github_device_start: Command<NoArgs, unknown>;
  github_device_poll: Command<{ deviceCode: string }, unknown>;
  token_save: Command<{ token: string; own: boolean }, null>;
  token_load: Command<NoArgs, unknown>;
  token_clear: Command<NoArgs, null>;
  github_cli_status: Command<NoArgs, { status?: unknown } | null>;
  github_cli_token: Command<NoArgs, string>;

  /**
   * The raw bytes of the file; its name travels in the x-file-name header, a recorded video's
   * frame count in x-video-frames.
   */
  file_save: Command<Uint8Array, SaveAnswer>;
  /** How far a save sent with the x-save-id header has re-encoded its video; null once over. */
  file_save_progress: Command<{ save: string }, number | null>;
  /** Cancels a save sent with the x-save-id header; true when it was still running. */
  file_save_cancel: Command<{ save: string }, boolean>;

  empresa_entrar: Command<{ endereco: string; codigo: string; nome: string }, SessaoInfo>;
  empresa_eu: Command<NoArgs, SessaoInfo | null>;
  empresa_sair: Command<NoArgs, null>;
  empresa_projetos: Command<NoArgs, { projetos: ProjetoInfo[]; conectado: boolean }>;
  empresa_abrir: Command<
    { projeto: string },
    { arquivo: string; versao: VersaoInfo; conectado: boolean }
  >;
  empresa_publicar: Command<
    { projeto: string; nome: string; arquivo: string; base: number | null; forcar: boolean },
    number
  >;
  empresa_servidor_ligar: Command<
    { nomeEmpresa: string; nomeAdmin: string; porta: number | null },
    ServidorStatus
  >;
  empresa_servidor_status: Command<NoArgs, ServidorStatus>;
  empresa_servidor_desligar: Command<NoArgs, string | null>;
  empresa_membros: Command<NoArgs, Membro[]>;
  empresa_membro_papeis: Command<{ id: string; papeis: Papel[] }, null>;
  empresa_membro_remover: Command<{ id: string }, null>;
  empresa_convites: Command<NoArgs, Convite[]>;
  empresa_convite_criar: Command<{ papeis: Papel[] }, { codigo: string; expira_em: number }>;
  empresa_convite_revogar: Command<{ id: string }, null>;

  'plugin:opener|open_url': Command<{ url: string }, null>;
  'plugin:app|version': Command<NoArgs, string>;
}

export type CommandName = keyof Commands;
export type CommandArgs<C extends CommandName> = Commands[C]['args'];
export type CommandAnswer<C extends CommandName> = Commands[C]['answer'];

// Written out so that the names exist at run time too; the type makes it list each name once.
const everyCommand: Record<CommandName, true> = {
  app_idioma: true,
  update_available: true,
  update_install: true,
  mcp_status: true,
  mcp_set: true,
  mcp_publish: true,
  mcp_requests: true,
  mcp_request_set: true,
  mcp_proposals: true,
  mcp_proposal_set: true,
  folder_recent: true,
  folder_reopen: true,
  folder_forget: true,
  folder_tree: true,
  folder_read: true,
  folder_pick: true,
  git_branches: true,
  git_log: true,
  git_commit: true,
  git_churn: true,
  github_config: true,
  github_device_start: true,
  github_device_poll: true,
  token_save: true,
  token_load: true,
  token_clear: true,
  github_cli_status: true,
  github_cli_token: true,
  file_save: true,
  file_save_progress: true,
  file_save_cancel: true,
  empresa_entrar: true,
  empresa_eu: true,
  empresa_sair: true,
  empresa_projetos: true,
  empresa_abrir: true,
  empresa_publicar: true,
  empresa_servidor_ligar: true,
  empresa_servidor_status: true,
  empresa_servidor_desligar: true,
  empresa_membros: true,
  empresa_membro_papeis: true,
  empresa_membro_remover: true,
  empresa_convites: true,
  empresa_convite_criar: true,
  empresa_convite_revogar: true,
  'plugin:opener|open_url': true,
  'plugin:app|version': true,
};

export const commandNames = Object.keys(everyCommand) as CommandName[];
