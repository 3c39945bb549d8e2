// One reading of a source at a time, for the project view: a new reading stops the one before,
// its progress and failure show in `reading`, and a reading stopped meanwhile (by a newer one or
// by the view going away) changes nothing.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { ProjectModel } from '../analysis/model';
import { codeOf } from './project-model';

export interface ReadingProgress {
  stage: string;
  done?: number;
  total?: number;
}

export type Reading =
  { state: 'idle' } | ({ state: 'running' } & ReadingProgress) | { state: 'failed'; code: string };

export type ReadingEnd = { model: ProjectModel } | { code: string } | { aborted: true };

export function useReading() {
  const [reading, setReading] = useState<Reading>({ state: 'idle' });
  const abort = useRef<AbortController | null>(null);
  useEffect(() => () => abort.current?.abort(), []);

  /**
   * Runs `read` as the current reading. Resolves with its model (the reading is then idle), the
   * code it failed with (shown as failed), or `aborted` when a newer reading or unmount stopped it.
   */
  const start = useCallback(
    async (
      read: (
        onProgress: (p: ReadingProgress) => void,
        signal: AbortSignal,
      ) => Promise<ProjectModel>,
    ): Promise<ReadingEnd> => {
      abort.current?.abort();
      const controller = new AbortController();
      abort.current = controller;
      setReading({ state: 'running', stage: 'tree' });
      const onProgress = (p: ReadingProgress) => {
        if (!controller.signal.aborted) setReading({ state: 'running', ...p });
      };
      try {
        const model = await read(onProgress, controller.signal);
        if (controller.signal.aborted) return { aborted: true };
        setReading({ state: 'idle' });
        return { model };
      } catch (error) {
        if (controller.signal.aborted) return { aborted: true };
        const code = codeOf(error);
        setReading({ state: 'failed', code });
        return { code };
      }
    },
    [],
  );
  return { reading, start };
}
