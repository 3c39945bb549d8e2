#!/usr/bin/env node
// A small stand-in for the code-hosting service, for the browser, page and back-end tests: no
// machine here reaches the real one. One origin on 127.0.0.1 answers both the web side (the
// device flow's form posts) and the API side (REST reads and /graphql) from the JSON fixtures
// beside this file, with switches that make chosen requests fail the way the service does.
//
//   node tests/github/fake-github.mjs [--port N]    prints http://127.0.0.1:PORT, then serves
//   import { startFakeGitHub } from './fake-github.mjs'; const fake = await startFakeGitHub();
//
// Test controls (plain HTTP on the same origin):
//   POST /__fake/switch {"answer": 401|403|409|422|429|500|"ratelimit"|"html"|"hang"|
//        "graphql-ratelimited"|"graphql-notfound"|"graphql-empty", "path": prefix?, "times": n?}
//   POST /__fake/device {"sequence": ["authorization_pending", "slow_down", "access_denied",
//        "expired_token", "token", ...]}     the answers of the token endpoint, in order
//   POST /__fake/reset                       back to the fixtures, switches and log cleared
//   GET  /__fake/requests                    every request so far: {method, path, query, headers, body}
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const fixture = (name) => JSON.parse(readFileSync(join(here, 'fixtures', name), 'utf8'));

const tokenForm = /^[\w-]{20,255}$/;
const hex40 = (n) => n.toString(16).padStart(40, '0');

/** The repositories the fake knows, built from the fixtures (o/r), empty (o/empty) and generated (o/big). */
function buildRepos() {
  const summaries = fixture('repos.json');
  const small = fixture('repo-r.json');
  const repos = new Map();
  const add = (summary, data) => repos.set(summary.full_name, { summary, ...data });

  // o/r: the fixture files and commits, and enough branches that the default one sits on the
  // second page of 100 (branches come sorted by name).
  const branches = Array.from({ length: 120 }, (_, i) => `feature-${String(i).padStart(3, '0')}`);
  add(summaries[0], {
    head: small.sha,
    files: small.files,
    branches: [...small.branches, ...branches, 'main'].sort(),
    commits: small.commits,
  });
  add(summaries[1], { head: null, files: {}, branches: [], commits: [] });

  // o/big: 300 modules that import each other in a chain, and 90 commits.
  const files = { 'package.json': '{ "name": "big", "dependencies": { "react": "^19.0.0" } }\n' };
  for (let i = 0; i < 299; i++) {
    const next = String(i + 1).padStart(3, '0');
    files[`src/mod-${String(i).padStart(3, '0')}.ts`] =
      `import { step${next} } from './mod-${next}';\nexport const step${String(i).padStart(3, '0')} = () => step${next}() + 1;\n`;
  }
  const commits = Array.from({ length: 90 }, (_, i) => ({
    sha: hex40(0xb000 + 90 - i),
    message: `Step ${90 - i}`,
    author: i % 2 ? 'Ana Lima' : 'Bruno Reis',
    login: i % 2 ? 'ana' : null,
    date: new Date(Date.UTC(2026, 9, 1) - i * 3_600_000).toISOString().replace('.000', ''),
  }));
  add(summaries[2], { head: commits[0].sha, files, branches: ['main'], commits });
  return repos;
}

function freshState() {
  return {
    repos: buildRepos(),
    user: fixture('user.json'),
    device: fixture('device.json'),
    /** Token answers given so far, per device code. */
    polls: new Map(),
    sequence: null,
    switches: [],
    requests: [],
  };
}

const cors = (req) => ({
  'access-control-allow-origin': req.headers.origin ?? '*',
  'access-control-allow-methods': 'GET, POST, OPTIONS',
  'access-control-allow-headers': 'authorization, accept, content-type, x-requested-with',
  'access-control-expose-headers': 'Link, X-RateLimit-Remaining',
  vary: 'Origin',
});

function send(req, res, status, body, headers = {}) {
  const text = typeof body === 'string' ? body : JSON.stringify(body);
  res.writeHead(status, {
    'content-type': typeof body === 'string' ? 'text/html; charset=utf-8' : 'application/json; charset=utf-8',
    'x-ratelimit-remaining': '4999',
    ...cors(req),
    ...headers,
  });
  res.end(text);
}

