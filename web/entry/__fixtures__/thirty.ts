// A building of 30 flats with the mix of stacks an account usually has (many small projects,
// a few full web apps, some without code), for the benches of the web entry.
import type { BuildingPage } from '../building';

const stacks: [string, string, string][][] = [
  [
    ['React', 'frontend', '#61dafb'],
    ['Node.js', 'backend', '#5fa04e'],
    ['PostgreSQL', 'database', '#4169e1'],
  ],
  [['Python', 'coder', '#3572a5']],
  [['Vue', 'frontend', '#42b883']],
  [],
  [
    ['Go', 'backend', '#00add8'],
    ['Redis', 'cache', '#dc382d'],
    ['Docker', 'devops', '#2496ed'],
  ],
  [
    ['Rust', 'coder', '#dea584'],
    ['GitHub Actions', 'devops', '#2088ff'],
  ],
  [
    ['React', 'frontend', '#61dafb'],
    ['JWT', 'security', '#d63aff'],
    ['Django', 'backend', '#0c4b33'],
    ['Jest', 'tests', '#c21325'],
    ['PostgreSQL', 'database', '#4169e1'],
  ],
  [['Godot', 'game', '#478cbf']],
  [
    ['Flutter', 'mobile', '#02569b'],
    ['Firebase', 'backend', '#ffca28'],
  ],
  [
    ['Sidekiq', 'worker', '#b1003e'],
    ['Rails', 'backend', '#cc0000'],
  ],
];

export function thirtyFlatPage(): BuildingPage {
  const apartments = Array.from({ length: 30 }, (_, k) => {
    const residents = stacks[k % stacks.length]!.map(([tech, role, color]) => ({
      tech,
      role,
      color,
    }));
    const status =
      k % 3 === 0
        ? { ci: 'failing' as const, prs: { open: 2, conflict: k % 2 === 0 } }
        : k % 3 === 1
          ? { ci: 'passing' as const }
          : undefined;
    return {
      name: `project-${k + 1}`,
      language: { name: residents[0]?.tech ?? '—', color: residents[0]?.color ?? '#cccccc' },
      residents,
      ...(status ? { status } : {}),
      url: `https://github.com/bench/project-${k + 1}`,
      stars: k,
      description: k % 4 === 0 ? `Project number ${k + 1}.` : null,
    };
  });
  return {
    owner: { login: 'bench', name: 'Bench', avatarUrl: '' },
    total: 30,
    apartments,
    next: null,
    fetched: 30,
  };
}
