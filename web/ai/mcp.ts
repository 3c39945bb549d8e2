// The page's access to the AI integration's switch and status, and the configuration snippet
// that makes an assistant start this program as its MCP server. Light on purpose: the desktop
// shell loads it at start; the project snapshot lives in ./snapshot, loaded with the studio.
import { invoke } from '../shell/bridge';

export const MCP_OFF_EVENT = 'brindlecote:mcp-off';
export const MCP_CHANGED_EVENT = 'brindlecote:mcp-changed';

/** One line of the integration's audit log. */
export interface AuditEntry {
  em?: unknown;
  ferramenta?: unknown;
  projeto?: unknown;
  situacao?: unknown;
  mensagem?: unknown;
}

/** The integration's status as the back end gives it. */
export interface McpStatus {
  ligado: boolean;
  comando: string;
  /** What a server started from `comando` needs in its environment to find this app's folder. */
  ambiente?: Record<string, string>;
  registro: AuditEntry[];
}

export function mcpStatus(): Promise<McpStatus> {
  return invoke('mcp_status');
}

/**
 * Turns the integration on until `until` (an ISO date-time) or off. Turning off first tells the
 * page, so the AI loses its permission even when the back end then fails.
 */
export async function setMcp(on: boolean, until: string | null): Promise<unknown> {
  if (!on) window.dispatchEvent(new CustomEvent(MCP_OFF_EVENT));
  const result = await invoke('mcp_set', { on, until });
  window.dispatchEvent(new CustomEvent(MCP_CHANGED_EVENT));
  return result;
}

/**
 * The text an assistant's MCP configuration takes to start `command` as its server. Assistants
 * start servers with a pared-down environment, so the settings that lead the server to this
 * app's exchange folder go with it.
 */
export function mcpConfig(command: string, environment: Record<string, string> = {}): string {
  const server: { command: string; args: string[]; env?: Record<string, string> } = {
    command,
    args: ['--mcp'],
  };
  if (Object.keys(environment).length > 0) server.env = { ...environment };
  return JSON.stringify({ mcpServers: { brindlecote: server } }, null, 2);
}
