// Boot: mounts the page's root.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { Root } from './root';

const element = document.getElementById('root');
if (element) {
  createRoot(element).render(
    <StrictMode>
      <Root />
    </StrictMode>,
  );
}
