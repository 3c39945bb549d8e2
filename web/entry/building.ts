// A GitHub account's public building as the web deployment's own server describes it: the login
// typed by the user made plain, the request to "/api/building", the check that its answer has the
// shape the page expects (anything else is "unavailable"), and the answer's apartments turned into
// flats. The server is not part of this program; the page trusts none of what it sends: addresses
// must be https, colours must be colours, and an answer larger than any the page asks for (in
// bytes, apartments or residents) is refused as "too-large" before it can freeze the page.

import type { BilingualText } from '../analysis/model';
import { buildFlat, type FlatRecord, type FlatResident, type FlatStatus } from '../flats/flat';

export const errorCodes = [
  'invalid-user',
  'not-found',
  'no-repos',
  'rate-limited',
  'unavailable',
  // the page's own: the answer is over one of the bounds below
  'too-large',
] as const;
export type BuildingError = (typeof errorCodes)[number];

export interface Owner {
  login: string;
  name: string;
  avatarUrl: string;
}

export interface Apartment {
  name: string;
  language: { name: string; color: string };
  residents: FlatResident[];
  status?: FlatStatus;
  url: string;
  stars: number;
  description: string | null;
}

export interface BuildingPage {
  owner: Owner;
  total: number;
  apartments: Apartment[];
  next: string | null;
  fetched: number;
}

export type BuildingAnswer = { error: string } | BuildingPage;

export const unavailable = Object.freeze({ error: 'unavailable' as const });
export const tooLarge = Object.freeze({ error: 'too-large' as const });

/** How many apartments every page after the first is expected to hold. */
export const pageSize = 6;

/**
 * The most apartments one answer may hold: ten pages' worth, room for a first page larger than
 * the rest; an answer with more is not one this page asked for, and drawing it would freeze
 * the page.
 */
export const maxApartments = 10 * pageSize;

/**
 * The most residents one apartment may hold: every role of a flat several times over. Only the
 * first of each role moves in, but the introduction names every technology.
 */
export const maxResidents = 48;

/**
 * The most bytes one answer may hold: the largest answer within the bounds above, with long
 * descriptions and names, is well below it.
 */
export const maxBodyBytes = 2 * 1024 * 1024;

/**
 * The login in what the user typed: trimmed, one leading "@" and a leading GitHub profile address
 * removed, cut at the first "/", "?" or "#". May be empty.
 */
export function normaliseLogin(text: string): string {
  let s = text.trim();
  if (s.startsWith('@')) s = s.slice(1);
  s = s.replace(/^(?:https?:\/\/)?(?:www\.)?github\.com\//i, '');
  const cut = s.search(/[/?#]/);
  return cut === -1 ? s : s.slice(0, cut);
}

const isObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v);
const isCount = (v: unknown): v is number => Number.isInteger(v) && (v as number) >= 0;

/** The address when it is an https address, else empty: nothing else may become a link. */
export function safeAddress(value: unknown): string {
  if (typeof value !== 'string') return '';
  try {
    return new URL(value).protocol === 'https:' ? value : '';
  } catch {
    return '';
  }
}

const fallbackColour = '#9aa3b5';

/** The colour when it is a hexadecimal colour, else a neutral grey. */
export function safeColour(value: unknown): string {
  return typeof value === 'string' && /^#(?:[0-9a-f]{3}|[0-9a-f]{6}|[0-9a-f]{8})$/i.test(value)
    ? value
    : fallbackColour;
}

function readStatus(value: unknown): FlatStatus | undefined | null {
  if (value === undefined || value === null) return undefined;
  if (!isObject(value)) return null;
  const status: FlatStatus = {};
  if (value.ci !== undefined) {
    if (value.ci !== 'passing' && value.ci !== 'failing') return null;
    status.ci = value.ci;
  }
  if (value.prs !== undefined) {
    const prs = value.prs;
    if (!isObject(prs) || !isCount(prs.open)) return null;
    if (prs.conflict !== undefined && typeof prs.conflict !== 'boolean') return null;
    status.prs =
      prs.conflict === undefined ? { open: prs.open } : { open: prs.open, conflict: prs.conflict };
  }
  return status;
}

function readApartment(value: unknown): Apartment | null {
  if (!isObject(value) || typeof value.name !== 'string' || value.name === '') return null;
  const language = value.language;
  if (!isObject(language) || typeof language.name !== 'string') return null;
  if (!Array.isArray(value.residents)) return null;
  const residents: FlatResident[] = [];
  for (const r of value.residents) {
    if (!isObject(r) || typeof r.tech !== 'string' || typeof r.role !== 'string') return null;
    residents.push({ tech: r.tech, role: r.role, color: safeColour(r.color) });
  }
  const status = readStatus(value.status);
  if (status === null) return null;
  if (value.stars !== undefined && !isCount(value.stars)) return null;
  const description = value.description;
  if (description !== undefined && description !== null && typeof description !== 'string')
    return null;
  const apartment: Apartment = {
    name: value.name,
    language: { name: language.name, color: safeColour(language.color) },
    residents,
    url: safeAddress(value.url),
    stars: (value.stars as number | undefined) ?? 0,
    description: typeof description === 'string' && description.trim() !== '' ? description : null,
  };
  if (status) apartment.status = status;
  return apartment;
}

const overResidents = (value: unknown) =>
  isObject(value) && Array.isArray(value.residents) && value.residents.length > maxResidents;

/**
 * The answer when it has the expected shape; "too-large" when it holds more apartments, or an
 * apartment more residents, than the bounds; anything else is "unavailable".
 */
export function readAnswer(value: unknown): BuildingAnswer {
  if (!isObject(value)) return unavailable;
  if (value.error !== undefined)
    return typeof value.error === 'string' && value.error !== ''
      ? { error: value.error }
      : unavailable;
  const owner = value.owner;
  if (!isObject(owner) || typeof owner.login !== 'string' || owner.login === '') return unavailable;
  if (!isCount(value.total) || !isCount(value.fetched) || !Array.isArray(value.apartments))
    return unavailable;
  if (value.apartments.length > maxApartments || value.apartments.some(overResidents))
    return tooLarge;
  if (value.next !== null && (typeof value.next !== 'string' || value.next === ''))
    return unavailable;
  const apartments: Apartment[] = [];
  for (const a of value.apartments) {
    const apartment = readApartment(a);
    if (!apartment) return unavailable;
    apartments.push(apartment);
  }
  return {
    owner: {
      login: owner.login,
      name: typeof owner.name === 'string' ? owner.name : '',
      avatarUrl: safeAddress(owner.avatarUrl),
    },
    total: value.total,
    apartments,
    next: value.next as string | null,
    fetched: value.fetched,
  };
}

/**
 * The body's text, read up to `maxBodyBytes`: null when it declares or sends more, and then no
 * more of it is read. Rejects as the read does (an abort, a broken connection).
 */
async function boundedText(response: Response): Promise<string | null> {
  const declared = Number(response.headers.get('content-length') ?? '');
  if (declared > maxBodyBytes) {
    await response.body?.cancel().catch(() => undefined);
    return null;
  }
  if (!response.body) return response.text();
  const reader = response.body.getReader();
  const chunks: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > maxBodyBytes) {
      await reader.cancel().catch(() => undefined);
      return null;
    }
    chunks.push(value);
  }
  const whole = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    whole.set(chunk, at);
    at += chunk.byteLength;
  }
  return new TextDecoder().decode(whole);
}

