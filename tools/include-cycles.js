#!/usr/bin/env node
// include-cycles.js [folder]: the modules of the folder (a .cpp and the .h of the same
// stem are one module) and the quoted includes between them. Prints every cycle of
// modules and every include that names a path with "..", which would walk around the
// layers' include trees; exits 1 when there is either.
'use strict';
const fs = require('fs');
const path = require('path');

const root = path.resolve(process.argv[2] || 'src');
const files = [];
(function walk(dir) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) walk(full);
    else if (/\.(cpp|h|hpp|cc|c)$/.test(entry.name)) files.push(full);
  }
})(root);

const moduleOf = (file) => path.relative(root, file).replace(/\.[^./]+$/, '');
const modules = new Set(files.map(moduleOf));
const edges = new Map();
const faults = [];
for (const file of files) {
  const from = moduleOf(file);
  const text = fs.readFileSync(file, 'utf8');
  for (const [, name] of text.matchAll(/^\s*#\s*include\s*"([^"]+)"/gm)) {
    if (name.split('/').includes('..')) {
      faults.push(`${path.relative(root, file)}: #include "${name}" climbs with ..`);
      continue;
    }
    // A quoted include is looked up beside the file first, then from the root.
    const beside = path.relative(root, path.join(path.dirname(file), name)).replace(/\.[^./]+$/, '');
    const target = modules.has(beside) ? beside : name.replace(/\.[^./]+$/, '');
    if (modules.has(target) && target !== from) {
      if (!edges.has(from)) edges.set(from, new Set());
      edges.get(from).add(target);
    }
  }
}

// Tarjan's strongly connected components, iterative so that depth does not matter.
const index = new Map(), low = new Map(), onStack = new Set(), stack = [], cycles = [];
let counter = 0;
for (const start of [...modules].sort()) {
  if (index.has(start)) continue;
  const work = [[start, [...(edges.get(start) || [])].sort(), 0]];
  index.set(start, counter); low.set(start, counter); counter++;
  stack.push(start); onStack.add(start);
  while (work.length) {
    const frame = work[work.length - 1];
    const [v, next] = frame;
    if (frame[2] < next.length) {
      const w = next[frame[2]++];
      if (!index.has(w)) {
        index.set(w, counter); low.set(w, counter); counter++;
        stack.push(w); onStack.add(w);
        work.push([w, [...(edges.get(w) || [])].sort(), 0]);
      } else if (onStack.has(w)) {
        low.set(v, Math.min(low.get(v), index.get(w)));
      }
      continue;
    }
    work.pop();
    if (work.length) {
      const parent = work[work.length - 1][0];
      low.set(parent, Math.min(low.get(parent), low.get(v)));
    }
    if (low.get(v) === index.get(v)) {
      const component = [];
      let w;
      do { w = stack.pop(); onStack.delete(w); component.push(w); } while (w !== v);
      if (component.length > 1) cycles.push(component.sort());
    }
  }
}

for (const fault of faults) console.log(fault);
for (const cycle of cycles) console.log('cycle: ' + cycle.join(' <-> '));
const includes = [...edges.values()].reduce((sum, set) => sum + set.size, 0);
console.log(`${modules.size} modules, ${includes} includes between them, ${cycles.length} cycle(s)`);
process.exit(cycles.length || faults.length ? 1 : 0);
