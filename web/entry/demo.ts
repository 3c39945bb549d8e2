// The demo building: the maker's own account with seven flats typed in by hand, one building.

import { apartmentsToFlats, type Apartment, type BuildingPage } from './building';
import type { ReadyState } from './use-building';

type Typed = [
  name: string,
  language: [string, string],
  residents: [string, string, string][],
  status?: Apartment['status'],
  description?: string,
];

const typed: Typed[] = [
  [
    'brindlecote',
    ['TypeScript', '#3178c6'],
    [
      ['React', 'frontend', '#61dafb'],
      ['C++', 'backend', '#f34b7d'],
      ['SQLite', 'database', '#0f80cc'],
      ['Vitest', 'tests', '#6e9f18'],
      ['GitHub Actions', 'devops', '#2088ff'],
    ],
    { ci: 'passing', prs: { open: 2 } },
    'A repository played as a tiny animated apartment building.',
  ],
  [
    'lunch-orders',
    ['Go', '#00add8'],
    [
      ['Vue', 'frontend', '#42b883'],
      ['JWT', 'security', '#d63aff'],
      ['Go', 'backend', '#00add8'],
      ['Redis', 'cache', '#dc382d'],
      ['PostgreSQL', 'database', '#4169e1'],
    ],
    { ci: 'failing' },
  ],
  [
    'tiny-quest',
    ['GDScript', '#355570'],
    [['Godot', 'game', '#478cbf']],
    { prs: { open: 1, conflict: true } },
  ],
  [
    'mail-sorter',
    ['Ruby', '#701516'],
    [
      ['Rails', 'backend', '#cc0000'],
      ['Sidekiq', 'worker', '#b1003e'],
      ['Docker', 'devops', '#2496ed'],
    ],
    { prs: { open: 1 } },
  ],
  [
    'pocket-notes',
    ['Kotlin', '#a97bff'],
    [
      ['Jetpack Compose', 'mobile', '#4285f4'],
      ['Kotlin', 'coder', '#a97bff'],
    ],
  ],
  ['scratchpad', ['Python', '#3572a5'], [['Python', 'coder', '#3572a5']]],
  ['empty-lot', ['—', '#cccccc'], []],
];

const apartments: Apartment[] = typed.map(
  ([name, [language, color], residents, status, description]) => ({
    name,
    language: { name: language, color },
    residents: residents.map(([tech, role, colour]) => ({ tech, role, color: colour })),
    ...(status ? { status } : {}),
    url: '',
    stars: 0,
    description: description ?? null,
  }),
);

const page: BuildingPage = {
  owner: { login: 'tarvokine', name: 'Tarvokine', avatarUrl: '' },
  total: apartments.length,
  apartments,
  next: null,
  fetched: apartments.length,
};

let built: ReadyState | null = null;

/** The demo building as a ready state, built the first time it is asked for. */
export function demoBuilding(): ReadyState {
  built ??= {
    kind: 'ready',
    owner: page.owner,
    total: page.total,
    lots: [{ flats: apartmentsToFlats(page), next: null, fetched: page.fetched }],
    at: 0,
    trip: 'idle',
  };
  return built;
}
