// A generated model of many components spread over the layers, with a few outside services,
// for the bench and the map's lab page. Deterministic: the same sizes give the same model.
import type { ModelDependency, ProjectModel } from '../../../analysis/model';
import { layers } from '../../../analysis/text/text';
import { component, model } from './model';

export function largeModel(components: number, dependencies: number): ProjectModel {
  const list = Array.from({ length: components }, (_, i) =>
    component(`c${i}`, layers[i % layers.length]!, { name: `parte ${i}`, entry: i % 97 === 0 }),
  );
  const deps: ModelDependency[] = [];
  let seed = 7;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
  for (let i = 0; i < dependencies; i++) {
    deps.push({
      from: `c${next() % components}`,
      to: `c${next() % components}`,
      weight: 1 + (next() % 9),
    });
  }
  const externals = Array.from({ length: 8 }, (_, i) => ({
    id: `s${i}`,
    name: `Serviço ${i}`,
    kind: 'database' as const,
    usedBy: [`c${i}`, `c${i * 3}`],
  }));
  return model(list, deps, externals);
}
