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
  // [lines in error, diagnostics sent, what the last one says]
  const cases = [[1000, 1000, /commande inconnue/], [1001, 1001, /^… et 1 constat de plus/], [5000, 1001, /^… et 4000 constats de plus/]];
  for (const [index, [lines, count, last]] of cases.entries()) {
    const version = index + 1;
    const text = 'ki.consol(1)\n'.repeat(lines);
    if (version === 1) open(client, uri, text);
    else client.notify('textDocument/didChange', { textDocument: { uri, version }, contentChanges: [{ text }] });
    const published = (await client.diagnostics(uri, version)).params.diagnostics;
    assert.equal(published.length, count, `${lines} lines`);
    assert.match(published[count - 1].message, last);
    assert.equal(published[count - 1].range.start.line, count - 1);
  }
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
  // A change that cannot be applied at all (a place of -1) is said too, never dropped in silence.
  client.notify('textDocument/didChange', { textDocument: { uri, version: 4 },
    contentChanges: [{ range: { start: { line: 0, character: -1 }, end: { line: 0, character: 0 } }, text: 'x' }] });
  const refused = await client.next((m) => m.method === 'window/showMessage');
  assert.match(refused.params.message, /demi\.ki n'a pas pu être appliqué .* prochain changement/);
  await client.next((m) => m.method === 'client/registerCapability');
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
      "ki.if(1 < 2)\nki.alors {\nki.console('a')\n}\n"],
    ["ki.if(1 < 2)\nki.alors\n{", 2, ["Mettre '{' à la fin de la ligne 2"], "ki.if(1 < 2)\nki.alors {\n"],
    ["ki.if(1 < 2)\nki.alors {\nki.console('a')\n", 1, ["Fermer le bloc par '}' à la fin du fichier"],
      "ki.if(1 < 2)\nki.alors {\nki.console('a')\n}\n"],
    ["ki.if(1 < 2)\nki.alors\n{", 2, ["Mettre '{' à la fin de la ligne 2"], "ki.if(1 < 2)\nki.alors {\n"],
    ["ki.if(1 < 2)\nki.alors {\nki.console('a')", 1, ["Fermer le bloc par '}' à la fin du fichier"],
      "ki.if(1 < 2)\nki.alors {\nki.console('a')\n}\n"],
    ["ki.if(1 < 2)\nki.alors\n{", 2, ["Mettre '{' à la fin de la ligne 2"], "ki.if(1 < 2)\nki.alors {\n"],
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

test('rename and references of a function and a variable, across the script and its module', async () => {
  const folder = fs.mkdtempSync(path.join(root, 'noms-'));
  fs.writeFileSync(path.join(folder, 'outils.kim'),
    "ki.fonction(kiv.saluer, 'ki.console('Bonjour' + nom)')\nki.fonction(kiv.deux, 'kiv.saluer(); kiv.saluer()')\n");
  const client = await started(folder, {});
  const uri = `file://${folder}/essai.ki`;
  const moduleUri = `file://${folder}/outils.kim`;
  const text = [
    "ki.lire.module('outils.kim')",           // 0
    "ki.variable nom = 'Léa'",                // 1
    "ki.console('nom : ' + nom)",             // 2: the first nom is in a text
    'kiv.saluer()',                           // 3
    '# kiv.saluer() dans un commentaire',     // 4
    "ki.input(nom, 'Ton nom ? ')",            // 5
    'kiv.saluer.x()',                         // 6: another name
  ].join('\n') + '\n';
  open(client, uri, text);
  await client.diagnostics(uri, 1);
  const at = (line, character) => ({ textDocument: { uri }, position: { line, character } });
  const spots = (locations) => locations.map((l) => `${l.uri === uri ? 'essai' : 'outils'}:${l.range.start.line}:${l.range.start.character}`).sort();

  const functionRefs = (await client.request('textDocument/references', { ...at(3, 5), context: { includeDeclaration: true } })).result;
  assert.deepEqual(spots(functionRefs), ['essai:3:0', 'outils:0:12', 'outils:1:23', 'outils:1:37']);
  const variableRefs = (await client.request('textDocument/references', { ...at(2, 23), context: { includeDeclaration: true } })).result;
  assert.deepEqual(spots(variableRefs), ['essai:1:12', 'essai:2:22', 'essai:5:9', 'outils:0:48']);

  const prepared = (await client.request('textDocument/prepareRename', at(3, 2))).result;
  assert.deepEqual(prepared, { range: { start: { line: 3, character: 0 }, end: { line: 3, character: 10 } }, placeholder: 'kiv.saluer' });
  assert.equal((await client.request('textDocument/prepareRename', at(2, 14))).result, null, 'inside a text');
  assert.equal((await client.request('textDocument/prepareRename', at(2, 3))).result, null, 'a command');

  const renamed = (await client.request('textDocument/rename', { ...at(3, 2), newName: 'kiv.accueillir' })).result;
  assert.equal(applied(text, renamed.changes[uri]).split('\n')[3], 'kiv.accueillir()');
  assert.equal(applied(fs.readFileSync(path.join(folder, 'outils.kim'), 'utf8'), renamed.changes[moduleUri]),
    "ki.fonction(kiv.accueillir, 'ki.console('Bonjour' + nom)')\nki.fonction(kiv.deux, 'kiv.accueillir(); kiv.accueillir()')\n");
  for (const [position, newName] of [[at(3, 2), 'saluer'], [at(3, 2), 'kiv.'], [at(1, 13), 'mon nom'], [at(1, 13), 'a.b']]) {
    const refused = await client.request('textDocument/rename', { ...position, newName });
    assert.equal(refused.error.code, -32602, newName);
  }

  const highlights = (await client.request('textDocument/documentHighlight', at(5, 10))).result;
  assert.deepEqual(highlights.map((h) => [h.range.start.line, h.kind]), [[1, 3], [2, 2], [5, 3]]);
  // The definition of a variable: where the script last sets it.
  const definition = (await client.request('textDocument/definition', at(2, 23))).result;
  assert.deepEqual(definition, { uri, range: { start: { line: 5, character: 9 }, end: { line: 5, character: 12 } } });
  await stopped(client);
});

