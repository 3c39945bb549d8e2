// Building the flats of a 30-flat building in Node (apartmentsToFlats, which runs buildFlat for
// every flat) against plain deep copies of the same 30 records in the same run: copies of the
// apartments as they came (the input) and copies of the built flat records (the output, stories
// included). Prints the median time of each and the ratios; the goal is at most 20x against the
// copies and under 20 ms absolute. Run with bench/entry/flats.sh.
import { apartmentsToFlats } from "../../web/entry/building";
import { thirtyFlatPage } from "../../web/entry/__fixtures__/thirty";

const runs = 41;
const page = thirtyFlatPage();
const built = apartmentsToFlats(page);

const median = (times: number[]) =>
  times.sort((a, b) => a - b)[Math.floor(times.length / 2)]!;

/** Median times of each task, run in turn so that load on the machine hits all alike. */
function medians(tasks: (() => unknown)[]): number[] {
  const times = tasks.map(() => [] as number[]);
  for (let warm = 0; warm < 5; warm++) for (const task of tasks) task();
  for (let i = 0; i < runs; i++) {
    tasks.forEach((task, k) => {
      const t0 = performance.now();
      task();
      times[k]!.push(performance.now() - t0);
    });
  }
  return times.map(median);
}

const [flats, inputCopies, outputCopies] = medians([
  () => apartmentsToFlats(page),
  () => page.apartments.map((a) => structuredClone(a)),
  () => built.map((f) => structuredClone(f)),
]);

const ms = (t: number) => `${t.toFixed(2)} ms`;
console.log(`30 flats built: ${ms(flats!)} (goal under 20 ms)`);
console.log(
  `30 apartment copies: ${ms(inputCopies!)} (${(flats! / inputCopies!).toFixed(1)}x)`,
);
console.log(
  `30 flat-record copies: ${ms(outputCopies!)} (${(flats! / outputCopies!).toFixed(1)}x, goal at most 20x)`,
);
