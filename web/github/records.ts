// The repository records the GitHub reader hands to the studio are the studio's own.
export * from '../studio/records';
