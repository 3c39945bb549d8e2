// An endpoint of the API component, by method and path, for the tests of call matching.
export const ep = (method: string, path: string) => ({
  method,
  path,
  file: 'api/x.py',
  line: 1,
  component: 'api',
});
