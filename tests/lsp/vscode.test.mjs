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

// Enough of VS Code's API for the extension, recording what it is asked to do.
function fakeVscode(setting) {
  const seen = { started: [], listeners: [], commands: {}, terminals: [], adapters: {}, providers: {}, tasks: {}, messages: [], saved: [] };
  class Task { constructor(definition, scope, name, source, execution, matchers) { Object.assign(this, { definition, scope, name, source, execution, matchers }); } }
  const vscode = {
    workspace: {
      getConfiguration: (section) => ({ get: (key) => (section === 'kivo' && key === 'interpreterPath' ? setting.value : undefined) }),
      workspaceFolders: [{ uri: { fsPath: '/home/lea/cours' } }],
      onDidChangeConfiguration: (listener) => { seen.listeners.push(listener); return { dispose() {} }; },
      openTextDocument: async (uri) => uri.document,
    },
    window: {
      showErrorMessage: (text) => seen.started.push({ error: text }),
      showWarningMessage: (text) => seen.messages.push(text),
      showInformationMessage: async (text) => seen.messages.push(text),
      createTerminal: (options) => {
        const terminal = { options, sent: [], shown: false, show() { this.shown = true; }, sendText(text) { this.sent.push(text); } };
        seen.terminals.push(terminal);
        return terminal;
      },
      activeTextEditor: undefined,
    },
    commands: { registerCommand: (name, run) => { seen.commands[name] = run; return { dispose() {} }; } },
    debug: {
      registerDebugAdapterDescriptorFactory: (type, factory) => { seen.adapters[type] = factory; return { dispose() {} }; },
      registerDebugConfigurationProvider: (type, provider) => { seen.providers[type] = provider; return { dispose() {} }; },
    },
    tasks: { registerTaskProvider: (type, provider) => { seen.tasks[type] = provider; return { dispose() {} }; } },
    DebugAdapterExecutable: class { constructor(command, args) { Object.assign(this, { command, args }); } },
    ShellExecution: class { constructor(command, options) { Object.assign(this, { command, options }); } },
    Task,
    TaskGroup: { Test: 'test' },
  };
  class LanguageClient {
    constructor(id, name, server, client) { Object.assign(this, { id, server, client, stopped: false }); seen.started.push(this); }
    async start() { if (this.server.command === 'absent') throw new Error('ENOENT'); }
    async stop() { this.stopped = true; }
  }
  return { vscode, LanguageClient, seen };
}

// The extension loaded against the fake, then `body` run with it.
async function withExtension(setting, body) {
  const fake = fakeVscode(setting);
  const Module = require('node:module');
  const load = Module._load;
  Module._load = function (request, ...rest) {
    if (request === 'vscode') return fake.vscode;
    if (request === 'vscode-languageclient/node') return { LanguageClient: fake.LanguageClient };
    return load.call(this, request, ...rest);
  };
  try {
    delete require.cache[require.resolve('./extension.js')];
    const extension = require('./extension.js');
    await extension.activate({ subscriptions: [] });
    await body(fake, extension);
    await extension.deactivate();
  } finally {
    Module._load = load;
  }
}

test('the extension starts the interpreter of its setting with --lsp, and again when it changes', async () => {
  const setting = { value: '/opt/kivo/bin/kivo' };
  await withExtension(setting, async ({ seen }) => {
    const { started, listeners } = seen;
    assert.deepEqual(started[0].server, { command: '/opt/kivo/bin/kivo', args: ['--lsp'], options: { cwd: '/home/lea/cours' } });
    assert.deepEqual(started[0].client.documentSelector, [{ language: 'kivo' }]);
    assert.equal(started[0].id, 'kivo', 'the id that reads kivo.trace.server');
    setting.value = 'absent';
    await listeners[0]({ affectsConfiguration: (name) => name === 'kivo.interpreterPath' });
    assert.equal(started[0].stopped, true);
    assert.equal(started[1].server.command, 'absent');
    assert.match(started[2].error, /impossible de lancer « absent --lsp ».*kivo\.interpreterPath/);
    // Redémarrer le serveur: the one running stops, another starts.
    setting.value = '/opt/kivo/bin/kivo';
    await seen.commands['kivo.restartServer']();
    assert.equal(started.at(-1).server.command, '/opt/kivo/bin/kivo');
  });
});

