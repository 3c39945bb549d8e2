// The shell's pictures: simple drawings of the building's residents, bundled with the page.
import avatar from '../assets/pictures/avatar.svg';
import painelAjuda from '../assets/pictures/painel-ajuda.svg';
import painelIa from '../assets/pictures/painel-ia.svg';
import tourAbrirProjeto from '../assets/pictures/tour-abrir-projeto.svg';
import tourApresentar from '../assets/pictures/tour-apresentar.svg';
import tourLerCodigo from '../assets/pictures/tour-ler-codigo.svg';

export const pictures = {
  avatar,
  'painel-ajuda': painelAjuda,
  'painel-ia': painelIa,
  'tour-abrir-projeto': tourAbrirProjeto,
  'tour-ler-codigo': tourLerCodigo,
  'tour-apresentar': tourApresentar,
} as const;

export type PictureName = Exclude<keyof typeof pictures, 'avatar'>;
