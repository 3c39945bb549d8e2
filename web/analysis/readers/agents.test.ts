import { describe, expect, it } from 'vitest';
import {
  looksLikeCredential,
  maskAddresses,
  readAgents,
  readTools,
  stringAt,
  type AgentSource,
} from './agents';

describe('secrets', () => {
  it.each([
    ['sk-proj-abcdefghijklmnopqrstuvwx', true],
    ['ghp_abcdefghijklmnopqrstuvwxyz0123', true],
    ['AKIAABCDEFGHIJKLMNOP', true],
    ['postgres://admin:hunter2@db.internal/shop', true],
    ['token gho_abcdefghijklmnopqrstuvwxyz0123 here', true],
    ['github_pat_abcdefghijklmnopqrstuvwx', true],
    ['AIzaabcdefghijklmnopqrstuvwxyz0123456', true],
    ['xoxb-1234567890-abc', true],
    ['eyJhbGciOiJIUzI1.eyJzdWIiOiIxMjM0', true],
    ['-----BEGIN RSA PRIVATE KEY-----', true],
    ['rk_live_abcdefghijklmnop1234', true],
    ['sk-short and ghx_abcdefghij', false],
    ['a9f3c1e0b7d4a5f6e8c9b0a1d2e3f4a5b6c7', true],
    ['You are a helpful assistant that answers about orders.', false],
    ['See https://example.com/docs/getting-started for more', false],
  ])('looksLikeCredential(%j)', (t, out) => expect(looksLikeCredential(t)).toBe(out));

  it('keeps only the scheme of database addresses', () => {
    expect(maskAddresses('use postgres://db.internal:5432/shop and redis://cache')).toBe(
      'use postgres:// and redis://',
    );
  });
});

const agent = (
  path: string,
  text: string,
  packages: string[],
  imports: string[] = [],
): AgentSource => ({ path, text, packages, imports });

describe('stringAt', () => {
  it.each([
    ['"plain" rest', 'plain'],
    ["f'formatted'", 'formatted'],
    ['Rf"raw formatted"', 'raw formatted'],
    ['b"bytes"', null],
    ['u"unicode"', null],
    ['b"""tripled bytes"""', 'tripled bytes'],
    ['rb"""tripled raw"""', 'tripled raw'],
    ['fff"too many prefixes"', null],
    ['"open to the line end\n"', null],
    ['`template ${x}`', 'template ${x}'],
    ['"say \\"hi\\" now" rest', 'say \\"hi\\" now'],
    ["'it\\'s' x", "it\\'s"],
    ['"ends in a backslash\\', null],
    ['`two\nlines`', 'two\nlines'],
  ])('stringAt(%j)', (text, out) => expect(stringAt(text, 0)).toBe(out));
});

describe('readTools', () => {
  // Each reader needs its own words in the file: a file that has them must still be read.
  it.each([
    ['{ name: "lookup", description: "Looks up." }', 'lookup'],
    ['@tool\ndef fetch_page(url):\n    """Fetches."""', 'fetch_page'],
    ['@function_tool\nasync def book_room():', 'book_room'],
    ["server.tool('ping', 'Answers')", 'ping'],
    ["new DynamicTool({ name: 'calc', description: 'Adds' })", 'calc'],
    ["Tool.from_function(fn, name='finder')", 'finder'],
    ["const tools = { weather: tool({ description: 'Now' }) }", 'weather'],
    ['if function_call.name == "refund":', 'refund'],
    ["switch (toolName) { case 'lookup': }", 'lookup'],
  ])('finds the tool in %j', (text, name) =>
    expect(readTools(text).map((t) => t.name)).toContain(name),
  );

  it('takes a property tool only with few spaces after its colon', () => {
    const near = `{ lookup:${' '.repeat(40)}tool({}) }`;
    const far = `{ lookup:${' '.repeat(60)}tool({}) }`;
    expect(readTools(near).map((t) => t.name)).toEqual(['lookup']);
    expect(readTools(far)).toEqual([]);
  });
});