test('▶ runs the saved script in a terminal from its folder; the debugger and the task use the setting', async () => {
  const setting = { value: "/opt/mon kivo/l'interprète" };
  await withExtension(setting, async ({ seen, vscode }) => {
    const saves = [];
    const document = { languageId: 'kivo', fileName: "/home/lea/cours/jeu d'été.ki", isUntitled: false, isDirty: true, save: async () => saves.push(1) };
    vscode.window.activeTextEditor = { document };
    const terminal = await seen.commands['kivo.run']();
    assert.equal(saves.length, 1, 'saved first');
    assert.equal(terminal.options.cwd, '/home/lea/cours');
    assert.equal(terminal.shown, true);
    assert.deepEqual(terminal.sent, ["'/opt/mon kivo/l'\\''interprète' 'jeu d'\\''été.ki'"]);
    // The same through a shell: the words come back whole.
    const words = execFileSync('sh', ['-c', `printf '%s\\n' ${terminal.sent[0]}`], { encoding: 'utf8' }).split('\n');
    assert.deepEqual(words.slice(0, 2), ["/opt/mon kivo/l'interprète", "jeu d'été.ki"]);
    // A module or an unsaved buffer is not run.
    for (const other of [{ ...document, fileName: '/home/lea/cours/m.kim' }, { ...document, isUntitled: true }]) {
      vscode.window.activeTextEditor = { document: other };
      assert.equal(await seen.commands['kivo.run'](), undefined);
    }
    assert.equal(seen.messages.length, 2);

    const adapter = seen.adapters.kivo.createDebugAdapterDescriptor({});
    assert.deepEqual([adapter.command, adapter.args], [setting.value, ['--dap']]);
    vscode.window.activeTextEditor = { document };
    const resolved = seen.providers.kivo.resolveDebugConfiguration(undefined, {});
    assert.deepEqual([resolved.type, resolved.request, resolved.program, resolved.cwd], ['kivo', 'launch', '${file}', '${fileDirname}']);

    const [task] = await seen.tasks.kivo.provideTasks();
    assert.deepEqual(task.matchers, ['$kivo-erreur', '$kivo-avertissement']);
    assert.match(task.execution.command, /-exec '\/opt\/mon kivo\/l'\\''interprète' --verifier \{\} \+$/);
  });
});

test("package.json: what it names exists, its problem matchers read kivo --verifier's lines", () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(extensionDir, 'package.json'), 'utf8'));
  const contributes = manifest.contributes;
  for (const file of [manifest.main, manifest.icon, ...contributes.grammars.map((g) => g.path),
    ...contributes.languages.map((l) => l.configuration), ...contributes.snippets.map((s) => s.path), 'README.md', 'CHANGELOG.md', 'LICENSE']) {
    assert.ok(fs.existsSync(path.join(extensionDir, file)), `${file} exists`);
  }
  for (const file of contributes.grammars.map((g) => g.path).concat(contributes.languages.map((l) => l.configuration))) {
    JSON.parse(fs.readFileSync(path.join(extensionDir, file), 'utf8'));
  }
  const commands = new Set(contributes.commands.map((c) => c.command));
  const named = [...Object.values(contributes.menus).flat(), ...contributes.keybindings].map((item) => item.command);
  for (const command of named) assert.ok(commands.has(command), `${command} is contributed`);
  assert.deepEqual(contributes.debuggers.map((d) => d.type), ['kivo']);
  assert.ok(contributes.debuggers[0].configurationAttributes.launch.required.includes('program'));
  assert.ok(manifest.activationEvents.includes('onDebugResolve:kivo'));
  assert.deepEqual(manifest.capabilities.untrustedWorkspaces.restrictedConfigurations, ['kivo.interpreterPath']);
  assert.ok(contributes.configuration.properties['kivo.trace.server'].enum.includes('verbose'));
  assert.ok(contributes.languages.some((l) => l.extensions.includes('.kex')));

  assert.ok(KIVO, 'KIVO must name the interpreter');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kivo-copies-'));
  try {
    fs.writeFileSync(path.join(folder, 'copie.ki'), "ki.consol('a')\nki.variable v = \"x\"\n");
    let printed = '';
    try {
      execFileSync(KIVO, ['--verifier', './copie.ki'], { cwd: folder, encoding: 'utf8' });
    } catch (failed) {
      printed = failed.stdout;
    }
    const lines = printed.trim().split('\n');
    const matcher = (name) => new RegExp(contributes.problemMatchers.find((m) => m.name === name).pattern.regexp);
    const error = matcher('kivo-erreur').exec(lines[0]);
    assert.deepEqual(error && error.slice(1, 4), ['./copie.ki', '1', '1'], lines[0]);
    const warning = matcher('kivo-avertissement').exec(lines[1]);
    assert.deepEqual(warning && warning.slice(1, 4), ['./copie.ki', '2', '17'], lines[1]);
    assert.equal(matcher('kivo-erreur').exec(lines[1]), null);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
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

test('npm run package makes the .vsix with the client bundled, the grammars and the documents', () => {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'kivo-vsix-'));
  try {
    const vsix = path.join(out, 'kivo.vsix');
    execFileSync('npm', ['run', '--silent', 'package', '--', '--out', vsix], { cwd: extensionDir, stdio: ['ignore', 'ignore', 'inherit'] });
    const listing = execFileSync('unzip', ['-l', vsix], { encoding: 'utf8' });
    for (const file of ['extension/extension.js', 'extension/package.json', 'extension/syntaxes/kivo.tmLanguage.json',
      'extension/syntaxes/kex.tmLanguage.json', 'extension/readme.md', 'extension/changelog.md', 'extension/LICENSE.txt',
      'extension/icon.png']) {
      assert.ok(listing.includes(file), `${file} in the .vsix`);
    }
    // The client is bundled: one file, no node_modules, and it loads with only VS Code outside.
    assert.ok(!listing.includes('node_modules'), listing);
    execFileSync('unzip', ['-q', vsix, '-d', out]);
    const Module = require('node:module');
    const any = new Proxy(function () {}, {
      get: (target, key) => (key === 'then' ? undefined : key === Symbol.toPrimitive ? () => '' : any),
      apply: () => any,
      construct: () => any,
    });
    const load = Module._load;
    Module._load = function (request, ...rest) { return request === 'vscode' ? any : load.call(this, request, ...rest); };
    try {
      const bundled = Module.createRequire(path.join(out, 'x.js'))('./extension/extension.js');
      assert.deepEqual(Object.keys(bundled).sort(), ['activate', 'deactivate', 'shellWord']);
    } finally {
      Module._load = load;
    }
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }
});