/** The `Link` header of a page, the way the service writes it. */
function linkHeader(origin, path, query, page, last) {
  const at = (p) => {
    const q = new URLSearchParams(query);
    q.set('page', String(p));
    return `<${origin}${path}?${q}>`;
  };
  const parts = [];
  if (page < last) parts.push(`${at(page + 1)}; rel="next"`, `${at(last)}; rel="last"`);
  if (page > 1) parts.push(`${at(page - 1)}; rel="prev"`, `${at(1)}; rel="first"`);
  return parts.length ? { link: parts.join(', ') } : {};
}

/** One page of `items` after per_page and page, with its Link header. */
function paged(origin, path, query, items) {
  const perPage = Math.min(100, Math.max(1, Number(query.get('per_page') ?? 30) || 30));
  const page = Math.max(1, Number(query.get('page') ?? 1) || 1);
  const last = Math.max(1, Math.ceil(items.length / perPage));
  return {
    items: items.slice((page - 1) * perPage, page * perPage),
    headers: linkHeader(origin, path, query, page, last),
  };
}

const commitOf = (origin, full, c, parents) => ({
  sha: c.sha,
  html_url: `${origin}/${full}/commit/${c.sha}`,
  commit: { message: c.message, author: { name: c.author, date: c.date } },
  author: c.login ? { login: c.login, avatar_url: '' } : null,
  parents: parents.map((sha) => ({ sha })),
});

function commitDetail(origin, full, repo, index) {
  const c = repo.commits[index];
  const paths = Object.keys(repo.files).filter((p) => typeof repo.files[p] === 'string');
  const touched = [paths[index % paths.length], paths[(index + 1) % paths.length]].filter(
    (p, i, all) => p !== undefined && all.indexOf(p) === i,
  );
  const files = touched.map((filename, i) => ({
    filename,
    status: i === 0 ? 'modified' : 'added',
    additions: 3 + i,
    deletions: i,
    patch: `@@ -1,1 +1,${3 + i} @@\n+line\n+line\n+line`,
  }));
  const parents = repo.commits[index + 1] ? [repo.commits[index + 1].sha] : [];
  return {
    ...commitOf(origin, full, c, parents),
    stats: {
      additions: files.reduce((n, f) => n + f.additions, 0),
      deletions: files.reduce((n, f) => n + f.deletions, 0),
      total: files.reduce((n, f) => n + f.additions + f.deletions, 0),
    },
    files,
  };
}

/** Answers the REST reads. Null when the path is not one the fake knows. */
function rest(state, origin, path, query) {
  if (path === '/user') return { body: state.user };
  if (path === '/user/repos') {
    const all = [...state.repos.values()].map((r) => r.summary);
    const { items, headers } = paged(origin, path, query, all);
    return { body: items, headers };
  }
  const m = /^\/repos\/([^/]+)\/([^/]+)(\/.*)?$/.exec(path);
  if (!m) return null;
  const full = `${decodeURIComponent(m[1])}/${decodeURIComponent(m[2])}`;
  const repo = state.repos.get(full);
  if (!repo) return { status: 404, body: { message: 'Not Found' } };
  const rest = m[3] ?? '';
  if (rest === '') return { body: repo.summary };
  if (rest === '/branches') {
    const all = repo.branches.map((name) => ({
      name,
      commit: { sha: repo.head },
      protected: name === 'main',
    }));
    const { items, headers } = paged(origin, path, query, all);
    return { body: items, headers };
  }
  if (rest === '/commits') {
    if (!repo.head) return { status: 409, body: { message: 'Git Repository is empty.' } };
    let list = repo.commits;
    const author = query.get('author');
    if (author) list = list.filter((c) => c.login === author || c.author === author);
    const all = list.map((c) => {
      const i = repo.commits.indexOf(c);
      return commitOf(origin, full, c, repo.commits[i + 1] ? [repo.commits[i + 1].sha] : []);
    });
    const { items, headers } = paged(origin, path, query, all);
    return { body: items, headers };
  }
  let sub = /^\/commits\/([^/]+)$/.exec(rest);
  if (sub) {
    if (!repo.head) return { status: 409, body: { message: 'Git Repository is empty.' } };
    const ref = decodeURIComponent(sub[1]).toLowerCase();
    const index = repo.branches.includes(decodeURIComponent(sub[1]))
      ? 0
      : repo.commits.findIndex((c) => c.sha.startsWith(ref) && ref.length >= 7);
    if (index < 0) return { status: 422, body: { message: 'No commit found for SHA' } };
    return { body: commitDetail(origin, full, repo, index) };
  }
  sub = /^\/git\/trees\/([^/]+)$/.exec(rest);
  if (sub) {
    if (sub[1] !== repo.head) return { status: 404, body: { message: 'Not Found' } };
    const tree = Object.entries(repo.files).map(([p, v]) => ({
      path: p,
      mode: '100644',
      type: 'blob',
      sha: hex40(p.length),
      size: typeof v === 'string' ? Buffer.byteLength(v) : 2048,
    }));
    return { body: { sha: repo.head, tree, truncated: false } };
  }
  sub = /^\/contents\/(.+)$/.exec(rest);
  if (sub) {
    const file = repo.files[decodeURIComponent(sub[1])];
    if (file === undefined) return { status: 404, body: { message: 'Not Found' } };
    const bytes = typeof file === 'string' ? Buffer.from(file) : Buffer.from([0x89, 0x50, 0x4e, 0x47]);
    return {
      body: { type: 'file', path: sub[1], encoding: 'base64', content: bytes.toString('base64') },
    };
  }
  return null;
}

