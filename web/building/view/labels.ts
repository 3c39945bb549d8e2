// Pictures drawn on a canvas for the 3-D scene: name tags, speech bubbles, floor label plates,
// room signs, the entrance sign, wall pictures and windows, the television's page. Each returns a
// texture and the width-to-height ratio it should be shown at; the scene caches them by what they
// show (resources.ts), so a text is drawn once per scene.

import * as THREE from 'three';
import { mulberry32 } from '../street/random';
import type { Weather } from './context';

export const fontStack =
  'ui-rounded, "Nunito Variable", "Nunito", "Segoe UI", system-ui, sans-serif';
export const emojiStack = '"Segoe UI Emoji", "Apple Color Emoji", "Noto Color Emoji", sans-serif';

export interface Picture {
  texture: THREE.Texture;
  aspect: number;
}

function canvas(w: number, h: number): [HTMLCanvasElement, CanvasRenderingContext2D] {
  const c = document.createElement('canvas');
  c.width = Math.max(1, Math.ceil(w));
  c.height = Math.max(1, Math.ceil(h));
  return [c, c.getContext('2d')!];
}

function texture(c: HTMLCanvasElement): THREE.Texture {
  const t = new THREE.CanvasTexture(c);
  t.colorSpace = THREE.SRGBColorSpace;
  t.anisotropy = 4;
  t.needsUpdate = true;
  return t;
}

function roundRect(
  g: CanvasRenderingContext2D,
  x: number,
  y: number,
  w: number,
  h: number,
  r: number,
) {
  g.beginPath();
  g.roundRect(x, y, w, h, r);
}

/** A name tag: a white pill with a soft shadow, a dot in the member's colour and the name. */
export function nameTag(text: string, color: string): Picture {
  const font = `700 88px ${fontStack}`;
  const [, probe] = canvas(1, 1);
  probe.font = font;
  const tw = probe.measureText(text).width;
  const h = 150;
  const pad = 30;
  const w = Math.ceil(pad + 46 + 22 + tw + pad + 24);
  const [c, g] = canvas(w, h);
  g.shadowColor = 'rgba(35, 38, 58, 0.25)';
  g.shadowBlur = 14;
  g.shadowOffsetY = 5;
  g.fillStyle = '#ffffff';
  roundRect(g, 12, 12, w - 24, h - 30, (h - 30) / 2);
  g.fill();
  g.shadowColor = 'transparent';
  g.fillStyle = color;
  g.beginPath();
  g.arc(12 + pad + 23, 12 + (h - 30) / 2, 23, 0, Math.PI * 2);
  g.fill();
  g.fillStyle = '#23263a';
  g.font = font;
  g.textBaseline = 'middle';
  g.fillText(text, 12 + pad + 46 + 22, 12 + (h - 30) / 2 + 4);
  return { texture: texture(c), aspect: w / h };
}

/** A speech bubble: a white rounded balloon with a tail, the icon and, when given, a short text. */
export function bubble(icon: string, text: string): Picture {
  const iconFont = `88px ${emojiStack}`;
  const textFont = `800 76px ${fontStack}`;
  const [, probe] = canvas(1, 1);
  probe.font = iconFont;
  const iw = icon ? probe.measureText(icon).width : 0;
  probe.font = textFont;
  const tw = text ? probe.measureText(text).width : 0;
  const h = 190;
  const body = 150;
  const pad = 34;
  const gap = icon && text ? 20 : 0;
  const w = Math.max(body + 20, Math.ceil(pad * 2 + iw + gap + tw + 24));
  const [c, g] = canvas(w, h);
  g.shadowColor = 'rgba(35, 38, 58, 0.22)';
  g.shadowBlur = 12;
  g.shadowOffsetY = 4;
  g.fillStyle = '#ffffff';
  roundRect(g, 12, 8, w - 24, body - 16, (body - 16) / 2.2);
  g.fill();
  g.beginPath();
  g.moveTo(w / 2 - 22, body - 12);
  g.lineTo(w / 2, h - 10);
  g.lineTo(w / 2 + 22, body - 12);
  g.closePath();
  g.fill();
  g.shadowColor = 'transparent';
  g.textBaseline = 'middle';
  let x = (w - (iw + gap + tw)) / 2;
  const y = 8 + (body - 16) / 2 + 4;
  if (icon) {
    g.font = iconFont;
    g.fillText(icon, x, y);
    x += iw + gap;
  }
  if (text) {
    g.font = textFont;
    g.fillStyle = '#23263a';
    g.fillText(text, x, y);
  }
  return { texture: texture(c), aspect: w / h };
}

