import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { unzipSync, strFromU8 } from 'fflate';
import { JSDOM } from 'jsdom';
import { describe, expect, it } from 'vitest';
import type { Flow } from '../analysis/scene';
import { buildDeck, cut, deckMime, pictureSize, stepFontSize, type DeckInput } from './deck';
import { rampPng } from './__fixtures__/png';

const sequence: Flow = {
  id: 'requirement:docs/req.md:3',
  kind: 'journey',
  title: { en: 'Pay', pt: 'Pagar' },
  summary: { en: 'Paying', pt: 'Pagando' },
  actors: [
    {
      id: 'u',
      name: { en: 'Buyer', pt: 'Comprador' },
      kind: 'person',
      note: { en: '', pt: '' },
      component: null,
      external: null,
    },
    {
      id: 'c:api',
      name: { en: 'API', pt: 'API' },
      kind: 'api',
      note: { en: '', pt: '' },
      component: 'api',
      external: null,
    },
  ],
  steps: [
    { from: 'u', to: 'c:api', text: { en: 'asks', pt: 'pede' }, action: 'ask' },
    { from: 'c:api', to: 'u', text: { en: 'answers', pt: 'responde' }, action: 'reply' },
    { from: 'c:api', to: 'c:api', text: { en: 'checks', pt: 'confere' }, action: 'check' },
  ],
};

const member = (i: number) => ({ name: `Parte ${i}`, note: `nota ${i}`, color: '#2f8fe6' });

const input: DeckInput = {
  lang: 'pt',
  title: 'Relatório de vendas',
  summary: 'Como o sistema vende.',
  subtitle: 'acme/loja',
  scenes: [
    {
      title: 'Comprar',
      kind: 'Jornada',
      summary: 'O cliente compra.',
      image: rampPng(),
      steps: Array.from({ length: 10 }, (_, i) => `Passo ${i + 1}`),
      cast: Array.from({ length: 8 }, (_, i) => member(i + 1)),
    },
    {
      title: 'Sem figura',
      kind: 'Serviço',
      summary: '',
      image: 'data:image/gif;base64,R0lGODlhAQABAAAAACw=',
      steps: ['x '.repeat(400)],
      cast: [],
    },
    {
      title: 'Pagar',
      kind: 'Requisito',
      summary: 'Pagando',
      image: null,
      steps: ['pede', 'responde', 'confere'],
      cast: [member(1), { ...member(2), note: '' }],
      sequence,
    },
  ],
};

const { DOMParser } = new JSDOM().window;

function parts(zip: Uint8Array) {
  const files = unzipSync(zip);
  const xml = (name: string) => {
    const doc = new DOMParser().parseFromString(strFromU8(files[name]!), 'application/xml');
    expect(doc.getElementsByTagName('parsererror')).toHaveLength(0);
    return doc;
  };
  return { files, xml };
}

const texts = (doc: Document) => [...doc.getElementsByTagName('a:t')].map((t) => t.textContent);
const sizes = (doc: Document) =>
  [...doc.getElementsByTagName('a:rPr')].map((r) => r.getAttribute('sz'));

