// The flat illustrated skyline behind the canvas: a sun glow, stars and a moon at night, fourteen
// towers with rows of windows, eleven round trees and a ground band, softly blurred (more, and
// zoomed in, when a floor is seen from inside). Colours change over 2 s, the zoom over 1.2 s.

import { weathers } from '../street/weather';
import type { Weather } from './context';

/** The sky behind everything, top to horizon. */
const skies: Record<Weather, [string, string]> = {
  sun: ['#dfe8ff', '#f5f2ff'],
  clouds: ['#dde2ec', '#eef0f5'],
  rain: ['#c4ccdb', '#dde2ea'],
  night: ['#1c2250', '#3a4380'],
};

const palettes: Record<
  Weather,
  {
    far: string;
    near: string;
    windows: string;
    trees: [string, string];
    ground: string;
    glow: number;
  }
> = {
  sun: {
    far: '#cdd5f6',
    near: '#d8def9',
    windows: '#eef1ff',
    trees: ['#bfe2b4', '#cbe9bd'],
    ground: '#d6edc8',
    glow: 0.95,
  },
  clouds: {
    far: '#c9cfe0',
    near: '#d3d8e6',
    windows: '#eceff6',
    trees: ['#b6d3ae', '#c0dab7'],
    ground: '#cfe2c3',
    glow: 0.25,
  },
  rain: {
    far: '#aab3c8',
    near: '#b6bed0',
    windows: '#d9dee9',
    trees: ['#9fbf9c', '#a9c8a4'],
    ground: '#b9ceb2',
    glow: 0,
  },
  night: {
    far: '#2f3772',
    near: '#384183',
    windows: '#ffe39a',
    trees: ['#2c5650', '#335f57'],
    ground: '#24423f',
    glow: 0,
  },
};

/** Fourteen towers: x, width, height (in the 1600 × 900 frame), and whether they stand near. */
const towers: [number, number, number, boolean][] = [
  [20, 110, 330, false],
  [150, 80, 240, true],
  [250, 130, 420, false],
  [400, 90, 280, true],
  [510, 120, 360, false],
  [650, 70, 220, true],
  [740, 140, 470, false],
  [900, 90, 300, true],
  [1010, 120, 390, false],
  [1150, 80, 250, true],
  [1250, 130, 440, false],
  [1400, 90, 290, true],
  [1500, 110, 350, false],
  [1580, 60, 230, true],
];
const trees: [number, number][] = [
  [60, 36],
  [210, 44],
  [350, 30],
  [480, 40],
  [620, 34],
  [780, 46],
  [930, 32],
  [1080, 42],
  [1230, 36],
  [1370, 44],
  [1530, 38],
];

const stars = Array.from(
  { length: 60 },
  (_, k) => [(k * 263) % 1600, (k * 97) % 420, 1 + ((k * 7) % 3) * 0.6] as const,
);

export function Sky({
  near,
  weather,
  mirror,
}: {
  near: boolean;
  weather: Weather;
  mirror: boolean;
}) {
  const p = palettes[weather];
  const t = { transition: 'fill 2s ease, opacity 2s ease' };
  return (
    <svg
      aria-hidden="true"
      viewBox="0 0 1600 900"
      preserveAspectRatio="xMidYMax slice"
      style={{
        position: 'absolute',
        inset: 0,
        width: '100%',
        height: '100%',
        filter: `blur(${near ? 12 : 6}px)`,
        transform: `scale(${near ? 1.12 : 1})${mirror ? ' scaleX(-1)' : ''}`,
        transformOrigin: '50% 100%',
        transition: 'transform 1.2s ease, filter 1.2s ease',
      }}
    >
      <defs>
        {weathers.map((w) => (
          <linearGradient key={w} id={`bc-sky-${w}`} x1="0" y1="0" x2="0" y2="1">
            <stop offset="0" stopColor={skies[w][0]} />
            <stop offset="1" stopColor={skies[w][1]} />
          </linearGradient>
        ))}
        <radialGradient id="bc-sky-glow">
          <stop offset="0" stopColor="#fff4d6" stopOpacity="1" />
          <stop offset="1" stopColor="#fff4d6" stopOpacity="0" />
        </radialGradient>
      </defs>
      {weathers.map((w) => (
        <rect
          key={w}
          x={0}
          y={0}
          width={1600}
          height={900}
          fill={`url(#bc-sky-${w})`}
          style={{ ...t, opacity: w === weather ? 1 : 0 }}
        />
      ))}
      <circle
        cx={0.78 * 1600}
        cy={0.18 * 900}
        r={0.35 * 900}
        fill="url(#bc-sky-glow)"
        style={{ ...t, opacity: p.glow }}
      />
      <g style={{ ...t, opacity: weather === 'night' ? 1 : 0 }}>
        {stars.map(([x, y, r], k) => (
          <circle key={k} cx={x} cy={y} r={r} fill="#fff7d6" />
        ))}
        <circle cx={1250} cy={150} r={42} fill="#fff3c4" />
        <circle cx={1272} cy={138} r={38} fill={skies.night[0]} />
      </g>
      {towers.map(([x, w, h, front], k) => (
        <g key={k}>
          <rect
            x={x}
            y={760 - h}
            width={w}
            height={h}
            rx={6}
            fill={front ? p.near : p.far}
            style={t}
          />
          {Array.from({ length: Math.floor((h - 40) / 46) }, (_, row) =>
            Array.from({ length: Math.max(1, Math.floor((w - 20) / 30)) }, (_, col) => (
              <rect
                key={`${row}-${col}`}
                x={x + 14 + col * 30}
                y={760 - h + 24 + row * 46}
                width={14}
                height={20}
                rx={2}
                fill={p.windows}
                style={{ ...t, opacity: 0.75 }}
              />
            )),
          )}
        </g>
      ))}
      {trees.map(([x, r], k) => (
        <circle key={k} cx={x} cy={760 - r * 0.6} r={r} fill={p.trees[k % 2]} style={t} />
      ))}
      <rect x={0} y={760} width={1600} height={140} fill={p.ground} style={t} />
    </svg>
  );
}
