// What the server does for the files around a script and for its slips: modules changed
// on disk, module findings on their own document, the cap on diagnostics, a change it
// cannot read, and the quick fixes. Usage: node --test editing.test.mjs (KIVO=path/to/kivo).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Client } from './client.mjs';

const KIVO = process.env.KIVO;
assert.ok(KIVO, 'KIVO must name the interpreter');

const root = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'kivo-lsp-edit-')));
process.on('exit', () => fs.rmSync(root, { recursive: true, force: true }));

// A client that can register watchers and change its synchronisation while it runs.
const dynamic = {
  workspace: { didChangeWatchedFiles: { dynamicRegistration: true } },
  textDocument: { synchronization: { dynamicRegistration: true } },
};

// A failed test leaves its server running: ended here.
const clients = [];
after(() => { for (const client of clients) client.process.kill(); });

async function started(folder, capabilities = dynamic) {
  const client = new Client(KIVO, { cwd: '/' });
  clients.push(client);
  const init = folder === undefined ? {} : { rootUri: `file://${folder}` };
  await client.request('initialize', { processId: null, capabilities, ...init });
  client.notify('initialized', {});
  return client;
}

async function stopped(client) {
  await client.request('shutdown');
  client.notify('exit');
  assert.equal(await client.exited, 0);
}

function open(client, uri, text, version = 1) {
  client.notify('textDocument/didOpen', { textDocument: { uri, languageId: 'kivo', version, text } });
}

// TextEdits applied to a text, last first (their ranges are in UTF-16 units, as JS strings).
function applied(text, edits) {
  const lines = text.split('\n');
  const offset = ({ line, character }) =>
    lines.slice(0, line).reduce((sum, l) => sum + l.length + 1, 0) + character;
  const sorted = [...edits].sort((a, b) => offset(b.range.start) - offset(a.range.start));
  for (const edit of sorted) {
    text = text.slice(0, offset(edit.range.start)) + edit.newText + text.slice(offset(edit.range.end));
  }
  return text;
}

test('a module changed on disk: watched, and the scripts that load it checked again', async () => {
  const folder = fs.mkdtempSync(path.join(root, 'disque-'));
  const modulePath = path.join(folder, 'outils.kim');
  fs.writeFileSync(modulePath, "ki.fonction(kiv.saluer, 'ki.console('Bonjour')')\n");
  const client = await started(folder);
  const registration = await client.next((m) => m.method === 'client/registerCapability');
  const [watch] = registration.params.registrations;
  assert.equal(watch.method, 'workspace/didChangeWatchedFiles');
  assert.ok(watch.registerOptions.watchers.some((w) => w.globPattern === '**/*.kim'));
  client.send({ jsonrpc: '2.0', id: registration.id, result: null });

  const uri = `file://${folder}/essai.ki`;
  open(client, uri, "ki.lire.module('outils.kim')\nkiv.saluer()\nkiv.nouveau()\n");
  let published = (await client.diagnostics(uri, 1)).params.diagnostics;
  assert.deepEqual(published.map((d) => d.range.start.line), [2]);

  // The teacher's new module defines kiv.nouveau and loses kiv.saluer.
  fs.writeFileSync(modulePath, "ki.fonction(kiv.nouveau, 'ki.console('Salut')')\n");
  client.notify('workspace/didChangeWatchedFiles', { changes: [{ uri: `file://${modulePath}`, type: 2 }] });
  published = (await client.diagnostics(uri, 1)).params.diagnostics;
  assert.deepEqual(published.map((d) => [d.range.start.line, /kiv\.saluer/.test(d.message)]), [[1, true]]);
  const hover = (await client.request('textDocument/hover', { textDocument: { uri }, position: { line: 0, character: 20 } })).result;
  assert.match(hover.contents.value, /kiv\.nouveau/);

  // Saved from another window and said by didSave of the module open here: read as it stands.
  const moduleUri = `file://${modulePath}`;
  open(client, moduleUri, "ki.fonction(kiv.saluer, 'ki.console('a')')\nki.fonction(kiv.nouveau, 'ki.console('b')')\n");
  published = (await client.diagnostics(uri, 1)).params.diagnostics;
  assert.deepEqual(published, []);
  client.notify('textDocument/didSave', { textDocument: { uri: moduleUri } });
  await stopped(client);
});

