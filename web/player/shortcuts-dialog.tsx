// The keyboard shortcuts dialog: each row's keys, joined by "or", and what they do. Escape's row
// says what it does now (leave the presentation, or go back to the building).
import { Modal } from '../shell/modal';
import { escapeRow, playerTexts, shortcutRows } from './texts';
import type { Lang } from '../analysis/bilingual';

/** A key as shown: "Espaço|Space" gives its Portuguese or English half. */
function keyName(key: string, lang: Lang): string {
  const [pt, en] = key.split('|');
  return en === undefined ? key : lang === 'pt' ? pt! : en;
}

export function ShortcutsDialog({
  lang,
  presenting,
  onClose,
}: {
  lang: Lang;
  presenting: boolean;
  onClose: () => void;
}) {
  const T = playerTexts;
  const rows = [
    ...shortcutRows,
    { keys: ['Esc'], does: presenting ? escapeRow.presenting : escapeRow.otherwise },
  ];
  return (
    <Modal label={`⌨ ${T.shortcuts[lang]}`} onClose={onClose} closeLabel={T.close[lang]}>
      <table className="bc-shortcuts">
        <tbody>
          {rows.map((row) => (
            <tr key={row.keys.join()}>
              <td className="bc-shortcut-keys">
                {row.keys.map((key, i) => (
                  <span key={key}>
                    {i > 0 ? ` ${T.or[lang]} ` : null}
                    <kbd>{keyName(key, lang)}</kbd>
                  </span>
                ))}
              </td>
              <td>{row.does[lang]}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </Modal>
  );
}
