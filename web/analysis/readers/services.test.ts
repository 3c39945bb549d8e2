import { describe, expect, it } from 'vitest';
import {
  aiStack,
  buildExternals,
  catalogueEntry,
  composeImages,
  databaseLabel,
  packageMatches,
  packageTable,
} from './services';

describe('catalogue', () => {
  it.each([
    ['@langchain/openai', 'OpenAI'],
    ['@langchain/core', 'LangChain'],
    ['Django-Redis', 'Redis'],
    ['pg', 'PostgreSQL'],
    ['@stripe/stripe-js', 'Stripe'],
    ['google.generativeai.types', 'Google'],
    ['react-dom', null],
    ['constructor', null],
    ['__proto__', null],
  ])('catalogueEntry(%s)', (pkg, name) => expect(catalogueEntry(pkg)?.name ?? null).toBe(name));

  it('matches keys by prefix, separators and case', () => {
    expect(packageMatches('react-dom', 'react')).toBe(false);
    expect(packageMatches('firebase_admin', 'firebase-admin')).toBe(true);
  });

  // The first row that matches wins, wherever its key is filed; keys folded to nothing match
  // a package only as a whole name or before a "/" or "." (the sub-paths of no name).
  const table = packageTable([
    ['Foo-Bar', 'first'],
    ['', 'empty'],
    ['foo', 'plain'],
    ['foo/*', 'under'],
    ['zed.x', 'dotted'],
    ['.hidden', 'later'],
  ]);
  it.each([
    ['foo_bar', 'first'],
    ['FOO-BAR/sub', 'first'],
    ['foo', 'plain'],
    ['foo.sub', 'plain'],
    ['foo/x', 'plain'],
    ['foox', undefined],
    ['zed.x.y', 'dotted'],
    ['zed', undefined],
    ['', 'empty'],
    ['/x', 'empty'],
    ['.hidden', 'empty'],
  ])('packageTable(%j)', (pkg, value) => expect(table(pkg)).toBe(value));

  it.each([
    [['langchain', '@langchain/openai'], { provider: 'OpenAI', framework: 'LangChain' }],
    [['langchain', 'langgraph'], { provider: 'LangGraph', framework: 'LangGraph' }],
    [['ai'], { provider: 'Vercel AI SDK', framework: 'Vercel AI SDK' }],
    [['express'], null],
  ])('aiStack(%j)', (pkgs, out) => expect(aiStack(pkgs)).toEqual(out));
});

describe('externals', () => {
  it('names the database from configuration and adds compose services to every service part', () => {
    const files = new Map([
      [
        'docker-compose.yml',
        'services:\n  db:\n    image: "postgres:16"\n  cache:\n    image: redis:7-alpine # cache\n',
      ],
      [
        'prisma/schema.prisma',
        'generator client { provider = "prisma-client-js" }\ndatasource db { provider = "mysql" }',
      ],
    ]);
    const label = databaseLabel(files);
    expect(label).toBe('PostgreSQL');
    expect(composeImages(files.get('docker-compose.yml')!)).toEqual([
      'postgres:16',
      'redis:7-alpine',
    ]);
    expect(
      buildExternals({
        usages: [
          { component: 'api', packages: ['@prisma/client', 'stripe', 'express'], text: '' },
          { component: 'shop', packages: [], text: 'class Order(models.Model): pass' },
        ],
        images: composeImages(files.get('docker-compose.yml')!),
        serviceIds: ['api', 'jobs'],
        databaseLabel: label,
      }),
    ).toEqual([
      {
        id: 'ext:postgresql',
        name: 'PostgreSQL',
        kind: 'database',
        usedBy: ['api', 'shop', 'jobs'],
      },
      { id: 'ext:redis', name: 'Redis', kind: 'cache', usedBy: ['api', 'jobs'] },
      { id: 'ext:stripe', name: 'Stripe', kind: 'payment', usedBy: ['api'] },
    ]);
  });

  it.each([
    [[['schema.prisma', 'datasource db { provider = "postgresql" }']], 'PostgreSQL'],
    [[['settings.py', "'ENGINE': 'django.db.backends.sqlite3'"]], 'SQLite'],
    [[['.env.example', 'DATABASE_URL=mongodb+srv://u:p@h/db']], 'MongoDB'],
    [[['a.ts', 'nothing here']], null],
    [[['config/database.yml', 'default: &default\n  adapter: postgresql\n']], 'PostgreSQL'],
    [[['config/database.example.yml', 'development:\n  adapter: mysql2\n']], 'MySQL'],
    [[['deploy/database.yml', 'adapter: mysql2']], null],
    [[['db/db.go', 'db, err := gorm.Open(sqlite.Open("app.db"), &gorm.Config{})']], 'SQLite'],
    [[['application.properties', 'spring.datasource.url=jdbc:h2:mem:shop']], 'H2'],
    [[['config.py', "URI = os.environ.get('DATABASE_URL') or 'sqlite:///' + path"]], 'SQLite'],
    [[['db.py', 'engine = create_async_engine("postgresql+asyncpg://u@h/db")']], 'PostgreSQL'],
    [
      [
        ['a.md', 'see https://example.org'],
        ['b.env', 'DB=mysql://h/db'],
      ],
      'MySQL',
    ],
  ] as [string, string][][][])('databaseLabel %#', (entries, out) => {
    expect(databaseLabel(entries as unknown as [string, string][])).toBe(out);
  });

  it.each([
    [
      'a driver package names the database an ORM leaves unnamed',
      [
        { component: 'models', packages: ['github.com/jinzhu/gorm'], text: 'db.Model' },
        { component: 'db', packages: ['github.com/jinzhu/gorm/dialects/mysql'], text: '' },
      ],
      [{ id: 'ext:mysql', name: 'MySQL', kind: 'database', usedBy: ['models', 'db'] }],
    ],
    [
      'Active Record and Eloquent models use the database',
      [
        { component: 'app', packages: [], text: 'class User < ApplicationRecord\nend' },
        { component: 'web', packages: ['Illuminate/Database/Eloquent/Model'], text: '' },
      ],
      [
        {
          id: 'ext:banco-de-dados',
          name: 'Banco de dados',
          kind: 'database',
          usedBy: ['app', 'web'],
        },
      ],
    ],
  ])('%s', (_name, usages, out) => {
    expect(buildExternals({ usages, images: [], serviceIds: [], databaseLabel: null })).toEqual(
      out,
    );
  });

  it('falls back to the plain database name', () => {
    expect(
      buildExternals({
        usages: [{ component: 'a', packages: ['knex'], text: '' }],
        images: [],
        serviceIds: [],
        databaseLabel: null,
      }),
    ).toEqual([
      { id: 'ext:banco-de-dados', name: 'Banco de dados', kind: 'database', usedBy: ['a'] },
    ]);
  });
});
