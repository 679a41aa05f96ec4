// "Mes programmes": every program the learner keeps in this browser, with the
// module files beside it, saved in localStorage as it is typed. Each program has a
// key of its own ("kivo.programme.<id>"), so that two tabs of the page (a shared link
// opened beside the draft) never write over each other's programs; the order and the
// program shown are one more key.
const PREFIX = "kivo.programme.";
const ORDER = "kivo.programmes.ordre";
const FIRST_FORM = "kivo.programmes.v1";

const SET_ASIDE = "kivo.mis-de-cote.";

const newId = () => `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 8)}`;
const valid = (p) => p && typeof p.name === "string" && typeof p.source === "string";
const record = (program) => JSON.stringify({ name: program.name, source: program.source, files: program.files });

// For each id, the entry as this tab last read or wrote it: a save writes only the
// programs that changed, and an entry that is no longer that text was written by
// another tab meanwhile.
const written = new Map();

// A stored entry's value parsed, or undefined when it is not a program.
function parse(text) {
  try {
    const saved = JSON.parse(text);
    return valid(saved) ? saved : undefined;
  } catch {
    return undefined;
  }
}
function readKey(key, fallback) {
  try {
    return JSON.parse(localStorage.getItem(key)) ?? fallback;
  } catch {
    return fallback;
  }
}

// The module files of a saved program, each under a name the hand check allows (an
// older link could bring "/" or "../x.kim", which broke every run of the program).
function keptFiles(files) {
  const kept = {};
  if (!files || typeof files !== "object") return kept;
  for (const [wanted, text] of Object.entries(files)) {
    if (typeof text !== "string") continue;
    const base = moduleName(wanted) ?? "module.kim";
    let name = base;
    for (let n = 2; name in kept; n++) name = `${base.slice(0, -4)}-${n}.kim`;
    kept[name] = text;
  }
  return kept;
}
const programFrom = (id, saved) => ({ id, name: saved.name, source: saved.source, files: keptFiles(saved.files) });

// A program is { id, name: "bonjour.ki", source, files: { "module.kim": text } }.
// Each entry is read on its own: one that cannot be read is moved aside (under
// "kivo.mis-de-cote.<id>", its text kept as it was) and the others are shown;
// `setAside` counts those moved.
export function loadPrograms(firstProgram) {
  const programs = [];
  let setAside = 0;
  let keys = [];
  try {
    for (let i = 0; i < localStorage.length; i++) keys.push(localStorage.key(i));
  } catch {
    keys = []; // storage disabled: start afresh
  }
  for (const key of keys.filter((k) => k.startsWith(PREFIX))) {
    const id = key.slice(PREFIX.length);
    try {
      const text = localStorage.getItem(key);
      const saved = parse(text);
      if (saved === undefined) {
        localStorage.setItem(SET_ASIDE + id, text);
        localStorage.removeItem(key);
        setAside++;
        continue;
      }
      written.set(id, text);
      programs.push(programFrom(id, saved));
    } catch {
      // storage refused the move: the entry stays where it is, unread
    }
  }
  const kept = readKey(ORDER, {});
  const order = Array.isArray(kept.order) ? kept.order : [];
  // The first form kept them all under one key: each becomes a program of its own.
  const first = readKey(FIRST_FORM, null);
  if (first && Array.isArray(first.programs)) {
    for (const saved of first.programs.filter(valid)) programs.push(programFrom(newId(), saved));
  }
  const rank = (p) => (order.includes(p.id) ? order.indexOf(p.id) : order.length);
  programs.sort((a, b) => rank(a) - rank(b));
  if (programs.length === 0) programs.push({ id: newId(), files: {}, ...firstProgram });
  return { programs, current: Math.max(0, programs.findIndex((p) => p.id === kept.current)), setAside };
}

// The words for entries loadPrograms moved aside, or null.
export function setAsideWords(count) {
  if (!count) return null;
  const what = count === 1 ? "Un programme enregistré était illisible" : `${count} programmes enregistrés étaient illisibles`;
  return `${what} : mis de côté dans le stockage du navigateur (clés « ${SET_ASIDE}… »), les autres sont là.`;
}

// Returns null when saved, else the French words to show: the storage full or
// refused, or a program another tab changed meanwhile. Then neither text is lost:
// the other tab's stays under the program's name, this tab's goes on as a copy
// (a new program, "nom-2.ki"), which becomes the one shown.
export function savePrograms(store) {
  let told = null;
  try {
    for (const program of [...store.programs]) {
      program.id ??= newId();
      const text = record(program);
      if (written.get(program.id) === text) continue;
      const stored = localStorage.getItem(PREFIX + program.id);
      const theirs = stored !== null && written.has(program.id) && stored !== written.get(program.id) ? parse(stored) : undefined;
      if (theirs !== undefined) {
        const at = store.programs.indexOf(program);
        const other = programFrom(program.id, theirs);
        written.set(other.id, stored);
        program.id = newId();
        program.name = uniqueName({ programs: [...store.programs, other] }, program.name, at);
        store.programs.splice(at, 0, other);
        if (store.current >= at) store.current++;
        told = `« ${other.name} » a été changé dans un autre onglet : son texte y est gardé, et le vôtre continue sous « ${program.name} ».`;
      }
      const saving = record(program);
      localStorage.setItem(PREFIX + program.id, saving);
      written.set(program.id, saving);
    }
    localStorage.setItem(ORDER, JSON.stringify({ order: store.programs.map((p) => p.id), current: store.programs[store.current]?.id }));
    localStorage.removeItem(FIRST_FORM);
    return told;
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

// Another tab saved or deleted a program: the same change here. The program shown
// follows it only while this tab has nothing of its own unsaved ("shown" is then
// returned, so that the editor shows the new text); otherwise this tab's next save
// finds the other text and keeps both. True when the list changed.
export function followOtherTab(store, event) {
  if (!event.key || !event.key.startsWith(PREFIX)) return false;
  const id = event.key.slice(PREFIX.length);
  const at = store.programs.findIndex((p) => p.id === id);
  if (event.newValue === null) {
    if (at < 0 || at === store.current) return false;
    store.programs.splice(at, 1);
    if (at < store.current) store.current--;
    written.delete(id);
    return true;
  }
  const saved = parse(event.newValue);
  if (saved === undefined) return false;
  const shown = at === store.current && at >= 0;
  if (shown && record(store.programs[at]) !== written.get(id)) return false;
  const program = programFrom(id, saved);
  written.set(id, event.newValue);
  if (at >= 0) store.programs[at] = program;
  else store.programs.push(program);
  return shown ? "shown" : true;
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
