import { describe, expect, it } from 'vitest';
import { allowedGitHubRequest, isReadOnlyQuery, readOnlyGraphqlBody } from './allow-list';

const api = 'https://api.example.test';
const gql = (query: string, extra: Record<string, unknown> = {}) =>
  JSON.stringify({ query, variables: { owner: 'o' }, ...extra });

describe('isAllowedGitHubRequest', () => {
  it.each([
    ['GET', `${api}/user`, null, true],
    ['get', `${api}/user/repos?page=2`, null, true],
    ['GET', `${api}/repos/o-1/r.x_y`, null, true],
    ['GET', `${api}/repos/o/r/branches?per_page=100`, null, true],
    ['GET', `${api}/repos/o/r/commits/feature%2Fx`, null, true],
    ['GET', `${api}/repos/o/r/git/trees/abc?recursive=1`, null, true],
    ['GET', `${api}/user/repos/extra`, null, false],
    ['POST', `${api}/user`, null, false],
    ['GET', `${api}/user`, 'body', false],
    ['DELETE', `${api}/repos/o/r`, null, false],
    ['GET', 'https://evil.example/user', null, false],
    ['GET', 'http://api.example.test/user', null, false],
    ['GET', 'https://api.example.test:444/user', null, false],
    ['GET', 'https://me@api.example.test/user', null, false],
    ['GET', 'https://me:pw@api.example.test/user', null, false],
    ['GET', `${api}/repos/a/b/../c`, null, false],
    ['GET', `${api}/repos/a/b/%2e%2e/c/branches`, null, false],
    ['GET', `${api}/repos/o/r/commits/%E0%A4%A`, null, false],
    ['GET', `${api}/repos/o/r/contents/x`, null, false],
    ['GET', `https://api.example.test.evil.example/user`, null, false],
    ['GET', 'not a url', null, false],
    ['POST', `${api}/graphql`, gql('query { viewer { login } }'), true],
    ['POST', `${api}/graphql?x=1`, gql('query { viewer { login } }'), false],
    ['POST', `${api}/graphql`, null, false],
    ['POST', `${api}/graphql`, 'not json', false],
    ['POST', `${api}/graphql`, JSON.stringify({ query: 1 }), false],
  ])('%s %s (body %s) allowed: %s', (method, url, body, allowed) => {
    expect(allowedGitHubRequest(method, url, body, api) !== null).toBe(allowed);
  });
});

describe('isReadOnlyQuery', () => {
  it.each([
    ['query { viewer { login } }', true],
    ['{ viewer { login } }', true],
    ['  query Q($a: String!) { repository(owner: $a, name: "mutation") { id } }', true],
    ['query { a(x: """ mutation { deleteRepository } """) { id } }', true],
    ['mutation { addStar(input: {starrableId: "x"}) { clientMutationId } }', false],
    ['subscription { s }', false],
    ['fragment F on User { login }', false],
    ['query A { a } mutation B { b }', false],
    ['query { a } # mutation', true],
    ['query {', false],
    ['', false],
    ['type Query { a: String }', false],
  ])('%j read-only: %s', (query, expected) => {
    expect(isReadOnlyQuery(query)).toBe(expected);
  });

  // A text check that blanks strings and then looks for the word is fooled by a comment that
  // opens a block string: the rest of the document, a named mutation, looks like string content.
  const bypass =
    'query Q { a } # """\nmutation M { deleteRepository(input: {}) { clientMutationId } } # """';
  it('refuses a mutation hidden behind a commented block-string quote', () => {
    expect(isReadOnlyQuery(bypass)).toBe(false);
    expect(readOnlyGraphqlBody(JSON.stringify({ query: bypass, operationName: 'M' }))).toBeNull();
  });

  it('forwards only query and variables', () => {
    const body = readOnlyGraphqlBody(
      gql('query Q { a }', { operationName: 'Q', extensions: { x: 1 } }),
    );
    expect(JSON.parse(body!)).toEqual({ query: 'query Q { a }', variables: { owner: 'o' } });
    expect(readOnlyGraphqlBody(JSON.stringify({ query: '{ a }', variables: [1] }))).toBeNull();
  });
});
