// Placeholder of the web entry for ordinary browsers until the real one lands. The browser
// suite finds it by data-app="web" on its outermost element.
import { browserLang, texts } from './texts';

export function App() {
  const lang = browserLang();
  return (
    <main data-app="web">
      <h1>{texts.productName[lang]}</h1>
      <p>{texts.webEntry[lang]}</p>
    </main>
  );
}
