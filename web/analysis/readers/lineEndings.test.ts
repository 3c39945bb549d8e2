import { describe, expect, it } from 'vitest';
import { readModels } from './dataModels';
import { commandFeatures } from './features';
import { makeResolver, readImports } from './imports';
import { readMounts, readRoutes } from './routes';
import { resolveMountFile } from './routes/mounts';
import { readTools } from './agents';

const crlf = (text: string) => text.replace(/\n/g, '\r\n');

const views =
  'import os, requests as rq\nfrom .models import User, Order as O\nfrom x.y import (\n  p,\n  q)\nimport e';
const models =
  'from django.db import models\n\nclass Order(models.Model):\n    total = models.IntegerField()\n\n    note = models.TextField()\n' +
  'class Item(Base):\n    id: Mapped[int] = mapped_column(primary_key=True)\n    name = Column(String)\n';
const routes =
  'from fastapi import APIRouter\nrouter = APIRouter()\n\n@router.get("/items")\nasync def items():\n    return []\n' +
  '@app.route("/orders", methods=["GET", "POST"])\ndef orders():\n    pass\n';
const main =
  'import app.api.users as users\nimport app.api.orders\napp.include_router(users.router, prefix="/u")\n' +
  'app.include_router(app.api.orders.router)\n';

const commands =
  '@cli.command()\n@click.option("--n")\ndef run_all(n):\n    """Run every job\n    now."""\n';

const tools =
  '@tool\n@traced\ndef search_docs(query: str) -> str:\n    """Search the documents."""\n    return query\n';

describe('Python files with Windows line endings read like the same files with plain ones', () => {
  const resolver = makeResolver(['app/api/users.py', 'app/api/orders.py', 'api/main.py'], {});
  const mountFiles = (text: string) =>
    readMounts('api/main.py', text).map((m) => resolveMountFile('api/main.py', text, m, resolver));
  it.each([
    ['imports', (t: string) => readImports('shop/views.py', t), views],
    ['data models', (t: string) => readModels('shop/models.py', t), models],
    ['routes', (t: string) => readRoutes('api/items.py', t), routes],
    ['mounted files', mountFiles, main],
    ['commands', (t: string) => commandFeatures('cli.py', t), commands],
    ['agent tools', readTools, tools],
  ] as const)('%s', (_, read, text) => {
    const plain = read(text);
    expect(plain).not.toEqual([]);
    expect(read(crlf(text))).toEqual(plain);
  });
});
