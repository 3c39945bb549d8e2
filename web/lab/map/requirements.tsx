// The requirement views on a page of their own, for the browser suite until the features tab
// shows them: the fixture shop's cards with their diagrams and the trace view. ?lang=pt|en.
import '@fontsource-variable/nunito';
import '../../shell/shell.css';
import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import type { Lang } from '../../analysis/model';
import { requirementKey } from '../../analysis/requirements/requirements';
import { RequirementCard } from '../../requirements/requirement-card';
import { RequirementDiagrams } from '../../requirements/diagrams';
import { RequirementLinks } from '../../requirements/requirement-links';
import { shopModel } from '../../requirements/__fixtures__/shop';

const lang: Lang = new URLSearchParams(location.search).get('lang') === 'pt' ? 'pt' : 'en';
const set = shopModel.requirements!;

function Lab() {
  const [open, setOpen] = useState(requirementKey(set.items[0]!));
  const item = set.items.find((r) => requirementKey(r) === open) ?? set.items[0]!;
  return (
    <div style={{ display: 'grid', gap: '1rem', maxWidth: '980px' }}>
      <RequirementLinks
        requirements={set}
        guides={shopModel.guides ?? []}
        lang={lang}
        onOpen={setOpen}
      />
      <RequirementCard
        key={open}
        item={item}
        lang={lang}
        onPlay={() => undefined}
        diagrams={<RequirementDiagrams req={item} model={shopModel} lang={lang} />}
      />
    </div>
  );
}

createRoot(document.getElementById('root')!).render(<Lab />);