test('folding, signature help with its active parameter, and completion that knows where it is', async () => {
  const client = await started(root, { textDocument: { completion: { completionItem: { insertReplaceSupport: true, snippetSupport: true } } } });
  const uri = `file://${root}/plier.ki`;
  const text = [
    '# un',                              // 0
    '# deux',                            // 1
    'ki.if(1 < 2)',                      // 2
    'ki.alors {',                        // 3
    "ki.console('a')",                   // 4
    "ki.console('b')",                   // 5
    '}',                                 // 6
    "ki.input(age, 'Ton âge ? ')",       // 7
    "ki.color.console('GR')",            // 8
    'ki.cons',                           // 9
    "ki.console('ki.co')",               // 10
    "ki.fonction(kiv.f, 'ki.co')",       // 11
    'ki.math.moyenne(4, 5, 6)',          // 12
    '',                                  // 13
  ].join('\n');
  open(client, uri, text);
  const at = (line, character) => ({ textDocument: { uri }, position: { line, character } });
  const folds = (await client.request('textDocument/foldingRange', { textDocument: { uri } })).result;
  assert.deepEqual(folds.map((f) => [f.startLine, f.endLine, f.kind]).sort(), [[0, 1, 'comment'], [3, 5, undefined]]);

  const signature = async (line, character) => (await client.request('textDocument/signatureHelp', at(line, character))).result;
  const input = await signature(7, 12);
  assert.equal(input.signatures[0].label, "ki.input(variable, 'question')");
  // The row's parameters, where their names stand in the syntax line.
  assert.deepEqual(input.signatures[0].parameters.map((p) => input.signatures[0].label.slice(...p.label)), ['variable', 'question']);
  assert.equal(input.activeParameter, 0);
  assert.equal((await signature(7, 16)).activeParameter, 1);
  assert.equal((await signature(7, 20)).activeParameter, 1, 'a comma inside the text counts for nothing');
  // A list: each number is read as the row's one parameter.
  const list = await signature(12, 22);
  assert.deepEqual([list.signatures[0].parameters.length, list.activeParameter], [1, 0]);

  const complete = async (line, character) => (await client.request('textDocument/completion', at(line, character))).result.items;
  const colours = await complete(8, 20);
  assert.ok(colours.some((item) => item.label === 'GREEN'));
  assert.ok(!colours.some((item) => item.label.startsWith('ki.')));
  const green = colours.find((item) => item.label === 'GREEN');
  assert.deepEqual([green.textEdit.insert.start.character, green.textEdit.insert.end.character, green.textEdit.replace.end.character], [18, 20, 20]);
  // In the middle of "ki.cons": insert up to the cursor, replace the whole name.
  const consoleItem = (await complete(9, 5)).find((item) => item.label === 'ki.console');
  assert.deepEqual(consoleItem.textEdit.insert, { start: { line: 9, character: 0 }, end: { line: 9, character: 5 } });
  assert.deepEqual(consoleItem.textEdit.replace, { start: { line: 9, character: 0 }, end: { line: 9, character: 7 } });
  const snippet = (await complete(9, 5)).find((item) => item.insertTextFormat === 2);
  assert.match(snippet.textEdit.newText, /^ki\.if\(.*\)\nki\.alors \{\n.*\n\}\n/);
  assert.deepEqual(await complete(10, 16), [], 'nothing inside a text');
  assert.ok((await complete(11, 25)).some((item) => item.label === 'ki.console'), "a body's code");
  await stopped(client);
});

test("a diagnostic's code is its command, linked to the command's entry in the reference", async () => {
  const client = await started(root, {});
  const uri = `file://${root}/code.ki`;
  open(client, uri, 'ki.console("bonjour")\nki.consol(1)\n');
  const [quotes, unknown] = (await client.diagnostics(uri, 1)).params.diagnostics;
  assert.equal(quotes.code, 'ki.console');
  const href = new URL(quotes.codeDescription.href);
  assert.equal(href.hash, '#kiconsole');
  const reference = fs.readFileSync(decodeURIComponent(href.pathname), 'utf8');
  assert.match(reference, /^### ki\.console$/m);
  // A finding about no command has no code.
  assert.equal(unknown.code, undefined);
  await stopped(client);
});
