// The desktop bridge as the company screens' tests stand it in: each command answers what the
// test put in `answers` (a value, a function of the arguments, or an Error, which rejects with
// its message as the back end's refusals do), and every call is recorded in `calls`.
// Use: vi.mock('../shell/bridge', () => import('./__fixtures__/bridge'));
type Answer = unknown | ((args: Record<string, unknown>) => unknown);

export const answers = new Map<string, Answer>();
export const calls: [string, Record<string, unknown>][] = [];

export const isDesktop = () => false;

export function invoke(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
  calls.push([command, args]);
  const a = answers.get(command);
  const value = typeof a === 'function' ? (a as (x: typeof args) => unknown)(args) : a;
  return value instanceof Error ? Promise.reject(value.message) : Promise.resolve(value);
}

export function resetBridge() {
  answers.clear();
  calls.length = 0;
}
