// The handler a route names and what its code does. A route's statement names its handler as
// its framework writes it (the function under a decorator, the last argument of a call, a
// controller's action in a route table); the handler is then found by name in the repository,
// its body cut out by braces or indentation, and the functions it calls by name followed a
// short way, so that a request scene tells only what that code does: reading or writing the
// database, queuing a task, sending mail, redirecting. All of it is textual and bounded.

import type { SourceKind } from '../text/text';
import { pythonCode } from '../text/scan';

/** A handler as a route names it: a function or method, the class or module it is in. */
export interface HandlerRef {
  name: string;
  /** the controller class, module alias or receiver written before the name */
  owner?: string;
  /** the file it must be in, when the form says (the route's own file, a Rails controller) */
  file?: string;
  /** a handler written inline in the route's own statement, at this offset of the file */
  inline?: number;
}

const lineStarts = (text: string): number[] => {
  const starts = [0];
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) starts.push(i + 1);
  return starts;
};

/** The "(…)" that opens at `open`, to its balanced close (at most 4,000 characters), or null. */
function balanced(text: string, open: number, pair = '()'): string | null {
  let depth = 0;
  const end = Math.min(text.length, open + 4000);
  for (let i = open; i < end; i++) {
    const c = text[i];
    if (c === pair[0]) depth++;
    else if (c === pair[1] && --depth === 0) return text.slice(open + 1, i);
  }
  return null;
}

/** The top-level arguments of an argument list, with the offset each starts at. */
function splitArguments(args: string): { text: string; at: number }[] {
  const out: { text: string; at: number }[] = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i <= args.length; i++) {
    const c = args[i];
    if (c === '(' || c === '[' || c === '{') depth++;
    else if (c === ')' || c === ']' || c === '}') depth--;
    else if ((c === ',' && depth === 0) || i === args.length) {
      const raw = args.slice(start, i);
      const lead = raw.length - raw.trimStart().length;
      if (raw.trim() !== '') out.push({ text: raw.trim(), at: start + lead });
      start = i + 1;
    }
  }
  return out;
}

const chain = /^[A-Za-z_$][\w$]*(?:\.[A-Za-z_$][\w$]*)*$/;

