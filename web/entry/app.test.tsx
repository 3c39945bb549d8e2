// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BuildingSceneProps } from '../building/view/scene';
import { endlessAnswer, fixtureAnswer } from './__fixtures__/answers';
import { maxResidents } from './building';

// The 3-D scene stands in as a list of its flats and the view it was given.
vi.mock('../building/view/scene', () => ({
  BuildingScene: (props: BuildingSceneProps) => (
    <div data-testid="scene" data-view={JSON.stringify(props.view)} data-weather={props.weather}>
      {props.flats.map((f) => (
        <button key={f.id} type="button" onClick={() => props.onSelect?.(f.id)}>
          {`scene:${f.id}`}
        </button>
      ))}
    </div>
  ),
}));
vi.mock('../building/view/models', () => ({
  preloadModels: () => undefined,
  furnitureUrl: (m: string) => m,
  characterUrl: (m: string) => m,
}));

// The studio's code arrives when the test lets it.
const studioGate = vi.hoisted(() => {
  let open: () => void = () => undefined;
  const ready = new Promise<void>((ok) => (open = ok));
  return { ready, open: () => open() };
});
vi.mock('../studio/studio', async () => {
  await studioGate.ready;
  return { Studio: () => <div data-testid="studio" /> };
});

const { App } = await import('./app');

function at(path: string) {
  history.replaceState(null, '', path);
}

beforeEach(() => {
  localStorage.clear();
  // A wide screen with a mouse and no wish for reduced motion.
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: query.includes('min-width'),
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
  }));
  vi.stubGlobal(
    'fetch',
    vi.fn(async (address: string) => {
      if (address.includes('user=crowd')) return new Response(crowdedAnswer);
      if (address.includes('user=octo&after=')) return endlessAnswer().response;
      const { status, body } = fixtureAnswer(address);
      return new Response(body, { status });
    }),
  );
});

// One apartment with more residents than the page takes.
const crowdedAnswer = JSON.stringify({
  owner: { login: 'crowd', name: '', avatarUrl: '' },
  total: 1,
  apartments: [
    {
      name: 'everything',
      language: { name: 'Go', color: '#00add8' },
      residents: Array.from({ length: maxResidents + 1 }, (_, i) => ({
        tech: `T${i}`,
        role: 'backend',
        color: '#00add8',
      })),
      url: 'https://github.com/crowd/everything',
      stars: 0,
      description: null,
    },
  ],
  next: null,
  fetched: 1,
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

// Generous waits: building the fixture's flats is slow while the whole suite runs in parallel.
const slow = { timeout: 10_000 };

const view = () => JSON.parse(screen.getByTestId('scene').dataset.view ?? 'null');

describe('App', () => {
  it('names the page after the login and steps into a flat after the flash', async () => {
    localStorage.setItem('lang', 'en');
    at('/octo');
    render(<App />);
    expect(document.title).toBe('@octo · Brindlecote');
    fireEvent.click(await screen.findByRole('button', { name: 'scene:blog' }, slow));
    expect(view()).toEqual({ mode: 'building', entering: 'blog' });
    await waitFor(() => expect(view()).toEqual({ mode: 'inside', id: 'blog' }), slow);
    expect(screen.getByRole('heading', { name: 'blog' })).toBeTruthy();
  });

  it('drops a flat’s pending steps when the route changes meanwhile', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    localStorage.setItem('lang', 'en');
    at('/octo');
    render(<App />);
    fireEvent.click(await screen.findByRole('button', { name: 'scene:blog' }, slow));
    // The same account again, from the header's form: a new route, the same flats.
    const field = screen.getByRole('textbox', { name: 'GitHub username' });
    fireEvent.submit(field.closest('form')!);
    await act(async () => vi.advanceTimersByTime(2000));
    expect(location.pathname).toBe('/octo');
    expect(view()).toEqual({ mode: 'building', entering: null });
    expect(document.querySelector('.bc-web-flash-on')).toBeNull();
  });

  it('offers the other language until the hint is closed, and keeps the choice', async () => {
    at('/demo');
    render(<App />);
    // jsdom's browser speaks English: the hint offers Portuguese, in Portuguese.
    fireEvent.click(screen.getByRole('button', { name: 'Fechar' }));
    expect(localStorage.getItem('langHintSeen')).toBe('1');
    expect(screen.queryByText('Não sabe inglês? Troque para português')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'PT' }));
    expect(localStorage.getItem('lang')).toBe('pt');
    expect(document.documentElement.lang).toBe('pt-BR');
    expect(screen.getByText('Exemplo: stacks e estados digitados à mão.')).toBeTruthy();
  });

  it('closes the language hint by itself after 15 seconds', async () => {
    vi.useFakeTimers();
    at('/');
    render(<App />);
    expect(screen.getByText('Não sabe inglês? Troque para português')).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(15_000));
    expect(screen.queryByText('Não sabe inglês? Troque para português')).toBeNull();
    expect(localStorage.getItem('langHintSeen')).toBe('1');
  });

  it('moves the weather on every 22 seconds until a kind is chosen', async () => {
    vi.useFakeTimers();
    localStorage.setItem('lang', 'en');
    at('/demo');
    render(<App />);
    const weather = () => screen.getByTestId('scene').dataset.weather;
    const seen = [weather()];
    for (let k = 0; k < 4; k++) {
      await act(async () => vi.advanceTimersByTime(22_000));
      seen.push(weather());
    }
    expect(seen).toEqual(['sun', 'clouds', 'rain', 'night', 'sun']);
    fireEvent.click(screen.getByRole('button', { name: 'Rain' }));
    await act(async () => vi.advanceTimersByTime(60_000));
    expect(weather()).toBe('rain');
    expect(screen.getByRole('button', { name: 'auto' }).getAttribute('aria-pressed')).toBe('false');
  });

  it.each([
    ['en', "@crowd's building came back too big to show here."],
    ['pt', 'O prédio de @crowd veio grande demais para mostrar aqui.'],
  ])('says in %s when an account’s answer is too large to show', async (lang, text) => {
    localStorage.setItem('lang', lang);
    at('/crowd');
    render(<App />);
    expect(await screen.findByRole('alert', {}, slow)).toHaveProperty('textContent', text);
  });

  it('keeps the building on show when the next one is too large to show', async () => {
    localStorage.setItem('lang', 'en');
    at('/octo');
    render(<App />);
    fireEvent.click(await screen.findByRole('button', { name: /Visit the next building/ }, slow));
    expect(
      await screen.findByRole('button', { name: /The next building is too big to show/ }, slow),
    ).toBeTruthy();
    expect(screen.getByRole('button', { name: 'scene:blog' })).toBeTruthy();
  });

  it('lets only the latest navigation apply while the studio is still loading', async () => {
    localStorage.setItem('lang', 'en');
    at('/octo');
    render(<App />);
    fireEvent.click(screen.getByRole('button', { name: /Studio/ }));
    const field = screen.getByRole('textbox', { name: 'GitHub username' });
    fireEvent.change(field, { target: { value: '@ghost' } });
    fireEvent.submit(field.closest('form')!);
    await waitFor(() => expect(location.pathname).toBe('/ghost'), slow);
    studioGate.open();
    await act(async () => new Promise((ok) => setTimeout(ok, 50)));
    expect(location.pathname).toBe('/ghost');
    expect(screen.queryByTestId('studio')).toBeNull();
    expect(await screen.findByRole('alert', {}, slow)).toHaveProperty(
      'textContent',
      'No one called @ghost on GitHub.',
    );
  });
});