describe('buildDeck', () => {
  it('writes n + 2 slides whose XML holds each scene, in the .pptx media type', async () => {
    const blob = await buildDeck(input);
    expect(blob.type).toBe(deckMime);
    const { files, xml } = parts(new Uint8Array(await blob.arrayBuffer()));
    const slides = Object.keys(files).filter((f) => /^ppt\/slides\/slide\d+\.xml$/.test(f));
    expect(slides).toHaveLength(input.scenes.length + 2);

    const title = texts(xml('ppt/slides/slide1.xml'));
    expect(title).toEqual(expect.arrayContaining(['APRESENTAÇÃO', 'Relatório de vendas']));

    // A picture, seven of eight cast members at 8.5 pt, ten short steps at 12 pt.
    const first = xml('ppt/slides/slide2.xml');
    expect(texts(first)).toEqual(expect.arrayContaining(['Cena 1 de 3 · Jornada', 'Comprar']));
    expect(first.getElementsByTagName('p:pic')).toHaveLength(1);
    expect(texts(first).filter((t) => t?.startsWith('Parte '))).toHaveLength(7);
    expect(sizes(first)).toContain('850');
    expect(sizes(first)).not.toContain('950');
    expect(first.getElementsByTagName('a:buAutoNum')).toHaveLength(10);

    // A GIF counts as no picture; a long step goes down to 8 pt.
    const second = xml('ppt/slides/slide3.xml');
    expect(second.getElementsByTagName('p:pic')).toHaveLength(0);
    expect(texts(second)).toContain('(sem imagem)');
    expect(texts(second)).not.toContain('Quem participa');

    // The requirement: the actors' names, dashed lifelines, numbered arrows; cast at 9.5 pt.
    const third = xml('ppt/slides/slide4.xml');
    expect(texts(third)).toEqual(expect.arrayContaining(['Comprador', 'API', '1', '2', '3']));
    const dashes = [...third.getElementsByTagName('a:prstDash')].map((d) => d.getAttribute('val'));
    expect(dashes.filter((d) => d === 'dash')).toHaveLength(2);
    expect(third.getElementsByTagName('a:tailEnd').length).toBeGreaterThanOrEqual(2);
    expect(third.getElementsByTagName('a:headEnd').length).toBeGreaterThanOrEqual(1);
    expect(sizes(third)).toContain('950');

    // Each cast member's dot stays with its name: no break between them.
    expect(texts(first).filter((t) => t?.startsWith('●'))).toEqual(
      Array.from({ length: 7 }, () => '●\u00a0'),
    );

    // The file's properties name the presentation and the program, not the deck writer.
    const core = xml('docProps/core.xml');
    const property = (tag: string) => core.getElementsByTagName(tag)[0]?.textContent;
    expect([property('dc:title'), property('dc:creator'), property('cp:lastModifiedBy')]).toEqual([
      'Relatório de vendas',
      'Brindlecote',
      'Brindlecote',
    ]);
    expect(property('dc:subject')).toBe('acme/loja');
    expect(strFromU8(files['docProps/app.xml']!)).toContain('<Company>Brindlecote</Company>');

    const closing = texts(xml('ppt/slides/slide5.xml'));
    expect(closing).toEqual(['Gerado automaticamente a partir do código do próprio sistema.']);

    // Speaker notes: the summary and the numbered steps.
    const notes = Object.keys(files).filter((f) => /^ppt\/notesSlides\/.*\.xml$/.test(f));
    const noteTexts = notes.flatMap((f) => texts(xml(f))).join('\n');
    expect(noteTexts).toContain('1. pede');
    expect(noteTexts).toContain('3. confere');
  });

  it('opens in LibreOffice as n + 2 pages, each rendered to a picture', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'deck-'));
    const file = join(dir, 'deck.pptx');
    writeFileSync(file, new Uint8Array(await (await buildDeck(input)).arrayBuffer()));
    execFileSync(
      'soffice',
      [
        `-env:UserInstallation=file://${dir}/profile`,
        '--headless',
        '--convert-to',
        'pdf',
        '--outdir',
        dir,
        file,
      ],
      { stdio: 'ignore', timeout: 120_000 },
    );
    const info = execFileSync('pdfinfo', [join(dir, 'deck.pdf')], { encoding: 'utf8' });
    expect(info).toMatch(/^Pages:\s+5$/m);
    // The pages as pictures, kept for a look: e2e/output/deck when run in the worktree.
    const out = join(process.cwd(), 'e2e/output/deck');
    mkdirSync(out, { recursive: true });
    execFileSync('pdftoppm', ['-png', '-r', '60', join(dir, 'deck.pdf'), join(out, 'page')]);
    expect(readdirSync(out).filter((f) => /^page-\d+\.png$/.test(f))).toHaveLength(5);
  }, 150_000);
});

describe('deck pieces', () => {
  it.each([
    ['Relatório de vendas', 60, 'Relatório de vendas'],
    ['abcdef', 4, 'abc…'],
    ['abc   def', 5, 'abc…'],
    ['😀😀😀😀😀', 3, '😀😀…'],
  ])('cut(%j, %s) is %j', (text, n, cutText) => {
    expect(cut(text, n)).toBe(cutText);
  });

  it.each([
    { name: 'ten short steps', steps: Array.from({ length: 10 }, () => 'Passo curto'), size: 12 },
    { name: 'one very long step', steps: ['palavra '.repeat(600)], size: 8 },
    {
      name: 'eight steps of 140',
      steps: Array.from({ length: 8 }, () => 'a'.repeat(140)),
      size: 10,
    },
    { name: 'no steps', steps: [], size: 12 },
  ])('$name take $size pt', ({ steps, size }) => {
    expect(stepFontSize(steps)).toBe(size);
  });

  it('reads the size of PNG and JPEG pictures, and nothing from others', () => {
    expect(pictureSize(rampPng(160, 90))).toEqual([160, 90]);
    // A JPEG's start, an APP0 segment, then a frame header of 40 × 30.
    const jpeg = Uint8Array.from([
      0xff, 0xd8, 0xff, 0xe0, 0x00, 0x04, 0x00, 0x00, 0xff, 0xc0, 0x00, 0x0b, 0x08, 0x00, 0x1e,
      0x00, 0x28, 0x01, 0x01, 0x11, 0x00, 0x00, 0x00,
    ]);
    expect(pictureSize(`data:image/jpeg;base64,${Buffer.from(jpeg).toString('base64')}`)).toEqual([
      40, 30,
    ]);
    expect(pictureSize('data:image/png;base64,AAAA')).toBeNull();
  });
});
