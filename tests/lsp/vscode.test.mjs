// The VS Code side: the extension starts `kivo --lsp` as its setting says, VS Code's own
// JSON-RPC library (vscode-jsonrpc, under the extension's vscode-languageclient) talks to
// the server, and `npm run package` makes the .vsix.
// Usage: KIVO=path/to/kivo node --test vscode.test.mjs (after npm ci in editors/vscode).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const KIVO = process.env.KIVO;
const extensionDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../editors/vscode');
const require = createRequire(path.join(extensionDir, 'extension.js'));

test('the extension starts the interpreter of its setting with --lsp, and again when it changes', async () => {
  const started = [];
  const listeners = [];
  let setting = '/opt/kivo/bin/kivo';
  const vscode = {
    workspace: {
      getConfiguration: (section) => ({ get: (key) => (section === 'kivo' && key === 'interpreterPath' ? setting : undefined) }),
      workspaceFolders: [{ uri: { fsPath: '/home/lea/cours' } }],
      onDidChangeConfiguration: (listener) => { listeners.push(listener); return { dispose() {} }; },
    },
    window: { showErrorMessage: (text) => started.push({ error: text }) },
  };
  class LanguageClient {
    constructor(id, name, server, client) { Object.assign(this, { id, server, client, stopped: false }); started.push(this); }
    async start() { if (this.server.command === 'absent') throw new Error('ENOENT'); }
    async stop() { this.stopped = true; }
  }
  const Module = require('node:module');
  const load = Module._load;
  Module._load = function (request, ...rest) {
    if (request === 'vscode') return vscode;
    if (request === 'vscode-languageclient/node') return { LanguageClient };
    return load.call(this, request, ...rest);
  };
  try {
    const extension = require('./extension.js');
    const context = { subscriptions: [] };
    await extension.activate(context);
    assert.deepEqual(started[0].server, { command: '/opt/kivo/bin/kivo', args: ['--lsp'], options: { cwd: '/home/lea/cours' } });
    assert.deepEqual(started[0].client.documentSelector, [{ language: 'kivo' }]);
    setting = 'absent';
    await listeners[0]({ affectsConfiguration: (name) => name === 'kivo.interpreterPath' });
    assert.equal(started[0].stopped, true);
    assert.equal(started[1].server.command, 'absent');
    assert.match(started[2].error, /impossible de lancer « absent --lsp ».*kivo\.interpreterPath/);
    await extension.deactivate();
  } finally {
    Module._load = load;
  }
});

test('vscode-jsonrpc talks with kivo --lsp', async () => {
  assert.ok(KIVO, 'KIVO must name the interpreter');
  const rpc = require('vscode-jsonrpc/node');
  const server = spawn(KIVO, ['--lsp', '--stdio']);
  const connection = rpc.createMessageConnection(new rpc.StreamMessageReader(server.stdout), new rpc.StreamMessageWriter(server.stdin));
  const diagnostics = new Promise((resolve) => connection.onNotification('textDocument/publishDiagnostics', resolve));
  connection.listen();
  const answer = await connection.sendRequest('initialize', { processId: process.pid, rootUri: null, capabilities: {} });
  assert.equal(answer.serverInfo.name, 'kivo');
  await connection.sendNotification('initialized', {});
  const uri = 'untitled:Untitled-1';
  await connection.sendNotification('textDocument/didOpen', { textDocument: { uri, languageId: 'kivo', version: 1, text: "ki.consol('x')\nki.math(1 + 2)\n" } });
  const published = await diagnostics;
  assert.equal(published.uri, uri);
  assert.match(published.diagnostics[0].message, /ki\.console/);
  const hover = await connection.sendRequest('textDocument/hover', { textDocument: { uri }, position: { line: 1, character: 2 } });
  assert.match(hover.contents.value, /^\*\*ki\.math\*\*/);
  await connection.sendRequest('shutdown');
  const exited = new Promise((resolve) => server.on('exit', resolve));
  await connection.sendNotification('exit');
  assert.equal(await exited, 0);
  connection.dispose();
});

test('npm run package makes the .vsix with the client and the grammar', () => {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'kivo-vsix-'));
  try {
    const vsix = path.join(out, 'kivo.vsix');
    execFileSync('npm', ['run', '--silent', 'package', '--', '--out', vsix], { cwd: extensionDir, stdio: ['ignore', 'ignore', 'inherit'] });
    const listing = execFileSync('unzip', ['-l', vsix], { encoding: 'utf8' });
    for (const file of ['extension/extension.js', 'extension/package.json', 'extension/syntaxes/kivo.tmLanguage.json',
      'extension/node_modules/vscode-languageclient/package.json']) {
      assert.ok(listing.includes(file), `${file} in the .vsix`);
    }
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }
});
