// Placeholder of the desktop shell until the real one lands: it tells the back end the page's
// language through the real bridge and shows that the bridge answered. The root element carries
// data-bridge="ok" (or "failed") once `app_idioma` has answered, for the window's smoke test.
import { useEffect, useState } from 'react';
import { invoke } from './bridge';
import { browserLang, texts } from './texts';

export function DesktopApp() {
  const [lang] = useState(browserLang);
  const [bridge, setBridge] = useState<'pending' | 'ok' | 'failed'>('pending');
  useEffect(() => {
    document.documentElement.lang = lang;
    invoke('app_idioma', { lang }).then(
      () => setBridge('ok'),
      () => setBridge('failed'),
    );
  }, [lang]);
  useEffect(() => {
    document.documentElement.dataset.bridge = bridge;
  }, [bridge]);
  return (
    <main data-app="desktop">
      <h1>{texts.productName[lang]}</h1>
      <p>{texts.desktopStarting[lang]}</p>
    </main>
  );
}
