import { describe, expect, it } from 'vitest';
import { makeResolver } from '../imports';
import { readMounts } from './index';
import { mountPrefixes, prefixRoutes, resolveMountFile, type MountEdge } from './mounts';

describe('mounts', () => {
  it('resolves mounted names through imports and drops a mount of the file itself', () => {
    const paths = ['app/api/users.py', 'api/main.py', 'server.js', 'routes/orders.js'];
    const resolver = makeResolver(paths, {});
    const py = 'from app.api import users\napp.include_router(users.router, prefix="/users")';
    const [mount] = readMounts('api/main.py', py);
    expect(resolveMountFile('api/main.py', py, mount!, resolver)).toBe('app/api/users.py');
    const js =
      "import ordersRouter from './routes/orders';\napp.use('/orders', ordersRouter);\napp.use('/me', require('./server'))";
    const [a, b] = readMounts('server.js', js);
    expect(resolveMountFile('server.js', js, a!, resolver)).toBe('routes/orders.js');
    expect(resolveMountFile('server.js', js, b!, resolver)).toBeNull();
  });

  it('gives each mounted file the prefixes of the first path that reaches it', () => {
    const mounted = new Map([
      [
        'main.py',
        [
          { file: 'api.py', prefix: '/api' },
          { file: 'users.py', prefix: '/direct' },
        ],
      ],
      ['api.py', [{ file: 'users.py', prefix: '/users' }]],
      [
        'users.py',
        [
          { file: 'api.py', prefix: '/back' },
          { file: 'deep.py', prefix: '/deep' },
        ],
      ],
    ]);
    // A file mounted somewhere is no root, and a cycle is never walked twice.
    expect(Object.fromEntries(mountPrefixes(mounted))).toEqual({
      'api.py': '/api',
      'users.py': '/api/users',
      'deep.py': '/api/users/deep',
    });
  });

  it('gives the prefixes that walking every path through the mounts gives', () => {
    // The plain walk over every path that never visits a file twice, on small random graphs
    // with cycles, shared targets and several roots.
    const everyPath = (mounted: Map<string, MountEdge[]>) => {
      const targets = new Set([...mounted.values()].flat().map((e) => e.file));
      const out = new Map<string, string>();
      const walk = (file: string, prefix: string, path: Set<string>) => {
        for (const e of mounted.get(file) ?? []) {
          if (path.has(e.file)) continue;
          if (!out.has(e.file)) out.set(e.file, prefix + e.prefix);
          path.add(e.file);
          walk(e.file, prefix + e.prefix, path);
          path.delete(e.file);
        }
      };
      for (const r of [...mounted.keys()].filter((f) => !targets.has(f)).sort())
        walk(r, '', new Set([r]));
      return out;
    };
    let seed = 7;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    for (let round = 0; round < 300; round++) {
      const files = 2 + random(7);
      const mounted = new Map<string, MountEdge[]>();
      for (let i = 0; i < files; i++) {
        const edges = Array.from({ length: random(4) }, () => {
          const to = random(files);
          return { file: `f${to}`, prefix: `/${i}-${to}` };
        });
        if (edges.length > 0) mounted.set(`f${i}`, edges);
      }
      expect([...mountPrefixes(mounted)]).toEqual([...everyPath(mounted)]);
    }
  });

  it('prefixes routes, a "/" path adding nothing', () => {
    expect(prefixRoutes('/api', [{ path: '/' }, { path: '/x' }])).toEqual([
      { path: '/api' },
      { path: '/api/x' },
    ]);
  });
});
