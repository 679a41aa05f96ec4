// npm run package: the extension as vsce advises, its client bundled into one file.
// extension.js and every module it requires from node_modules go into one extension.js
// (a table of the modules, each wrapped as Node wraps it; no bundler to install), beside
// the manifest and the files it names, in a folder of their own that vsce then packages
// without node_modules. Node's own modules and 'vscode' stay outside.
// Usage: node bundle.js [vsce package options, e.g. --out kivo.vsix]
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { builtinModules, createRequire } = require('module');
const { execFileSync } = require('child_process');

const here = __dirname;
const outside = new Set(['vscode', ...builtinModules, ...builtinModules.map((name) => `node:${name}`)]);

// Each module once, by its file: its code and the table index of each literal require.
function collect(entry) {
  const modules = [];
  const index = new Map();
  const add = (file) => {
    if (index.has(file)) return index.get(file);
    const id = modules.length;
    index.set(file, id);
    let code = fs.readFileSync(file, 'utf8').replace(/^#!.*/, '');
    if (file.endsWith('.json')) code = `module.exports = ${code};`;
    const module = { file, code, requires: {} };
    modules.push(module);
    const resolve = createRequire(file).resolve;
    for (const [, request] of code.matchAll(/\brequire\(\s*['"]([^'"\n]+)['"]\s*\)/g)) {
      if (outside.has(request) || request in module.requires) continue;
      let found;
      try {
        found = resolve(request);
      } catch {
        continue;  // a require in a comment or a branch never taken: left to Node
      }
      module.requires[request] = add(found);
    }
    return id;
  };
  add(entry);
  return modules;
}

function bundle(entry) {
  const modules = collect(entry);
  const parts = modules.map((module) =>
    `// ${path.relative(here, module.file)}\n[function (exports, require, module, __filename, __dirname) {\n${module.code}\n}, ${JSON.stringify(module.requires)}]`);
  return `'use strict';
// Made by bundle.js from extension.js and its modules: do not edit.
const modules = [
${parts.join(',\n')}
];
const loaded = [];
function load(id) {
  if (loaded[id]) return loaded[id].exports;
  const module = { exports: {} };
  loaded[id] = module;
  const [body, requires] = modules[id];
  const local = (request) => (request in requires ? load(requires[request]) : require(request));
  body.call(module.exports, module.exports, local, module, __filename, __dirname);
  return module.exports;
}
module.exports = load(0);
`;
}

function main() {
  const manifest = JSON.parse(fs.readFileSync(path.join(here, 'package.json'), 'utf8'));
  const stage = fs.mkdtempSync(path.join(os.tmpdir(), 'kivo-vscode-'));
  try {
    // What the manifest names, and the documents vsce takes in.
    const contributes = manifest.contributes;
    const files = new Set(['README.md', 'CHANGELOG.md', 'LICENSE', manifest.icon,
      ...contributes.grammars.map((g) => g.path), ...contributes.languages.map((l) => l.configuration),
      ...contributes.snippets.map((s) => s.path)]);
    for (const file of files) {
      fs.mkdirSync(path.dirname(path.join(stage, file)), { recursive: true });
      fs.copyFileSync(path.join(here, file), path.join(stage, file));
    }
    fs.writeFileSync(path.join(stage, 'extension.js'), bundle(path.join(here, manifest.main)));
    const staged = { ...manifest, main: './extension.js' };
    delete staged.dependencies;
    delete staged.devDependencies;
    delete staged.scripts;
    fs.writeFileSync(path.join(stage, 'package.json'), `${JSON.stringify(staged, null, 2)}\n`);
    const args = process.argv.slice(2).map((arg) => (arg.endsWith('.vsix') ? path.resolve(arg) : arg));
    if (!args.includes('--out')) args.push('--out', path.join(here, `kivo-${manifest.version}.vsix`));
    execFileSync(path.join(here, 'node_modules/.bin/vsce'),
      ['package', '--no-dependencies', '--allow-missing-repository', ...args], { cwd: stage, stdio: 'inherit' });
  } finally {
    fs.rmSync(stage, { recursive: true, force: true });
  }
}

if (require.main === module) main();
module.exports = { bundle };
