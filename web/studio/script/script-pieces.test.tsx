// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { actorKey, emptyEdits, type StudioEdits } from '../../analysis/edits';
import { exampleModel } from '../example';
import { ScriptEditor } from './script-editor';
import { ScriptPanel } from './script-panel';

const { model, edits } = exampleModel(new Date('2026-12-01T12:00:00Z'));

// jsdom has no native dialog: the modal's calls become no-ops.
HTMLDialogElement.prototype.showModal ??= function (this: HTMLDialogElement) {
  this.open = true;
};
HTMLDialogElement.prototype.close ??= function (this: HTMLDialogElement) {
  this.open = false;
};

afterEach(cleanup);

describe('ScriptPanel', () => {
  it('keeps the paste button off for blank text and imports what was pasted', () => {
    const onImport = vi.fn();
    render(
      <ScriptPanel
        model={model}
        flows={model.flows}
        lang="en"
        showingAutomatic={false}
        onShowAutomatic={() => {}}
        onImport={onImport}
        onRemoveImport={null}
      />,
    );
    expect(screen.getByText(/Script · Read from the code/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /Paste the AI's answer/ }));
    const area = screen.getByRole('textbox', { name: "Paste the AI's answer…" });
    const use = screen.getByRole('button', { name: 'Use this script' }) as HTMLButtonElement;
    fireEvent.change(area, { target: { value: '   \n ' } });
    expect(use.disabled).toBe(true);
    fireEvent.change(area, { target: { value: '```json {"version":1} ```' } });
    fireEvent.click(use);
    expect(onImport).toHaveBeenCalledWith('```json {"version":1} ```');
    expect(screen.queryByRole('button', { name: /Remove the imported script/ })).toBeNull();
  });
});

describe('ScriptEditor', () => {
  it('writes only the language on screen and restores everything', () => {
    let current: StudioEdits = { ...edits, hidden: ['journey:POST /cart'] };
    const onChange = vi.fn((next: StudioEdits) => (current = next));
    render(
      <ScriptEditor
        flows={model.flows}
        edits={current}
        onChange={onChange}
        lang="pt"
        onClose={() => {}}
        keyOf={actorKey}
        prompt={null}
      />,
    );
    const field = document.querySelector(
      '[data-resident="backend/src/services"]',
    ) as HTMLInputElement;
    expect(field.value).toBe('Regras da loja');
    fireEvent.change(field, { target: { value: 'Caixa' } });
    expect(current.actors['backend/src/services']).toEqual({ en: 'Shop rules', pt: 'Caixa' });
    const box = document.querySelector(
      '[data-scene="journey:POST /cart"] input[type="checkbox"]',
    ) as HTMLInputElement;
    expect(box.checked).toBe(false);
    fireEvent.click(screen.getByRole('button', { name: /Restaurar o texto gerado/ }));
    expect(current).toEqual(emptyEdits);
  });
});
