// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { studioController } from './controllers';
import { exampleModel } from './example';
import { parsePresentation } from './presentation';
import { cacheNames, companyProjectId, readingProgress, type StudioSource } from './project-model';
import { sessionCache } from './session-cache';
import { emptyEdits } from '../analysis/edits';
import { ProjectView } from './project-view';
import { tabScreens } from './tab-registry';

const slots = { start: () => null, canPublish: false, publish: () => null };

const example = exampleModel(new Date('2026-12-01T12:00:00Z'));

function fileWith(model: Record<string, unknown>) {
  const file = parsePresentation(
    JSON.stringify({ ...example, model: { ...example.model, ...model } }),
  );
  if (!file) throw new Error('unsound fixture');
  return file;
}

afterEach(() => {
  cleanup();
  tabScreens.present = null;
  tabScreens.map = null;
  vi.restoreAllMocks();
});

describe('ProjectView', { timeout: 20_000 }, () => {
  it('shows the not-built panel for tabs without a screen and registers its controller', () => {
    tabScreens.present = null;
    render(<ProjectView source={{ kind: 'file', file: fileWith({}) }} lang="en" slots={slots} />);
    expect(screen.getAllByRole('tab').map((t) => t.textContent)).toEqual([
      'How it works',
      'Features',
      'Commits',
      'Map',
    ]);
    expect(screen.getByText('This tab is not built yet in this version of the app.')).toBeTruthy();
    const controller = studioController();
    expect(controller?.project).toBe('exemplo/mercado');
    expect(controller?.tabs).toEqual(['present', 'features', 'commits', 'map']);
    act(() => controller?.navigate('map'));
    expect(new URL(location.href).searchParams.get('tab')).toBe('map');
    cleanup();
    expect(studioController()).toBeNull();
  });

  it('keeps the studio up when one tab fails, and a model with null parts opens', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    tabScreens.present = () => {
      throw new Error('broken screen');
    };
    tabScreens.map = () => <p>map screen</p>;
    const file = fileWith({ externals: [null], agents: [{ name: 'no id' }], guides: [null] });
    expect(file.model.externals).toEqual([]);
    render(<ProjectView source={{ kind: 'file', file }} lang="en" slots={slots} />);
    act(() => studioController()?.navigate('present'));
    expect(screen.getByRole('alert').textContent).toContain("couldn't be shown");
    fireEvent.click(screen.getByRole('tab', { name: 'Map' }));
    expect(screen.getByText('map screen')).toBeTruthy();
  });

  it('offers the features tab only with guides or requirements', () => {
    history.replaceState(null, '', '/studio?tab=features');
    render(
      <ProjectView
        source={{ kind: 'file', file: fileWith({ guides: [], requirements: undefined }) }}
        lang="pt"
        slots={slots}
      />,
    );
    expect(screen.getAllByRole('tab').map((t) => t.textContent)).toEqual([
      'Como funciona',
      'Commits',
      'Mapa',
    ]);
    expect(studioController()?.tab).toBe('present');
  });

  it('plays, exports and hands the AI the requirement scenes when every model scene is hidden', () => {
    history.replaceState(null, '', '/studio');
    tabScreens.present = ({ flows }) => <p>{`${flows.length} scenes`}</p>;
    const base = fileWith({});
    const hidden = ['intro', ...base.model.flows.map((f) => f.id)];
    const file = { ...base, edits: { ...base.edits, hidden } };
    render(<ProjectView source={{ kind: 'file', file }} lang="en" slots={slots} />);
    const ids = studioController()?.flows.map((f) => f.id) ?? [];
    const requirementIds = ids.filter((id) => id.startsWith('requirement:'));
    expect(requirementIds.length).toBeGreaterThan(0);
    expect(ids).toEqual(['intro', ...base.model.flows.map((f) => f.id), ...requirementIds]);
    expect(screen.getByText(`${ids.length} scenes`)).toBeTruthy();
    const deck = screen.getByRole('button', { name: 'Download PowerPoint' });
    expect((deck as HTMLButtonElement).disabled).toBe(false);
    expect(screen.queryByText(/Show at least one scene/)).toBeNull();
  });

  it('shows the read prompt for a folder without a cached model', () => {
    sessionStorage.clear();
    render(
      <ProjectView
        source={{ kind: 'local', folder: { id: 1, name: 'loja', branch: null } }}
        lang="pt"
        slots={slots}
      />,
    );
    expect(screen.getByRole('heading').textContent).toBe('Transforme esta pasta numa apresentação');
    expect(screen.getAllByRole('tab').map((t) => t.textContent)).toEqual(['Como funciona', 'Mapa']);
  });

  it('keeps two folders of the same name apart in the session cache', () => {
    sessionStorage.clear();
    const first: StudioSource = { kind: 'local', folder: { id: 1, name: 'loja', branch: null } };
    const second: StudioSource = { kind: 'local', folder: { id: 2, name: 'loja', branch: null } };
    const folderModel = {
      ...example.model,
      repo: { ...example.model.repo, owner: '~local', name: 'loja' },
    };
    const names = cacheNames(first);
    sessionCache.saveModel(names.owner, names.name, folderModel);
    sessionCache.saveEdits(names.owner, names.name, { ...emptyEdits, hidden: ['intro'] });

    render(<ProjectView source={second} lang="en" slots={slots} />);
    expect(studioController()?.model).toBeNull();
    expect(studioController()?.edits.hidden).toEqual([]);
    expect(screen.getByRole('heading').textContent).toBe('Turn this folder into a presentation');
    cleanup();

    render(<ProjectView source={first} lang="en" slots={slots} />);
    expect(studioController()?.model?.repo.name).toBe('loja');
    expect(studioController()?.edits.hidden).toEqual(['intro']);
  });
});

describe('view helpers', () => {
  it.each([
    [{ owner: '~local', name: ' Loja ' }, 'pasta/Loja'],
    [{ owner: 'Acme', name: 'Shop' }, 'acme/shop'],
  ])('company project id of %j is %s', (repo, id) => {
    expect(companyProjectId(repo)).toBe(id);
  });

  it.each([
    ['tree', undefined, undefined, 0],
    ['files', 5, 10, 38],
    ['graph', undefined, undefined, 50],
    ['flows', undefined, undefined, 75],
  ])('progress at %s %s/%s is %i', (stage, done, total, value) => {
    expect(readingProgress(stage, done, total)).toBe(value);
  });
});
