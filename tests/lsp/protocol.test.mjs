// Drives `kivo --lsp` as an editor does. Usage: node --test protocol.test.mjs (KIVO=path/to/kivo).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Client, frame } from './client.mjs';

const KIVO = process.env.KIVO;
assert.ok(KIVO, 'KIVO must name the interpreter');

// A workspace of its own: a script that loads a module by a path relative to the folder.
const root = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'kivo-lsp-')));
process.on('exit', () => fs.rmSync(root, { recursive: true, force: true }));
const rootUri = `file://${root}`;
const scriptUri = `${rootUri}/essai.ki`;
fs.writeFileSync(path.join(root, 'outils.kim'), "# outils\nki.fonction(kiv.saluer, 'ki.console('Bonjour')')\n");

async function started(options) {
  const client = new Client(KIVO, options);
  const answer = await client.request('initialize', { processId: null, rootUri, capabilities: {} });
  client.notify('initialized', {});
  return { client, capabilities: answer.result.capabilities };
}

async function stopped(client) {
  assert.deepEqual(await client.request('shutdown', null), { jsonrpc: '2.0', id: client.nextId - 1, result: null });
  client.notify('exit');
  return client.exited;
}

const at = (line, character) => ({ textDocument: { uri: scriptUri }, position: { line, character } });

test('initialize announces what is served, shutdown then exit ends with 0', async () => {
  const { client, capabilities } = await started();
  assert.equal(capabilities.positionEncoding, 'utf-16');
  assert.deepEqual(capabilities.textDocumentSync, { openClose: true, change: 2, save: { includeText: false } });
  assert.deepEqual(capabilities.codeActionProvider, { codeActionKinds: ['quickfix'] });
  assert.deepEqual(capabilities.signatureHelpProvider.triggerCharacters, ['(', ',']);
  for (const provider of ['hoverProvider', 'definitionProvider', 'documentSymbolProvider']) {
    assert.equal(capabilities[provider], true, provider);
  }
  assert.ok(capabilities.completionProvider.triggerCharacters.includes('.'));
  assert.equal(await stopped(client), 0);
});

test('exit without shutdown, or the end of input, ends with 1', async () => {
  const { client } = await started();
  client.notify('exit');
  assert.equal(await client.exited, 1);
  const second = await started();
  assert.equal(await second.client.close(), 1);
});

test('requests before initialize and after shutdown are refused, notifications dropped', async () => {
  const client = new Client(KIVO);
  assert.equal((await client.request('textDocument/hover', at(0, 0))).error.code, -32002);
  client.notify('textDocument/didOpen', { textDocument: { uri: scriptUri, languageId: 'kivo', version: 1, text: '' } });
  await client.request('initialize', { rootUri, capabilities: {} });
  assert.equal((await client.request('initialize', { capabilities: {} })).error.code, -32600);
  // The open before initialize was dropped.
  assert.equal((await client.request('textDocument/hover', at(0, 0))).error.code, -32602);
  await client.request('shutdown');
  assert.equal((await client.request('textDocument/hover', at(0, 0))).error.code, -32600);
  client.notify('exit');
  assert.equal(await client.exited, 0);
});

