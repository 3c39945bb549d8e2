// The studio header's own pieces: the product's mark and the language switch (one button on
// narrow windows, both languages side by side on wide ones).
import type { Lang } from '../analysis/bilingual';
import { studioTexts } from './texts';

export function Logo() {
  return (
    <svg width="34" height="34" viewBox="0 0 34 34" aria-hidden="true">
      <rect x="7" y="6" width="20" height="25" rx="3" fill="#705091" />
      <rect x="5" y="3" width="24" height="5" rx="2" fill="#7c5cff" />
      {[11, 17, 23].map((y) => (
        <g key={y} fill="#ffe9a8">
          <rect x="11" y={y - 1} width="4" height="3" rx="1" />
          <rect x="19" y={y - 1} width="4" height="3" rx="1" />
        </g>
      ))}
      <rect x="15" y="26" width="4" height="5" fill="#3b2a52" />
    </svg>
  );
}

export function LanguageSwitch({ lang, setLang }: { lang: Lang; setLang: (lang: Lang) => void }) {
  const other: Lang = lang === 'pt' ? 'en' : 'pt';
  return (
    <>
      <button
        type="button"
        className="bc-button bc-lang-narrow"
        aria-label={studioTexts.switchLanguage[lang]}
        onClick={() => setLang(other)}
      >
        {other.toUpperCase()}
      </button>
      <div className="bc-lang-wide" role="group" aria-label={studioTexts.languageGroup[lang]}>
        {(['en', 'pt'] as const).map((l) => (
          <button
            key={l}
            type="button"
            className={`bc-lang-button${l === lang ? ' bc-lang-current' : ''}`}
            aria-pressed={l === lang}
            onClick={() => setLang(l)}
          >
            {l.toUpperCase()}
          </button>
        ))}
      </div>
    </>
  );
}
