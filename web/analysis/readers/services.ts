// Outside services (databases, caches, queues, AI models, mail, payment, messaging, storage,
// sign-in) recognised from imported packages, compose images and data-model code, and the AI
// stack a file's packages name.

import type { ExternalService, ServiceKind } from '../model';
import { serviceKinds } from '../model';
import { genericDatabaseName } from '../text/labels';
import { compareCodePoints, slugify } from '../text/text';

export interface CatalogueEntry {
  kind: ServiceKind;
  name: string;
  keys: readonly string[];
  generic?: boolean;
  framework?: boolean;
}

const entry = (
  kind: ServiceKind,
  name: string,
  keys: string,
  extra: Partial<CatalogueEntry> = {},
): CatalogueEntry => ({
  kind,
  name,
  keys: keys.split(' '),
  ...extra,
});

/** Packages to outside services, in the fixed order of kinds; the first matching entry wins. */
export const catalogue: readonly CatalogueEntry[] = [
  entry(
    'database',
    'PostgreSQL',
    'pg postgres psycopg psycopg2 psycopg2-binary asyncpg @vercel/postgres @neondatabase/serverless gorm.io/driver/postgres github.com/jinzhu/gorm/dialects/postgres github.com/lib/pq github.com/jackc/pgx',
  ),
  entry(
    'database',
    'MySQL',
    'mysql mysql2 pymysql mysqlclient mysql-connector-python gorm.io/driver/mysql github.com/jinzhu/gorm/dialects/mysql github.com/go-sql-driver/mysql',
  ),
  entry('database', 'MongoDB', 'mongoose mongodb pymongo motor'),
  entry(
    'database',
    'SQLite',
    'better-sqlite3 sqlite3 gorm.io/driver/sqlite github.com/jinzhu/gorm/dialects/sqlite github.com/mattn/go-sqlite3',
  ),
  entry(
    'database',
    genericDatabaseName,
    'prisma @prisma/client sequelize typeorm knex sqlalchemy drizzle-orm peewee tortoise illuminate/database org.mybatis org.apache.ibatis',
    {
      generic: true,
    },
  ),
  entry('cache', 'Redis', 'redis ioredis django-redis @upstash/redis'),
  entry('cache', 'Memcached', 'memcache pymemcache memjs'),
  entry('queue', 'Celery', 'celery'),
  entry('queue', 'RQ', 'rq'),
  entry('queue', 'BullMQ', 'bullmq'),
  entry('queue', 'Bull', 'bull'),
  entry('queue', 'RabbitMQ', 'amqplib pika aio_pika'),
  entry('queue', 'Kafka', 'kafkajs confluent_kafka kafka-python'),
  entry('queue', 'Sidekiq', 'sidekiq'),
  entry('llm', 'OpenAI', 'openai @langchain/openai langchain_openai @ai-sdk/openai'),
  entry(
    'llm',
    'Anthropic',
    '@anthropic-ai/sdk anthropic @langchain/anthropic langchain_anthropic @ai-sdk/anthropic',
  ),
  entry(
    'llm',
    'Google',
    '@google/generative-ai @google/genai google-generativeai google.generativeai google-genai google.genai @ai-sdk/google langchain_google_genai @langchain/google-genai',
  ),
  entry('llm', 'Cohere', 'cohere @langchain/cohere langchain_cohere @ai-sdk/cohere'),
  entry(
    'llm',
    'Mistral',
    'mistralai @mistralai/mistralai @langchain/mistralai langchain_mistralai @ai-sdk/mistral',
  ),
  entry('llm', 'Groq', 'groq groq-sdk @langchain/groq langchain_groq @ai-sdk/groq'),
  entry('llm', 'Ollama', 'ollama @langchain/ollama langchain_ollama'),
  entry('llm', 'LangGraph', 'langgraph @langchain/langgraph', { framework: true }),
  entry('llm', 'LangChain', 'langchain langchain_core langchain_community @langchain/*', {
    framework: true,
  }),
  entry('llm', 'LlamaIndex', 'llama_index llama-index', { framework: true }),
  entry('llm', 'Vercel AI SDK', 'ai @ai-sdk/*', { framework: true }),
  entry('llm', 'CrewAI', 'crewai', { framework: true }),
  entry('llm', 'AutoGen', 'autogen pyautogen autogen_agentchat', { framework: true }),
  entry('email', 'Nodemailer', 'nodemailer'),
  entry('email', 'SendGrid', '@sendgrid/mail sendgrid'),
  entry('email', 'Resend', 'resend'),
  entry('email', 'Postmark', 'postmark postmarker'),
  entry('email', 'SMTP', 'django.core.mail'),
  entry('payment', 'Stripe', 'stripe @stripe/*'),
  entry('payment', 'Mercado Pago', 'mercadopago'),
  entry('payment', 'Pagar.me', 'pagarme'),
  entry('payment', 'Asaas', 'asaas'),
  entry('payment', 'PayPal', '@paypal/* paypal-rest-sdk paypalrestsdk'),
  entry('messaging', 'Twilio', 'twilio'),
  entry('messaging', 'WhatsApp', 'whatsapp-web.js @whiskeysockets/baileys'),
  entry('messaging', 'Telegram', 'telegraf node-telegram-bot-api python-telegram-bot telegram'),
  entry('messaging', 'Discord', 'discord.js discord.py'),
  entry('messaging', 'Slack', '@slack/* slack_sdk slack-sdk slack_bolt'),
  entry('storage', 'AWS S3', '@aws-sdk/client-s3 boto3 aws-sdk'),
  entry('storage', 'Cloudinary', 'cloudinary'),
  entry(
    'storage',
    'Google Cloud Storage',
    '@google-cloud/storage google.cloud.storage google-cloud-storage',
  ),
  entry('auth', 'Auth.js', 'next-auth @auth/*'),
  entry('auth', 'Clerk', '@clerk/*'),
  entry('auth', 'Firebase', 'firebase-admin firebase_admin'),
  entry('auth', 'Passport', 'passport'),
  entry('auth', 'Auth0', 'auth0 @auth0/*'),
];

