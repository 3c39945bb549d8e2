import { describe, expect, it } from 'vitest';
import { readRoutes } from './index';

const routes = (path: string, text: string) =>
  readRoutes(path, text).map((r) => `${r.method} ${r.path} @${r.line}`);

describe('readRoutes', () => {
  it.each([
    ['interface files are never read', 'src/components/Nav.tsx', "app.get('/x', h);", []],
    ['interface files are never read', 'app/cart/page.vue', "app.get('/x', h);", []],
    ['tests are never read', 'tests/test_api.py', '@app.get("/x")\ndef x(): pass', []],
  ])('%s', (_name, path, text, expected) => expect(routes(path, text)).toEqual(expected));
});

// A file that writes another program in a string (a bench's generator, a test's fixture) serves
// only the routes of its own code: each language's way of writing code in a string, whole.
describe('code written in strings is not read', () => {
  it.each([
    [
      'src/gen.js',
      "const app = require('express')();\nwrite(\"app.post('/orders', h);\\n\");\nwrite(`\nrouter.get('/items', h)\n`);\napp.get('/real', h);",
      ['GET /real @6'],
    ],
    [
      'src/shop.controller.ts',
      "import { Controller, Get } from '@nestjs/common';\nconst t = '@Controller()\\n' + '@Get(\"x\")';\n@Controller('shop')\nexport class Shop {\n  @Get('list') list() {}\n}",
      ['GET /shop/list @5'],
    ],
    [
      'app/main.py',
      'from fastapi import FastAPI\napp = FastAPI()\nSAMPLE = """\n@app.get("/sample")\n"""\nf = f"{app.get(\'/f\')}"\n@app.get("/real")\ndef real(): pass',
      ['GET /real @7'],
    ],
    [
      'main.go',
      'package main\nvar sample = `\nr.GET("/sample", h)\n`\nfunc main() {\n\tr := gin.Default()\n\tr.GET("/real", h)\n}',
      ['GET /real @7'],
    ],
    [
      'config/routes.rb',
      "Rails.application.routes.draw do\n  doc = <<~RUBY\n    get '/sample', to: 'a#b'\n  RUBY\n  get '/real', to: 'pages#real'\nend",
      ['GET /real @5'],
    ],
    [
      'routes/web.php',
      "<?php\n$doc = <<<EOT\nRoute::get('/sample', [A::class, 'b']);\nEOT;\nRoute::get('/real', [Pages::class, 'real']);",
      ['GET /real @5'],
    ],
    [
      'src/main/java/a/Shop.java',
      'package a;\n@RestController\npublic class Shop {\n  String doc = """\n    @GetMapping("/sample")\n    """;\n  @GetMapping("/real")\n  public String real() { return ""; }\n}',
      ['GET /real @7'],
    ],
  ])('%s', (path, text, expected) => expect(routes(path, text)).toEqual(expected));
});