/** `ctrl.create` as owner and name; an inline function at `at`; else null. */
function refOfArgument(arg: string, at: number): HandlerRef | null {
  const unwrapped = /^(?:http\.HandlerFunc|catchAsync|asyncHandler|wrap)\s*\(([\s\S]*)\)$/.exec(
    arg,
  );
  const text = unwrapped ? unwrapped[1]!.trim() : arg;
  if (chain.test(text)) {
    const parts = text.split('.');
    const name = parts.pop()!;
    return parts.length > 0 ? { name, owner: parts[parts.length - 1]! } : { name };
  }
  if (/^(?:async\b|function\b|func\b|\(|[A-Za-z_$][\w$]*\s*=>)/.test(text))
    return { name: '', inline: at };
  return null;
}

const decoratorLine = /^\s*@/;
const pyDef = /^\s*(?:async\s+)?def\s+(\w+)/;
const jsMethod =
  /^\s*(?:(?:public|private|protected|static|async|override)\s+)*([A-Za-z_$][\w$]*)\s*(?:<[^>]*>)?\s*\(/;
const jvmMethod =
  /^\s*(?:(?:public|protected|private|static|final|synchronized)\s+)*[\w<>[\],.? ]+?\s+(\w+)\s*\(/;

/** The first function or method declared below a decorator or annotation at `line`. */
function declaredBelow(lines: string[], line: number, decl: RegExp): string | null {
  for (let i = line - 1; i < Math.min(lines.length, line + 40); i++) {
    const l = lines[i]!;
    if (decoratorLine.test(l) || l.trim() === '') continue;
    const m = decl.exec(l);
    if (m) return m[1]!;
  }
  return null;
}

/**
 * A class routed by a decorator (Flask's MethodView, a RESTX or RESTful Resource) answers each
 * method with its own method of that name: the `def post` of the class for a POST. Null when
 * no class is below or it has no such method.
 */
function verbMethodBelow(
  lines: string[],
  starts: number[],
  line: number,
  method: string,
): HandlerRef | null {
  let i = line - 1;
  while (i < lines.length && (decoratorLine.test(lines[i]!) || lines[i]!.trim() === '')) i++;
  if (i >= lines.length || !/^\s*class\s+\w+/.test(lines[i]!) || !/^[A-Z]+$/.test(method))
    return null;
  const indent = indentOf(lines[i]!);
  const def = new RegExp(`^\\s*(?:async\\s+)?def\\s+${method.toLowerCase()}\\b`);
  for (let k = i + 1; k < lines.length; k++) {
    const l = lines[k]!;
    if (l.trim() !== '' && indentOf(l) <= indent) break;
    if (def.test(l)) return { name: method.toLowerCase(), inline: (starts[k] ?? 0) + indentOf(l) };
  }
  return null;
}

// Rails' resource actions and Laravel's, from the method and whether the path ends in a member.
function resourceAction(method: string, path: string, laravel: boolean): string | null {
  const segs = path.split('/').filter((s) => s !== '');
  const last = segs[segs.length - 1] ?? '';
  const member = /^[:{]/.test(last);
  const m = method.toUpperCase();
  if (last === 'new' || last === 'create') return m === 'GET' ? (laravel ? 'create' : 'new') : null;
  if (last === 'edit') return m === 'GET' ? 'edit' : null;
  if (m === 'GET') return member ? 'show' : 'index';
  if (m === 'POST') return member ? null : laravel ? 'store' : 'create';
  if (m === 'PUT' || m === 'PATCH') return 'update';
  if (m === 'DELETE') return 'destroy';
  return null;
}

const indentOf = (l: string) => l.length - l.trimStart().length;

/** A Rails route's controller and action: `to:`, `=>`, a resources line or a block it is in. */
function railsHandler(
  path: string,
  lines: string[],
  line: number,
  method: string,
  routePath: string,
  lineStart: number,
): HandlerRef | null {
  const text = lines[line - 1] ?? '';
  const root = path.replace(/config\/routes(?:\/[^/]*)?\.rb$|config\/routes\.rb$/, '');
  const file = (controller: string) => `${root}app/controllers/${controller}_controller.rb`;
  // The namespaces and resources the line is nested in, read upwards by indentation.
  const outer: string[] = [];
  let resource: string | null = null;
  let controller: string | null = null;
  let indent = indentOf(text);
  for (let i = line - 2; i >= 0 && indent > 0; i--) {
    const l = lines[i]!;
    if (l.trim() === '' || indentOf(l) >= indent) continue;
    indent = indentOf(l);
    const ns = /^\s*namespace\s+:(\w+)/.exec(l);
    if (ns) outer.unshift(ns[1]!);
    const res = /^\s*resources?\s+:(\w+)[^#\n]*\bdo\b/.exec(l);
    if (res && resource === null) resource = res[1]!;
    const ctl = /^\s*(?:controller\s+:(\w+)|scope\b[^\n]*controller:\s*:?['"]?(\w+))/.exec(l);
    if (ctl && controller === null) controller = (ctl[1] ?? ctl[2])!;
  }
  const prefixed = (c: string) => (c.includes('/') ? c : [...outer, c].join('/'));
  const redirected = /\bto:\s*redirect\b/.exec(text);
  // `to: redirect(…)`: the route itself sends the browser on.
  if (redirected) return { name: '', inline: lineStart + redirected.index };
  const to = /(?:\bto:\s*|=>\s*|^\s*root\s+)['"]([\w/]+)#(\w+)['"]/.exec(text);
  if (to) return { name: to[2]!, owner: to[1]!, file: file(prefixed(to[1]!)) };
  const opt = /\bcontroller:\s*:?['"]?([\w/]+)/.exec(text);
  const own = /^\s*(resources?)\s+:(\w+)/.exec(text);
  if (own) {
    const name = own[1] === 'resource' ? `${own[2]}s` : own[2]!;
    const c = opt?.[1] ?? name;
    const segs = routePath.split('/').filter((s) => s !== '');
    const last = segs[segs.length - 1] ?? '';
    const member = own[1] === 'resource' ? `:${own[2]}` : last;
    const action = resourceAction(
      method,
      own[1] === 'resource' && !/^(new|edit)$/.test(last) ? `${routePath}/${member}` : routePath,
      false,
    );
    return action ? { name: action, owner: c, file: file(prefixed(c)) } : null;
  }
  const verb = /^\s*(?:get|post|put|patch|delete|match)\s+:?['"]?(\w+)/.exec(text);
  const c = opt?.[1] ?? controller ?? resource;
  if (verb && c) return { name: verb[1]!, owner: c, file: file(prefixed(c)) };
  return null;
}

/** A Laravel route's controller and method. */
function laravelHandler(statement: string, method: string, routePath: string): HandlerRef | null {
  const last = (cls: string) => cls.split('\\').pop()!;
  const pair = /\[\s*\\?([\w\\]+)::class\s*,\s*['"](\w+)['"]\s*\]/.exec(statement);
  if (pair) return { name: pair[2]!, owner: last(pair[1]!) };
  const at = /['"]\\?([\w\\]+)@(\w+)['"]/.exec(statement);
  if (at) return { name: at[2]!, owner: last(at[1]!) };
  const res = /Route::(?:api)?[Rr]esources?\s*\(\s*['"][^'"]*['"]\s*,\s*\\?([\w\\]+)::class/.exec(
    statement,
  );
  if (res) {
    const action = resourceAction(method, routePath, true);
    return action ? { name: action, owner: last(res[1]!) } : null;
  }
  const invokable = /,\s*\\?([\w\\]+)::class\s*\)/.exec(statement);
  if (invokable) return { name: '__invoke', owner: last(invokable[1]!) };
  return null;
}

const callVerbs =
  /\.(get|post|put|patch|delete|all|head|options|GET|POST|PUT|PATCH|DELETE|Get|Post|Put|Patch|Delete|Any|Handle|HandleFunc|Method|route)\s*\(|\b(GET|POST|PUT|PATCH|DELETE|HandleFunc)\s*\(/g;

/** The last argument of the route's call on `line` (Express, Koa, Go's routers). */
function callHandler(text: string, starts: number[], line: number): HandlerRef | null {
  const from = starts[line - 1] ?? 0;
  const to = starts[line] ?? text.length;
  callVerbs.lastIndex = from;
  for (let m = callVerbs.exec(text); m && m.index < to; m = callVerbs.exec(text)) {
    if (m[1] === 'route') continue;
    const open = m.index + m[0].length - 1;
    const args = balanced(text, open);
    if (args === null) return null;
    const list = splitArguments(args);
    if (list.length < 2) continue;
    const lastArg = list[list.length - 1]!;
    return refOfArgument(lastArg.text, open + 1 + lastArg.at);
  }
  return null;
}

/**
 * For one file, the handler the route declared at `line` names, as the framework's form gives
 * it, or null when the form names none that can be read. `text` has its comments blanked.
 */
export function handlerReader(
  kind: SourceKind,
  path: string,
  text: string,
): (line: number, method: string, routePath: string) => HandlerRef | null {
  const starts = lineStarts(text);
  const lines = text.split('\n');
  return (line, method, routePath) =>
    routeHandler(kind, path, text, starts, lines, line, method, routePath);
}

function routeHandler(
  kind: SourceKind,
  path: string,
  text: string,
  starts: number[],
  lines: string[],
  line: number,
  method: string,
  routePath: string,
): HandlerRef | null {
  const here = lines[line - 1] ?? '';
  const statement = text.slice(starts[line - 1] ?? 0, (starts[line - 1] ?? 0) + 600);
  if (kind === 'py') {
    if (decoratorLine.test(here)) {
      const own = verbMethodBelow(lines, starts, line, method);
      if (own !== null) return own;
      const name = declaredBelow(lines, line, pyDef);
      return name ? { name, file: path } : null;
    }
    const view = /\b(?:path|re_path|url)\s*\(\s*[rR]?(['"])[^'"\n]*\1\s*,\s*([\w.]+)/.exec(
      statement,
    );
    if (!view || view[2] === 'include') return null;
    const parts = view[2]!.replace(/\.as_view$/, '').split('.');
    const name = parts.pop()!;
    return parts.length > 0 ? { name, owner: parts[parts.length - 1]! } : { name };
  }
  if (kind === 'rb')
    return railsHandler(path, lines, line, method, routePath, starts[line - 1] ?? 0);
  if (kind === 'php') {
    const head = statement.split(';')[0]!;
    const closure = /,\s*(?:static\s+)?(?:function\s*\(|fn\s*\()/.exec(head);
    if (closure && !/::class/.test(head.slice(0, closure.index)))
      return {
        name: '',
        inline: (starts[line - 1] ?? 0) + closure.index + closure[0].search(/function|fn/),
      };
    return laravelHandler(head, method, routePath);
  }
  if (kind === 'jvm') {
    if (!decoratorLine.test(here)) return null;
    const name = declaredBelow(lines, line, jvmMethod);
    return name ? { name, file: path } : null;
  }
  if (kind === 'js' && decoratorLine.test(here)) {
    const name = declaredBelow(lines, line, jsMethod);
    return name ? { name, file: path } : null;
  }
  if (kind === 'js' || kind === 'go') return callHandler(text, starts, line);
  return null;
}

// ---------------------------------------------------------------------------------------------
// Finding the handler and reading what it does

const escape = (s: string) => s.replace(/[$]/g, '\\$');

/** Where `name` is defined in a file of `kind`: the offset of its definition, or -1. */
export function definitionOf(kind: SourceKind, text: string, name: string, classes = true): number {
  if (name === '' || !text.includes(name)) return -1;
  const n = escape(name);
  const forms: Record<SourceKind, string> = {
    py: `^[ \\t]*(?:async[ \\t]+)?(?:def|class)[ \\t]+${n}\\b`,
    rb: `^[ \\t]*def[ \\t]+(?:self\\.)?${n}\\b`,
    js:
      `\\bfunction\\s*\\*?\\s*${n}\\s*\\(|\\b(?:const|let|var)\\s+${n}\\s*=|\\bexports\\.${n}\\s*=` +
      `|^[ \\t]*(?:(?:public|private|protected|static|async|override)\\s+)*${n}\\s*(?:<[^>\\n]*>)?\\s*\\((?:[^()]|\\([^()]*\\))*\\)\\s*(?::[^{;\\n]*)?\\{` +
      `|^[ \\t]*${n}\\s*:\\s*(?:async\\s*)?(?:function\\b|\\()`,
    go: `^func\\s+(?:\\([^)]*\\)\\s*)?${n}\\s*\\(`,
    jvm: `^[ \\t]*(?:(?:public|protected|private|static|final|synchronized)\\s+)*[\\w<>\\[\\],.? ]+?\\s+${n}\\s*\\([^;]*?\\)[^;{]*\\{|\\bclass\\s+${n}\\b`,
    php: `\\bfunction\\s+${n}\\s*\\(|\\bclass\\s+${n}\\b`,
    cs: `\\s${n}\\s*\\([^;]*?\\)[^;{]*\\{`,
  };
  const m = new RegExp(forms[kind], 'mg');
  for (let found = m.exec(text); found; found = m.exec(text))
    if (classes || !/\bclass\s/.test(found[0])) return found.index;
  return -1;
}

/** Whether a file of `kind` declares a class named `name`. */
export function declaresClass(text: string, name: string): boolean {
  const n = escape(name);
  return (
    text.includes(name) &&
    new RegExp(
      `\\b(?:class|interface|type)\\s+${n}\\b|^func\\s+\\(\\s*\\w+\\s+\\*?${n}\\s*\\)`,
      'm',
    ).test(text)
  );
}

/**
 * The body of the definition at `at`: to the balanced "}" for languages of braces (or to the
 * statement's end for a one-line arrow), to the first line indented no deeper for Python and
 * Ruby. At most 20,000 characters.
 */
export function bodyAt(kind: SourceKind, text: string, at: number): string {
  const cap = Math.min(text.length, at + 20000);
  if (kind === 'py') return text.slice(at, pythonBodyEnd(pythonCode(text), at, cap));
  if (kind === 'rb') {
    const lineStart = text.lastIndexOf('\n', at) + 1;
    const first = text.slice(lineStart, text.indexOf('\n', at) < 0 ? cap : text.indexOf('\n', at));
    const indent = indentOf(first);
    let end = text.indexOf('\n', at);
    while (end >= 0 && end < cap) {
      const next = text.indexOf('\n', end + 1);
      const l = text.slice(end + 1, next < 0 ? text.length : next);
      if (l.trim() !== '' && indentOf(l) <= indent && !/^\s*[)\]]/.test(l)) break;
      end = next;
    }
    return text.slice(at, end < 0 ? cap : Math.min(end, cap));
  }
  const brace = bodyBrace(text, at, cap);
  const semi = text.indexOf(';', at);
  const lineEnd = text.indexOf('\n', at);
  if (brace < 0 || brace >= cap || (semi >= 0 && semi < brace)) {
    const stop = [semi, lineEnd].filter((i) => i >= 0);
    return text.slice(at, stop.length > 0 ? Math.min(...stop) : cap);
  }
  const inner = balanced(text, brace, '{}');
  return inner === null ? text.slice(at, cap) : text.slice(at, brace + inner.length + 2);
}

/**
 * Where the Python definition at `at` ends in `code` (its strings and comments blanked): at the
 * line break before the first line that is indented no deeper than the definition's, begins
 * outside every bracket and does not continue a line ended by a backslash; else at `cap`.
 */
function pythonBodyEnd(code: string, at: number, cap: number): number {
  const lineStart = code.lastIndexOf('\n', at) + 1;
  // The definition's own line gives the indent: `at` may be its first column or its `def`.
  const firstEnd = code.indexOf('\n', lineStart);
  const indent = indentOf(code.slice(lineStart, firstEnd < 0 ? code.length : firstEnd));
  let depth = 0;
  for (let i = at; ;) {
    const nl = code.indexOf('\n', i);
    const lineEnd = nl < 0 || nl >= cap ? cap : nl;
    for (let k = i; k < lineEnd; k++) {
      const c = code[k];
      if (c === '(' || c === '[' || c === '{') depth++;
      else if ((c === ')' || c === ']' || c === '}') && depth > 0) depth--;
    }
    if (lineEnd === cap) return cap;
    const joined = code.slice(i, lineEnd).trimEnd().endsWith('\\');
    const next = nl + 1;
    const nextNl = code.indexOf('\n', next);
    const l = code.slice(next, nextNl < 0 ? code.length : nextNl);
    if (depth === 0 && !joined && l.trim() !== '' && indentOf(l) <= indent) return nl;
    i = next;
  }
}

/** The first "{" from `at` that is not inside a type's "<…>" (`Promise<{ id: string }>`). */
function bodyBrace(text: string, at: number, cap: number): number {
  let angle = 0;
  for (let i = at; i < cap; i++) {
    const c = text[i];
    if (c === '<') angle++;
    else if (c === '>' && text[i - 1] !== '=' && angle > 0) angle--;
    else if (c === '{' && angle === 0) return i;
  }
  return -1;
}

/** The names a body calls, `f(…)` or `x.f(…)` with `x` kept: at most 40, keywords left out. */
export function calledNames(body: string): { name: string; receiver: string | null }[] {
  const out = new Map<string, string | null>();
  for (const m of body.matchAll(
    /(?:([A-Za-z_$][\w$]*)\s*(?:\.|::|->)\s*)?([A-Za-z_$][\w$]*)\s*\(/g,
  )) {
    const n = m[2]!;
    if (callKeywords.has(n) || n.length <= 2 || out.has(n)) continue;
    out.set(n, m[1] ?? null);
    if (out.size >= 40) break;
  }
  return [...out].map(([name, receiver]) => ({ name, receiver }));
}
const callKeywords = new Set(
  'if for while switch catch function return def elif await async with print super len str int list dict set new typeof require import'.split(
    ' ',
  ),
);

/** What a handler's code, and the code it calls, is seen to do. */
export interface HandlerDoes {
  reads: boolean;
  writes: boolean;
  /** among the writes, whether it makes new records and whether it changes ones it has */
  creates: boolean;
  updates: boolean;
  /** a read over many records (true), over one (false), or not told (null) */
  many: boolean | null;
  redirects: boolean;
  renders: boolean;
  queues: boolean;
  /** what it sends out: e-mail, a payment, a message */
  sends: ('email' | 'payment' | 'messaging')[];
  /** the subjects of the e-mails it writes */
  subjects: string[];
}

// Data calls: verbs only data layers use, on any receiver; common verbs only on a receiver
// that names the data (a model class, a repository, a session, an ORM's manager).
const dataReceiver = String.raw`(?:\b[A-Z]\w*|\bself|\bstatic|\w*[Rr]epo\w*|\w*[Rr]epository|\bdb|\bDB|\btx|\bprisma\.\w+|\bknex|\bobjects|\bsession|\bquery|\bthis\.\w*(?:Model|Repository|Repo|repository|model)\w*|\w+Model|@\w+|\bcurrent_user(?:\.\w+)?)`;
const distinctiveRead =
  /\.(?:findBy\w*|findAll\w*|findOne\w*|findMany|findUnique\w*|findFirst\w*|findById|countDocuments|paginate|get_object_or_404|findOrFail|firstOrFail|scalars|fetchall|fetchone)\s*\(|\bget_(?:object|list)_or_404\s*\(|\b(?:List|Detail)View\b/;
const distinctiveWrite =
  /\.(?:save|saveAll|save!|bulk_create|get_or_create|update_or_create|insertOne|insertMany|updateOne|updateMany|deleteOne|deleteMany|findByIdAndUpdate|findByIdAndDelete|findOneAndUpdate|findOneAndDelete|deleteById|persist|upsert|commit)\b/;
const readVerbs = new RegExp(
  `${dataReceiver}\\s*(?:\\.|::|->)\\s*(?:find|filter|get|all|first|last|where|query|select|exec|count|exclude|order_by|orderBy|includes|with|Find|First|Where|Preload|Model|Select|Raw|Scan|Count)\\b`,
);
const writeVerbs = new RegExp(
  `${dataReceiver}\\s*(?:\\.|::|->)\\s*(?:create|insert|update|delete|destroy|remove|add|Create|Save|Updates?|Delete)\\b|->(?:save|delete|update)\\s*\\(|(?:->|\\.)\\s*(?:attach|detach|sync)\\s*\\(|\\b(?:Create|Update|Delete)View\\b`,
);
const manyRead =
  /\.(?:findAll\w*|findMany|all|filter|where|paginate|list\w*|order_by|orderBy|Find)\s*\(|::(?:all|where|paginate|orderBy|latest)\s*\(|->get\(\)|\.find\(\s*(?:\{|\))|\bget_list_or_404\b|\bListView\b|\.objects\.(?:all|filter)\b/;
const oneRead =
  /->(?:first|firstOrFail|find|findOrFail|sole)\s*\(|\.(?:first|last|take)!?(?=\s|$|\.)|\.(?:findById|findOne\w*|findUnique\w*|findFirst\w*|first|get|findOrFail|firstOrFail)\s*\(|::(?:find|findOrFail|firstOrFail)\s*\(|\bget_object_or_404\b|\bDetailView\b|\.find\(\s*(?:params|id\b|\w+Id\b|\w+_id\b)|\bFirst\s*\(/;
const redirect =
  /\bredirect(?:_to|_back)?\b|\bres\.redirect\s*\(|\bRedirectResponse\b|\bHttpResponseRedirect\b|["']redirect:|\bRedirect::|\bredirect\(\)|\bc\.Redirect\s*\(|http\.Redirect\s*\(/;
const render =
  /\brender\w*\s*\(|\brender\b|\bres\.(?:json|send|render)\s*\(|\bjsonify\s*\(|\bview\s*\(|\bResponse\s*\(|\bc\.(?:JSON|HTML|String)\s*\(|\breturn\s+"(?!redirect:)[\w/-]+"\s*;|\bJsonResponse\b|\bTemplateResponse\b/;
const queueCall =
  /\.(?:delay|apply_async|enqueue\w*|perform_later|perform_async|perform_in|send_task)\s*\(|\.perform_later\b|\b\w*[Qq]ueue\w*\.(?:add|push|enqueue)\s*\(|\bdispatch\s*\(\s*new\b|::dispatch\s*\(/;
const mailCall =
  /\bsend_mail\s*\(|\bsend_\w*email\w*\s*\(|\bsendMail\s*\(|\bsend\w*Email\w*\s*\(|\bMail::|\bdeliver_(?:now|later)\b|\bEmailMessage\s*\(|\bmail\.send\s*\(/;
const paymentCall = /\b(?:stripe|paypal)\b[^;\n]{0,40}\.\w+\.create\s*\(/i;
const messageCall = /\.messages\.create\s*\(/;
const subjectText = /\bsubject\s*[:=]\s*(['"`])([^'"`\n$]{3,120})\1/g;

// SQL written into a driver's call: what its first word does.
const sqlRead = /\.(?:query|execute|exec|raw|prepare|all|get)\s*\(\s*['"`]\s*(?:select|with)\b/i;
const sqlWrite =
  /\.(?:query|execute|exec|raw|prepare|run)\s*\(\s*['"`]\s*(?:insert|update|delete|replace)\b/i;

const createCall =
  /\b(?:create|Create|insert\w*|Insert\w*|bulk_create|get_or_create|insertOne|insertMany|add)\s*[!(]|::create\b|\.new\b|\bnew\s+[A-Z]\w*\s*\(|\bCreateView\b|\.save\s*\(\s*\w+\s*\)/;
const updateCall =
  /\b(?:update\w*|Update\w*|partial_update|findOneAndUpdate|findByIdAndUpdate|upsert)\s*[!(]|\bUpdateView\b|\.Save\s*\(/;

/** What the bodies of a handler and of what it calls are seen to do. */
export function bodiesDo(bodies: readonly string[], handlerBody: string): HandlerDoes {
  const all = bodies.join('\n');
  const reads = distinctiveRead.test(all) || readVerbs.test(all) || sqlRead.test(all);
  const writes = distinctiveWrite.test(all) || writeVerbs.test(all) || sqlWrite.test(all);
  const many = manyRead.test(all);
  const one = oneRead.test(all);
  return {
    reads,
    writes,
    creates: writes && createCall.test(all),
    updates: writes && updateCall.test(all),
    many: reads && many !== one ? many : null,
    // Whether it redirects or renders is the handler's own answer, not that of what it calls.
    redirects: redirect.test(handlerBody),
    renders: render.test(handlerBody),
    queues: queueCall.test(all),
    sends: [
      ...(mailCall.test(all) ? (['email'] as const) : []),
      ...(paymentCall.test(all) ? (['payment'] as const) : []),
      ...(messageCall.test(all) ? (['messaging'] as const) : []),
    ],
    subjects: [...all.matchAll(subjectText)].map((m) => m[2]!.trim()),
  };
}

/** A handler found in the repository and what its code does. */
export interface HandlerFacts extends HandlerDoes {
  file: string;
  name: string;
  /** the files whose code it runs: its own first, then those of the functions it calls */
  reached: string[];
  /** the files of the functions the handler itself calls */
  called: string[];
  /**
   * Whose code does each step: the handler's own file when its body does it, else the file of
   * the first function it calls whose body, or the code that function calls, does it.
   */
  doneIn: Record<Deed, string | null>;
}

/** The steps a request scene gives to the part whose code does them. */
export type Deed = 'data' | 'sends' | 'queues';

/** Which of `roots` (one per body) first does each step, by the bodies' code. */
function doersOf(bodies: readonly string[], roots: readonly string[]): Record<Deed, string | null> {
  const out: Record<Deed, string | null> = { data: null, sends: null, queues: null };
  bodies.forEach((b, i) => {
    const d = bodiesDo([b], b);
    const by = roots[i]!;
    if (out.data === null && (d.reads || d.writes)) out.data = by;
    if (out.sends === null && d.sends.length > 0) out.sends = by;
    if (out.queues === null && d.queues) out.queues = by;
  });
  return out;
}

export interface HandlerSearch {
  /** the texts of the source files, comments blanked */
  texts: (file: string) => string | undefined;
  sourcePaths: readonly string[];
  importsOf: (file: string) => readonly string[];
  kindOf: (file: string) => SourceKind | null;
}

const camel = (snake: string) =>
  snake
    .split('/')
    .pop()!
    .split('_')
    .map((w) => w.charAt(0).toUpperCase() + w.slice(1))
    .join('');

/** The route's file, then the files it imports, then theirs: where a name is looked for first. */
function nearFiles(search: HandlerSearch, file: string): string[] {
  const seen = new Set([file]);
  let ring = [file];
  for (let depth = 0; depth < 2; depth++) {
    const next: string[] = [];
    for (const f of ring)
      for (const g of search.importsOf(f))
        if (!seen.has(g) && seen.size < 200) {
          seen.add(g);
          next.push(g);
        }
    ring = next;
  }
  return [...seen];
}

const squash = (s: string) => s.toLowerCase().replace(/[^a-z0-9]/g, '');
const stem = (file: string) => squash(file.slice(file.lastIndexOf('/') + 1).replace(/\.\w+$/, ''));

/** The type a field, parameter or variable is declared with (TypeScript, Java, Go), or null. */
function typeOf(text: string, name: string): string | null {
  const n = escape(name.replace(/^this\./, ''));
  const typed =
    new RegExp(`\\b${n}\\s*[?!]?:\\s*([A-Z][\\w$]*)`).exec(text) ??
    new RegExp(`\\b([A-Z][\\w$]*)(?:<[^>\\n]*>)?\\s+${n}\\s*[;=,)]`).exec(text) ??
    new RegExp(`\\b${n}\\s+\\*?(?:\\w+\\.)?([A-Z]\\w*)\\b`).exec(text) ??
    new RegExp(`\\b${n}\\s*:?=\\s*(?:new\\s+)?&?(?:\\w+\\.)?([A-Z]\\w*)\\s*[{(]`).exec(text);
  return typed?.[1] ?? null;
}

/**
 * The files in the order a hint puts them: a file named as the hint (`userController` for
 * `user.controller.js`), or declaring the class a field of that name is typed with, first.
 */
function byHint(
  search: HandlerSearch,
  files: readonly string[],
  hint: string | null,
  from: string,
): string[] {
  if (hint === null) return [...files];
  const h = squash(hint.replace(/^this\./, ''));
  const text = search.texts(from) ?? '';
  const type = typeOf(text, hint);
  const score = (f: string) => {
    if (type !== null && declaresClass(search.texts(f) ?? '', type)) return 0;
    const st = stem(f);
    if (st === h || (h.length >= 4 && (st.includes(h) || h.includes(st)))) return 1;
    return 2;
  };
  return files
    .map((f, i) => [f, i, score(f)] as const)
    .sort((a, b) => a[2] - b[2] || a[1] - b[1])
    .map(([f]) => f);
}

function defined(
  search: HandlerSearch,
  files: readonly string[],
  name: string,
  classes = true,
): { file: string; at: number }[] {
  const out: { file: string; at: number }[] = [];
  for (const f of files) {
    const kind = search.kindOf(f);
    const text = search.texts(f);
    if (!kind || text === undefined) continue;
    const at = definitionOf(kind, text, name, classes);
    if (at >= 0) out.push({ file: f, at });
  }
  return out;
}

/** Where the handler a route names is: in its stated file, its class, or by name. */
function locate(
  search: HandlerSearch,
  routeFile: string,
  ref: HandlerRef,
): { file: string; at: number } | null {
  if (ref.inline !== undefined) return { file: routeFile, at: ref.inline };
  if (ref.file !== undefined && search.texts(ref.file) !== undefined) {
    const found = defined(search, [ref.file], ref.name);
    if (found.length > 0) return found[0]!;
    // A decorated method is in the decorator's own file or nowhere.
    if (ref.file === routeFile) return null;
  }
  const near = nearFiles(search, routeFile);
  const owner = ref.owner;
  const className =
    owner === undefined
      ? null
      : ref.file !== undefined
        ? `${camel(owner)}Controller`
        : /^[A-Z]/.test(owner)
          ? owner
          : null;
  if (className !== null) {
    const holders = [...near, ...search.sourcePaths.filter((f) => !near.includes(f))].filter((f) =>
      declaresClass(search.texts(f) ?? '', className),
    );
    const found = defined(search, holders, ref.name);
    return found.length > 0 ? found[0]! : null;
  }
  const close = defined(search, byHint(search, near, owner ?? null, routeFile), ref.name);
  if (close.length > 0) return close[0]!;
  // Anywhere in the repository, when only one file defines the name or the owner's type does.
  const anywhere = defined(search, search.sourcePaths, ref.name);
  if (anywhere.length === 1) return anywhere[0]!;
  const type = owner === undefined ? null : typeOf(search.texts(routeFile) ?? '', owner);
  const typed =
    type === null ? [] : anywhere.filter((d) => declaresClass(search.texts(d.file) ?? '', type));
  return typed.length === 1 ? typed[0]! : null;
}

// The repository-wide definitions of a name, kept for every handler of one analysis; at most
// 500 names are looked up across the repository, so a large one costs a bounded time.
const everywhere = new WeakMap<HandlerSearch, Map<string, { file: string; at: number }[]>>();

function unique(
  search: HandlerSearch,
  name: string,
  done: ReadonlySet<string>,
): { file: string; at: number } | undefined {
  let known = everywhere.get(search);
  if (!known) everywhere.set(search, (known = new Map()));
  let defs = known.get(name);
  if (defs === undefined) {
    if (known.size >= 500) return undefined;
    defs = defined(search, search.sourcePaths, name, false);
    known.set(name, defs);
  }
  const all = defs.filter((d) => !done.has(`${d.file}:${d.at}`));
  return all.length === 1 ? all[0] : undefined;
}

/**
 * The handler a route names, found in the repository, with what its body and the functions
 * it calls by name (two calls deep, at most 24 bodies) do; null when it cannot be found.
 */
export function findHandler(
  search: HandlerSearch,
  routeFile: string,
  ref: HandlerRef,
): HandlerFacts | null {
  const place = locate(search, routeFile, ref);
  if (!place) {
    // A controller without the action's method renders the action's view: it answers, and
    // does nothing else that the code shows.
    const implicit =
      ref.file !== undefined && ref.file !== routeFile && search.texts(ref.file) !== undefined;
    return implicit
      ? {
          file: ref.file!,
          name: ref.name,
          reached: [ref.file!],
          called: [],
          doneIn: doersOf([], []),
          ...bodiesDo([], ''),
        }
      : null;
  }
  const kind = search.kindOf(place.file)!;
  const own = bodyAt(kind, search.texts(place.file)!, place.at);
  const bodies = [own];
  // For each body, the file of the function the handler called to reach it (its own for itself).
  const roots = [place.file];
  const reached = [place.file];
  const called: string[] = [];
  const done = new Set([`${place.file}:${place.at}`]);
  let ring = [{ file: place.file, body: own, root: place.file }];
  for (let depth = 0; depth < 2 && bodies.length < 24; depth++) {
    const next: typeof ring = [];
    for (const { file, body, root } of ring) {
      const near = nearFiles(search, file);
      for (const { name, receiver } of calledNames(body)) {
        if (bodies.length >= 24) break;
        const key = (d: { file: string; at: number }) => `${d.file}:${d.at}`;
        // A class called is a constructor: its whole body is not what runs.
        const close = defined(search, byHint(search, near, receiver, file), name, false);
        // Else anywhere in the repository, where one definition is left that is not this one.
        const found =
          close.find((d) => !done.has(key(d))) ??
          (name.length >= 5 ? unique(search, name, done) : undefined);
        if (!found || done.has(key(found))) continue;
        done.add(`${found.file}:${found.at}`);
        const b = bodyAt(search.kindOf(found.file)!, search.texts(found.file)!, found.at);
        bodies.push(b);
        const by = depth === 0 ? found.file : root;
        roots.push(by);
        if (!reached.includes(found.file)) reached.push(found.file);
        if (depth === 0 && !called.includes(found.file)) called.push(found.file);
        next.push({ file: found.file, body: b, root: by });
      }
    }
    ring = next;
  }
  return {
    file: place.file,
    name: ref.name,
    reached,
    called,
    doneIn: doersOf(bodies, roots),
    ...bodiesDo(bodies, own),
  };
}
