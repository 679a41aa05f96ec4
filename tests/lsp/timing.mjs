// Time from one change of a 10,000-line script to its diagnostics, and to a hover and a
// completion after it. Usage: node tests/lsp/timing.mjs build/kivo [lines]
import { Client } from './client.mjs';

const [kivo, count = '10000'] = process.argv.slice(2);
// Names stay within the interpreter's tables (100 variables, 100 functions, and a second
// definition of a name takes a row too): 90 functions, then 90 variables set again and again.
// A module whose function the script calls: a rename reaches both files.
import fs from 'node:fs';
fs.writeFileSync('/tmp/kivo-timing.kim', "ki.fonction(kiv.m, 'ki.math(1 + 1)')\n");
const lines = ["ki.lire.module('/tmp/kivo-timing.kim')", "ki.fonction(kiv.rien, 'kiv.m()')"];
for (let n = 0; n < 90; ++n) lines.push(`ki.fonction(kiv.f${n}, 'kiv.rien()')`);
for (let i = 0; lines.length < Number(count); ++i) {
  const n = i % 90;
  lines.push(`ki.variable v${n} = ${i}`, `ki.console('Ligne' + v${n})`, `ki.math(v${n} + 2)`, i % 10 ? `kiv.f${n}()` : 'kiv.m()');
}
lines.length = Number(count);
const uri = 'file:///tmp/kivo-timing.ki';
const client = new Client(kivo);
await client.request('initialize', { rootUri: 'file:///tmp', capabilities: {} });
client.notify('textDocument/didOpen', { textDocument: { uri, languageId: 'kivo', version: 1, text: lines.join('\n') + '\n' } });
await client.diagnostics(uri, 1);
const times = [];
for (let version = 2; version < 12; ++version) {
  const start = process.hrtime.bigint();
  const line = Math.floor(lines.length / 2);
  client.notify('textDocument/didChange', {
    textDocument: { uri, version },
    contentChanges: [{ range: { start: { line, character: 0 }, end: { line, character: 0 } }, text: version % 2 ? 'ki.consol(1)\n' : '' }],
  });
  const published = await client.diagnostics(uri, version);
  const diagnosed = process.hrtime.bigint();
  await client.request('textDocument/hover', { textDocument: { uri }, position: { line: 1, character: 3 } });
  const changeAgain = { range: { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } }, text: '' };
  client.notify('textDocument/didChange', { textDocument: { uri, version: 100 + version }, contentChanges: [changeAgain] });
  await client.request('textDocument/completion', { textDocument: { uri }, position: { line: 2, character: 9 } });
  const completed = process.hrtime.bigint();
  times.push([Number(diagnosed - start) / 1e6, Number(completed - diagnosed) / 1e6, published.params.diagnostics.length]);
}
// A quick fix of the slip in the middle: from the change to the diagnostics and the action.
const fixes = [];
for (let version = 200; version < 210; ++version) {
  const line = Math.floor(lines.length / 2);
  const start = process.hrtime.bigint();
  client.notify('textDocument/didChange', {
    textDocument: { uri, version },
    contentChanges: [{ range: { start: { line, character: 0 }, end: { line, character: 0 } }, text: version % 2 ? '' : 'ki.consol(1)\n' }],
  });
  const published = await client.diagnostics(uri, version);
  const diagnostics = published.params.diagnostics.filter((d) => d.range.start.line === line);
  if (diagnostics.length === 0) continue;
  const actions = await client.request('textDocument/codeAction', { textDocument: { uri }, range: diagnostics[0].range, context: { diagnostics } });
  if (actions.result.length === 0) throw new Error('no quick fix');
  fixes.push(Number(process.hrtime.bigint() - start) / 1e6);
}
// A rename of the module's function, called in every tenth group of four lines (250 calls).
const renames = [];
for (let i = 0; i < 10; ++i) {
  const start = process.hrtime.bigint();
  const answer = await client.request('textDocument/rename', { textDocument: { uri }, position: { line: 1, character: 24 }, newName: `kiv.m${i}` });
  if (!answer.result || Object.keys(answer.result.changes).length !== 2) throw new Error(`rename: ${JSON.stringify(answer).slice(0, 200)}`);
  renames.push(Number(process.hrtime.bigint() - start) / 1e6);
}
await client.request('shutdown');
client.notify('exit');
await client.exited;
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`${lines.length} lines: change to diagnostics ${median(times.map((t) => t[0])).toFixed(1)} ms (median of 10), ` +
  `hover + change + completion ${median(times.map((t) => t[1])).toFixed(1)} ms; ${times[0][2]} diagnostics; ` +
  `change to quick fix ${median(fixes).toFixed(1)} ms; rename across 2 files ${median(renames).toFixed(1)} ms`);
