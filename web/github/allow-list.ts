// What the token vault lets through to the code-hosting service: seven read paths by GET and
// read-only GraphQL documents by POST, on the configured API origin only. Checked on the parsed
// address and the parsed GraphQL document, never on the text, so no spelling trick gets a write
// past it.
import { Kind, parse, type DocumentNode } from 'graphql';

const owner = '[A-Za-z0-9-]{1,39}';
const repo = '[A-Za-z0-9_.-]{1,100}';
const readPaths = [
  /^\/user$/,
  /^\/user\/repos$/,
  new RegExp(`^/repos/${owner}/${repo}$`),
  new RegExp(`^/repos/${owner}/${repo}/branches$`),
  new RegExp(`^/repos/${owner}/${repo}/commits$`),
  new RegExp(`^/repos/${owner}/${repo}/commits/[^/]{1,250}$`),
  new RegExp(`^/repos/${owner}/${repo}/git/trees/[^/]{1,250}$`),
];

/**
 * True when `query` is a GraphQL document whose every operation is a query. The document is
 * parsed, so strings, block strings and comments cannot hide a mutation or a subscription; a
 * document that does not parse, or holds no operation, is refused.
 */
export function isReadOnlyQuery(query: string): boolean {
  let document: DocumentNode;
  try {
    document = parse(query, { noLocation: true });
  } catch {
    return false;
  }
  let operations = 0;
  for (const definition of document.definitions) {
    if (definition.kind === Kind.OPERATION_DEFINITION) {
      if (definition.operation !== 'query') return false;
      operations += 1;
    } else if (definition.kind !== Kind.FRAGMENT_DEFINITION) {
      return false; // schema definitions and extensions are not requests
    }
  }
  return operations > 0;
}

/**
 * The body the vault forwards for a GraphQL POST: only `query` (a read-only document) and
 * `variables` (an object, or left out), so nothing else in the page's body (an
 * `operationName`, extensions) reaches the service. Null when the body is not allowed.
 */
export function readOnlyGraphqlBody(body: string): string | null {
  let value: unknown;
  try {
    value = JSON.parse(body);
  } catch {
    return null;
  }
  if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
  const { query, variables } = value as { query?: unknown; variables?: unknown };
  if (typeof query !== 'string' || !isReadOnlyQuery(query)) return null;
  if (
    variables !== undefined &&
    variables !== null &&
    (typeof variables !== 'object' || Array.isArray(variables))
  )
    return null;
  return JSON.stringify(variables == null ? { query } : { query, variables });
}

export interface AllowedRequest {
  url: string;
  method: 'GET' | 'POST';
  /** The body to send (the rebuilt GraphQL body), or null. */
  body: string | null;
}

/**
 * The request the vault may send for the page's (method, address, body), or null when it is
 * outside the allow-list: another origin, a user name or password, ".." in the decoded path, a
 * path outside the seven reads, a GET with a body, or a POST that is not a read-only GraphQL
 * document to /graphql without a query string.
 */
export function allowedGitHubRequest(
  method: string,
  address: string,
  body: string | null,
  apiUrl: string,
): AllowedRequest | null {
  let url: URL;
  let api: URL;
  let decoded: string;
  try {
    url = new URL(address);
    api = new URL(apiUrl);
    // The parser folds "/a/../b" (and its percent-encoded forms) away, so ".." is looked for in
    // the path as it was written, before that.
    const written = address.replace(/^[a-z][a-z\d+.-]*:\/\/[^/?#]*/i, '').split(/[?#]/)[0] ?? '';
    decoded = decodeURIComponent(written) + decodeURIComponent(url.pathname);
  } catch {
    return null;
  }
  if (url.origin !== api.origin || url.protocol !== api.protocol) return null;
  if (url.username !== '' || url.password !== '') return null;
  if (decoded.includes('..')) return null;
  const verb = method.toUpperCase();
  if (verb === 'GET') {
    if (body !== null && body !== '') return null;
    return readPaths.some((p) => p.test(url.pathname))
      ? { url: url.href, method: 'GET', body: null }
      : null;
  }
  if (verb === 'POST') {
    if (url.pathname !== '/graphql' || url.search !== '' || body === null) return null;
    const forwarded = readOnlyGraphqlBody(body);
    return forwarded === null ? null : { url: url.href, method: 'POST', body: forwarded };
  }
  return null;
}

export function isAllowedGitHubRequest(
  method: string,
  address: string,
  body: string | null,
  apiUrl: string,
): boolean {
  return allowedGitHubRequest(method, address, body, apiUrl) !== null;
}
