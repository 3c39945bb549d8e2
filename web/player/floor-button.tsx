// A floor of the building in a side list, shared by the player and the web entry: the floor's
// number and the caller's text, lit while the pointer or the keyboard is on it (the 3-D building
// lights the same flat), entering the flat when pressed. The list runs top floor first.
import type { ReactNode } from 'react';

/** The rows of a floor list: the top floor first, each with its number counted from 1. */
export function floorRows<T>(flats: readonly T[]): { flat: T; floor: number }[] {
  return flats.map((flat, k) => ({ flat, floor: k + 1 })).reverse();
}

/** The class names of one list's look. */
export interface FloorClasses {
  button: string;
  hover: string;
  number: string;
}

export function FloorButton({
  id,
  floor,
  hovered,
  classes,
  onHover,
  onEnter,
  children,
}: {
  id: string;
  floor: number;
  hovered: boolean;
  classes: FloorClasses;
  onHover: (id: string | null) => void;
  onEnter: (id: string) => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      className={hovered ? `${classes.button} ${classes.hover}` : classes.button}
      onMouseEnter={() => onHover(id)}
      onMouseLeave={() => onHover(null)}
      onFocus={() => onHover(id)}
      onBlur={() => onHover(null)}
      onClick={() => onEnter(id)}
    >
      <span className={classes.number}>{floor}º</span>
      {children}
    </button>
  );
}
