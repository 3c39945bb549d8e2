// @vitest-environment jsdom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { sendLinksOutside } from './bridge';

afterEach(() => vi.unstubAllGlobals());

describe('sendLinksOutside', () => {
  // One listener for the whole file: it is never removed, as in the window.
  const opened: string[] = [];
  let installed = false;

  beforeAll(async () => {
    // Loaded once up front, so each click's lazy import settles within a few ticks.
    await import('./opener');
  });

  beforeEach(() => {
    opened.length = 0;
    if (!installed) {
      sendLinksOutside(document);
      installed = true;
    }
    vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
      if (url === '/ipc/plugin%3Aopener%7Copen_url')
        opened.push((JSON.parse(init.body as string) as { url: string }).url);
      return new Response('null', { status: 200 });
    });
    document.body.innerHTML = `
      <a id="out" href="https://example.org/docs?a=1">out</a>
      <a id="plain" href="http://example.org/">plain</a>
      <a id="blank" href="https://example.org/new" target="_blank"><span><img id="pic" alt=""></span></a>
      <a id="same" href="/privacidade">same</a>
      <a id="abs-same" href="${location.origin}/studio">abs same</a>
      <a id="mail" href="mailto:eu@example.org">mail</a>
      <a id="nohref">none</a>
      <p id="text">text</p>`;
  });

  function click(id: string): boolean {
    const event = new MouseEvent('click', { bubbles: true, cancelable: true });
    document.getElementById(id)!.dispatchEvent(event);
    return event.defaultPrevented;
  }

  async function settle() {
    for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
  }

  it.each([
    ['out', true, 'https://example.org/docs?a=1'],
    ['plain', true, 'http://example.org/'],
    ['blank', true, 'https://example.org/new'],
    ['pic', true, 'https://example.org/new'],
    ['same', false, null],
    ['abs-same', false, null],
    ['mail', false, null],
    ['nohref', false, null],
    ['text', false, null],
  ])('click on #%s: intercepted %s', async (id, intercepted, address) => {
    expect(click(id)).toBe(intercepted);
    await settle();
    expect(opened).toEqual(address ? [address] : []);
  });

  it('a click on a text node inside an outside anchor is intercepted too', async () => {
    const text = document.getElementById('out')!.firstChild!;
    const event = new MouseEvent('click', { bubbles: true, cancelable: true });
    text.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    await settle();
    expect(opened).toEqual(['https://example.org/docs?a=1']);
  });
});
