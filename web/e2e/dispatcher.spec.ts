// The dispatcher's argument rules end to end: from the page, over the command channel, through
// the real table, back as the page's resolve or reject.
import { callCommand, expect, test } from './fixtures';

const lang = (reason: string) => `invalid args \`lang\` for command \`app_idioma\`: ${reason}`;

test('names, argument kinds and payloads', async ({ desktopPage }) => {
  const cases: {
    what: string;
    command: string;
    args?: unknown;
    bytes?: number[];
    rawBody?: string;
    ok: boolean;
    value: unknown;
  }[] = [
    { what: 'a known command', command: 'app_idioma', args: { lang: 'pt' }, ok: true, value: null },
    {
      what: 'members it does not name are ignored',
      command: 'app_idioma',
      args: { lang: 'en', own: true, extra: [1, 2] },
      ok: true,
      value: null,
    },
    { what: 'case', command: 'Token_save', ok: false, value: 'Command Token_save not found' },
    {
      what: 'trailing blank',
      command: 'token_save ',
      ok: false,
      value: 'Command token_save  not found',
    },
    { what: 'a prefix', command: 'token', ok: false, value: 'Command token not found' },
    {
      what: 'non-ASCII name',
      command: 'app_idiomá',
      ok: false,
      value: 'Command app_idiomá not found',
    },
    {
      what: 'absent',
      command: 'app_idioma',
      args: {},
      ok: false,
      value: lang('command app_idioma missing required key lang'),
    },
    {
      what: 'null is not a text',
      command: 'app_idioma',
      args: { lang: null },
      ok: false,
      value: lang('invalid type: null, expected a string'),
    },
    {
      what: 'bad type',
      command: 'app_idioma',
      args: { lang: 5 },
      ok: false,
      value: lang('invalid type: integer `5`, expected a string'),
    },
    {
      what: 'boolean',
      command: 'app_idioma',
      args: { lang: true },
      ok: false,
      value: lang('invalid type: boolean `true`, expected a string'),
    },
    {
      what: 'array payload',
      command: 'app_idioma',
      args: ['pt'],
      ok: false,
      value: lang('command app_idioma missing required key lang'),
    },
    {
      what: 'raw bytes to a JSON command',
      command: 'app_idioma',
      bytes: [0x7b, 0x7d, 0xff, 0],
      ok: false,
      value: lang(
        'command app_idioma expected a value for key lang but the IPC call used a bytes payload',
      ),
    },
    {
      what: 'a body that is not JSON',
      command: 'app_idioma',
      rawBody: '{"lang":',
      ok: false,
      value: "the IPC call's body is not valid JSON",
    },
    {
      what: 'nesting deeper than the cap',
      command: 'app_idioma',
      rawBody: '{"lang":"pt","x":' + '['.repeat(300) + ']'.repeat(300) + '}',
      ok: false,
      value: "the IPC call's body is not valid JSON",
    },
  ];
  for (const c of cases) {
    const outcome = await callCommand(desktopPage, c.command, c.args ?? {}, {
      ...(c.bytes ? { bytes: c.bytes } : {}),
      ...(c.rawBody !== undefined ? { rawBody: c.rawBody } : {}),
    });
    expect({ what: c.what, ok: outcome.ok, value: outcome.value }).toEqual({
      what: c.what,
      ok: c.ok,
      value: c.value,
    });
    expect(outcome.status, c.what).toBe(c.ok ? 200 : 400);
  }
});

test('many calls in flight are each answered once', async ({ desktopPage }) => {
  const outcomes = await desktopPage.evaluate(async () => {
    const calls = Array.from({ length: 40 }, (_, i) =>
      fetch('/ipc/' + (i % 2 ? 'app_idioma' : 'nope'), {
        method: 'POST',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ lang: i % 4 ? 'pt' : 'en' }),
      }).then(async (r) => `${r.status} ${await r.text()}`),
    );
    return Promise.all(calls);
  });
  outcomes.forEach((o, i) => {
    expect(o).toBe(i % 2 ? '200 null' : '400 "Command nope not found"');
  });
});
