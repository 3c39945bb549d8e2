// Stand-in for the studio until its module exists: its header with the shell bar, and a notice
// in place of its views. Loaded on demand, as the studio will be.
import { HelpButton } from './help-button';
import { NotBuiltPanel, type StudioProps } from './neighbours';
import type { BilingualText } from '../analysis/model';
import { texts } from './texts';

const notBuilt: BilingualText = {
  pt: 'O estúdio ainda não foi construído nesta versão do app.',
  en: 'The studio is not built yet in this version of the app.',
};

/** The studio's frame: its header with the shell bar, and the notice in place of its views. */
export function Studio({ lang, headerActions }: StudioProps) {
  return (
    <div className="bc-studio" data-studio="placeholder">
      <header className="bc-studio-header">
        <strong className="bc-studio-name">{texts.productName[lang]}</strong>
        <div className="bc-studio-actions">{headerActions}</div>
      </header>
      <div className="bc-studio-body">
        <NotBuiltPanel text={notBuilt[lang]} />
        <HelpButton topic="ler-projeto" lang={lang} />
      </div>
    </div>
  );
}