export const imageRules: readonly {
  test: (image: string) => boolean;
  name: string;
  kind: ServiceKind;
}[] = [
  { test: (i) => /^(?:postgres|postgis|timescale)/.test(i), name: 'PostgreSQL', kind: 'database' },
  { test: (i) => i.includes('mysql') || i.includes('mariadb'), name: 'MySQL', kind: 'database' },
  { test: (i) => i.includes('mongo'), name: 'MongoDB', kind: 'database' },
  { test: (i) => i.includes('redis') || i.includes('valkey'), name: 'Redis', kind: 'cache' },
  { test: (i) => i.includes('memcached'), name: 'Memcached', kind: 'cache' },
  { test: (i) => i.includes('rabbitmq'), name: 'RabbitMQ', kind: 'queue' },
  { test: (i) => i.includes('kafka'), name: 'Kafka', kind: 'queue' },
];

export const databaseNames: ReadonlyMap<string, string> = new Map([
  ['postgresql', 'PostgreSQL'],
  ['postgres', 'PostgreSQL'],
  ['mysql', 'MySQL'],
  ['sqlite', 'SQLite'],
  ['sqlite3', 'SQLite'],
  ['mongodb', 'MongoDB'],
  ['sqlserver', 'SQL Server'],
  // Rails adapters and JDBC subprotocols that name a database otherwise.
  ['postgis', 'PostgreSQL'],
  ['mysql2', 'MySQL'],
  ['trilogy', 'MySQL'],
  ['mariadb', 'MariaDB'],
  ['h2', 'H2'],
]);

const fold = (s: string): string => s.toLowerCase().replace(/-/g, '_');

/** A catalogue key folded once: "x/*" takes every name under "x/", any other key itself and its sub-paths. */
interface FoldedKey {
  stem: string;
  under: boolean;
}

function foldKey(key: string): FoldedKey {
  const k = fold(key);
  return k.endsWith('/*') ? { stem: k.slice(0, -1), under: true } : { stem: k, under: false };
}

function matchesFolded(p: string, key: FoldedKey): boolean {
  if (!p.startsWith(key.stem)) return false;
  if (key.under || p.length === key.stem.length) return true;
  const next = p[key.stem.length];
  return next === '/' || next === '.';
}

export function packageMatches(pkg: string, key: string): boolean {
  return matchesFolded(fold(pkg), foldKey(key));
}