test('malformed or unknown messages get the protocol errors and the server goes on', async () => {
  const { client } = await started();
  client.nextId = 1000;  // the probes' ids, apart from those of the cases
  const cases = [
    // [what is sent, the error code, the id of the answer]
    [frame('{"jsonrpc":"2.0","id":1,'), -32700, null],
    [frame('[]'), -32600, null],
    [frame('42'), -32600, null],
    [frame('{"jsonrpc":"1.0","id":2,"method":"shutdown"}'), -32600, 2],
    [frame('{"id":3,"method":"shutdown"}'), -32600, 3],
    [frame('{"jsonrpc":"2.0","id":4}'), -32600, 4],
    [frame('{"jsonrpc":"2.0","id":5,"method":7}'), -32600, 5],
    [frame('{"jsonrpc":"2.0","id":{"a":1},"method":"shutdown"}'), -32600, null],
    [frame('{"jsonrpc":"2.0","id":1.5,"method":"shutdown"}'), -32600, null],
    [frame(`{"jsonrpc":"2.0","id":"profond","method":"initialize","params":{"x":${'['.repeat(200000)}${']'.repeat(200000)}}}`), -32600, "profond"],
    [frame(`{"jsonrpc":"2.0","id":"profond-2","method":"shutdown","params":${'{"a":'.repeat(100000)}1${'}'.repeat(100000)}}`), -32600, "profond-2"],
    [frame('{"jsonrpc":"2.0","id":"six","method":"textDocument/formatting","params":{}}'), -32601, 'six'],
    [frame('{"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":"x"}'), -32602, 7],
    [frame('{"jsonrpc":"2.0","id":8,"method":"textDocument/hover","params":{}}'), -32602, 8],
    [frame(`{"jsonrpc":"2.0","id":9,"method":"textDocument/hover","params":{"textDocument":{"uri":"${scriptUri}"},"position":{"line":-1,"character":0}}}`), -32602, 9],
    [frame(`{"jsonrpc":"2.0","id":10,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///absent.ki"},"position":{"line":0,"character":0}}}`), -32602, 10],
    [Buffer.concat([Buffer.from('Content-Length: 5\r\n\r\n'), Buffer.from([0x22, 0xff, 0xfe, 0x22, 0x20])]), -32700, null],
    [Buffer.from('Content-Type: application/vscode-jsonrpc\r\n\r\n'), -32700, null],
    [Buffer.from('Content-Length: douze\r\n\r\n'), -32700, null],
    [Buffer.from('Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}'), -32700, null],
    [Buffer.from('X'.repeat(5000) + '\r\nContent-Length: 2\r\n\r\n{}'), -32700, null],
    [Buffer.from('pas un en-tête\r\nContent-Length: 2\r\n\r\n{}'), -32700, null],
    // Notifications with broken parameters and responses to nothing are answered by nothing.
    [frame('{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":3}}}'), null],
    [frame('{"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///absent.ki"},"contentChanges":[]}}'), null],
    [frame('{"jsonrpc":"2.0","method":"$/unknown","params":{}}'), null],
    [frame('{"jsonrpc":"2.0","id":99,"result":{}}'), null],
    [Buffer.from('\r\n'), null],
  ];
  for (const [bytes, code, id] of cases) {
    client.raw(bytes);
    // A request sent after each case is answered, and any error comes before it.
    const answer = await client.request('shutdown-unknown-probe');
    assert.equal(answer.error.code, -32601, `server still answers after ${bytes.toString('latin1').slice(0, 60)}`);
    const errors = client.messages.splice(0);
    if (code === null) {
      assert.deepEqual(errors, [], `nothing answers ${bytes.toString('latin1').slice(0, 60)}`);
    } else {
      assert.equal(errors.length, 1, `one answer to ${bytes.toString('latin1').slice(0, 60)}`);
      assert.equal(errors[0].error.code, code, bytes.toString('latin1').slice(0, 60));
      assert.equal(errors[0].id, id);
    }
  }
  // A body announced over the limit is passed over whole (its bytes never come here).
  client.raw('Content-Length: 999999999999\r\n\r\n');
  assert.equal((await client.next((m) => m.error)).error.code, -32700);
  client.process.stdin.end();
  assert.equal(await client.exited, 1);
});

