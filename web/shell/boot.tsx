// Boot: protects the script sinks first, then loads the UI framework and mounts the desktop shell
// inside the desktop window or the web entry in an ordinary browser. React and both sides are
// loaded with dynamic imports so that nothing runs before the trusted-types policy is in place
// and each side fetches only its own code. No JSX here: JSX would import React statically.
import { installTrustedTypesPolicy } from './trusted-types';
import { isDesktop, sendLinksOutside } from './bridge';

installTrustedTypesPolicy();

async function boot(): Promise<void> {
  const [{ StrictMode, createElement }, { createRoot }] = await Promise.all([
    import('react'),
    import('react-dom/client'),
  ]);
  const element = document.getElementById('root');
  if (!element) return;
  const root = createRoot(element);
  if (isDesktop()) {
    sendLinksOutside();
    const { DesktopApp } = await import('./desktop-app');
    root.render(createElement(StrictMode, null, createElement(DesktopApp)));
    return;
  }
  const { App } = await import('./web-entry');
  root.render(createElement(StrictMode, null, createElement(App)));
}

void boot();