/**
 * A lookup of a package in a table of [key, value] rows: the value of the first row whose key
 * `packageMatches` the package. The keys are folded once, when the lookup is made, and filed
 * by their first character: a package can only match keys that start as it does.
 */
export function packageTable<T>(
  rows: readonly (readonly [string, T])[],
): (pkg: string) => T | undefined {
  type Row = { key: FoldedKey; value: T; order: number };
  const byFirst = new Map<string, Row[]>();
  // Keys folded to nothing can match any package.
  const anyStart: Row[] = [];
  rows.forEach(([key, value], order) => {
    const row = { key: foldKey(key), value, order };
    const first = row.key.stem[0];
    if (first === undefined) anyStart.push(row);
    else {
      const list = byFirst.get(first);
      if (list) list.push(row);
      else byFirst.set(first, [row]);
    }
  });
  const firstMatch = (list: readonly Row[] | undefined, p: string): Row | undefined => {
    if (list === undefined) return undefined;
    for (let i = 0; i < list.length; i++) if (matchesFolded(p, list[i]!.key)) return list[i];
    return undefined;
  };
  return (pkg) => {
    const p = fold(pkg);
    const filed = firstMatch(byFirst.get(p[0] ?? ''), p);
    const any = firstMatch(anyStart, p);
    const row = filed === undefined || (any !== undefined && any.order < filed.order) ? any : filed;
    return row?.value;
  };
}

// The catalogue as one table, in its order: an entry's keys, then the next entry's.
const findEntry = packageTable(catalogue.flatMap((e) => e.keys.map((k) => [k, e] as const)));

// The same packages are looked up for every file that imports them.
const entryOf = new Map<string, CatalogueEntry | null>();

export function catalogueEntry(pkg: string): CatalogueEntry | null {
  let entry = entryOf.get(pkg);
  if (entry === undefined) {
    entry = findEntry(pkg) ?? null;
    if (entryOf.size >= 10_000) entryOf.clear();
    entryOf.set(pkg, entry);
  }
  return entry;
}

export interface AiStack {
  provider: string;
  framework: string | null;
}

export function aiStack(packages: readonly string[]): AiStack | null {
  let provider: string | null = null;
  let framework: string | null = null;
  for (const p of packages) {
    const e = catalogueEntry(p);
    if (e === null || e.kind !== 'llm') continue;
    if (e.framework) {
      if (framework === null || e.name === 'LangGraph') framework = e.name;
    } else provider ??= e.name;
  }
  if (provider === null && framework === null) return null;
  return { provider: provider ?? (framework as string), framework };
}

export const usesAi = (packages: readonly string[]): boolean => aiStack(packages) !== null;