/** Answers the file batches the page sends: fields `fN: object(expression: "sha:path")`. */
function graphql(state, body) {
  let request;
  try {
    request = JSON.parse(body);
  } catch {
    return { status: 400, body: { message: 'Problems parsing JSON' } };
  }
  const { owner, name } = request.variables ?? {};
  const repo = state.repos.get(`${owner}/${name}`);
  if (!repo) {
    return {
      body: { data: { repository: null }, errors: [{ type: 'NOT_FOUND', message: 'no repository' }] },
    };
  }
  const repository = {};
  const field = /\b(f\d+): object\(expression: ("(?:[^"\\]|\\.)*")\)/g;
  for (const [, alias, literal] of String(request.query ?? '').matchAll(field)) {
    const expression = JSON.parse(literal);
    const colon = expression.indexOf(':');
    const sha = expression.slice(0, colon);
    const file = sha === repo.head ? repo.files[expression.slice(colon + 1)] : undefined;
    repository[alias] =
      file === undefined
        ? null
        : typeof file === 'string'
          ? { text: file, isBinary: false }
          : { text: null, isBinary: true };
  }
  return { body: { data: { repository } } };
}

/** The device flow's two form posts. The form is checked the way the service checks it. */
function deviceFlow(state, origin, path, form) {
  const clientId = form.get('client_id') ?? '';
  if (clientId.trim() === '') return { body: { error: 'unauthorized_client' } };
  if (path === '/login/device/code') {
    return {
      body: { ...state.device.code, verification_uri: `${origin}/login/device` },
    };
  }
  if (form.get('grant_type') !== 'urn:ietf:params:oauth:grant-type:device_code') {
    return { body: { error: 'unsupported_grant_type' } };
  }
  const code = form.get('device_code') ?? '';
  if (code !== state.device.code.device_code) return { body: { error: 'incorrect_device_code' } };
  const sequence = state.sequence ?? state.device.sequence;
  const n = state.polls.get(code) ?? 0;
  state.polls.set(code, n + 1);
  const step = sequence[Math.min(n, sequence.length - 1)];
  if (step === 'token') {
    return {
      body: {
        access_token: state.device.access_token,
        token_type: 'bearer',
        scope: form.get('scope') ?? 'repo',
        expires_in: state.device.expires_in,
      },
    };
  }
  if (step === 'slow_down') {
    return { body: { error: 'slow_down', interval: state.device.code.interval + 5 } };
  }
  return { body: { error: step } };
}

/** The switch that applies to this request, used up by one when it has a count. */
function takeSwitch(state, path) {
  const i = state.switches.findIndex((s) => path.startsWith(s.path ?? '/'));
  if (i < 0) return null;
  const s = state.switches[i];
  if (typeof s.times === 'number' && --s.times <= 0) state.switches.splice(i, 1);
  return s.answer;
}

