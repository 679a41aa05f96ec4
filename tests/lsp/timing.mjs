// Time from one change of a 10,000-line script to its diagnostics, and to a hover and a
// completion after it. Usage: node tests/lsp/timing.mjs build/kivo [lines]
import { Client } from './client.mjs';

const [kivo, count = '10000'] = process.argv.slice(2);
// Names stay within the interpreter's tables (100 variables, 100 functions, and a second
// definition of a name takes a row too): 90 functions, then 90 variables set again and again.
const lines = ["ki.fonction(kiv.rien, '')"];
for (let n = 0; n < 90; ++n) lines.push(`ki.fonction(kiv.f${n}, 'kiv.rien()')`);
for (let i = 0; lines.length < Number(count); ++i) {
  const n = i % 90;
  lines.push(`ki.variable v${n} = ${i}`, `ki.console('Ligne' + v${n})`, `ki.math(v${n} + 2)`, `kiv.f${n}()`);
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
await client.request('shutdown');
client.notify('exit');
await client.exited;
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`${lines.length} lines: change to diagnostics ${median(times.map((t) => t[0])).toFixed(1)} ms (median of 10), ` +
  `hover + change + completion ${median(times.map((t) => t[1])).toFixed(1)} ms; ${times[0][2]} diagnostics`);
