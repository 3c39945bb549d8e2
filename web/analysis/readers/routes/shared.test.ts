import { describe, expect, it } from 'vitest';
import { joinRoute, normRoutePath } from './shared';

describe('path shapes', () => {
  it.each([
    [' ^users/$ ', '/users/'],
    ['/users/${id}', '/users/:id'],
    ['//a///b', '/a/b'],
    ['', '/'],
  ])('normRoutePath(%j)', (t, out) => expect(normRoutePath(t)).toBe(out));

  it.each([
    ['/api/', '/users', '/api/users'],
    ['/api', '', '/api'],
    ['', '', '/'],
    ['', 'x', '/x'],
  ])('joinRoute(%j, %j)', (p, q, out) => expect(joinRoute(p, q)).toBe(out));
});
