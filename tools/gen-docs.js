#!/usr/bin/env node
// Writes docs/reference.md, docs/kivo.1 and the example blocks of docs/tutoriel.md
// from docs/commandes.txt and the option table (both read through kivo-rows) and docs/manuel.txt,
// running every example on the built interpreter with a fixed clock and recorded pauses, so the
// outputs shown are real.
//
//   node tools/gen-docs.js KIVO LIBFAKE_CLOCK KIVO_ROWS          regenerate the three files
//   node tools/gen-docs.js --check KIVO LIBFAKE_CLOCK KIVO_ROWS  fail when a committed file differs
//   node tools/gen-docs.js --as-written BIN_DIR LIBFAKE_CLOCK
//                                    run the tutorial's commands as written, kivo from BIN_DIR
//
// Every documented error that comes with a triggering script is checked too.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, spawnSync } = require('child_process');

const ROOT = path.resolve(__dirname, '..');
const FIXED_TIME = '1700000000';

// ------------------------------------------------------------------ data

// docs/commandes.txt as the interpreter reads it (its one reader, in src/help), through
// kivo-rows, which fails on any line that reader skips.
function readCommands(kivoRows) {
  const result = spawnSync(kivoRows, ['--docs'], { encoding: 'utf8' });
  if (result.error) throw result.error;
  if (result.status !== 0) throw new Error(`kivo-rows --docs failed:\n${result.stderr}`);
  const data = JSON.parse(result.stdout);
  for (const entry of data.entries) entry.explanation = [entry.explanation];
  return data;
}

// The options of the manual from the table that parses them and prints --help: one line
// each, the form and its paragraph separated by a tab.
function readOptions(kivoRows) {
  const result = spawnSync(kivoRows, ['--options'], { encoding: 'utf8' });
  if (result.error) throw result.error;
  if (result.status !== 0) throw new Error(`kivo-rows --options failed:\n${result.stderr}`);
  return result.stdout.split('\n').filter((l) => l !== '').map((l) => {
    const tab = l.indexOf('\t');
    return { form: l.slice(0, tab), meaning: l.slice(tab + 1) };
  });
}

// ------------------------------------------------------------------ running

const COLOURS = {
  30: 'noir', 31: 'rouge', 32: 'vert', 33: 'jaune', 34: 'bleu', 35: 'magenta', 36: 'cyan',
  37: 'blanc', 93: 'orange', 94: 'violet', 95: 'rose',
};

// The examples are run twice over: a first pass of the generators only collects the
// runs they ask for, which then go on every core at once; the second pass reads the
// outputs back in the same order.
class Runner {
  constructor(kivo, preload) {
    this.kivo = path.resolve(kivo);
    this.preload = path.resolve(preload);
    this.jobs = new Map();
    this.outputs = null;
  }

  // Runs a script in a fresh folder, as from the project root: its examples/ is a link to
  // one copy for the whole run, which must come out as it went in.
  // "⟦50×a⟧" in a line stands for 50 letters a.
  run(scriptLines, inputLines) {
    return this.ask({ script: scriptLines, input: inputLines });
  }

  runFile(file, inputLines, cwd) {
    return this.ask({ file, input: inputLines, cwd });
  }

  // A command line as a person types it in a shell, with `binDir` first on the PATH.
  runCommand(command, inputLines, cwd, binDir) {
    return this.ask({ command, binDir, input: inputLines, cwd });
  }

  ask(job) {
    const key = JSON.stringify(job);
    if (this.outputs === null) {
      this.jobs.set(key, job);
      return '';
    }
    if (!this.outputs.has(key)) throw new Error(`run not collected: ${key}`);
    return this.outputs.get(key);
  }

