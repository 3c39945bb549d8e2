// The texts written on the building: a floor's label plate (its title, cut to fit, and its scene
// label) and the sign over the entrance (the owner and, from the second plot on, the block).

import type { BilingualText, Lang } from '../../analysis/model';

export const buildingTexts: Readonly<Record<'noCode' | 'block' | 'docker', BilingualText>> =
  Object.freeze({
    noCode: { en: 'no code', pt: 'sem código' },
    block: { en: 'Block', pt: 'Bloco' },
    docker: { en: 'Docker', pt: 'Docker' },
  });

const titleLimit = 28;
const titleCut = 27;

/** A floor's title: whole up to 28 UTF-16 units, else its first 27 (never half a pair) and "…". */
export function floorTitle(repo: string): string {
  if (repo.length <= titleLimit) return repo;
  let end = titleCut;
  const last = repo.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  return `${repo.slice(0, end)}…`;
}

/** The scene label's name, with "—" (a flat without code) said in words. */
export function floorLanguageName(name: string, lang: Lang): string {
  return name === '—' ? buildingTexts.noCode[lang] : name;
}

/** The entrance sign: the owner, then " · Block C" when the plot has a block letter. */
export function entranceSign(owner: string, block: string | null, lang: Lang): string {
  return block ? `${owner} · ${buildingTexts.block[lang]} ${block}` : owner;
}