test('without a workspace folder, a script loads its modules from its own folder', async () => {
  const folder = fs.mkdtempSync(path.join(root, 'seul-'));
  fs.mkdirSync(path.join(folder, 'lib'));
  fs.writeFileSync(path.join(folder, 'lib/geo.kim'), "ki.fonction(kiv.aire, 'ki.math(2 * 3)')\n");
  const client = await started(undefined, {});
  const uri = `file://${folder}/essai.ki`;
  open(client, uri, "ki.lire.module('lib/geo.kim')\nkiv.aire()\n");
  assert.deepEqual((await client.diagnostics(uri, 1)).params.diagnostics, []);
  const definition = (await client.request('textDocument/definition', { textDocument: { uri }, position: { line: 1, character: 5 } })).result;
  assert.equal(definition.uri, `file://${folder}/lib/geo.kim`);
  await stopped(client);
});

test("a module's findings are on its own document, pointed to from the loading line", async () => {
  const folder = fs.mkdtempSync(path.join(root, 'module-'));
  fs.writeFileSync(path.join(folder, 'mod.kim'), "# outils\nki.fonction(kiv.a, 'ki.consol(1)')\nki.fonction(kiv.b, 'ki.console(\"x\")')\n");
  const client = await started(folder, {});
  const uri = `file://${folder}/essai.ki`;
  const moduleUri = `file://${folder}/mod.kim`;
  open(client, uri, "# essai\nki.lire.module('mod.kim')\nkiv.a()\n");
  const [summary] = (await client.diagnostics(uri, 1)).params.diagnostics;
  assert.deepEqual(summary.range.start, { line: 1, character: 15 });
  assert.match(summary.message, /^mod\.kim : 2 constats, le premier ligne 2 : /);
  assert.doesNotMatch(summary.message, /mod\.kim:\d+:\d+/);
  assert.deepEqual(summary.relatedInformation.map((r) => [r.location.uri, r.location.range.start.line]),
    [[moduleUri, 1], [moduleUri, 2]]);
  const own = (await client.diagnostics(moduleUri)).params.diagnostics;
  assert.deepEqual(own.map((d) => d.range.start.line), [1, 2]);
  assert.ok(own.every((d) => d.source === 'kivo'));
  // Once the script no longer loads it, the module's findings go.
  client.notify('textDocument/didChange', { textDocument: { uri, version: 2 }, contentChanges: [{ text: '# vide\n' }] });
  assert.deepEqual((await client.diagnostics(moduleUri)).params.diagnostics, []);
  await stopped(client);
});

test('at most 1,000 diagnostics a document, the last one saying how many more', async () => {
  const client = await started(root, {});
  const uri = `file://${root}/erreurs.ki`;
  open(client, uri, 'ki.consol(1)\n'.repeat(100000));
  const published = (await client.diagnostics(uri, 1)).params.diagnostics;
  assert.equal(published.length, 1001);
  assert.match(published[1000].message, /99 000|99000/);
  assert.equal(published[1000].range.start.line, 1000);
  await stopped(client);
});

test('a change holding half a surrogate pair is said, keeps the places, and asks for the whole text', async () => {
  const client = await started(root);
  await client.next((m) => m.method === 'client/registerCapability');
  const uri = `file://${root}/demi.ki`;
  open(client, uri, "ki.console('a')\nki.consol(1)\n");
  await client.diagnostics(uri, 1);
  // The flower's first half alone, then its second half: two units, as in the editor.
  const change = (version, character, unit) => `{"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"${uri}","version":${version}},"contentChanges":[{"range":{"start":{"line":0,"character":${character}},"end":{"line":0,"character":${character}}},"text":"\\u${unit}"}]}}`;
  const body = Buffer.from(change(2, 12, 'd83c'));
  client.raw(Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]));
  const shown = await client.next((m) => m.method === 'window/showMessage');
  assert.equal(shown.params.type, 2);
  assert.match(shown.params.message, /demi\.ki.*demi-paire UTF-16/);
  const resync = await client.next((m) => m.method === 'client/registerCapability');
  assert.equal(resync.params.registrations[0].method, 'textDocument/didChange');
  assert.equal(resync.params.registrations[0].registerOptions.syncKind, 1);
  const published = (await client.diagnostics(uri, 2)).params.diagnostics;
  assert.deepEqual(published.map((d) => [d.range.start.line, d.range.start.character]), [[1, 0]]);
  // The whole text comes: the registration is taken back.
  client.notify('textDocument/didChange', { textDocument: { uri, version: 3 }, contentChanges: [{ text: "ki.console('🌸a')\n" }] });
  const back = await client.next((m) => m.method === 'client/unregisterCapability');
  assert.equal(back.params.unregisterations[0].id, resync.params.registrations[0].id);
  assert.deepEqual((await client.diagnostics(uri, 3)).params.diagnostics, []);
  await stopped(client);
});

