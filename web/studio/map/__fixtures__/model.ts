// Small project models for the map's tests and bench: only the fields the map reads are real.
import type {
  ExternalService,
  Layer,
  ModelComponent,
  ModelDependency,
  ProjectModel,
} from '../../../analysis/model';

export function component(
  id: string,
  layer: Layer,
  extra: Partial<ModelComponent> = {},
): ModelComponent {
  return {
    id,
    name: id,
    path: id,
    direct: false,
    layer,
    files: 3,
    lines: 120,
    tech: ['TypeScript'],
    entry: false,
    summary: { pt: `Resumo de ${id}`, en: `Summary of ${id}` },
    label: { pt: id, en: id },
    ...extra,
  };
}

export function model(
  components: ModelComponent[],
  dependencies: ModelDependency[] = [],
  externals: ExternalService[] = [],
  extra: Partial<ProjectModel> = {},
): ProjectModel {
  return {
    version: 1,
    repo: {
      owner: 'acme',
      name: 'loja',
      branch: 'main',
      sha: 'abc',
      private: false,
      description: null,
    },
    generatedAt: '2026-01-01T00:00:00Z',
    stats: { files: 10, analyzed: 10, lines: 1000, truncated: false, languages: [] },
    summary: { pt: 'Uma loja.', en: 'A shop.' },
    components,
    dependencies,
    externals,
    endpoints: [],
    agents: [],
    flows: [],
    ...extra,
  };
}

export const dep = (from: string, to: string, weight = 1): ModelDependency => ({
  from,
  to,
  weight,
});
