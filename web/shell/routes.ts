// Reading an address path as one of the page's routes. Shared by the desktop shell and the web
// entry, so both agree on what every address shows.

export interface StudioRoute {
  owner: string | null;
  repo: string | null;
}

export interface Route {
  login: string | null;
  demo: boolean;
  privacy?: true;
  studio?: StudioRoute;
}

function decodeSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

/** The route of `path`: leading and trailing slashes ignored, each segment URI-decoded. */
export function parseRoute(path: string): Route {
  const trimmed = path.replace(/^\/+|\/+$/g, '');
  const segments = trimmed === '' ? [] : trimmed.split('/').map(decodeSegment);
  const [first, second, third] = segments;
  if (first === undefined || first === '') return { login: null, demo: false };
  if (first === 'demo') return { login: null, demo: true };
  if (first === 'privacidade' || first === 'privacy') {
    return { login: null, demo: false, privacy: true };
  }
  if (first === 'studio') {
    const owner = second === undefined || second === '' ? null : second;
    const repo = second !== undefined ? (third ?? null) : null;
    return { login: null, demo: false, studio: { owner, repo } };
  }
  return { login: first, demo: false };
}
