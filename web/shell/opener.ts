// The shell's opener command, loaded on the first outside link. The shell answers it itself
// (https and mailto addresses only), outside the command table.
import { invoke } from './bridge';

export async function openUrl(url: string): Promise<void> {
  await invoke('plugin:opener|open_url', { url });
}
