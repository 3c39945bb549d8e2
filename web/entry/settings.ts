// What one web deployment sets for itself: the logins suggested on the landing page, the maker's
// credit and the credit line of the 3-D models.

import type { BilingualText } from '../analysis/model';

export const suggestedLogins: readonly string[] = Object.freeze(['octocat', 'github', 'tarvokine']);

export const makerCredit = Object.freeze({
  name: 'Tarvokine',
  links: Object.freeze([
    { label: 'tarvokine.dev', href: 'https://tarvokine.dev' },
    { label: 'GitHub', href: 'https://github.com/tarvokine' },
  ]),
});

export const modelsCredit: BilingualText = Object.freeze({
  pt: 'Móveis e moradores em 3-D feitos pelo próprio Brindlecote',
  en: '3-D furniture and residents made by Brindlecote itself',
});