describe('readAgents', () => {
  it('reads a looping tool agent with a sketched graph', () => {
    const text = [
      'from openai import OpenAI',
      'client = OpenAI()',
      'tools = [{"name": "search_orders", "description": "Finds orders. More text."},',
      '         {"name": "get_weather", "description": "Weather now"}]',
      'SYSTEM_PROMPT = """You answer questions about orders.\\nBe brief."""',
      'while True:',
      '    r = client.chat.completions.create(model="gpt-4o-mini", tools=tools)',
      '    if not r.choices[0].message.tool_calls: break',
    ].join('\n');
    const [a] = readAgents([agent('bot/support_bot.py', text, ['openai'])], () => 'bot');
    expect(a).toMatchObject({
      id: 'bot/support_bot.py',
      name: 'Support Bot',
      component: 'bot',
      provider: 'OpenAI',
      model: 'gpt-4o-mini',
      framework: null,
      instructions: 'You answer questions about orders. Be brief.',
      loop: true,
    });
    expect(a!.tools).toEqual([
      { name: 'search_orders', description: 'Finds orders.', file: 'bot/support_bot.py', line: 3 },
      { name: 'get_weather', description: 'Weather now', file: 'bot/support_bot.py', line: 4 },
    ]);
    expect(a!.graph.explicit).toBe(false);
    expect(a!.graph.nodes.map((n) => n.label)).toEqual([
      'Mensagem',
      'Instruções',
      'gpt-4o-mini',
      'Resposta',
      'Precisa de ferramenta?',
      'search_orders',
      'get_weather',
    ]);
    expect(a!.graph.links).toContainEqual({
      from: 'tool:search_orders',
      to: 'model',
      condition: null,
    });
    expect(a!.graph.links).toContainEqual({ from: 'tools', to: 'end', condition: 'não' });
  });

  it('reads an explicit LangGraph graph with a cycle', () => {
    const text = [
      'from langgraph.graph import StateGraph, END',
      'g = StateGraph(State)',
      'g.add_node("agent", call_model)',
      'g.add_node("tools", tool_node)',
      'g.set_entry_point("agent")',
      'g.add_conditional_edges("agent", should_continue, {"continue": "tools", "end": END})',
      'g.add_edge("tools", "agent")',
    ].join('\n');
    const [a] = readAgents(
      [agent('graph/main.py', text, ['langgraph', 'langchain_openai'])],
      () => 'graph',
    );
    expect(a!.framework).toBe('LangGraph');
    expect(a!.provider).toBe('OpenAI');
    expect(a!.loop).toBe(true);
    expect(a!.graph).toEqual({
      explicit: true,
      nodes: [
        { id: 'agent', label: 'agent', kind: 'llm', line: 3 },
        { id: 'tools', label: 'tools', kind: 'tool', line: 4 },
        { id: '__start__', label: 'Início', kind: 'start' },
        { id: '__end__', label: 'Fim', kind: 'end' },
      ],
      links: [
        { from: 'tools', to: 'agent', condition: null },
        { from: '__start__', to: 'agent', condition: null },
        { from: 'agent', to: 'tools', condition: 'continue' },
        { from: 'agent', to: '__end__', condition: 'end' },
      ],
    });
  });

  it('never takes a secret as the instructions', () => {
    const text = [
      "import Anthropic from '@anthropic-ai/sdk';",
      "const SYSTEM_API_KEY = 'sk-ant-abcdefghijklmnopqrstuvwxyz0123456789';",
      "const promptToken = 'this is a long token-like prompt value text';",
      "const systemPrompt = 'Connect to postgres://admin:pw@db/shop to read orders';",
      "const instructionText = 'You help people find their orders quickly.';",
    ].join('\n');
    const [a] = readAgents([agent('ai/agent.ts', text, ['@anthropic-ai/sdk'])], () => 'ai');
    expect(a!.instructions).toBe('You help people find their orders quickly.');
    const masked = readAgents(
      [
        agent(
          'ai/b.ts',
          "import OpenAI from 'openai';\nconst systemPrompt = 'Read orders from postgres://db.internal/shop only';",
          ['openai'],
        ),
      ],
      () => 'ai',
    );
    expect(masked[0]!.instructions).toBe('Read orders from postgres:// only');
  });

  // The name is the first declared one with one of the words, wherever on its line it stands.
  it.each([
    ['const helperAgent = 1', 'Helper Agent'],
    ['class\n    SupportBot {}', 'Support Bot'],
    ['x = subclassAgent\nlet orderAssistant = 2', 'Order Assistant'],
    ['foo.MyAgent()\n  RouterAgent.run()', 'Router Agent'],
    ['const $Agent$ = 1', '$Agent'],
    ['new Agent({ name: "Sales helper" })\nconst otherAgent = 1', 'Sales helper'],
    ['x = subclassAgent()', 'Main'],
  ])('names the agent of %j', (body, name) => {
    const text = `import OpenAI from 'openai';\n${body}`;
    expect(readAgents([agent('ai/main.ts', text, ['openai'])], () => 'ai')[0]!.name).toBe(name);
  });

  it('branches on the values a request is compared with, each comparison once', () => {
    const text = [
      'import OpenAI from "openai";',
      'if (action == "x route == ") go();',
      "if (subroute == 'z') skip();",
      "if (route === 'orders') list();",
      "else if (intent  ==  'refund') refund();",
      'client.chat.completions.create({});',
    ].join('\n');
    const [a] = readAgents([agent('ai/router.ts', text, ['openai'])], () => 'ai');
    expect(a!.graph.nodes.filter((n) => n.id.startsWith('route:')).map((n) => n.label)).toEqual([
      'x route == ',
      'orders',
      'refund',
    ]);
  });

  it('cleans escapes and template holes out of the instructions', () => {
    const text =
      "import OpenAI from 'openai';\nconst systemPrompt = 'Say \\'hi\\' to ${user}\\nthen stop, see mysql://h/db';";
    const [a] = readAgents([agent('ai/a.ts', text, ['openai'])], () => 'ai');
    expect(a!.instructions).toBe('Say "hi" to … then stop, see mysql://');
  });

  it('takes tools from related files and drops agents outside every part', () => {
    const tools = agent(
      'ai/tools.ts',
      "export const search = tool({ name: 'search', description: 'Searches' })",
      [],
    );
    const main = agent(
      'ai/main.ts',
      "import OpenAI from 'openai';\nconst supportAgent = createAgent({ model: 'gpt-4o' })",
      ['openai'],
      ['ai/tools.ts'],
    );
    const [a] = readAgents([tools, main], (f) => (f.startsWith('ai/') ? 'ai' : null));
    expect(a!.tools).toEqual([
      { name: 'search', description: 'Searches', file: 'ai/tools.ts', line: 1 },
    ]);
    expect(a!.name).toBe('Support Agent');
    expect(readAgents([main], () => null)).toEqual([]);
  });
});
