// Tokenises the examples with VS Code's own grammar engine and checks the scopes a
// reader relies on: command names, texts, comments, blocks and kiv. calls.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');

const ROOT = path.resolve(__dirname, '../..');
const generator = require('../generate.js');

let textmate;
let oniguruma;
try {
  textmate = require('vscode-textmate');
  oniguruma = require('vscode-oniguruma');
} catch {
  const message = 'vscode-textmate is not installed: run `npm ci` in editors/test (tools/install-deps.sh does)';
  // CI installs it, so there a missing package is a fault, not a reason to skip.
  if (!['', 'false', '0'].includes(process.env.CI || '')) {
    console.error(`FAIL: ${message}`);
    process.exit(1);
  }
  console.log(`SKIP: ${message}`);
  process.exit(77);
}

const COMMAND_SCOPES = [
  'support.function.builtin.kivo',
  'keyword.control.conditional.kivo',
  'keyword.control.loop.kivo',
  'storage.type.function.kivo',
  'keyword.control.import.kivo',
];

// [file, a piece of one of its lines, a text found from that piece on, the scope every token
// of that text has]. The text must also start and end on token boundaries.
const EXPECTED = [
  ['bonjour.ki', "ki.console('Bonjour", 'ki.console', 'support.function.builtin.kivo'],
  ['couleurs.ki', "ki.console('Bonjour' + prenom + '!')", "'Bonjour'", 'string.quoted.single.kivo'],
  ['couleurs.ki', "+ prenom + '!'", 'prenom', 'variable.other.kivo'],
  ['couleurs.ki', "+ prenom + '!'", "'!'", 'string.quoted.single.kivo'],
  ['fonctions_boucles.ki', "ki.console('Après la boucle, i vaut' + i)", "'Après la boucle, i vaut'", 'string.quoted.single.kivo'],
  ['fonctions_boucles.ki', 'kiv.accueil()', 'kiv.accueil', 'entity.name.function.call.kivo'],
  ['fonctions_boucles.ki', "ki.fonction(kiv.accueil, 'kiv.bonjour(); kiv.presenter()')", 'ki.fonction', 'storage.type.function.kivo'],
  ['fonctions_boucles.ki', "ki.fonction(kiv.accueil, 'kiv.bonjour(); kiv.presenter()')", 'kiv.accueil', 'entity.name.function.definition.kivo'],
  ['fonctions_boucles.ki', "'kiv.bonjour(); kiv.presenter()'", 'kiv.presenter', 'entity.name.function.call.kivo'],
  ['fonctions_boucles.ki', 'ki.lire.module(', 'ki.lire.module', 'keyword.control.import.kivo'],
  ['fonctions_boucles.ki', 'ki.while(x < 1)', 'ki.while', 'keyword.control.loop.kivo'],
  ['fonctions_boucles.ki', 'ki.while(x < 1)', '<', 'keyword.operator.comparison.kivo'],
  ['fonctions_boucles.ki', 'ki.variable x = 0', '0', 'constant.numeric.integer.kivo'],
  // A module's code is statements: texts inside it end where an argument can end.
  ['module_salutations.kim', "'ki.console('Bonjour et", 'ki.console', 'support.function.builtin.kivo'],
  ['module_salutations.kim', "'ki.console('Bonjour et bienvenue dans Kivo !')'", "'Bonjour et bienvenue dans Kivo !'", 'string.quoted.single.kivo'],
  ['module_salutations.kim', "'Je m'appelle' + prenom", "'Je m'appelle'", 'string.quoted.single.kivo'],
  ['module_salutations.kim', "'Lea'; ki.console", ';', 'punctuation.terminator.statement.kivo'],
  ['module_salutations.kim', "'ki.for(n, 1, 3); ki.console('J'ai compté jusqu'à' + n)'", "'J'ai compté jusqu'à'", 'string.quoted.single.kivo'],
  ['variables_conditions.ki', 'ki.if(age >= limite)', 'ki.if', 'keyword.control.conditional.kivo'],
  ['variables_conditions.ki', 'ki.if(age >= limite)', '>=', 'keyword.operator.comparison.kivo'],
  ['variables_conditions.ki', 'ki.alors {', 'ki.alors', 'keyword.control.conditional.kivo'],
  ['variables_conditions.ki', 'ki.alors {', '{', 'punctuation.section.block.begin.kivo'],
  ['variables_conditions.ki', 'ki.autre {', 'ki.autre', 'keyword.control.conditional.kivo'],
  ['variables_conditions.ki', '}', '}', 'punctuation.section.block.end.kivo'],
  ['maths_musique_db.ki', 'ki.math.median(12, 7, 15, 9)', 'ki.math.median', 'support.function.builtin.kivo'],
  ['simulations.ki', 'ki.simulation.iawork(Ville', 'ki.simulation.iawork', 'support.function.builtin.kivo'],
  ['package_demo.ki', 'kiv.package.table_de_sept()', 'kiv.package.table_de_sept', 'entity.name.function.call.kivo'],
  // An unquoted C snippet runs to the last ')' of the line; its C strings are not Kivo's double-quote trap.
  ['package_demo.ki', 'ki.execute.c(printf(', '"2 puissance 10 = %d\\n"', 'string.quoted.double.c'],
  ['package_demo.ki', 'ki.execute.c(printf(', 'printf("2 puissance 10 = %d\\n", (int)pow(2, 10));', 'meta.embedded.block.c'],
  // Traps the examples avoid.
  ['traps.ki', 'ki.consol(', 'ki.consol', 'invalid.illegal.unknown-command.kivo'],
  ['traps.ki', 'ki.console("texte")', '"texte"', 'invalid.illegal.double-quoted.kivo'],
  ['traps.ki', "ki.console('{}')", "'{}'", 'string.quoted.single.kivo'],
  ['traps.ki', "ki.console('{}')", '}', 'invalid.illegal.brace-in-text.kivo'],
  ['traps.ki', "ki.variable t = 'ki.db est cool'", "'ki.db est cool'", 'string.quoted.single.kivo'],
  ['traps.ki', 'ki.mathematiques', 'ki.math', 'support.function.builtin.kivo'],
  ['traps.ki', 'ki.console(\'unclosed', "'unclosed", 'string.quoted.single.kivo'],
  ['traps.ki', "ki.execute.c('printf(\"%d\\n\", 6 * 7);')", '"%d\\n"', 'string.quoted.double.c'],
];

