// The page's side of company mode: one wrapper per company command, the loader of the company
// state that the shell runs, the translation of failures into bilingual messages, the two
// window events between the company screens and the shell, and small helpers on roles and times.
import { invoke } from '../shell/bridge';
import type { Lang } from '../analysis/model';
import { companyCodeTexts, companyTexts as t, internalText } from './texts';
import { textOfCode } from '../shell/failure';

export type Papel = 'admin' | 'dev' | 'gerente' | 'vendedor';

export interface Membro {
  id: string;
  nome: string;
  papeis: Papel[];
  criado_em: number;
  removido_em: number | null;
}

export interface Empresa {
  id: string;
  nome: string;
}

export interface Convite {
  id: string;
  papeis: Papel[];
  criado_em: number;
  expira_em: number;
  usado_em: number | null;
  revogado_em: number | null;
}

export interface VersaoInfo {
  numero: number;
  publicada_em: number;
  publicada_por: string;
}

export interface ProjetoInfo {
  id: string;
  nome: string;
  ultima: VersaoInfo;
}

/** This computer's membership (`eu`). */
export interface SessaoInfo {
  membro: Membro;
  empresa: Empresa;
  endereco: string;
  conectado: boolean;
}

export interface ServidorStatus {
  ligado: boolean;
  porta: number;
  nome_empresa: string;
  enderecos: string[];
  enderecos_erro: string | null;
  local: string;
  pasta: string;
  pessoas: number;
  erro: string | null;
  inicio_automatico: boolean | null;
  inicio_automatico_erro: string | null;
}

export interface CompanyState {
  eu: SessaoInfo | null;
  removido: boolean;
  erro?: string;
}

export const COMPANY_EVENT = 'brindlecote:empresa';
export const COMPANY_OPEN_EVENT = 'brindlecote:empresa-abrir';

export type CompanyView = 'inicio' | 'entrar' | 'servidor';

/** The roles in display order. */
export const companyRoles: readonly Papel[] = ['admin', 'dev', 'gerente', 'vendedor'];

// --- command wrappers ---

export const empresaEntrar = (endereco: string, codigo: string, nome: string) =>
  invoke('empresa_entrar', { endereco, codigo, nome });
export const empresaEu = () => invoke('empresa_eu');
export const empresaSair = () => invoke('empresa_sair');
export const empresaProjetos = () => invoke('empresa_projetos');
export const empresaAbrir = (projeto: string) =>
  invoke('empresa_abrir', {
    projeto,
  });
export const empresaPublicar = (
  projeto: string,
  nome: string,
  arquivo: string,
  base: number | null,
  forcar = false,
) => invoke('empresa_publicar', { projeto, nome, arquivo, base, forcar });
export const empresaServidorStatus = () => invoke('empresa_servidor_status');
export const empresaServidorLigar = (
  nomeEmpresa: string,
  nomeAdmin: string,
  porta: number | null = null,
) => invoke('empresa_servidor_ligar', { nomeEmpresa, nomeAdmin, porta });
export const empresaServidorDesligar = () => invoke('empresa_servidor_desligar');
export const empresaConviteCriar = (papeis: Papel[]) => invoke('empresa_convite_criar', { papeis });
export const empresaConvites = () => invoke('empresa_convites');
export const empresaConviteRevogar = (id: string) => invoke('empresa_convite_revogar', { id });
export const empresaMembros = () => invoke('empresa_membros');
export const empresaMembroPapeis = (id: string, papeis: Papel[]) =>
  invoke('empresa_membro_papeis', { id, papeis });
export const empresaMembroRemover = (id: string) => invoke('empresa_membro_remover', { id });

// --- helpers ---

/** The rejection's `codigo` when it is an object with a string `codigo`. */
export function rejectionCode(reason: unknown): string | undefined {
  if (typeof reason === 'object' && reason !== null && 'codigo' in reason) {
    const code = (reason as { codigo: unknown }).codigo;
    if (typeof code === 'string') return code;
  }
  return undefined;
}

/** Loads this computer's membership; never rejects. */
export async function loadCompanyState(): Promise<CompanyState> {
  try {
    return { eu: await empresaEu(), removido: false };
  } catch (reason) {
    const code = rejectionCode(reason);
    if (code === 'removido') return { eu: null, removido: true };
    return { eu: null, removido: false, erro: code ?? 'interno' };
  }
}

/** The message for a failed company command. */
export function companyErrorText(reason: unknown, lang: Lang): string {
  if (rejectionCode(reason) === 'conflito') {
    const r = reason as { numero?: unknown; publicada_por?: unknown };
    return t.conflict[lang](String(r.publicada_por ?? ''), String(r.numero ?? ''));
  }
  if (typeof reason === 'string' && reason.length > 10) return reason;
  return textOfCode(companyCodeTexts, rejectionCode(reason), internalText)[lang];
}

/** `companyErrorText`, after telling the shell when this computer was removed. */
export function companyFailureText(reason: unknown, lang: Lang): string {
  if (rejectionCode(reason) === 'removido') notifyCompanyChanged({ removido: true });
  return companyErrorText(reason, lang);
}

export function notifyCompanyChanged(detail: { removido?: boolean } = {}): void {
  window.dispatchEvent(new CustomEvent(COMPANY_EVENT, { detail }));
}

export function openCompanyDialog(view: CompanyView): void {
  window.dispatchEvent(new CustomEvent(COMPANY_OPEN_EVENT, { detail: view }));
}

export const isCompanyAdmin = (roles: readonly string[]) => roles.includes('admin');
export const mayPublish = (roles: readonly string[]) =>
  roles.includes('admin') || roles.includes('dev');

export function roleLabels(roles: readonly Papel[], lang: Lang): string {
  return roles.map((r) => t.roles[r][lang]).join(' · ');
}

export function formatCompanyTime(seconds: number, lang: Lang): string {
  return new Intl.DateTimeFormat(lang === 'pt' ? 'pt-BR' : 'en', {
    dateStyle: 'medium',
    timeStyle: 'short',
  }).format(new Date(seconds * 1000));
}
