// The analysis's one way to survive a reader that throws on some file: the fallback stands in for
// what the reader would have found, so one file's failure never stops the analysis. Development
// builds leave a trace of the swallowed error, so a reader that breaks does not pass unseen.

/** Runs `read`, giving `fallback` when it throws. */
export function guard<T>(read: () => T, fallback: T): T {
  try {
    return read();
  } catch (error) {
    if (import.meta.env?.DEV) console.warn('analysis: a guarded read failed', error);
    return fallback;
  }
}
