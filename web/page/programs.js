// "Mes programmes": every program the learner keeps in this browser, with the
// module files beside it, saved in localStorage as it is typed. Each program has a
// key of its own ("kivo.programme.<id>"), so that two tabs of the page (a shared link
// opened beside the draft) never write over each other's programs; the order and the
// program shown are one more key.
const PREFIX = "kivo.programme.";
const ORDER = "kivo.programmes.ordre";
const FIRST_FORM = "kivo.programmes.v1";

const newId = () => `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 8)}`;
const valid = (p) => p && typeof p.name === "string" && typeof p.source === "string";
const record = (program) => JSON.stringify({ name: program.name, source: program.source, files: program.files });

// What was last written for each id, so a save writes only the programs that changed.
const written = new Map();

// A program is { id, name: "bonjour.ki", source, files: { "module.kim": text } }.
export function loadPrograms(firstProgram) {
  const programs = [];
  let order = [];
  let current = null;
  try {
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (!key.startsWith(PREFIX)) continue;
      const saved = JSON.parse(localStorage.getItem(key));
      if (!valid(saved)) continue;
      const program = { id: key.slice(PREFIX.length), name: saved.name, source: saved.source, files: saved.files ?? {} };
      written.set(program.id, record(program));
      programs.push(program);
    }
    const kept = JSON.parse(localStorage.getItem(ORDER) ?? "{}");
    order = Array.isArray(kept.order) ? kept.order : [];
    current = kept.current ?? null;
    // The first form kept them all under one key: each becomes a program of its own.
    const first = JSON.parse(localStorage.getItem(FIRST_FORM) ?? "null");
    if (first && Array.isArray(first.programs)) {
      for (const saved of first.programs.filter(valid)) programs.push({ id: newId(), name: saved.name, source: saved.source, files: saved.files ?? {} });
    }
  } catch {
    // Nothing readable saved (first visit, storage disabled): start afresh.
  }
  const rank = (p) => (order.includes(p.id) ? order.indexOf(p.id) : order.length);
  programs.sort((a, b) => rank(a) - rank(b));
  if (programs.length === 0) programs.push({ id: newId(), files: {}, ...firstProgram });
  return { programs, current: Math.max(0, programs.findIndex((p) => p.id === current)) };
}

// Returns null when saved, else the French reason (storage full or refused).
export function savePrograms(store) {
  try {
    for (const program of store.programs) {
      program.id ??= newId();
      const text = record(program);
      if (written.get(program.id) === text) continue;
      localStorage.setItem(PREFIX + program.id, text);
      written.set(program.id, text);
    }
    localStorage.setItem(ORDER, JSON.stringify({ order: store.programs.map((p) => p.id), current: store.programs[store.current]?.id }));
    localStorage.removeItem(FIRST_FORM);
    return null;
  } catch (error) {
    return error && error.name === "QuotaExceededError"
      ? "Espace du navigateur plein : le brouillon n'est plus enregistré. Téléchargez vos programmes (.ki) ou supprimez-en."
      : "Ce navigateur n'enregistre rien (stockage local refusé) : téléchargez votre programme (.ki) avant de fermer.";
  }
}

export function forgetProgram(program) {
  written.delete(program.id);
  try {
    localStorage.removeItem(PREFIX + program.id);
  } catch {
    // storage refused: nothing was kept
  }
}

// Another tab saved or deleted a program: the same change here, except on the
// program shown, which this tab's next save keeps as it is typed here. True when
// the list changed.
export function followOtherTab(store, event) {
  if (!event.key || !event.key.startsWith(PREFIX)) return false;
  const id = event.key.slice(PREFIX.length);
  const at = store.programs.findIndex((p) => p.id === id);
  if (at === store.current && at >= 0) return false;
  let saved = null;
  try {
    saved = JSON.parse(event.newValue);
  } catch {
    return false;
  }
  if (saved === null) {
    if (at < 0) return false;
    store.programs.splice(at, 1);
    if (at < store.current) store.current--;
    written.delete(id);
    return true;
  }
  if (!valid(saved)) return false;
  const program = { id, name: saved.name, source: saved.source, files: saved.files ?? {} };
  written.set(id, record(program));
  if (at >= 0) store.programs[at] = program;
  else store.programs.push(program);
  return true;
}

// A program name is a file name ending in .ki, with no folder part.
export function programName(wanted) {
  let name = String(wanted).trim().replace(/[\\/]/g, "-").replace(/\s+/g, " ");
  if (name === "" || name === ".ki") name = "programme.ki";
  if (!name.endsWith(".ki")) name += ".ki";
  return name;
}

// `name`, or "name-2.ki", "name-3.ki"... when a program already has it (no space, so
// that the terminal's "name.ki:3" stays one word to click).
export function uniqueName(store, wanted, except = -1) {
  const base = programName(wanted);
  const taken = new Set(store.programs.filter((_, i) => i !== except).map((p) => p.name));
  if (!taken.has(base)) return base;
  const stem = base.slice(0, -3);
  for (let n = 2; ; n++) if (!taken.has(`${stem}-${n}.ki`)) return `${stem}-${n}.ki`;
}

// A module file name: relative, ending in .kim, no "..".
export function moduleName(wanted) {
  let name = String(wanted).trim().replace(/\\/g, "/").replace(/^\/+/, "");
  name = name.split("/").filter((part) => part !== "" && part !== "." && part !== "..").join("/");
  if (name === "") return null;
  if (!name.endsWith(".kim")) name += ".kim";
  return name;
}

// The module files a script names with ki.lire.module('...'), in order, once each.
export function modulesNamed(source) {
  const names = [];
  for (const match of source.matchAll(/ki\.lire\.module\s*\(\s*'([^']*)'/g)) {
    if (!names.includes(match[1])) names.push(match[1]);
  }
  return names;
}
