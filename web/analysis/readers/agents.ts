// The AI agents of a repository with their provider, model, framework, instructions, tools and
// the graph of their steps. Instructions are repository text shown in scenes and exports: names
// and values that look like secrets never get through.

import { guard } from '../guard';
import type { Agent, AgentGraph, AgentLink, AgentNode, AgentNodeKind, AgentTool } from '../model';
import { scan, wordStart } from '../text/scan';
import {
  baseName,
  compareCodePoints,
  firstSentence,
  languageOf,
  lineIndex,
  shorten,
  stripComments,
  titleCase,
} from '../text/text';
import { aiStack, usesAi, type AiStack } from './services';

interface FoundTool {
  name: string;
  description: string | null;
  line: number;
}

const toolName = /^[A-Za-z_][\w.-]{1,60}$/;
const describe = (s: string | undefined | null): string | null => {
  if (s === undefined || s === null) return null;
  const t = firstSentence(s, 120);
  return t === '' ? null : t;
};

const toolCallWords = /tool_calls|toolCalls|tool_use|function_call|tool_name|toolName/;

// The tool readers' patterns, written once: a pattern written inside the function would be a
// new object at every call, and each new object costs `scan` a look-up of its twins.
const notAfterWord = (p: string): boolean => p === '' || !/\w/.test(p);
const pairStart = /name["']?\s*:/g;
const pair =
  /name["']?\s*:\s*(['"`])([\w.-]{2,60})\1\s*,\s*["']?description["']?\s*:\s*(['"`])([^'"`]*)\3/;
const decoratorStart = /@/g;
const decoratedTool =
  /@(?:\w+\.)?(?:tool|function_tool)\b(?:\([^)]*\))?[ \t]*\r?\n(?:[ \t]*@[^\n]*\n)*\s*(?:async\s+)?def\s+(\w+)/;
const docString = /("""|''')\s*([^\n]*)/;
const docStringEnd = /("""|''')\s*$/;
const toolCallStart = /\.tool\(/g;
const toolCall = /\.tool\(\s*(['"`])([^'"`\n]+)\1\s*,\s*(['"`])([^'"`]*)\3/;
const toolObjectStart = /StructuredTool\(|DynamicTool\(|Tool\.from_function\(|Tool\(|tool\(/g;
const toolObject = /[\w.]*\(/;
const nameSetting = /\bname\s*[:=]\s*(['"`])([^'"`\n]+)\1/;
const descriptionSetting = /\bdescription\s*[:=]\s*(['"`])([^'"`]*)\1/;
const branchStart = /if|elif/g;
const toolBranch =
  /(?:if|elif)\b[^\n]{0,80}?\b(?:tool_name|toolname|name|function_name|fn_name)\s*===?\s*(['"])([^'"\n]+)\1/;
const caseStart = /case/g;
const toolCase = /case\s+(['"])([^'"\n]+)\1\s*:/;

export function readTools(text: string): FoundTool[] {
  const line = lineIndex(text);
  const found: FoundTool[] = [];
  const push = (name: string, description: string | null, at: number) => {
    if (toolName.test(name)) found.push({ name, description, line: line(at) });
  };
  // Most files name no tool at all, and each pattern needs a word that is rare elsewhere
  // ("description", "tool", "tool(" or "Tool", "function_call", "=="): a file without the
  // word is not searched for that pattern.
  const lowerTool = text.includes('tool');
  const toolCalled = lowerTool && text.includes('tool(');
  // "name" is everywhere in code: only a name followed by a colon can start a pair.
  if (text.includes('description')) {
    for (const { index, m } of scan(text, pairStart, pair, { before: notAfterWord, window: 2000 }))
      push(m[2] as string, describe(m[4]), index);
  }
  if (lowerTool) {
    for (const { index, m } of scan(text, decoratorStart, decoratedTool, { window: 1000 })) {
      const after = text.slice(index + m[0].length, index + m[0].length + 400);
      const doc = docString.exec(after);
      push(
        m[1] as string,
        describe(doc ? (doc[2] as string).replace(docStringEnd, '') : null),
        index,
      );
    }
    for (const { index, m } of scan(text, toolCallStart, toolCall, { window: 2000 }))
      push(m[2] as string, describe(m[4]), index);
  }
  if (toolCalled || text.includes('Tool')) {
    for (const { index, m } of scan(text, toolObjectStart, toolObject, {
      before: wordStart,
      window: 100,
    })) {
      const win = text.slice(index + m[0].length, index + m[0].length + 400);
      const name = nameSetting.exec(win);
      if (!name) continue;
      const desc = descriptionSetting.exec(win);
      push(name[2] as string, describe(desc?.[2]), index);
    }
  }
  if (toolCalled) {
    // ": tool(" is found from each "tool(" back to the colon before its spaces, as the pattern
    // tried on 50 characters from the colon finds it, instead of trying every colon.
    for (let at = text.indexOf('tool('); at >= 0; at = text.indexOf('tool(', at + 5)) {
      let colon = at;
      while (colon > 0 && /\s/.test(text[colon - 1] as string)) colon--;
      if (colon === 0 || text[colon - 1] !== ':' || at + 5 - (colon - 1) > 50) continue;
      const index = colon - 1;
      let s = index;
      while (s > 0 && /\s/.test(text[s - 1] as string)) s--;
      let b = s;
      while (b > 0 && /[\w$]/.test(text[b - 1] as string)) b--;
      const name = text.slice(b, s);
      const win = text.slice(at + 5, at + 5 + 400);
      const desc = descriptionSetting.exec(win);
      push(name, describe(desc?.[2]), b);
    }
  }
  if ((lowerTool || text.includes('function_call')) && toolCallWords.test(text)) {
    // A branch on the tool's name compares with "==": without one, no "if" is tried.
    const branches = text.includes('==')
      ? scan(text, branchStart, toolBranch, { before: notAfterWord, window: 200 })
      : [];
    for (const { index, m } of branches) push(m[2] as string, null, index);
    for (const { index, m } of scan(text, caseStart, toolCase, { before: wordStart, window: 200 }))
      push(m[2] as string, null, index);
  }
  return found;
}

// Where a quoted string may end, by its quote: a backslash, the quote, or (but in templates)
// a line break.
const stringStops: Record<string, RegExp> = {
  '"': /[\\"\n]/g,
  "'": /[\\'\n]/g,
  '`': /[\\`]/g,
};
const stringPrefix = 'fFrRbBuU';
const formatPrefix = 'fFrR';

/** The string literal that starts at `at` (triple-quoted with prefixes, backtick, quoted), or null. */
export function stringAt(text: string, at: number): string | null {
  let i = at;
  // Up to two prefix letters ("f", "r", "b", "u" in either case); only "f" and "r" may stand
  // before a quote that is not tripled.
  let formatOnly = true;
  while (i < at + 2 && i < text.length && stringPrefix.includes(text[i] as string)) {
    if (!formatPrefix.includes(text[i] as string)) formatOnly = false;
    i++;
  }
  const q = text[i];
  const limit = Math.min(text.length, i + 20_000);
  if ((q === '"' || q === "'") && text[i + 1] === q && text[i + 2] === q) {
    const close = text.indexOf(q + q + q, i + 3);
    if (close < 0 || close > limit) return null;
    return text.slice(i + 3, close);
  }
  if (!formatOnly) return null;
  if (q !== '"' && q !== "'" && q !== '`') return null;
  // From one backslash, closing quote or (but in a template) line break to the next.
  const stop = stringStops[q] as RegExp;
  for (let k = i + 1; k < limit;) {
    stop.lastIndex = k;
    if (!stop.test(text)) return null;
    const at = stop.lastIndex - 1;
    if (at >= limit) return null;
    const c = text[at];
    if (c === '\\') k = at + 2;
    else if (c === q) return text.slice(i + 1, at);
    else return null;
  }
  return null;
}

// Each key pattern with words of which every match holds one: the patterns, with their long
// counted runs, take long to compile, and most texts hold none of the words.
const credentialPatterns: readonly (readonly [readonly string[], RegExp])[] = [
  [['k-', 'k_'], /\b(?:sk|pk|rk)[-_](?:live[-_]|test[-_]|proj[-_]|ant[-_])?[A-Za-z0-9_-]{16,}/],
  [['ghp_', 'gho_', 'ghu_', 'ghs_', 'ghr_'], /\bgh[pousr]_[A-Za-z0-9]{20,}/],
  [['github_pat_'], /\bgithub_pat_[A-Za-z0-9_]{20,}/],
  [['AKIA'], /\bAKIA[0-9A-Z]{16}\b/],
  [['AIza'], /\bAIza[0-9A-Za-z_-]{30,}/],
  [['xox'], /\bxox[abposr]-[A-Za-z0-9-]{10,}/],
  [['eyJ'], /\beyJ[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]{10,}/],
  [['-----BEGIN '], /-----BEGIN [A-Z ]*PRIVATE KEY-----/],
];

/** A token with a password inside an address ("scheme://user:pass@host"). */
function addressWithPassword(token: string): boolean {
  const at = token.indexOf('://');
  if (at <= 0) return false;
  const rest = token.slice(at + 3);
  const slash = rest.indexOf('/');
  const authority = slash < 0 ? rest : rest.slice(0, slash);
  const user = authority.lastIndexOf('@');
  return user > 0 && authority.slice(0, user).includes(':');
}

/** A long run of key-like characters that mixes letters and digits. */
function randomLooking(token: string): boolean {
  const keyChar = /[A-Za-z0-9+/_=-]/;
  let from = 0;
  let to = token.length;
  while (from < to && !keyChar.test(token[from] as string)) from++;
  while (to > from && !keyChar.test(token[to - 1] as string)) to--;
  const t = token.slice(from, to);
  return t.length >= 32 && /^[A-Za-z0-9+/_-]+={0,2}$/.test(t) && /\d/.test(t) && /[A-Za-z]/.test(t);
}

// Tried only where a word begins, so every character is looked at about once.
const longWord = /(?:^|\s)(\S{32,})/g;

/** Whether a text holds something that looks like a key, token, password or private key. */
export function looksLikeCredential(text: string): boolean {
  for (const [words, pattern] of credentialPatterns)
    if (words.some((w) => text.includes(w)) && pattern.test(text)) return true;
  if (text.includes('://'))
    return text.split(/\s+/).some((t) => addressWithPassword(t) || randomLooking(t));
  // Without an address only a long word can look random: the text is not cut into all its words.
  for (const m of text.matchAll(longWord)) if (randomLooking(m[1] as string)) return true;
  return false;
}

const databaseAddress =
  /\b(postgres(?:ql)?|mysql|mariadb|mongodb(?:\+srv)?|redis|rediss|amqps?|mssql|sqlserver):\/\/[^\s'"`<>]*/gi;

/** Database addresses keep only their scheme, so no host, user or password gets through. */
export function maskAddresses(text: string): string {
  if (!text.includes('://')) return text;
  return text.replace(databaseAddress, (_m, scheme: string) => `${scheme}://`);
}

function cleanInstructions(raw: string): string {
  // Each step only where its characters are: most instructions have no escapes or holes.
  let t = raw.replaceAll('\\n', ' ');
  if (t.includes('\\')) t = t.replace(/\\["']/g, '"');
  if (t.includes('${')) t = t.replace(/\$\{[^{}]*\}/g, '…');
  return shorten(maskAddresses(t), 400);
}

const instructionPatterns = [
  /role\s*:\s*['"]system['"]\s*,\s*content\s*:\s*/,
  /["']?\b(?:system|instructions|system_prompt|system_message)["']?\s*[:=]\s*/,
  /SystemMessage\(\s*(?:content\s*=\s*)?/,
  /\(\s*['"]system['"]\s*,\s*/,
];
// Where each may begin; a bracket only counts before a quoted "system", as brackets are everywhere.
const instructionStarts = [/role/g, /system|instructions/g, /SystemMessage\(/g, /\(\s*['"]system/g];

const threeVisible = /\S\s*\S\s*\S/;

function usableInstruction(s: string | null): string | null {
  if (s === null || !threeVisible.test(s) || looksLikeCredential(s)) return null;
  return s;
}

function declaredInstructions(text: string): string | null {
  // Every pattern needs "system", "SystemMessage(" or "instructions": most files hold none.
  // ("ystem" stands in both of the first two and its rare first letter is found fast.)
  if (!text.includes('ystem') && !text.includes('instructions')) return null;
  for (let i = 0; i < instructionPatterns.length; i++) {
    for (const { index, m } of scan(
      text,
      instructionStarts[i] as RegExp,
      instructionPatterns[i] as RegExp,
      {
        window: 200,
      },
    )) {
      const s = usableInstruction(stringAt(text, index + m[0].length));
      if (s !== null) return s;
    }
  }
  return null;
}

// Names are plain ASCII here, so lower-casing them and looking for the words is a
// case-blind match.
const secretWords = ['key', 'token', 'secret', 'password'];
const promptName = /prompt|instruction|system/i;

const promptWords = new RegExp(promptName.source, 'gi');
const isNameChar = (c: number): boolean =>
  (c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c === 95 || c === 36;

function assignedPrompts(text: string): { name: string; value: string }[] {
  const out: { name: string; value: string }[] = [];
  const assign = /\s*(?::[^=\n]{0,80})?=(?!=)\s*/y;
  // Only names holding one of the words can count: the words are found first and each is
  // widened to the whole name around it, instead of going through every name of the file.
  const words = promptWords;
  words.lastIndex = 0;
  for (let w = words.exec(text); w !== null; w = words.exec(text)) {
    let start = w.index;
    while (start > 0 && isNameChar(text.charCodeAt(start - 1))) start--;
    let end = w.index + w[0].length;
    while (end < text.length && isNameChar(text.charCodeAt(end))) end++;
    words.lastIndex = end;
    // A name starts with a letter, "_" or "$", and not right after a dot.
    const first = text.charCodeAt(start);
    if (first >= 48 && first <= 57) continue;
    if (start > 0 && text[start - 1] === '.') continue;
    const name = text.slice(start, end);
    const lower = name.toLowerCase();
    if (secretWords.some((w) => lower.includes(w))) continue;
    assign.lastIndex = end;
    const a = assign.exec(text);
    if (!a) continue;
    // Shorter values are dropped anyway: the look for secrets in them can be spared.
    const raw = stringAt(text, assign.lastIndex);
    if (raw === null || raw.length < 20) continue;
    const value = usableInstruction(raw);
    if (value !== null) out.push({ name, value });
  }
  return out;
}

const nameRank = (name: string): number => {
  const n = name.toLowerCase();
  if (
    n.includes('system') &&
    (n.includes('prompt') || n.includes('instruction') || n.includes('message'))
  )
    return 0;
  if (n.includes('instruction') || n.includes('system')) return 1;
  return 2;
};

export interface AgentSource {
  path: string;
  text: string;
  packages: readonly string[];
  /** Files read that this file imports. */
  imports: readonly string[];
}

const styleOf = (path: string) =>
  languageOf(path) === 'py' || languageOf(path) === 'rb' ? 'hash' : 'slash';

const modelSetting = /(?<![\w])["']?model(?:_name)?["']?\s*[:=]\s*(['"`])([\w.:/-]+)\1/i;

/** The first model named in a text, or null. */
function modelIn(text: string): string | null {
  const m = modelSetting.exec(text);
  return m ? (m[2] as string) : null;
}

function findFramework(text: string, stack: AiStack): string | null {
  // ("from langgraph" holds "langgraph": one word less to look for at every character.)
  if (/langgraph|StateGraph|add_node|addNode/.test(text)) return 'LangGraph';
  if (stack.framework !== null) return stack.framework;
  if (/from agents import|OpenAI Agents|@function_tool/.test(text)) return 'OpenAI Agents SDK';
  if (/crewai/i.test(text)) return 'CrewAI';
  if (/autogen/i.test(text)) return 'AutoGen';
  return null;
}

const agentSetting = /\bname\s*[:=]\s*(['"`])([^'"`\n]{2,60})\1/;
const declaredAgent =
  /(?:\b(?:class|const|let|var)\s+|^[ \t]*)([A-Za-z_$][\w$]*(?:Agent|Bot|Assistant)[\w$]*)\b/my;
const agentWords = ['Agent', 'Bot', 'Assistant'];
const declaringWords = ['class', 'const', 'let', 'var'];
const isLineBreakCode = (c: number): boolean =>
  c === 10 || c === 13 || c === 0x2028 || c === 0x2029;

/**
 * The first name declared as "class|const|let|var <name>" or standing first on a line that
 * holds "Agent", "Bot" or "Assistant", as `declaredAgent` run over the whole text finds it.
 * That pattern can begin anywhere, so it is only tried where such a match can begin: before the
 * name around each of the words, at the start of its line or at the keyword before it.
 */
function declaredAgentName(text: string): string | null {
  const starts: number[] = [];
  for (const word of agentWords) {
    // The words inside one name share its start: the search goes on after the name, so each
    // name is walked once.
    let nameEnd: number;
    for (let at = text.indexOf(word); at >= 0; at = text.indexOf(word, nameEnd)) {
      let name = at;
      while (name > 0 && isNameChar(text.charCodeAt(name - 1))) name--;
      nameEnd = at + word.length;
      while (nameEnd < text.length && isNameChar(text.charCodeAt(nameEnd))) nameEnd++;
      let line = name;
      while (line > 0 && (text[line - 1] === ' ' || text[line - 1] === '\t')) line--;
      if (line === 0 || isLineBreakCode(text.charCodeAt(line - 1))) starts.push(line);
      let gap = name;
      while (gap > 0 && /\s/.test(text[gap - 1] as string)) gap--;
      if (gap === name) continue;
      for (const k of declaringWords)
        if (gap >= k.length && text.startsWith(k, gap - k.length)) starts.push(gap - k.length);
    }
  }
  starts.sort((a, b) => a - b);
  for (const s of starts) {
    declaredAgent.lastIndex = s;
    const m = declaredAgent.exec(text);
    if (m) return m[1] as string;
  }
  return null;
}

function agentName(path: string, text: string): string {
  for (let at = text.indexOf('Agent('); at >= 0; at = text.indexOf('Agent(', at + 6)) {
    const win = text.slice(at + 6, at + 6 + 400);
    const n = agentSetting.exec(win);
    if (n && (n[2] as string).trim() !== '') return (n[2] as string).trim();
  }
  const declared = declaredAgentName(text);
  if (declared !== null) return titleCase(declared.replace(/([a-z])([A-Z])/g, '$1 $2'));
  const file = baseName(path);
  const dot = file.lastIndexOf('.');
  return titleCase(dot > 0 ? file.slice(0, dot) : file);
}

const nodeKind = (id: string): AgentNodeKind => {
  if (id === '__start__') return 'start';
  if (id === '__end__') return 'end';
  const l = id.toLowerCase();
  if (l.includes('tool')) return 'tool';
  if (/model|llm|agent|chat/.test(l)) return 'llm';
  return 'node';
};

const graphArg = (raw: string): string => {
  const t = raw.trim().replace(/^['"`]|['"`]$/g, '');
  if (t === 'START') return '__start__';
  if (t === 'END') return '__end__';
  return t;
};

function explicitGraph(text: string): AgentGraph | null {
  const line = lineIndex(text);
  const nodes = new Map<string, AgentNode>();
  const links: AgentLink[] = [];
  const linkKeys = new Set<string>();
  const node = (id: string, at?: number) => {
    if (id === '' || nodes.has(id)) return;
    const kind = nodeKind(id);
    const label = kind === 'start' ? 'Início' : kind === 'end' ? 'Fim' : id;
    nodes.set(id, at === undefined ? { id, label, kind } : { id, label, kind, line: line(at) });
  };
  const link = (from: string, to: string, condition: string | null) => {
    const key = `${from}\n${to}\n${condition ?? ''}`;
    if (linkKeys.has(key)) return;
    linkKeys.add(key);
    links.push({ from, to, condition });
  };
  for (const { index, m } of scan(
    text,
    /\.add_?[nN]ode\(/g,
    /\.(?:add_node|addNode)\(\s*(?:(['"`])([^'"`\n]+)\1|([A-Za-z_]\w*))/,
    {
      window: 300,
    },
  )) {
    node((m[2] ?? m[3]) as string, index);
  }
  const arg = `(?:['"\`][^'"\`\\n]+['"\`]|[A-Za-z_][\\w.]*)`;
  for (const { m } of scan(
    text,
    /\.add_?[eE]dge\(/g,
    new RegExp(`\\.(?:add_edge|addEdge)\\(\\s*(${arg})\\s*,\\s*(${arg})`),
    {
      window: 500,
    },
  )) {
    const from = graphArg(m[1] as string);
    const to = graphArg(m[2] as string);
    node(from);
    node(to);
    link(from, to, null);
  }
  for (const { m } of scan(
    text,
    /set_?[eE]ntry_?[pP]oint\(/g,
    /(?:set_entry_point|setEntryPoint)\(\s*(['"`])([^'"`\n]+)\1/,
    {
      window: 300,
    },
  )) {
    node('__start__');
    node(m[2] as string);
    link('__start__', m[2] as string, null);
  }
  for (const { index, m } of scan(
    text,
    /\.add_?[cC]onditional_?[eE]dges\(/g,
    new RegExp(
      `\\.(?:add_conditional_edges|addConditionalEdges)\\(\\s*(${arg})\\s*,\\s*${arg}\\s*,\\s*`,
    ),
    { window: 500 },
  )) {
    const from = graphArg(m[1] as string);
    node(from);
    const rest = text.slice(index + m[0].length, index + m[0].length + 2000);
    if (rest.startsWith('{')) {
      const body = rest.slice(1, rest.indexOf('}') < 0 ? rest.length : rest.indexOf('}'));
      for (const e of body.matchAll(new RegExp(`(${arg})\\s*:\\s*(${arg})`, 'g'))) {
        const to = graphArg(e[2] as string);
        node(to);
        link(from, to, graphArg(e[1] as string));
      }
    } else if (rest.startsWith('[')) {
      const body = rest.slice(1, rest.indexOf(']') < 0 ? rest.length : rest.indexOf(']'));
      for (const e of body.matchAll(new RegExp(arg, 'g'))) {
        const to = graphArg(e[0]);
        node(to);
        link(from, to, to === '__end__' ? 'fim' : to);
      }
    }
  }
  if (nodes.size === 0) return null;
  return { nodes: [...nodes.values()], links, explicit: true };
}

function hasCycle(links: readonly AgentLink[]): boolean {
  const next = new Map<string, string[]>();
  for (const l of links) next.set(l.from, [...(next.get(l.from) ?? []), l.to]);
  const state = new Map<string, 1 | 2>();
  for (const start of next.keys()) {
    if (state.has(start)) continue;
    const stack: [string, number][] = [[start, 0]];
    state.set(start, 1);
    while (stack.length > 0) {
      const top = stack[stack.length - 1] as [string, number];
      const outs = next.get(top[0]) ?? [];
      if (top[1] >= outs.length) {
        state.set(top[0], 2);
        stack.pop();
        continue;
      }
      const to = outs[top[1]++] as string;
      const s = state.get(to);
      if (s === 1) return true;
      if (s === undefined) {
        state.set(to, 1);
        stack.push([to, 0]);
      }
    }
  }
  return false;
}

const modelCall =
  /\.chat\.completions\.create\(|\.messages\.create\(|\.responses\.create\(|\.generate_content\(|\.invoke\(|\.ainvoke\(|\.create_completion\(|\.complete\(|\.chat\(/;

const requestBranch = /\b(?:intent|category|route|label|action)\s*===?\s*(['"])([^'"\n]{1,40})\1/y;
const requestWords = ['intent', 'category', 'route', 'label', 'action'];

/**
 * The values compared in "intent == 'x'" and the like, as a search of `requestBranch` through
 * the whole text finds them. Most files have no "==" at all, and where one is, the only place
 * such a comparison can begin is the word that ends right before it (spaces between).
 */
function requestBranches(text: string): string[] {
  const out: string[] = [];
  let end = 0;
  for (let at = text.indexOf('=='); at >= 0; at = text.indexOf('==', at + 1)) {
    let wordEnd = at;
    while (wordEnd > 0 && /\s/.test(text[wordEnd - 1] as string)) wordEnd--;
    const word = requestWords.find(
      (w) => wordEnd >= w.length && text.startsWith(w, wordEnd - w.length),
    );
    if (word === undefined || wordEnd - word.length < end) continue;
    requestBranch.lastIndex = wordEnd - word.length;
    const m = requestBranch.exec(text);
    if (m === null) continue;
    out.push(m[2] as string);
    end = requestBranch.lastIndex;
  }
  return out;
}

function sketchedGraph(
  text: string,
  model: string | null,
  provider: string,
  instructions: string | null,
  tools: readonly AgentTool[],
  loop: boolean,
): AgentGraph {
  const nodes: AgentNode[] = [{ id: 'start', label: 'Mensagem', kind: 'start' }];
  const links: AgentLink[] = [];
  const routes: string[] = [];
  for (const w of requestBranches(text))
    if (!routes.includes(w) && routes.length < 4) routes.push(w);
  let tails = ['start'];
  if (routes.length > 0) {
    nodes.push({ id: 'decision', label: 'Qual é o pedido?', kind: 'decision' });
    links.push({ from: 'start', to: 'decision', condition: null });
    tails = [];
    for (const w of routes) {
      nodes.push({ id: `route:${w}`, label: w, kind: 'node' });
      links.push({ from: 'decision', to: `route:${w}`, condition: w });
      tails.push(`route:${w}`);
    }
  }
  const attach = (id: string) => {
    for (const t of tails) links.push({ from: t, to: id, condition: null });
    tails = [id];
  };
  if (instructions !== null) {
    nodes.push({ id: 'instructions', label: 'Instruções', kind: 'instructions' });
    attach('instructions');
  }
  const call = modelCall.exec(text);
  nodes.push({
    id: 'model',
    label: model ?? provider,
    kind: 'llm',
    line: call ? lineIndex(text)(call.index) : 1,
  });
  attach('model');
  nodes.push({ id: 'end', label: 'Resposta', kind: 'end' });
  if (tools.length > 0) {
    nodes.push({ id: 'tools', label: 'Precisa de ferramenta?', kind: 'decision' });
    links.push({ from: 'model', to: 'tools', condition: null });
    for (const t of tools) {
      const id = `tool:${t.name}`;
      nodes.push({ id, label: t.name, kind: 'tool', file: t.file, line: t.line });
      links.push({ from: 'tools', to: id, condition: 'sim' });
      links.push({ from: id, to: loop ? 'model' : 'end', condition: null });
    }
    links.push({ from: 'tools', to: 'end', condition: 'não' });
  } else links.push({ from: 'model', to: 'end', condition: null });
  return { nodes, links, explicit: false };
}

/** The AI agents among the source files; agents outside every component are left out. */
export function readAgents(
  sources: readonly AgentSource[],
  compOf: (file: string) => string | null,
): Agent[] {
  const byPath = new Map(sources.map((s) => [s.path, s]));
  const cleanCache = new Map<string, string>();
  const clean = (s: AgentSource): string => {
    let t = cleanCache.get(s.path);
    if (t === undefined) {
      t = stripComments(s.text, styleOf(s.path));
      cleanCache.set(s.path, t);
    }
    return t;
  };
  const toolCache = new Map<string, FoundTool[]>();
  const toolsOf = (s: AgentSource): FoundTool[] => {
    let t = toolCache.get(s.path);
    if (t === undefined) {
      t = readTools(clean(s));
      toolCache.set(s.path, t);
    }
    return t;
  };
  // Agents of one project share helper files: what a file says is read from it once.
  const perFile = <T>(read: (text: string) => T) => {
    const cache = new Map<string, T>();
    return (s: AgentSource): T => {
      let v = cache.get(s.path);
      if (v === undefined && !cache.has(s.path)) {
        v = read(clean(s));
        cache.set(s.path, v);
      }
      return v as T;
    };
  };
  const declaredOf = perFile(declaredInstructions);
  const assignedOf = perFile(assignedPrompts);
  const modelOf = perFile(modelIn);
  const agents: Agent[] = [];
  for (const source of [...sources].sort((a, b) => compareCodePoints(a.path, b.path))) {
    // A file that cannot be read as an agent gives none.
    const agent = guard((): Agent | null => {
      const stack = aiStack(source.packages);
      if (stack === null) return null;
      const component = compOf(source.path);
      if (component === null) return null;
      const text = clean(source);
      const related = source.imports
        .map((p) => byPath.get(p))
        .filter((s): s is AgentSource => s !== undefined && s.path !== source.path);
      const tools: AgentTool[] = [];
      for (const s of [source, ...related.filter((r) => !usesAi(r.packages))]) {
        for (const t of toolsOf(s)) {
          const known = tools.find((x) => x.name === t.name);
          if (known) known.description ??= t.description;
          else if (tools.length < 30)
            tools.push({ name: t.name, description: t.description, file: s.path, line: t.line });
        }
      }
      const files = [source, ...related];
      let instructions: string | null = null;
      for (const f of files) {
        instructions = declaredOf(f);
        if (instructions !== null) break;
      }
      if (instructions === null) {
        const assigned = files.flatMap(assignedOf);
        const best = [...assigned].sort((a, b) => nameRank(a.name) - nameRank(b.name))[0];
        instructions = best?.value ?? null;
      }
      if (instructions !== null) instructions = cleanInstructions(instructions);
      let model: string | null = null;
      for (const f of files) {
        model = modelOf(f);
        if (model !== null) break;
      }
      const framework = findFramework(text, stack);
      const explicit = framework === 'LangGraph' ? explicitGraph(text) : null;
      const loop = explicit
        ? hasCycle(explicit.links)
        : (/\b(?:while|for)\b/.test(text) &&
            /tool_calls|toolCalls|stop_reason|finish_reason|tool_use|function_call|tool_result/.test(
              text,
            )) ||
          framework === 'OpenAI Agents SDK' ||
          framework === 'LangGraph' ||
          (tools.length > 0 && /while\s*\(\s*true\s*\)|while\s+True\b/.test(text));
      return {
        id: source.path,
        name: agentName(source.path, text),
        file: source.path,
        component,
        provider: stack.provider,
        model,
        framework,
        instructions,
        tools,
        graph: explicit ?? sketchedGraph(text, model, stack.provider, instructions, tools, loop),
        loop,
      };
    }, null);
    if (agent !== null) agents.push(agent);
  }
  return agents;
}
