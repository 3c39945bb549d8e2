// The repositories the analysis benchmarks read, as [name, folder below the benchmark folder]:
// application templates that npm packages ship (fetch.sh) and a generated large repository.
export const repos = [
  ["express-generator", "packs/express-generator/package/templates"],
  ["create-next-app", "packs/create-next-app/package/dist/templates"],
  ["fastify-cli", "packs/fastify-cli/package/templates"],
  ["create-t3-app", "packs/create-t3-app/package/template"],
  ["create-llama", "packs/create-llama/package/dist/templates"],
  ["large (generated)", "large"],
];
