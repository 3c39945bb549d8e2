// The web entry for ordinary browsers, loaded by the boot when there is no desktop bridge. The
// browser suite finds it by data-app="web" on its outermost element.
export { App } from '../entry/app';
