// What the present tab shows for a folder or repository in which the studio found no code to
// read: the cause, the languages it reads, and for a folder on this computer the way to pick
// another one.
import type { ProjectModel } from '../analysis/model';
import { bilingual as t, type Lang } from '../analysis/bilingual';
import { shellController } from './controllers';
import { FolderPicker } from './sources/folder-picker';
import { localOwner, type FolderInfo } from './sources/local';

export const noCodeTexts = {
  folder: t('No code found in this folder', 'Nenhum código encontrado nesta pasta'),
  repo: t('No code found in this repository', 'Nenhum código encontrado neste repositório'),
  lead: t(
    'The studio reads JavaScript, TypeScript, Python, Go, Java, Kotlin, Ruby, PHP and C# files, and found none here to tell as scenes.',
    'O estúdio lê arquivos de JavaScript, TypeScript, Python, Go, Java, Kotlin, Ruby, PHP e C#, e não encontrou nenhum aqui para contar em cenas.',
  ),
  another: t('Pick another folder:', 'Escolha outra pasta:'),
};

/** Whether the studio found nothing to read as code: no parts and no scenes at all. */
export const foundNoCode = (model: ProjectModel, sceneCount: number): boolean =>
  sceneCount === 0 && model.components.length === 0;

export function NoCodeCard({ model, lang }: { model: ProjectModel; lang: Lang }) {
  const T = noCodeTexts;
  const folder = model.repo.owner === localOwner;
  const shell = shellController<{ go: (route: string) => void }>();
  const open = (info: FolderInfo) =>
    shell?.go(`/studio/${localOwner}/${encodeURIComponent(info.name)}`);
  return (
    <section className="bc-card bc-start-card" data-no-code="">
      <div className="bc-big-icon" aria-hidden="true">
        📭
      </div>
      <h2 className="bc-start-title">{(folder ? T.folder : T.repo)[lang]}</h2>
      <p className="bc-lead">{T.lead[lang]}</p>
      {folder && shell ? (
        <>
          <p>{T.another[lang]}</p>
          <FolderPicker lang={lang} onOpen={open} />
        </>
      ) : null}
    </section>
  );
}
