// Writes a large synthetic repository for the analysis benchmark: 20,000 files and about
// 7 MiB of source in a monorepo of web screens, API routes, services, models and workers,
// with manifests and a compose file. Deterministic: the same bytes every run.
// Usage: node bench/analysis/large-repo.mjs <dir>
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const root = process.argv[2];
if (!root) throw new Error("usage: large-repo.mjs <dir>");
rmSync(root, { recursive: true, force: true });

const FILES = 20_000;
const TARGET = 7 * 1024 * 1024;
const packages = 40;
const kinds = ["components", "routes", "services", "models", "workers"];
let bytes = 0;
let count = 0;
const put = (path, text) => {
  mkdirSync(join(root, path, ".."), { recursive: true });
  writeFileSync(join(root, path), text);
  bytes += Buffer.byteLength(text);
  count++;
};

put(
  "package.json",
  JSON.stringify(
    { name: "large", private: true, workspaces: ["packages/*"] },
    null,
    2,
  ),
);
put(
  "docker-compose.yml",
  "services:\n  db:\n    image: postgres:16\n  cache:\n    image: redis:7-alpine\n",
);
put(
  "README.md",
  "# Large\n\nA shop for testing.\n\n## Features\n\n- Buy products\n- Track orders\n",
);
for (let p = 0; p < packages; p++) {
  put(
    `packages/p${p}/package.json`,
    JSON.stringify(
      {
        name: `p${p}`,
        main: "src/index.ts",
        dependencies: { express: "4", react: "19", pg: "8", stripe: "1" },
      },
      null,
      2,
    ),
  );
}
const perFile = Math.floor((TARGET - bytes) / (FILES - count - 0));
const filler = (n, i) => {
  let s = "";
  let k = 0;
  while (s.length < n)
    s += `export const value${i}_${k++} = ${(i * 7919 + k) % 1000};\n`;
  return s.slice(0, Math.max(0, n));
};
for (let i = 0; count < FILES; i++) {
  const p = i % packages;
  const kind = kinds[Math.floor(i / packages) % kinds.length];
  const name = `${kind.slice(0, -1)}${i}`;
  const dir = `packages/p${p}/src/${kind}`;
  let head;
  if (kind === "components")
    head = `import React from 'react';\nimport { get${i} } from '../services/service${i + 2}';\nexport function Screen${i}() { return <button onClick={() => fetch('/api/orders/${i}', { method: 'POST' })}>Save</button>; }\n`;
  else if (kind === "routes")
    head = `import express from 'express';\nimport { handle } from '../services/service${i + 1}';\nconst router = express.Router();\nrouter.get('/orders/${i}', handle);\nrouter.post('/orders/${i}', handle);\nexport default router;\n`;
  else if (kind === "services")
    head = `import { Pool } from 'pg';\nimport Stripe from 'stripe';\nimport { Order } from '../models/model${i + 1}';\nexport async function handle() { return new Pool().query('select 1'); }\n`;
  else if (kind === "models")
    head = `export interface Order${i} { id: string; total: number; status: string }\n`;
  else
    head = `import { Queue } from 'bullmq';\nexport const queue${i} = new Queue('mail');\n`;
  const ext = kind === "components" ? "tsx" : "ts";
  put(`${dir}/${name}.${ext}`, head + filler(perFile - head.length, i));
}
console.log(`${count} files, ${(bytes / 1048576).toFixed(2)} MiB in ${root}`);