test('quick fixes: each sure mend of a slip, one click away', async () => {
  const client = await started(root, {});
  const uri = `file://${root}/fautes.ki`;
  const cases = [
    // [script, the line of the finding, the fixes offered, the script after the first]
    ["ki.consol('a')\n", 0, ['Remplacer par ki.console'], "ki.console('a')\n"],
    ["ki.variable nom = 'Léa'\nki.console(nomm)\n", 1, ['Remplacer par nom'], "ki.variable nom = 'Léa'\nki.console(nom)\n"],
    ["ki.fonction(kiv.saluer, 'kiv.saluer()')\nkiv.salue()\n", 1, ['Remplacer par kiv.saluer'],
      "ki.fonction(kiv.saluer, 'kiv.saluer()')\nkiv.saluer()\n"],
    ['ki.console("bonjour")\n', 0, ["Écrire 'bonjour'"], "ki.console('bonjour')\n"],
    ['ki.console(‘bonjour’)\n', 0, ["Écrire 'bonjour'"], "ki.console('bonjour')\n"],
    ['ki.console(« bonjour »)\n', 0, ["Écrire 'bonjour'"], "ki.console('bonjour')\n"],
    ['ki.variable v = "x"\n', 0, ["Écrire 'x'"], "ki.variable v = 'x'\n"],
    ['x = 5\n', 0, ['Écrire ki.variable x = 5'], 'ki.variable x = 5\n'],
    ["ki.if(1 < 2)\nki.alors\n{\nki.console('a')\n}\n", 2, ["Mettre '{' à la fin de la ligne 2"],
      "ki.if(1 < 2)\nki.alors {\n\nki.console('a')\n}\n"],
    ["ki.if(1 < 2)\nki.alors {\nki.console('a')\n", 1, ["Fermer le bloc par '}' à la fin du fichier"],
      "ki.if(1 < 2)\nki.alors {\nki.console('a')\n}\n"],
    ["ki.if(1 < 2)\nki.alors {\nki.console('a')", 1, ["Fermer le bloc par '}' à la fin du fichier"],
      "ki.if(1 < 2)\nki.alors {\nki.console('a')\n}\n"],
    // No sure mend: none offered.
    ["ki.console(\"l'eau\")\n", 0, [], null],
    ['ki.zzzzzzzz(1)\n', 0, [], null],
  ];
  let version = 0;
  for (const [script, line, titles, after] of cases) {
    version += 1;
    if (version === 1) open(client, uri, script, version);
    else client.notify('textDocument/didChange', { textDocument: { uri, version }, contentChanges: [{ text: script }] });
    const diagnostics = (await client.diagnostics(uri, version)).params.diagnostics.filter((d) => d.range.start.line === line);
    assert.ok(diagnostics.length > 0, `a finding on line ${line} of ${script}`);
    const range = diagnostics[0].range;
    const actions = (await client.request('textDocument/codeAction',
      { textDocument: { uri }, range, context: { diagnostics } })).result;
    assert.deepEqual(actions.map((a) => a.title), titles, script);
    if (after === null) continue;
    assert.equal(actions[0].kind, 'quickfix');
    assert.equal(actions[0].isPreferred, true);
    assert.equal(applied(script, actions[0].edit.changes[uri]), after, script);
    // A client that keeps no data gets the same, from the server's own findings.
    const bare = diagnostics.map(({ data, ...rest }) => rest);
    const again = (await client.request('textDocument/codeAction',
      { textDocument: { uri }, range, context: { diagnostics: bare } })).result;
    assert.deepEqual(again.map((a) => a.title), titles);
  }
  await stopped(client);
});