/**
 * Asks the server for one page of the account's building. An abort is passed on (the promise
 * rejects with the abort); a body over `maxBodyBytes`, or with more apartments or residents
 * than the bounds, gives { error: "too-large" }; any other failure, a body that is not JSON or
 * one of another shape gives { error: "unavailable" }. The HTTP status is not looked at: the
 * body says it all.
 */
export async function fetchBuilding(
  login: string,
  signal?: AbortSignal,
  cursor?: string,
): Promise<BuildingAnswer> {
  let address = `/api/building?user=${encodeURIComponent(login.toLowerCase())}`;
  if (cursor !== undefined) address += `&after=${encodeURIComponent(cursor)}`;
  try {
    const response = await fetch(address, signal ? { signal } : {});
    const text = await boundedText(response);
    return text === null ? tooLarge : readAnswer(JSON.parse(text));
  } catch (reason) {
    if (signal?.aborted) throw reason;
    return unavailable;
  }
}

/** The technologies joined by ", " and the last one by " e " / " and ". */
function joined(list: readonly string[], and: string): string {
  if (list.length <= 1) return list.join('');
  return `${list.slice(0, -1).join(', ')} ${and} ${list[list.length - 1]}`;
}

export const vacantText: BilingualText = Object.freeze({
  pt: 'Ainda não tem código aqui, então ninguém se mudou.',
  en: 'No code here yet, so nobody has moved in.',
});

/** The flat's introduction: the description, else a line made from its technologies. */
export function flatIntro(apartment: Apartment): BilingualText {
  if (apartment.description) return { pt: apartment.description, en: apartment.description };
  const techs = [...new Set(apartment.residents.map((r) => r.tech))];
  if (techs.length === 0) return vacantText;
  const [only] = techs;
  if (techs.length === 1) return { pt: `Um projeto em ${only}.`, en: `A ${only} project.` };
  return {
    pt: `Um projeto com ${joined(techs, 'e')}.`,
    en: `A project with ${joined(techs, 'and')}.`,
  };
}

/** One flat per apartment of the page, in the page's order. */
export function apartmentsToFlats(page: BuildingPage): FlatRecord[] {
  return page.apartments.map((a) => {
    const first = a.residents[0];
    const language =
      a.language.name === '—' && first ? { name: first.tech, color: first.color } : a.language;
    return buildFlat({
      id: a.name,
      repo: a.name,
      language,
      intro: flatIntro(a),
      residents: a.residents,
      ...(a.status ? { status: a.status } : {}),
      url: a.url,
      stars: a.stars,
      owner: page.owner.login,
    });
  });
}