export function composeImages(text: string): string[] {
  return [...text.matchAll(/^[ \t-]*image:[ \t]*['"]?([^\s'"#]+)/gm)].map((m) => m[1] as string);
}

const imageRule = (image: string) => imageRules.find((r) => r.test(image.toLowerCase())) ?? null;

const djangoEngine = /ENGINE['"]?\s*[:=]\s*['"]django\.db\.backends\.(\w+)/g;
const railsAdapter = /^[ \t]*adapter:[ \t]*['"]?(\w+)/gm;
const railsDatabaseFile = /(^|\/)config\/database(\.[\w-]+)?\.ya?ml$/;
const gormOpen = /gorm\.Open\(\s*(\w+)\.Open\(/g;
const jdbcAddress = /\bjdbc:(\w+):/g;
// SQLAlchemy's addresses may name the driver after a "+" (postgresql+asyncpg://, mysql+pymysql://).
const databaseUrl =
  /(?<![\w+])(postgresql|postgres|mongodb\+srv|mongodb|mysql|sqlite)(?:\+\w+)?:\/\/[^\s'"]/;

/** The database a repository's configuration names, or null. Files are read in code-point order. */
export function databaseLabel(
  files: ReadonlyMap<string, string> | readonly [string, string][],
): string | null {
  const entries = [...files].sort((a, b) => compareCodePoints(a[0], b[0]));
  const images: string[] = [];
  const providers: string[] = [];
  const engines: string[] = [];
  let address: string | null = null;
  for (const [path, text] of entries) {
    if (/(^|\/)docker-compose|compose\.ya?ml$/.test(path)) images.push(...composeImages(text));
    if (path.endsWith('schema.prisma')) {
      for (const m of text.matchAll(/provider\s*=\s*"([^"\n]*)"/g)) providers.push(m[1] as string);
    }
    // Both patterns below are tried at every character; their fixed words are found far faster,
    // and most files have neither.
    if (text.includes('django.db.backends.')) {
      for (const m of text.matchAll(djangoEngine)) engines.push(m[1] as string);
    }
    if (railsDatabaseFile.test(path) && text.includes('adapter:')) {
      for (const m of text.matchAll(railsAdapter)) engines.push(m[1] as string);
    }
    if (text.includes('gorm.Open(')) {
      for (const m of text.matchAll(gormOpen)) engines.push(m[1] as string);
    }
    if (text.includes('jdbc:')) {
      for (const m of text.matchAll(jdbcAddress)) engines.push(m[1] as string);
    }
    if (address === null && text.includes('://')) address = databaseUrl.exec(text)?.[1] ?? null;
  }
  for (const i of images) {
    const r = imageRule(i);
    if (r && r.kind === 'database') return r.name;
  }
  for (const p of providers)
    if (databaseNames.has(p.toLowerCase())) return databaseNames.get(p.toLowerCase()) as string;
  for (const e of engines)
    if (databaseNames.has(e.toLowerCase())) return databaseNames.get(e.toLowerCase()) as string;
  if (address !== null) return databaseNames.get(address.replace('+srv', '')) ?? null;
  return null;
}

export interface ServiceUsage {
  component: string;
  packages: readonly string[];
  text: string;
}

export interface ExternalsInput {
  usages: readonly ServiceUsage[];
  images: readonly string[];
  serviceIds: readonly string[];
  databaseLabel: string | null;
}

const kindOrder = new Map(serviceKinds.map((k, i) => [k, i]));
const collator = new Intl.Collator('en');

// Data-model classes of ORMs that are never imported by name: Django's and Flask-SQLAlchemy's
// models, and Rails' Active Record models (loaded by the framework, not required).
const dataModel = /\b(?:models|db)\.Model\b|<\s*(?:ApplicationRecord|ActiveRecord::Base)\b/;

export function buildExternals(input: ExternalsInput): ExternalService[] {
  const services = new Map<string, { name: string; kind: ServiceKind; usedBy: string[] }>();
  const add = (kind: ServiceKind, name: string, components: readonly string[]) => {
    const key = `${kind}\n${name}`;
    let s = services.get(key);
    if (!s) {
      s = { name, kind, usedBy: [] };
      services.set(key, s);
    }
    for (const c of components) if (!s.usedBy.includes(c)) s.usedBy.push(c);
  };
  // An ORM says there is a database but not which: the settings may name it, else the one
  // database a driver package names, rather than a second, nameless box beside it.
  const named = new Set<string>();
  for (const u of input.usages)
    for (const p of u.packages) {
      const e = catalogueEntry(p);
      if (e !== null && e.kind === 'database' && !e.generic) named.add(e.name);
    }
  const dbName =
    input.databaseLabel ?? (named.size === 1 ? [...named][0]! : null) ?? genericDatabaseName;
  for (const u of input.usages) {
    let database = false;
    for (const p of u.packages) {
      const e = catalogueEntry(p);
      if (e === null) continue;
      if (e.kind === 'database') database = true;
      add(e.kind, e.generic ? dbName : e.name, [u.component]);
    }
    if (
      !database &&
      (u.text.includes('.Model') || u.text.includes('Record')) &&
      dataModel.test(u.text)
    )
      add('database', dbName, [u.component]);
  }
  for (const image of input.images) {
    const r = imageRule(image);
    if (r) add(r.kind, r.name, input.serviceIds);
  }
  return [...services.values()]
    .sort(
      (a, b) =>
        (kindOrder.get(a.kind) as number) - (kindOrder.get(b.kind) as number) ||
        collator.compare(a.name, b.name) ||
        compareCodePoints(a.name, b.name),
    )
    .map((s) => ({ id: `ext:${slugify(s.name)}`, name: s.name, kind: s.kind, usedBy: s.usedBy }));
}