/** A floor's label plate: the title, a dot and the language name, and a Docker badge. */
export function floorPlate(
  title: string,
  dot: string,
  name: string,
  docker: string | null,
): Picture {
  const titleFont = `800 72px ${fontStack}`;
  const nameFont = `700 51px ${fontStack}`;
  const badgeFont = `800 40px ${fontStack}`;
  const [, probe] = canvas(1, 1);
  probe.font = titleFont;
  const titleW = probe.measureText(title).width;
  probe.font = nameFont;
  const nameW = probe.measureText(name).width;
  probe.font = badgeFont;
  const badgeW = docker ? probe.measureText(docker).width + 40 : 0;
  const h = 138;
  const pad = 46;
  const w = Math.ceil(pad + titleW + 34 + 26 + 14 + nameW + (docker ? 24 + badgeW : 0) + pad);
  const [c, g] = canvas(w, h);
  g.fillStyle = '#ffffff';
  roundRect(g, 0, 0, w, h, 42);
  g.fill();
  g.textBaseline = 'middle';
  let x = pad;
  g.font = titleFont;
  g.fillStyle = '#23263a';
  g.fillText(title, x, h / 2 + 3);
  x += titleW + 34;
  g.fillStyle = dot;
  g.beginPath();
  g.arc(x + 13, h / 2, 13, 0, Math.PI * 2);
  g.fill();
  x += 26 + 14;
  g.font = nameFont;
  g.fillStyle = '#5b6078';
  g.fillText(name, x, h / 2 + 3);
  x += nameW + 24;
  if (docker) {
    g.fillStyle = '#2f8fe6';
    roundRect(g, x, h / 2 - 30, badgeW, 60, 30);
    g.fill();
    g.font = badgeFont;
    g.fillStyle = '#ffffff';
    g.fillText(docker, x + 20, h / 2 + 2);
  }
  return { texture: texture(c), aspect: w / h };
}

/** A plate with one line of text (the entrance sign, a room sign). */
export function plate(
  text: string,
  opts: { bg: string; inner?: string; fg: string; weight: number; height: number; radius: number },
): Picture {
  const font = `${opts.weight} ${Math.round(opts.height * 0.56)}px ${fontStack}`;
  const [, probe] = canvas(1, 1);
  probe.font = font;
  const tw = probe.measureText(text).width;
  const h = opts.height;
  const w = Math.ceil(tw + h * 0.9);
  const [c, g] = canvas(w, h);
  g.fillStyle = opts.bg;
  roundRect(g, 0, 0, w, h, opts.radius);
  g.fill();
  if (opts.inner) {
    g.fillStyle = opts.inner;
    roundRect(g, h * 0.08, h * 0.08, w - h * 0.16, h * 0.84, opts.radius * 0.7);
    g.fill();
  }
  g.font = font;
  g.fillStyle = opts.fg;
  g.textBaseline = 'middle';
  g.textAlign = 'center';
  g.fillText(text, w / 2, h / 2 + h * 0.03);
  return { texture: texture(c), aspect: w / h };
}

const skies: Record<Weather, [string, string]> = {
  sun: ['#9fc9ff', '#dcebff'],
  clouds: ['#b9c4d9', '#e1e6ef'],
  rain: ['#8d98b0', '#b9c1d2'],
  night: ['#1b2250', '#36407a'],
};

/** The view through a window: sky, clouds or stars and moon, ground, two buildings, rain. */
export function windowView(w: number, h: number, weather: Weather): Picture {
  const [c, g] = canvas(w * 256, h * 256);
  const W = c.width;
  const H = c.height;
  const [top, bottom] = skies[weather];
  const grad = g.createLinearGradient(0, 0, 0, H);
  grad.addColorStop(0, top);
  grad.addColorStop(1, bottom);
  g.fillStyle = grad;
  g.fillRect(0, 0, W, H);
  const rnd = mulberry32(W * 31 + H);
  if (weather === 'night') {
    g.fillStyle = '#fff7d6';
    for (let k = 0; k < 14; k++) {
      g.beginPath();
      g.arc(rnd() * W, rnd() * H * 0.6, 1.2 + rnd() * 1.4, 0, Math.PI * 2);
      g.fill();
    }
    g.beginPath();
    g.arc(W * 0.78, H * 0.22, H * 0.09, 0, Math.PI * 2);
    g.fill();
    g.fillStyle = top;
    g.beginPath();
    g.arc(W * 0.78 + H * 0.04, H * 0.2, H * 0.08, 0, Math.PI * 2);
    g.fill();
  } else {
    const n = weather === 'sun' ? 3 : 7;
    g.fillStyle = weather === 'rain' ? 'rgba(240,243,250,0.85)' : 'rgba(255,255,255,0.92)';
    for (let k = 0; k < n; k++) {
      const x = rnd() * W;
      const y = H * (0.1 + rnd() * 0.4);
      const r = H * (0.05 + rnd() * 0.04);
      for (const [dx, dy, f] of [
        [0, 0, 1],
        [r * 0.9, r * 0.2, 0.75],
        [-r * 0.9, r * 0.25, 0.7],
      ] as const) {
        g.beginPath();
        g.arc(x + dx, y + dy, r * f, 0, Math.PI * 2);
        g.fill();
      }
    }
  }
  const night = weather === 'night';
  g.fillStyle = night ? '#3a4380' : '#c9d3f5';
  g.fillRect(W * 0.12, H * 0.52, W * 0.2, H * 0.48);
  g.fillRect(W * 0.58, H * 0.44, W * 0.26, H * 0.56);
  if (night) {
    g.fillStyle = '#ffe39a';
    for (let row = 0; row < 4; row++)
      for (let col = 0; col < 3; col++)
        if ((row + col) % 2 === 0)
          g.fillRect(W * (0.6 + col * 0.08), H * (0.5 + row * 0.1), W * 0.04, H * 0.05);
  }
  g.fillStyle = night ? '#2b4f47' : '#b9dcb0';
  g.fillRect(0, H * 0.84, W, H * 0.16);
  if (weather === 'rain') {
    g.strokeStyle = 'rgba(235,242,255,0.7)';
    g.lineWidth = 2;
    for (let k = 0; k < 26; k++) {
      const x = rnd() * W;
      const y = rnd() * H;
      g.beginPath();
      g.moveTo(x, y);
      g.lineTo(x - 4, y + 16);
      g.stroke();
    }
  }
  return { texture: texture(c), aspect: w / h };
}