  async runAll() {
    const jobs = [...this.jobs.entries()];
    const outputs = new Map();
    let next = 0;
    const worker = async () => {
      while (next < jobs.length) {
        const [key, job] = jobs[next++];
        outputs.set(key, await this.execute(job));
      }
    };
    const cores = os.availableParallelism ? os.availableParallelism() : os.cpus().length;
    this.examples = fs.mkdtempSync(path.join(os.tmpdir(), 'kivo_docs_examples_'));
    try {
      fs.cpSync(path.join(ROOT, 'examples'), this.examples, { recursive: true });
      await Promise.all(Array.from({ length: Math.max(1, cores) }, worker));
      const changed = differences(path.join(ROOT, 'examples'), this.examples);
      if (changed.length > 0) throw new Error(`a documented example changed examples/: ${changed.join(', ')}`);
    } finally {
      fs.rmSync(this.examples, { recursive: true, force: true });
    }
    this.outputs = outputs;
  }

  async execute(job) {
    if (job.file) return this.spawn(this.kivo, [job.file], job.input, job.cwd, {});
    if (job.command) {
      return this.spawn('bash', ['-c', job.command], job.input, job.cwd, { PATH: `${job.binDir}:${process.env.PATH}` });
    }
    const expand = (line) => line.replace(/⟦(\d+)×(.)⟧/gu, (_, count, letter) => letter.repeat(Number(count)));
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivo_docs_'));
    try {
      fs.symlinkSync(this.examples, path.join(dir, 'examples'));
      fs.writeFileSync(path.join(dir, 'script.ki'), job.script.map(expand).join('\n') + '\n');
      return await this.spawn(this.kivo, ['script.ki'], job.input, dir, {});
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }

  spawn(program, args, inputLines, cwd, extraEnv) {
    return new Promise((resolve, reject) => {
      const child = spawn(program, args, {
        cwd,
        timeout: 30000,
        env: {
          ...process.env,
          ...extraEnv,
          LD_PRELOAD: this.preload,
          KIVO_TEST_TIME: FIXED_TIME,
          KIVO_TEST_PAUSE_MARKS: '1',
          ASAN_OPTIONS: 'verify_asan_link_order=0',
        },
      });
      const chunks = [];
      child.stdout.on('data', (chunk) => chunks.push(chunk));
      child.stdin.on('error', () => {}); // a script that ends before reading its input
      child.stdin.end(inputLines.length > 0 ? inputLines.join('\n') + '\n' : '');
      child.on('error', reject);
      child.on('close', (status, signal) => {
        if (status !== 0) {
          reject(new Error(`${args.join(' ')} ended with ${signal ? 'signal ' + signal : 'status ' + status}`));
          return;
        }
        // A pause between the bytes of one character (text typed letter by letter) is
        // moved after that character, so the text still decodes.
        let bytes = Buffer.concat(chunks).toString('latin1');
        let moved;
        do {
          moved = bytes;
          bytes = bytes.replace(/(\x01PAUSE \d+\x02)([\x80-\xbf]+)/g, '$2$1');
        } while (moved !== bytes);
        resolve(Buffer.from(bytes, 'latin1').toString('utf8'));
      });
    });
  }
}

// The files that differ between two folders (added, removed or changed), relative to them.
function differences(a, b, prefix = '') {
  const names = new Set([...fs.readdirSync(a), ...fs.readdirSync(b)]);
  const found = [];
  for (const name of [...names].sort()) {
    const [x, y] = [path.join(a, name), path.join(b, name)];
    const [sx, sy] = [fs.existsSync(x) && fs.statSync(x), fs.existsSync(y) && fs.statSync(y)];
    if (sx && sy && sx.isDirectory() && sy.isDirectory()) found.push(...differences(x, y, prefix + name + '/'));
    else if (!sx || !sy || sx.isDirectory() || sy.isDirectory() || !fs.readFileSync(x).equals(fs.readFileSync(y)))
      found.push(prefix + name);
  }
  return found;
}

function frenchSeconds(microseconds) {
  return `${String(microseconds / 1e6).replace('.', ',')} s`;
}

function pauseNote(pauses) {
  const total = pauses.reduce((a, b) => a + b, 0);
  if (pauses.length === 1) return `⏸ ${frenchSeconds(total)}`;
  if (pauses.every((p) => p === pauses[0])) return `⏸ ${pauses.length} × ${frenchSeconds(pauses[0])}`;
  return `⏸ ${frenchSeconds(total)} en ${pauses.length} pauses`;
}

// Colours become «[vert]» ... «[normal]»; a pause before any text of a line gets a
// line of its own, pauses after some text are noted at the end of that line.
function readable(output) {
  // A reset written just after a newline belongs to the line it ends; one with no
  // colour set changes nothing and is not shown.
  let coloured = false;
  const shown = output
    .replace(/\n((?:\x01PAUSE \d+\x02)*)\x1b\[0m/g, '\x1b[0m\n$1')
    .replace(/\x1b\[(\d+)m/g, (_, code) => {
      if (code === '0') {
        const was = coloured;
        coloured = false;
        return was ? '«[normal]»' : '';
      }
      coloured = true;
      return `«[${COLOURS[code] || 'couleur ' + code}]»`;
    })
    .replace(/\x1b\[K/g, '«[efface la ligne]»')
    .replace(/\r/g, '«[début de ligne]»');
  const lines = shown.split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  const out = [];
  for (const line of lines) {
    const parts = line.split(/\x01PAUSE (\d+)\x02/);
    const before = [];
    let i = 1;
    for (; i < parts.length && parts[i - 1] === '' && out.length >= 0; i += 2) {
      if (parts.slice(0, i).join('') !== '') break;
      before.push(Number(parts[i]));
    }
    if (before.length > 0) out.push(pauseNote(before));
    const rest = parts.slice(i - 1);
    const pauses = [];
    for (let k = 1; k < rest.length; k += 2) pauses.push(Number(rest[k]));
    if (pauses.length === 0) {
      out.push(rest[0]);
    } else if (pauses.length <= 3) {
      // A few pauses inside a line are shown where they happen.
      out.push(rest.map((p, k) => (k % 2 === 1 ? `«${pauseNote([Number(p)])}»` : p)).join(''));
    } else {
      // A line typed letter by letter: its pauses are summed up after it.
      out.push(`${rest.filter((_, k) => k % 2 === 0).join('')}  ${pauseNote(pauses)}`);
    }
  }
  return out.join('\n');
}

function fence(text, lang) {
  return '```' + lang + '\n' + text + '\n```';
}

function checkError(runner, entry, error, problems) {
  if (error.script.length === 0) return;
  const output = runner.run(error.script, error.input);
  const found = error.kind === 'erreur'
    ? output.includes(`\x1b[31mERREUR KIVO: ${error.message}\x1b[0m\n`)
    : new RegExp(error.message.split('…').map((s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('.*')).test(output);
  if (!found) problems.push(`${entry.name}: "${error.message}" not printed by: ${error.script.join(' / ')}\n${output}`);
}

// ------------------------------------------------------------------ reference.md

function anchor(name) {
  return name.toLowerCase().replace(/[^a-z0-9àâäéèêëîïôöùûüç_ -]/g, '').replace(/ /g, '-');
}

function reference(data, runner, problems) {
  const md = [];
  const commands = data.entries.filter((e) => !e.structure);
  md.push('# Référence des commandes de Kivo', '');
  md.push('<!-- Produit par tools/gen-docs.js à partir de docs/commandes.txt : ne pas modifier à la main, lancer `make docs`. -->', '');
  md.push(`Kivo connaît ${commands.length} commandes, rangées ici par famille. Chaque fiche donne la syntaxe,`);
  md.push('le sens des arguments, une explication, des exemples avec ce qu\'ils affichent vraiment');
  md.push('(produit par l\'interpréteur, l\'horloge arrêtée au 14 novembre 2023 à 22:13:20 UTC, ce qui fixe aussi');
  md.push('les tirages au sort), puis les messages d\'erreur possibles. Les tirages dépendent de');
  md.push('l\'heure : deux lancements dans la même seconde tirent les mêmes valeurs.', '');
  md.push('Dans les sorties, «[vert]» ... «[normal]» marque un changement de couleur, et « ⏸ 0,5 s » une');
  md.push('pause de l\'interpréteur. Les lignes tapées au clavier sont indiquées à part. La même fiche');
  md.push('s\'affiche dans le terminal avec `kivo --aide ki.console` (ou toute autre commande).');
  md.push('Dans les lignes qui provoquent une erreur, ⟦50×a⟧ tient la place de 50 lettres a.', '');
  md.push('Pour écrire un exercice que l\'élève vérifie seul (`kivo --exercice`) et que le professeur corrige');
  md.push('pour toute une classe (`kivo --corriger`), voir [exercices.md](exercices.md).', '');
  md.push('## Sommaire', '');
  for (const family of data.families) {
    const members = data.entries.filter((e) => e.family === family.name);
    md.push(`- **[${family.name}](#${anchor(family.name)})** : ${members.map((e) => `[\`${e.title || e.name}\`](#${anchor(e.title || e.name)})`).join(', ')}`);
  }
  md.push('');
  for (const family of data.families) {
    md.push(`## ${family.name}`, '', family.summary, '');
    for (const e of data.entries.filter((x) => x.family === family.name)) {
      md.push(`### ${e.title || e.name}`, '');
      md.push(fence(e.syntax.join('\n'), 'kivo'), '');
      if (e.args.length > 0) {
        for (const a of e.args) md.push(`- \`${a.name}\` : ${a.meaning}`);
        md.push('');
      }
      md.push(e.explanation.join(' '), '');
      e.examples.forEach((ex, i) => {
        md.push(e.examples.length > 1 ? `**Exemple ${i + 1}**` : '**Exemple**', '');
        md.push(fence(ex.script.join('\n'), 'kivo'), '');
        if (ex.input.length > 0) md.push('Tapé au clavier :', '', fence(ex.input.join('\n'), 'text'), '');
        md.push('Affiche :', '', fence(readable(runner.run(ex.script, ex.input)), 'text'), '');
      });
      if (e.errors.length > 0) {
        md.push('**Erreurs**', '');
        for (const err of e.errors) {
          checkError(runner, e, err, problems);
          const shown = err.kind === 'erreur' ? `«[rouge]»ERREUR KIVO: ${err.message}«[normal]»` : err.message;
          const when = err.script.length > 0 ? ` : par exemple \`${err.script.join(' ; ')}\`` : '';
          md.push(`- \`${shown}\`${when}`);
        }
        md.push('');
      }
    }
  }
  return md.join('\n');
}

// ------------------------------------------------------------------ kivo.1

// docs/manuel.txt is the page in order: "== TITLE" sections of paragraphs, "term | meaning"
// items, "$ command" examples (the text after one explains it) and lines indented by two
// spaces, shown as they are. A section in `generated` (OPTIONS, COMMANDES) gets its lines.
function manualSections(text, generated) {
  const m = [];
  let verbatim = false;
  const endVerbatim = () => {
    if (verbatim) m.push('.fi');
    verbatim = false;
  };
  for (const raw of text.split('\n')) {
    const line = raw.replace(/\r$/, '');
    if (line.startsWith('#')) continue;
    if (line.startsWith('  ') && line.trim() !== '') {
      if (!verbatim) m.push('.nf');
      verbatim = true;
      m.push(roff(line.trim()));
      continue;
    }
    endVerbatim();
    if (line.trim() === '') {
      // A blank line ends a list item or a paragraph.
      if (m.length > 0 && !m[m.length - 1].startsWith('.SH') && m[m.length - 1] !== '.PP') m.push('.PP');
    } else if (line.startsWith('== ')) {
      const title = line.slice(3).trim();
      m.push(`.SH ${roff(title)}`, ...(generated[title] || []));
    } else if (line.startsWith('$ ')) {
      m.push('.TP', `\\fB${roff(line.slice(2).trim())}\\fR`);
    } else if (line.includes(' | ')) {
      const bar = line.indexOf(' | ');
      m.push('.TP', `\\fB${roff(line.slice(0, bar).trim())}\\fR`, roff(line.slice(bar + 3).trim()));
    } else {
      m.push(roff(line.trim()));
    }
  }
  endVerbatim();
  // A paragraph mark before a heading, a list item or the end does nothing.
  return m.filter((l, i) => l !== '.PP' || (i + 1 < m.length && !m[i + 1].startsWith('.SH') && m[i + 1] !== '.TP'));
}

// The French space before ; : ! ? » and after « never breaks a line.
function roff(text) {
  return text.replace(/\\/g, '\\e').replace(/-/g, '\\-').replace(/^([.'])/, '\\&$1')
    .replace(/ ([;:!?»])/g, '\\~$1').replace(/« /g, '«\\~');
}

function manPage(data, options, manual) {
  const m = [];
  m.push('.\\" Produit par tools/gen-docs.js à partir de docs/manuel.txt, des options de src/app/options.cpp et de docs/commandes.txt.');
  m.push(`.TH KIVO 1 "" "${data.version}" "Commandes utilisateur"`);
  // Command names must not be cut at a line's end.
  m.push('.nh', '.ad l');
  const optionLines = [];
  for (const o of options) {
    optionLines.push('.TP');
    // Options in bold, what the user writes in italics, brackets, bars and commas plain.
    const words = o.form.split(/([\s,[\]|]+)/).filter((w) => w !== '');
    optionLines.push(words.map((w) => (/^[\s,[\]|]+$/.test(w) ? roff(w) : w.startsWith('-') ? `\\fB${roff(w)}\\fR` : `\\fI${roff(w)}\\fR`)).join(''));
    optionLines.push(roff(o.meaning));
  }
  const commandLines = [
    `Les ${data.entries.filter((e) => !e.structure).length} commandes, par famille ; leur fiche complète s'affiche avec`,
    '.B kivo \\-\\-aide',
    '.IR commande .',
  ];
  for (const family of data.families) {
    commandLines.push('.TP', `.B ${roff(family.name)}`);
    commandLines.push(roff(data.entries.filter((e) => e.family === family.name).map((e) => e.title || e.name).join(', ')));
  }
  m.push(...manualSections(manual, { OPTIONS: optionLines, COMMANDES: commandLines }));
  return m.join('\n') + '\n';
}

// ------------------------------------------------------------------ tutoriel.md

// Each "<!-- exemple: FILE [| clavier: a;b] [| erreur attendue] -->" ... "<!-- fin -->"
// span is rewritten with the script, the command that runs it and what it prints.
const TUTORIAL_SPAN = /(<!-- exemple: ([^|>]+?)((?:\s*\|[^|>]+?)*) -->\n)[\s\S]*?(<!-- fin -->)/g;

function tutorial(text, runner, problems) {
  return text.replace(TUTORIAL_SPAN,
    (whole, open, file, rest, close) => {
      const settings = rest.split('|').map((s) => s.trim()).filter((s) => s !== '');
      const keys = settings.find((s) => s.startsWith('clavier:'));
      const input = keys ? keys.slice('clavier:'.length).split(';').map((s) => s.trim()) : [];
      const script = fs.readFileSync(path.join(ROOT, file), 'utf8').replace(/\n$/, '');
      const output = runner.runFile(file, input, ROOT);
      if (output.includes('ERREUR KIVO') && !settings.includes('erreur attendue'))
        problems.push(`${file} prints an error:\n${output}`);
      const parts = [open.trimEnd(), '', `\`${file}\` :`, '', fence(script, 'kivo'), ''];
      parts.push('Depuis le dossier du projet :', '', fence(`kivo ${file}`, 'sh'), '');
      if (input.length > 0) parts.push('Tapé au clavier :', '', fence(input.join('\n'), 'text'), '');
      parts.push('Affiche :', '', fence(readable(output), 'text'), close);
      return parts.join('\n');
    });
}

// The tutorial as a learner follows it: every command it shows, typed as written into
// a shell whose PATH starts with `binDir` (where make install-user put kivo), with the
// keys it shows, must print what it shows.
function tutorialAsWritten(text, runner, binDir, problems) {
  const fenced = (span, lang) => [...span.matchAll(new RegExp('```' + lang + '\\n([\\s\\S]*?)\\n```', 'g'))].map((m) => m[1]);
  let count = 0;
  for (const [span] of text.matchAll(TUTORIAL_SPAN)) {
    const [command] = fenced(span, 'sh');
    const texts = fenced(span, 'text');
    const keys = span.includes('Tapé au clavier :') ? texts[0].split('\n') : [];
    const shown = texts[texts.length - 1];
    if (command === undefined || shown === undefined) {
      problems.push(`a tutorial example shows no command or no output:\n${span}`);
      continue;
    }
    const printed = readable(runner.runCommand(command, keys, ROOT, binDir));
    if (printed !== shown) problems.push(`${command} prints:\n${printed}\n\nwhere the tutorial shows:\n${shown}`);
    count += 1;
  }
  if (count === 0) problems.push('docs/tutoriel.md shows no example');
  return count;
}

// ------------------------------------------------------------------ main

async function main() {
  const args = process.argv.slice(2);
  if (args[0] === '--as-written') {
    // node tools/gen-docs.js --as-written BIN_DIR LIBFAKE_CLOCK
    const runner = new Runner(path.join(args[1], 'kivo'), args[2]);
    const binDir = path.resolve(args[1]);
    const text = fs.readFileSync(path.join(ROOT, 'docs/tutoriel.md'), 'utf8');
    tutorialAsWritten(text, runner, binDir, []);
    await runner.runAll();
    const problems = [];
    const count = tutorialAsWritten(text, runner, binDir, problems);
    if (problems.length > 0) {
      process.stderr.write(problems.join('\n\n') + '\n');
      process.exit(1);
    }
    process.stdout.write(`${count} tutorial commands print what docs/tutoriel.md shows\n`);
    return;
  }
  const check = args[0] === '--check';
  if (check) args.shift();
  if (args.length !== 3) {
    process.stderr.write('usage: gen-docs.js [--check] KIVO LIBFAKE_CLOCK KIVO_ROWS\n');
    process.exit(2);
  }
  const runner = new Runner(args[0], args[1]);
  const data = readCommands(path.resolve(args[2]));
  data.version = spawnSync(runner.kivo, ['--version'], { input: '', encoding: 'utf8' }).stdout.trim();
  const options = readOptions(path.resolve(args[2]));
  const tutorialSource = fs.readFileSync(path.join(ROOT, 'docs/tutoriel.md'), 'utf8');
  reference(data, runner, []);
  tutorial(tutorialSource, runner, []);
  await runner.runAll();
  const problems = [];
  const outputs = {
    'docs/reference.md': reference(data, runner, problems) + '\n',
    'docs/kivo.1': manPage(data, options, fs.readFileSync(path.join(ROOT, 'docs/manuel.txt'), 'utf8')),
    'docs/tutoriel.md': tutorial(tutorialSource, runner, problems),
  };
  checkHelpOption(runner, options, problems);
  for (const [file, content] of Object.entries(outputs)) {
    const target = path.join(ROOT, file);
    const current = fs.existsSync(target) ? fs.readFileSync(target, 'utf8') : '';
    if (current === content) continue;
    if (!check) {
      fs.writeFileSync(target, content);
      process.stdout.write(`${file} regenerated\n`);
      continue;
    }
    const fresh = path.join(os.tmpdir(), `kivo_docs_${process.pid}_${path.basename(file)}`);
    fs.writeFileSync(fresh, content);
    const diff = spawnSync('diff', ['-u', target, fresh]).stdout.toString();
    fs.rmSync(fresh);
    problems.push(`${file} differs from what the interpreter prints now (make docs):\n${diff.slice(0, 6000)}`);
  }
  if (problems.length > 0) {
    process.stderr.write(problems.join('\n\n') + '\n');
    process.exit(1);
  }
}

// The option list must be the one `kivo --help` prints.
function checkHelpOption(runner, options, problems) {
  const result = spawnSync(runner.kivo, ['--help'], { input: '' });
  const text = result.stdout ? result.stdout.toString() : '';
  if (result.status !== 0 || text.includes('ERREUR KIVO')) {
    problems.push(`kivo --help failed (status ${result.status})`);
    return;
  }
  const missing = [];
  for (const o of options) {
    for (const word of o.form.split(/[\s,]+/)) {
      if (/^--?[A-Za-z]/.test(word) && !text.includes(word)) missing.push(word);
    }
  }
  if (missing.length > 0) problems.push(`kivo --help does not mention ${missing.join(', ')} (src/app/options.cpp)`);
}

main().catch((error) => {
  process.stderr.write(`${error.stack || error}\n`);
  process.exit(1);
});