function exampleFiles() {
  const dir = path.join(ROOT, 'examples');
  return fs
    .readdirSync(dir)
    .filter((name) => /\.kim?$/.test(name))
    .sort()
    .map((name) => path.join(dir, name));
}

async function loadGrammar() {
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async (scopeName) => {
      if (scopeName !== 'source.kivo') return null;
      const file = path.join(ROOT, generator.GRAMMAR_FILE);
      return textmate.parseRawGrammar(fs.readFileSync(file, 'utf8'), file);
    },
  });
  return registry.loadGrammar('source.kivo');
}

// Every line of a file as { text, tokens: [{ start, end, text, scopes }], closed }, where
// closed says no rule is left open after the line (nothing spills onto the next one).
function tokenise(grammar, file) {
  let stack = textmate.INITIAL;
  return fs
    .readFileSync(file, 'utf8')
    .split('\n')
    .map((text) => {
      const result = grammar.tokenizeLine(text, stack);
      stack = result.ruleStack;
      const tokens = result.tokens.map((token) => ({
        start: token.startIndex,
        end: Math.min(token.endIndex, text.length),
        text: text.slice(token.startIndex, token.endIndex),
        scopes: token.scopes,
      }));
      return { text, tokens, closed: stack.depth === 1 };
    });
}

const listTokens = (tokens) => tokens.map((t) => `${JSON.stringify(t.text)} ${t.scopes.slice(1).join(' ')}`).join('\n  ');

