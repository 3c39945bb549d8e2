// Building the flats of a 30-flat building in Node (apartmentsToFlats, which runs buildFlat for
// every flat) against plain deep copies of the same 30 records in the same run: copies of the
// apartments as they came (the input) and copies of the built flat records (the output, stories
// included). Prints the median time of each and the ratios to the copies (a figure: copying
// records is too cheap a task for a ratio to it to mean a goal). The goal is the absolute one,
// under 20 ms, so that building the flats holds the street's first picture back by about a
// frame at most; the run exits with status 1 when it misses. Run with bench/entry/flats.sh.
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
const met = flats! < 20;
console.log(
  `30 flats built: ${ms(flats!)} (goal under 20 ms: ${met ? "met" : "MISSED"})`,
);
console.log(
  `30 apartment copies: ${ms(inputCopies!)} (${(flats! / inputCopies!).toFixed(1)}x)`,
);
console.log(
  `30 flat-record copies: ${ms(outputCopies!)} (${(flats! / outputCopies!).toFixed(1)}x)`,
);
process.exit(met ? 0 : 1);
