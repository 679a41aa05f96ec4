// kivo --dap driven by VS Code's own test client (@vscode/debugadapter-testsupport):
// launch, breakpoints in the script and in a module, the steps, the calls and the
// variables, the program's output and keyboard, pause, the end of the run.
// Usage: KIVO=path/to/kivo node --test dap.test.mjs (after npm ci in this folder).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { DebugClient } = require('@vscode/debugadapter-testsupport');
const KIVO = process.env.KIVO;
assert.ok(KIVO, 'KIVO must name the interpreter');

const root = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'kivo-dap-')));
after(() => fs.rmSync(root, { recursive: true, force: true }));
fs.writeFileSync(path.join(root, 'outils.kim'), "# outils\nki.fonction(kiv.double, 'ki.math(n + n); ki.variable fait = oui')\n");
const script = path.join(root, 'essai.ki');
fs.writeFileSync(script, [
  "ki.lire.module('outils.kim')",   // 1
  'ki.variable n = 21',             // 2
  "ki.console('Avant')",            // 3
  'kiv.double()',                   // 4
  "ki.input(nom, 'Ton nom ? ')",    // 5
  "ki.console('Bonjour' + nom)",    // 6
].join('\n') + '\n');

// The output events as one text, and a wait for a piece of it (events may cut or join lines).
async function client() {
  const dc = new DebugClient(KIVO, '--dap', 'kivo');
  dc.defaultTimeout = 10000;
  dc.printed = '';
  dc.on('output', (event) => { if (event.body.category === 'stdout') dc.printed += event.body.output; });
  dc.printedSoon = (piece) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no "${piece}" in ${JSON.stringify(dc.printed)}`)), 10000);
    const look = () => {
      if (!dc.printed.includes(piece)) return;
      clearTimeout(timer);
      dc.off('output', look);
      resolve();
    };
    dc.on('output', look);
    look();
  });
  await dc.start();
  return dc;
}

const top = async (dc) => (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
const place = (frame) => `${frame.name} ${path.basename(frame.source.path)}:${frame.line}`;

test('steps, breakpoints, calls with their module, variables, output and keyboard, exit status', async () => {
  const dc = await client();
  try {
    const stoppedAtEntry = dc.waitForEvent('stopped');
    await Promise.all([
      dc.configurationSequence(),
      dc.launch({ program: script, stopOnEntry: true }),
    ]);
    assert.equal((await stoppedAtEntry).body.reason, 'entry');
    assert.deepEqual((await top(dc)).map(place), ['script essai.ki:1']);

    await Promise.all([dc.nextRequest({ threadId: 1 }), dc.assertStoppedLocation('step', { path: script, line: 2 })]);
    const breakpoints = await dc.setBreakpointsRequest({ source: { path: script }, breakpoints: [{ line: 4 }] });
    assert.equal(breakpoints.body.breakpoints[0].verified, true);

    const before = dc.printedSoon('Avant\n');
    await Promise.all([dc.continueRequest({ threadId: 1 }), dc.assertStoppedLocation('breakpoint', { path: script, line: 4 })]);
    await before;
    const [scope] = (await dc.scopesRequest({ frameId: 1 })).body.scopes;
    const variables = (await dc.variablesRequest({ variablesReference: scope.variablesReference })).body.variables;
    assert.deepEqual(variables.map((v) => [v.name, v.value]), [['n', "'21'  (nombre 21)"]]);
    assert.equal((await dc.evaluateRequest({ expression: 'n', frameId: 1, context: 'hover' })).body.result, "'21'  (nombre 21)");
    await assert.rejects(dc.evaluateRequest({ expression: 'absente', frameId: 1, context: 'watch' }), /absente/);

    // Into the function, defined in the module: its frame over the script's call.
    await Promise.all([dc.stepInRequest({ threadId: 1 }), dc.assertStoppedLocation('step', { path: path.join(root, 'outils.kim'), line: 2 })]);
    assert.deepEqual((await top(dc)).map(place), ['kiv.double outils.kim:2', 'script essai.ki:4']);
    const result = dc.printedSoon('Résultat: 42\n');
    await Promise.all([dc.stepOutRequest({ threadId: 1 }), dc.assertStoppedLocation('step', { path: script, line: 5 })]);
    await result;

    // The script waits for its keyboard: a line typed in the debug console reaches ki.input.
    const greeting = dc.printedSoon('Ton nom ? Bonjour Léa\n');
    const exited = dc.waitForEvent('exited');
    const terminated = dc.waitForEvent('terminated');
    await dc.continueRequest({ threadId: 1 });
    await dc.evaluateRequest({ expression: 'Léa', context: 'repl' });
    await greeting;
    assert.equal((await exited).body.exitCode, 0);
    await terminated;
  } finally {
    await dc.stop();
  }
});

test('a breakpoint in a module stops in the function; pause stops a long run; terminate ends it', async () => {
  const long = path.join(root, 'long.ki');
  fs.writeFileSync(long, "ki.lire.module('outils.kim')\nki.variable n = 1\nkiv.double()\nki.console('en route')\n" +
    'ki.delai(50)\n'.repeat(400));
  const dc = await client();
  try {
    await dc.hitBreakpoint({ program: long, cwd: root }, { path: path.join(root, 'outils.kim'), line: 2 });
    assert.deepEqual((await top(dc)).map(place), ['kiv.double outils.kim:2', 'script long.ki:3']);
    await dc.setBreakpointsRequest({ source: { path: path.join(root, 'outils.kim') }, breakpoints: [] });
    const underway = dc.printedSoon('en route\n');
    await dc.continueRequest({ threadId: 1 });
    await underway;
    const stopping = dc.waitForEvent('stopped');
    await dc.pauseRequest({ threadId: 1 });
    const paused = await stopping;
    assert.equal(paused.body.reason, 'pause');
    const [frame] = await top(dc);
    assert.ok(frame.line > 4, `paused inside the delays, at ${frame.line}`);
    // Ended from the editor while stopped: as the stepper's q ends it, with the script's status.
    const exited = dc.waitForEvent('exited');
    const terminated = dc.waitForEvent('terminated');
    await dc.terminateRequest({});
    assert.equal((await exited).body.exitCode, 0);
    await terminated;
  } finally {
    await dc.stop();
  }
});

test('a launch without a program, or with an option the adapter does not take, is refused', async () => {
  const dc = await client();
  try {
    await dc.initializeRequest();
    await assert.rejects(dc.launchRequest({}), /program/);
    await assert.rejects(dc.launchRequest({ program: script, args: ['--trace'] }), /--trace/);
  } finally {
    await dc.stop();
  }
});

test('terminate while the script runs ends it as SIGTERM does, its output kept', async () => {
  const long = path.join(root, 'longue.ki');
  fs.writeFileSync(long, "ki.console('en route')\n" + 'ki.delai(50)\n'.repeat(400));
  const dc = await client();
  try {
    const underway = dc.printedSoon('en route\n');
    await Promise.all([dc.configurationSequence(), dc.launch({ program: long })]);
    await underway;
    const exited = dc.waitForEvent('exited');
    await dc.terminateRequest({});
    assert.equal((await exited).body.exitCode, 143);
  } finally {
    await dc.stop();
  }
});
