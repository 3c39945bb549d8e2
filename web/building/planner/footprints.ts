// The floor rectangle and height of every furniture model, in the model's own frame: the
// smallest and largest x and z of its geometry and its largest y, in metres rounded to
// millimetres. The walk planner grows these into obstacles and staging uses the heights to decide
// what fits in a low front room. The values must describe the models the page actually ships:
// the model generator recomputes them from its output and its test fails when they differ.

export interface Footprint {
  x0: number;
  z0: number;
  x1: number;
  z1: number;
  h: number;
}

export const furnitureModels = [
  'bathroomMirror',
  'bedSingle',
  'bench',
  'benchCushion',
  'bookcaseClosed',
  'bookcaseClosedWide',
  'bookcaseOpen',
  'books',
  'cabinetTelevision',
  'cardboardBoxClosed',
  'cardboardBoxOpen',
  'chair',
  'chairCushion',
  'chairDesk',
  'coatRack',
  'computerKeyboard',
  'computerScreen',
  'desk',
  'doorway',
  'doorwayOpen',
  'kitchenBar',
  'kitchenCabinet',
  'kitchenCoffeeMachine',
  'kitchenFridgeSmall',
  'kitchenSink',
  'kitchenStove',
  'lampRoundFloor',
  'lampSquareFloor',
  'lampSquareTable',
  'lampWall',
  'laptop',
  'loungeChair',
  'loungeChairRelax',
  'loungeDesignChair',
  'loungeSofa',
  'pillow',
  'pillowBlue',
  'plantSmall1',
  'plantSmall2',
  'plantSmall3',
  'pottedPlant',
  'radio',
  'rugDoormat',
  'rugRectangle',
  'rugRound',
  'rugRounded',
  'sideTable',
  'speaker',
  'stoolBar',
  'table',
  'tableCloth',
  'tableCoffee',
  'tableRound',
  'televisionModern',
  'trashcan',
  'washer',
] as const;

export type FurnitureModel = (typeof furnitureModels)[number];

/**
 * The name ending of the node in each furniture file that is drawn only into the sun's shadow
 * map: a plainer copy of the piece's shape. It has no footprint of its own.
 */
export const shadowStandInSuffix = '-shadow';

