// The help dialog's body: a search over the topics, their list and the chosen topic's steps.
import { useEffect, useRef, useState } from 'react';
import { searchHelp } from './help-topics';
import type { Lang } from '../analysis/model';

export interface HelpRequest {
  topic: string | null;
}

const texts = {
  search: { pt: 'Buscar na ajuda', en: 'Search help' },
  placeholder: { pt: 'Ex.: vídeo, IA, abrir projeto…', en: 'E.g.: video, AI, open project…' },
  list: { pt: 'Ajuda', en: 'Help' },
  none: { pt: 'Nenhum tópico encontrado.', en: 'No topics found.' },
  privacy: { pt: 'Privacidade', en: 'Privacy' },
} as const;

export function HelpCenter({
  lang,
  request,
  onClose,
}: {
  lang: Lang;
  request: HelpRequest;
  onClose: () => void;
}) {
  const [query, setQuery] = useState('');
  const [selected, setSelected] = useState<string | null>(request.topic);
  const field = useRef<HTMLInputElement>(null);

  // A new request record means a new opening: start from a clean search on its topic.
  const [seen, setSeen] = useState(request);
  if (seen !== request) {
    setSeen(request);
    setQuery('');
    setSelected(request.topic);
  }
  useEffect(() => {
    field.current?.focus();
  }, [request]);

  const visible = searchHelp(query, lang);
  const shown = visible.find((t) => t.id === selected) ?? visible[0];

  return (
    <div
      className="bc-help"
      onKeyDown={(event) => {
        if (event.key !== 'Escape') return;
        event.preventDefault();
        event.stopPropagation();
        onClose();
      }}
    >
      <label className="bc-help-label" htmlFor="help-search">
        {texts.search[lang]}
      </label>
      <input
        ref={field}
        id="help-search"
        className="bc-help-search"
        type="search"
        data-autofocus
        value={query}
        placeholder={texts.placeholder[lang]}
        onChange={(event) => setQuery(event.target.value)}
      />
      <div className="bc-help-columns">
        <nav className="bc-help-list" aria-label={texts.list[lang]}>
          {visible.map((topic) => (
            <button
              key={topic.id}
              type="button"
              className="bc-help-topic"
              aria-current={topic === shown ? 'true' : undefined}
              onClick={() => setSelected(topic.id)}
            >
              {topic[lang].title}
            </button>
          ))}
        </nav>
        {shown ? (
          <article
            className="bc-help-article"
            aria-labelledby="help-topic-title"
            aria-live="polite"
          >
            <h3 id="help-topic-title">{shown[lang].title}</h3>
            <ol>
              {shown[lang].steps.map((step) => (
                <li key={step}>{step}</li>
              ))}
            </ol>
          </article>
        ) : (
          <p className="bc-help-article" role="status">
            {texts.none[lang]}
          </p>
        )}
      </div>
      {/* The privacy page, reachable in every build (the sign-in's link needs a client id). */}
      <p className="bc-help-privacy">
        <a href={lang === 'pt' ? '/privacidade' : '/privacy'}>{texts.privacy[lang]}</a>
      </p>
    </div>
  );
}