/** A picture: a mountain and a sun in the decor colour on cream. */
export function pictureView(w: number, h: number, color: string): Picture {
  const [c, g] = canvas(w * 256, h * 256);
  const W = c.width;
  const H = c.height;
  g.fillStyle = '#fffaf2';
  g.fillRect(0, 0, W, H);
  g.fillStyle = color;
  g.globalAlpha = 0.55;
  g.beginPath();
  g.arc(W * 0.72, H * 0.3, H * 0.13, 0, Math.PI * 2);
  g.fill();
  g.globalAlpha = 1;
  g.beginPath();
  g.moveTo(0, H);
  g.lineTo(W * 0.35, H * 0.35);
  g.lineTo(W * 0.6, H * 0.7);
  g.lineTo(W * 0.75, H * 0.55);
  g.lineTo(W, H);
  g.closePath();
  g.fill();
  return { texture: texture(c), aspect: w / h };
}

/** A pin board: six sticky notes in two rows of three. */
export function boardView(w: number, h: number): Picture {
  const [c, g] = canvas(w * 256, h * 256);
  const W = c.width;
  const H = c.height;
  g.fillStyle = '#f4efe6';
  g.fillRect(0, 0, W, H);
  const notes = ['#ffe08a', '#a7e3ff', '#ffc2d4', '#c7f0b5', '#ffe08a', '#d9ccff'];
  notes.forEach((color, k) => {
    const col = k % 3;
    const row = Math.floor(k / 3);
    const nw = W * 0.24;
    const nh = H * 0.34;
    const x = W * 0.07 + col * W * 0.31;
    const y = H * 0.1 + row * H * 0.45;
    g.save();
    g.translate(x + nw / 2, y + nh / 2);
    g.rotate((((k * 37) % 9) - 4) * 0.012);
    g.fillStyle = color;
    g.fillRect(-nw / 2, -nh / 2, nw, nh);
    g.fillStyle = 'rgba(35,38,58,0.25)';
    for (let l = 0; l < 3; l++)
      g.fillRect(-nw * 0.35, -nh * 0.2 + l * nh * 0.2, nw * (0.7 - l * 0.15), 3);
    g.restore();
  });
  return { texture: texture(c), aspect: w / h };
}

/** The television's picture: a small web page. */
export function tvPage(): Picture {
  const [c, g] = canvas(290, 165);
  g.fillStyle = '#f7f8fc';
  g.fillRect(0, 0, 290, 165);
  g.fillStyle = '#7c5cff';
  g.fillRect(0, 0, 290, 26);
  g.fillStyle = '#ffffff';
  for (const x of [12, 24, 36]) {
    g.beginPath();
    g.arc(x, 13, 4, 0, Math.PI * 2);
    g.fill();
  }
  g.fillStyle = '#23263a';
  g.fillRect(18, 40, 140, 14);
  g.fillStyle = '#a3a9b9';
  g.fillRect(18, 62, 180, 7);
  g.fillRect(18, 74, 150, 7);
  const cards = ['#ffe08a', '#a7e3ff', '#ffc2d4'];
  cards.forEach((color, k) => {
    g.fillStyle = color;
    g.beginPath();
    g.roundRect(18 + k * 88, 94, 76, 56, 8);
    g.fill();
  });
  g.fillStyle = '#f2a65a';
  g.beginPath();
  g.roundRect(200, 38, 72, 22, 11);
  g.fill();
  return { texture: texture(c), aspect: 290 / 165 };
}

let fontsLoading: Promise<void> | null = null;

/**
 * Resolves once the weights the labels use are loaded (or after 2 s, or at once without a font
 * API), so that a texture is never drawn in a fallback font and then kept.
 */
export function labelFontsReady(): Promise<void> {
  if (typeof document === 'undefined' || !document.fonts) return Promise.resolve();
  fontsLoading ??= Promise.race([
    Promise.all(
      ['700 88px', '800 72px', '700 51px'].map((w) =>
        document.fonts.load(`${w} "Nunito Variable"`),
      ),
    ).then(
      () => undefined,
      () => undefined,
    ),
    new Promise<void>((ok) => setTimeout(ok, 2000)),
  ]);
  return fontsLoading;
}