function checkSpan(line, start, text, scope) {
  const end = start + text.length;
  const inside = line.tokens.filter((t) => t.start < end && t.end > start);
  const where = `${JSON.stringify(text)} in ${JSON.stringify(line.text)}\n  ${listTokens(line.tokens)}`;
  assert.ok(line.tokens.some((t) => t.start === start), `no token starts at ${where}`);
  assert.ok(line.tokens.some((t) => t.end === end), `no token ends after ${where}`);
  for (const token of inside) {
    assert.ok(token.scopes.includes(scope), `${JSON.stringify(token.text)} lacks ${scope}: ${where}`);
  }
}

test('the committed grammars are what the command table gives', () => {
  assert.deepEqual(generator.stale(), [], 'run node editors/generate.js and commit the result');
});

test('the grammar engine tokenises the examples', async (t) => {
  const grammar = await loadGrammar();
  assert.ok(grammar, 'grammar source.kivo did not load');
  const names = generator.commandNames();
  const files = exampleFiles();
  assert.ok(files.some((f) => f.endsWith('.kim')), 'no .kim module among the examples');
  const tokenised = new Map([...files, path.join(__dirname, 'traps.ki')].map((file) => [path.basename(file), tokenise(grammar, file)]));

  await t.test('expected scopes', () => {
    for (const [file, piece, text, scope] of EXPECTED) {
      const line = tokenised.get(file).find((l) => l.text.includes(piece));
      assert.ok(line, `${file}: no line holds ${JSON.stringify(piece)}`);
      const at = line.text.indexOf(text, line.text.indexOf(piece));
      assert.ok(at >= 0, `${file}: no ${JSON.stringify(text)} from ${JSON.stringify(piece)} on`);
      checkSpan(line, at, text, scope);
    }
  });

  await t.test('every line of every example', () => {
    for (const file of files) {
      tokenised.get(path.basename(file)).forEach((line, i) => {
        const where = `${path.basename(file)}:${i + 1}`;
        const trimmed = line.text.trim();
        const indent = line.text.length - line.text.trimStart().length;
        assert.ok(line.closed, `${where}: a rule stays open after the line`);
        // The examples are valid scripts.
        const wrong = line.tokens.find((tok) => tok.scopes.some((s) => s.startsWith('invalid.')));
        assert.equal(wrong, undefined, `${where}: ${listTokens(line.tokens)}`);
        if (trimmed.startsWith('#')) {
          checkSpan(line, indent, trimmed, 'comment.line.number-sign.kivo');
        } else if (trimmed.startsWith('kiv.')) {
          checkSpan(line, indent, trimmed.split('(')[0].trim(), 'entity.name.function.call.kivo');
        } else if (trimmed.startsWith('ki.')) {
          // Longer names first, as the dispatcher tries them: ki.math.median, not ki.math.
          const name = names.find((n) => trimmed.startsWith(n));
          assert.ok(name, `${where}: ${trimmed} starts with no command name`);
          const first = line.tokens.find((tok) => tok.start === indent);
          assert.equal(first && first.text, name, `${where}: ${listTokens(line.tokens)}`);
          assert.ok(first.scopes.some((s) => COMMAND_SCOPES.includes(s)), `${where}: ${listTokens(line.tokens)}`);
        }
      });
    }
  });
});

test('snippets and manifest point at real commands and files', () => {
  const dir = path.join(ROOT, 'editors/vscode');
  const manifest = JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8'));
  const contributed = [
    ...manifest.contributes.grammars.map((g) => g.path),
    ...manifest.contributes.snippets.map((s) => s.path),
    ...manifest.contributes.languages.map((l) => l.configuration),
  ];
  for (const file of contributed) assert.ok(fs.existsSync(path.join(dir, file)), `${file} is missing`);
  JSON.parse(fs.readFileSync(path.join(dir, 'language-configuration.json'), 'utf8'));
  const names = generator.commandNames();
  const snippets = JSON.parse(fs.readFileSync(path.join(dir, 'snippets/kivo.json'), 'utf8'));
  for (const [title, snippet] of Object.entries(snippets)) {
    assert.ok(names.includes(snippet.prefix), `snippet ${title}: ${snippet.prefix} is not a command`);
  }
});
