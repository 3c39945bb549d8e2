// The pattern readers the linear-time benchmark measures, as one entry for the tool runner.
export { firstFencedBlock } from '../analysis/script/script';
export { globPattern } from '../analysis/readers/fileChoice';
export { stripComments } from '../analysis/text/text';
export { pythonCode } from '../analysis/text/scan';
export { bodyAt } from '../analysis/readers/handlers';