test('hover and completion of commands over incremental changes counted in UTF-16', async () => {
  const { client } = await started();
  client.notify('textDocument/didOpen', {
    textDocument: { uri: scriptUri, languageId: 'kivo', version: 1, text: "ki.console('🌸 é')\n" },
  });
  const hover = (await client.request('textDocument/hover', at(0, 4))).result;
  assert.equal(hover.contents.kind, 'markdown');
  assert.match(hover.contents.value, /^\*\*ki\.console\*\* \(Affichage et variables\)/);
  assert.match(hover.contents.value, /```kivo\nki\.console\('texte'\)\n/);
  assert.deepEqual(hover.range, { start: { line: 0, character: 0 }, end: { line: 0, character: 10 } });

  // After the flower (two UTF-16 units) and the space: insert, then replace across lines.
  client.notify('textDocument/didChange', {
    textDocument: { uri: scriptUri, version: 2 },
    contentChanges: [
      { range: { start: { line: 0, character: 14 }, end: { line: 0, character: 14 } }, text: 'x' },
      { range: { start: { line: 0, character: 18 }, end: { line: 1, character: 0 } }, text: '\nki.delai(5)\nki.co' },
    ],
  });
  // Inside ki.delai's parentheses, its syntax; outside them, none.
  const signature = (await client.request('textDocument/signatureHelp', at(1, 9))).result;
  assert.deepEqual(signature.signatures.map((s) => s.label), ['ki.delai(millisecondes)']);
  assert.equal((await client.request('textDocument/signatureHelp', at(1, 2))).result, null);
  const delai = (await client.request('textDocument/hover', at(1, 5))).result;
  assert.match(delai.contents.value, /^\*\*ki\.delai\*\*/);
  const completion = (await client.request('textDocument/completion', at(2, 5))).result;
  const consoleItem = completion.items.find((item) => item.label === 'ki.console');
  assert.equal(consoleItem.detail, "ki.console('texte')");
  assert.deepEqual(consoleItem.textEdit.range, { start: { line: 2, character: 0 }, end: { line: 2, character: 5 } });
  assert.ok(!completion.items.some((item) => item.label === 'ki.' || item.label === 'kiv.'));
  // A whole-text change replaces everything.
  client.notify('textDocument/didChange', { textDocument: { uri: scriptUri, version: 3 }, contentChanges: [{ text: 'ki.math(1 + 2)' }] });
  assert.match((await client.request('textDocument/hover', at(0, 3))).result.contents.value, /^\*\*ki\.math\*\*/);
  assert.equal((await client.request('textDocument/hover', at(5, 0))).result, null);
  assert.equal(await stopped(client), 0);
});

test('diagnostics, names, definitions and symbols from the checker', async () => {
  const { client } = await started();
  const text = [
    '# essai',                                   // 0
    "ki.lire.module('outils.kim')",              // 1
    "ki.variable nom = 'Léa'",                   // 2
    "ki.consol('🌸' + nom)",                     // 3: the slip
    "ki.fonction(kiv.accueil, 'kiv.saluer()')",  // 4
    'kiv.accueil()',                             // 5
    'kiv.nouveau()',                             // 6: defined only in the unsaved module
    "ki.console('x' + )",                        // 7
    'ki.if(2 < 3)',                              // 8
    'ki.alors {',                                // 9
    'ki.console(nom)',                           // 10
    '}',                                         // 11
  ].join('\n') + '\n';
  client.notify('textDocument/didOpen', { textDocument: { uri: scriptUri, languageId: 'kivo', version: 1, text } });
  let published = (await client.diagnostics(scriptUri, 1)).params.diagnostics;
  const slip = published.find((d) => d.range.start.line === 3);
  assert.ok(slip, JSON.stringify(published));
  assert.equal(slip.severity, 1);
  assert.equal(slip.source, 'kivo');
  assert.match(slip.message, /ki\.consol.*ki\.console/);
  assert.deepEqual(slip.range, { start: { line: 3, character: 0 }, end: { line: 3, character: 9 } });
  assert.ok(published.some((d) => d.range.start.line === 6 && /kiv\.nouveau/.test(d.message)));

  // The module as the editor holds it, unsaved, is the one read.
  const moduleUri = `${rootUri}/outils.kim`;
  client.notify('textDocument/didOpen', { textDocument: { uri: moduleUri, languageId: 'kivo', version: 1,
    text: "ki.fonction(kiv.saluer, 'ki.console('Bonjour')')\nki.fonction(kiv.nouveau, 'kiv.saluer()')\n" } });
  // The script, which reads it, is checked again; then the mend clears the slip.
  await client.diagnostics(scriptUri, 1);
  client.notify('textDocument/didChange', { textDocument: { uri: scriptUri, version: 2 },
    contentChanges: [{ range: { start: { line: 3, character: 9 }, end: { line: 3, character: 9 } }, text: 'e' }] });
  published = (await client.diagnostics(scriptUri, 2)).params.diagnostics;
  assert.deepEqual(published.map((d) => d.range.start.line), [7], JSON.stringify(published));

  const hover = async (line, character) => (await client.request('textDocument/hover', at(line, character))).result;
  assert.match((await hover(3, 20)).contents.value, /^Variable `nom`, donnée en dernier ligne 3 de essai\.ki :\n\n```kivo\nki\.variable nom = 'Léa'\n```/);
  assert.match((await hover(5, 6)).contents.value, /^```kivo\nki\.fonction\(kiv\.accueil, 'kiv\.saluer\(\)'\)\n```\n\nFonction `kiv\.accueil`, définie ligne 5 de essai\.ki/);
  assert.match((await hover(4, 28)).contents.value, /ligne 1 de outils\.kim/);
  assert.equal((await hover(1, 20)).contents.value, "`outils.kim` (outils.kim)\n- `kiv.saluer`, ligne 1\n- `kiv.nouveau`, ligne 2");

  const labels = async (line, character) =>
    (await client.request('textDocument/completion', at(line, character))).result.items.map((item) => item.label);
  // Inside the parentheses of line 7, after "'x' + ": the variables.
  assert.deepEqual(await labels(7, 17), ['nom']);
  // Inside the quotes of ki.lire.module, the modules of the folder (from the root, with their folders).
  fs.mkdirSync(path.join(root, 'lib/.cache'), { recursive: true });
  fs.writeFileSync(path.join(root, 'lib/autres.kim'), '');
  fs.writeFileSync(path.join(root, 'lib/.cache/cache.kim'), '');
  const modules = (await client.request('textDocument/completion', at(1, 18))).result.items;
  assert.deepEqual(modules.map((item) => item.label), ['lib/autres.kim', 'outils.kim']);
  assert.deepEqual(modules[0].textEdit.range, { start: { line: 1, character: 16 }, end: { line: 1, character: 18 } });
  // Inside the text of line 7 (after "'x"), no variable.
  assert.ok(!(await labels(7, 13)).includes('nom'));
  // After "kiv." the functions of the script and of its module; after "ki" the commands too.
  assert.deepEqual((await labels(5, 4)).sort(), ['kiv.accueil', 'kiv.nouveau', 'kiv.saluer']);
  const names = await labels(5, 2);
  assert.ok(names.includes('ki.console') && names.includes('kiv.saluer') && !names.includes('nom'));

  const definition = async (line, character) => (await client.request('textDocument/definition', at(line, character))).result;
  assert.deepEqual(await definition(5, 3), { uri: scriptUri, range: { start: { line: 4, character: 12 }, end: { line: 4, character: 23 } } });
  assert.deepEqual(await definition(4, 30), { uri: moduleUri, range: { start: { line: 0, character: 12 }, end: { line: 0, character: 22 } } });
  assert.deepEqual(await definition(1, 20), { uri: moduleUri, range: { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } } });
  assert.equal(await definition(0, 3), null);

  const symbols = (await client.request('textDocument/documentSymbol', { textDocument: { uri: scriptUri } })).result;
  assert.deepEqual(symbols.map((s) => [s.name, s.kind, s.range.start.line, s.range.end.line]),
    [['outils.kim', 1, 1, 1], ['kiv.accueil', 12, 4, 4], ['ki.alors', 3, 9, 11]]);

  // Closing clears the document's diagnostics.
  client.notify('textDocument/didClose', { textDocument: { uri: scriptUri } });
  assert.deepEqual((await client.diagnostics(scriptUri)).params.diagnostics, []);
  assert.equal(await stopped(client), 0);
});

test('a module path naming an endless file is answered at once', async (t) => {
  if (!fs.existsSync('/proc/self/pagemap')) return t.skip('no /proc/self/pagemap here');
  const { client } = await started();
  const uri = `${rootUri}/sans-fin.ki`;
  client.notify('textDocument/didOpen', { textDocument: { uri, languageId: 'kivo', version: 1,
    text: "ki.lire.module('/proc/self/pagemap')\n" } });
  const [diagnostic] = (await client.diagnostics(uri, 1)).params.diagnostics;
  assert.equal(diagnostic.range.start.line, 0);
  assert.match(diagnostic.message, /pagemap/);
  assert.equal(await stopped(client), 0);
});
