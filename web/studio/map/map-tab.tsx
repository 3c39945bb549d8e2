// The project view's map tab: the architecture map with the view's churn and selected commit.
import type { MapTabProps } from '../tab-registry';
import { ArchitectureMap } from './architecture-map';
import './map.css';

export function MapTab({ lang, model, churn, churnAction, churnLoading, commit }: MapTabProps) {
  return (
    <ArchitectureMap
      model={model}
      lang={lang}
      churn={churn}
      onLoadChurn={churnAction}
      churnLoading={churnLoading}
      commit={commit}
    />
  );
}
