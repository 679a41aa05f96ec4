#!/usr/bin/env node
// Writes what repeats the command names or their number, from kivo-rows (the command
// table and its documentation):
//   docs/commandes.tsv      the rows, for the tools that run without a native build
//                           (editors/generate.js, the web page's names)
//   tests/fuzz/kivo.dict    every name, then the fragments below
//   the editor grammars     through editors/generate.js
//   the number of commands  where the README and the tutorial say it, and the version
//                           in the README's package name
//
//   node tools/gen-names.js KIVO_ROWS           rewrite them (make docs does)
//   node tools/gen-names.js --check KIVO_ROWS   fail when a committed file differs
'use strict';
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');

const ROOT = path.resolve(__dirname, '..');
const ROWS_FILE = 'docs/commandes.tsv';

// Pieces of statements the fuzzer would take long to guess, after the names.
const FUZZ_FRAGMENTS = ['ki.if(', 'ki.alors {', 'ki.autre {', '}', "ki.fonction(kiv.a, 'kiv.a()')", 'kiv.a()', "'", '+', '>='];

// [file, a phrase holding the number of commands or the version, in its group].
const PHRASES = [
  ['README.md', /describes the (\d+) commands/, 'commands'],
  ['README.md', /liste les (\d+) commandes/, 'commands'],
  ['docs/tutoriel.md', /décrit les (\d+) commandes/, 'commands'],
  ['README.md', /build\/kivo_([0-9.]+)_amd64\.deb/, 'version'],
];

function main() {
  const args = process.argv.slice(2);
  const check = args[0] === '--check';
  if (check) args.shift();
  if (args.length !== 1) {
    process.stderr.write('usage: gen-names.js [--check] KIVO_ROWS\n');
    process.exit(2);
  }
  const result = spawnSync(path.resolve(args[0]), [], { encoding: 'utf8' });
  if (result.error) throw result.error;
  if (result.status !== 0) {
    process.stderr.write(result.stderr);
    process.exit(1);
  }
  const rowsText = result.stdout;
  const header = rowsText.split('\n')[0].match(/^# (\d+) rangs, (\d+) commandes, version (\S+)$/);
  if (!header) throw new Error(`kivo-rows: unexpected first line: ${rowsText.split('\n')[0]}`);
  const said = { commands: header[2], version: header[3] };
  const names = rowsText.split('\n').filter((l) => l !== '' && !l.startsWith('#')).map((l) => l.split('\t')[0]);

  const outputs = {
    [ROWS_FILE]: '# Écrit par tools/gen-names.js depuis kivo-rows (make docs) : nom, arguments, famille, fiche.\n' + rowsText,
    'tests/fuzz/kivo.dict':
      '# Written by tools/gen-names.js (make docs): every name of the command table, then fragments.\n' +
      [...names, ...FUZZ_FRAGMENTS].map((word) => `kw=${JSON.stringify(word)}`).join('\n') + '\n',
  };
  for (const [file, phrase, what] of PHRASES) {
    const text = outputs[file] ?? fs.readFileSync(path.join(ROOT, file), 'utf8');
    if (!phrase.test(text)) throw new Error(`${file} no longer says ${phrase}`);
    outputs[file] = text.replace(phrase, (whole, old) => whole.replace(old, said[what]));
  }
  // The grammars are written from docs/commandes.tsv, so from the rows above.
  fs.writeFileSync(path.join(ROOT, ROWS_FILE + '.new'), outputs[ROWS_FILE]);
  try {
    const editors = require(path.join(ROOT, 'editors/generate.js'));
    Object.assign(outputs, editors.outputs(ROOT, ROWS_FILE + '.new'));
  } finally {
    fs.rmSync(path.join(ROOT, ROWS_FILE + '.new'));
  }

  const stale = [];
  for (const [file, content] of Object.entries(outputs)) {
    const target = path.join(ROOT, file);
    if (fs.existsSync(target) && fs.readFileSync(target, 'utf8') === content) continue;
    if (check) {
      stale.push(file);
    } else {
      fs.writeFileSync(target, content);
      process.stdout.write(`${file} regenerated\n`);
    }
  }
  if (stale.length > 0) {
    process.stderr.write(`out of date with the command table (run make docs): ${stale.join(', ')}\n`);
    process.exit(1);
  }
}

main();