export const modelFootprints: Readonly<Record<FurnitureModel, Footprint>> = Object.freeze({
  bathroomMirror: { x0: 0, z0: -0.1, x1: 0.4, z1: 0.004, h: 1 },
  bedSingle: { x0: 0, z0: -1.22, x1: 0.62, z1: 0, h: 0.46 },
  bench: { x0: 0, z0: -0.3, x1: 0.8, z1: 0, h: 0.25 },
  benchCushion: { x0: 0, z0: -0.3, x1: 0.8, z1: 0, h: 0.31 },
  bookcaseClosed: { x0: -0.005, z0: -0.255, x1: 0.405, z1: 0.024, h: 0.88 },
  bookcaseClosedWide: { x0: -0.005, z0: -0.255, x1: 0.805, z1: 0.024, h: 0.88 },
  bookcaseOpen: { x0: 0, z0: -0.25, x1: 0.4, z1: 0, h: 0.88 },
  books: { x0: 0, z0: -0.12, x1: 0.226, z1: 0, h: 0.15 },
  cabinetTelevision: { x0: -0.01, z0: -0.26, x1: 0.81, z1: 0.014, h: 0.31 },
  cardboardBoxClosed: { x0: 0, z0: -0.214, x1: 0.212, z1: 0.002, h: 0.282 },
  cardboardBoxOpen: { x0: -0.056, z0: -0.268, x1: 0.212, z1: 0.056, h: 0.257 },
  chair: { x0: 0, z0: -0.36, x1: 0.36, z1: 0, h: 0.5 },
  chairCushion: { x0: 0, z0: -0.36, x1: 0.36, z1: 0, h: 0.5 },
  chairDesk: { x0: -0.16, z0: -0.19, x1: 0.16, z1: 0.16, h: 0.52 },
  coatRack: { x0: -0.11, z0: -0.11, x1: 0.11, z1: 0.11, h: 1 },
  computerKeyboard: { x0: 0, z0: -0.1, x1: 0.3, z1: 0, h: 0.022 },
  computerScreen: { x0: 0, z0: -0.11, x1: 0.4, z1: -0.028, h: 0.3 },
  desk: { x0: -0.25, z0: -0.38, x1: 0.724, z1: 0.012, h: 0.384 },
  doorway: { x0: 0, z0: -0.1, x1: 0.55, z1: 0, h: 0.95 },
  doorwayOpen: { x0: 0, z0: -0.1, x1: 0.55, z1: 0.349, h: 0.95 },
  kitchenBar: { x0: 0, z0: -0.22, x1: 0.42, z1: 0.03, h: 0.42 },
  kitchenCabinet: { x0: 0, z0: -0.29, x1: 0.42, z1: 0.015, h: 0.42 },
  kitchenCoffeeMachine: { x0: 0, z0: -0.15, x1: 0.14, z1: 0, h: 0.2 },
  kitchenFridgeSmall: { x0: 0, z0: -0.29, x1: 0.4, z1: 0.02, h: 0.62 },
  kitchenSink: { x0: 0, z0: -0.29, x1: 0.42, z1: 0.015, h: 0.53 },
  kitchenStove: { x0: 0, z0: -0.29, x1: 0.42, z1: 0.015, h: 0.426 },
  lampRoundFloor: { x0: 0.01, z0: -0.193, x1: 0.19, z1: -0.007, h: 0.915 },
  lampSquareFloor: { x0: 0.01, z0: -0.19, x1: 0.19, z1: -0.01, h: 0.86 },
  lampSquareTable: { x0: 0, z0: -0.12, x1: 0.12, z1: 0, h: 0.25 },
  lampWall: { x0: 0.007, z0: -0.1, x1: 0.133, z1: 0.045, h: 0.82 },
  laptop: { x0: 0, z0: -0.232, x1: 0.3, z1: 0, h: 0.203 },
  loungeChair: { x0: 0, z0: -0.48, x1: 0.5, z1: 0, h: 0.47 },
  loungeChairRelax: { x0: 0, z0: -0.6, x1: 0.52, z1: 0, h: 0.465 },
  loungeDesignChair: { x0: 0.02, z0: -0.463, x1: 0.44, z1: -0.02, h: 0.446 },
  loungeSofa: { x0: 0, z0: -0.48, x1: 1, z1: 0, h: 0.45 },
  pillow: { x0: 0, z0: -0.12, x1: 0.2, z1: 0, h: 0.06 },
  pillowBlue: { x0: 0, z0: -0.12, x1: 0.2, z1: 0, h: 0.06 },
  plantSmall1: { x0: -0.083, z0: -0.077, x1: 0.086, z1: 0.085, h: 0.272 },
  plantSmall2: { x0: -0.072, z0: -0.07, x1: 0.072, z1: 0.07, h: 0.28 },
  plantSmall3: { x0: -0.074, z0: -0.07, x1: 0.079, z1: 0.07, h: 0.303 },
  pottedPlant: { x0: -0.127, z0: -0.12, x1: 0.132, z1: 0.13, h: 0.707 },
  radio: { x0: 0, z0: -0.1, x1: 0.2, z1: 0.004, h: 0.218 },
  rugDoormat: { x0: 0, z0: -0.32, x1: 0.5, z1: 0, h: 0.013 },
  rugRectangle: { x0: 0, z0: -1, x1: 1.5, z1: 0, h: 0.013 },
  rugRound: { x0: -0.6, z0: -0.6, x1: 0.6, z1: 0.6, h: 0.013 },
  rugRounded: { x0: 0, z0: -0.92, x1: 1.57, z1: 0, h: 0.012 },
  sideTable: { x0: -0.35, z0: -0.22, x1: 0.55, z1: 0, h: 0.38 },
  speaker: { x0: 0, z0: -0.18, x1: 0.22, z1: 0.01, h: 0.5 },
  stoolBar: { x0: -0.118, z0: -0.12, x1: 0.118, z1: 0.12, h: 0.42 },
  table: { x0: 0, z0: -0.5, x1: 0.9, z1: 0, h: 0.4 },
  tableCloth: { x0: -0.01, z0: -0.515, x1: 0.91, z1: 0.015, h: 0.407 },
  tableCoffee: { x0: 0, z0: -0.4, x1: 0.7, z1: 0, h: 0.2 },
  tableRound: { x0: -0.4, z0: -0.4, x1: 0.4, z1: 0.4, h: 0.4 },
  televisionModern: { x0: -0.342, z0: -0.06, x1: 0.342, z1: 0.064, h: 0.455 },
  trashcan: { x0: -0.1, z0: -0.1, x1: 0.1, z1: 0.1, h: 0.25 },
  washer: { x0: 0, z0: -0.38, x1: 0.4, z1: 0.014, h: 0.5 },
});