function switched(req, res, answer) {
  switch (answer) {
    case 'hang':
      return true; // never answered: for time-out tests
    case 'html':
      send(req, res, 200, '<!doctype html><title>Unicorn</title><p>Something went wrong.</p>');
      return true;
    case 'ratelimit':
      send(req, res, 403, { message: 'API rate limit exceeded' }, { 'x-ratelimit-remaining': '0' });
      return true;
    case 'graphql-ratelimited':
      send(req, res, 200, { errors: [{ type: 'RATE_LIMITED', message: 'API rate limit exceeded' }] });
      return true;
    case 'graphql-notfound':
      send(req, res, 200, { data: null, errors: [{ type: 'NOT_FOUND', message: 'Could not resolve' }] });
      return true;
    case 'graphql-empty':
      send(req, res, 200, {});
      return true;
    default:
      if (typeof answer === 'number') {
        send(req, res, answer, { message: `switched to ${answer}` });
        return true;
      }
      return false;
  }
}

function handle(state, origin, req, res, body) {
  const url = new URL(req.url ?? '/', origin);
  const path = url.pathname;
  if (req.method === 'OPTIONS') {
    res.writeHead(204, cors(req));
    res.end();
    return;
  }
  // Test controls.
  if (path.startsWith('/__fake/')) {
    if (path === '/__fake/requests') return send(req, res, 200, state.requests);
    if (req.method !== 'POST') return send(req, res, 405, { message: 'POST only' });
    const value = body === '' ? {} : JSON.parse(body);
    if (path === '/__fake/reset') Object.assign(state, freshState());
    else if (path === '/__fake/switch') state.switches.push(value);
    else if (path === '/__fake/device') {
      state.sequence = value.sequence ?? null;
      state.polls.clear();
    } else return send(req, res, 404, { message: 'no such control' });
    return send(req, res, 200, { ok: true });
  }

  state.requests.push({
    method: req.method,
    path,
    query: url.search,
    headers: req.headers,
    body,
  });
  if (state.requests.length > 5000) state.requests.shift();
  if (switched(req, res, takeSwitch(state, path))) return;

  // Web side: the device flow (form posts, JSON answers whatever the outcome).
  if (path === '/login/device/code' || path === '/login/oauth/access_token') {
    if (req.method !== 'POST') return send(req, res, 404, { message: 'Not Found' });
    const answer = deviceFlow(state, origin, path, new URLSearchParams(body));
    return send(req, res, answer.status ?? 200, answer.body);
  }
  if (path === '/login/device') return send(req, res, 200, '<!doctype html><title>Device</title>');

  // API side: every read needs a token the fake accepts ("bad…" tokens are refused).
  const auth = /^Bearer (.+)$/.exec(req.headers.authorization ?? '');
  if (!auth || !tokenForm.test(auth[1]) || auth[1].startsWith('bad')) {
    return send(req, res, 401, { message: 'Bad credentials' });
  }
  if (path === '/graphql') {
    if (req.method !== 'POST') return send(req, res, 404, { message: 'Not Found' });
    const answer = graphql(state, body);
    return send(req, res, answer.status ?? 200, answer.body);
  }
  if (req.method !== 'GET') return send(req, res, 404, { message: 'Not Found' });
  const answer = rest(state, origin, path, url.searchParams);
  if (!answer) return send(req, res, 404, { message: 'Not Found' });
  send(req, res, answer.status ?? 200, answer.body, answer.headers);
}

/** Starts the fake on 127.0.0.1 (a free port unless one is given). */
export async function startFakeGitHub({ port = 0 } = {}) {
  const state = freshState();
  let origin = '';
  const open = new Set();
  const server = createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      try {
        handle(state, origin, req, res, Buffer.concat(chunks).toString('utf8'));
      } catch (e) {
        send(req, res, 500, { message: String(e) });
      }
    });
  });
  server.on('connection', (socket) => {
    open.add(socket);
    socket.on('close', () => open.delete(socket));
  });
  await new Promise((ok) => server.listen(port, '127.0.0.1', ok));
  origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    state,
    close: () =>
      new Promise((ok) => {
        for (const s of open) s.destroy();
        server.close(() => ok());
      }),
  };
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const at = process.argv.indexOf('--port');
  const fake = await startFakeGitHub({ port: at > 0 ? Number(process.argv[at + 1]) : 0 });
  process.stdout.write(`${fake.origin}\n`);
  const stop = () => fake.close().then(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}
