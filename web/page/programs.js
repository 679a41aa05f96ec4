// "Mes programmes": every program the learner keeps in this browser, with the
// module files beside it, saved in localStorage as it is typed. One record holds
// them all, so a save is one write and a reload finds exactly what was there.
const KEY = "kivo.programmes.v1";

// A program is { name: "bonjour.ki", source, files: { "module.kim": text } }.
export function loadPrograms(firstProgram) {
  try {
    const saved = JSON.parse(localStorage.getItem(KEY));
    if (saved && Array.isArray(saved.programs) && saved.programs.length > 0) {
      const programs = saved.programs.filter((p) => p && typeof p.name === "string" && typeof p.source === "string");
      for (const program of programs) if (!program.files || typeof program.files !== "object") program.files = {};
      if (programs.length > 0) return { programs, current: Math.min(Math.max(0, saved.current | 0), programs.length - 1) };
    }
  } catch {
    // Nothing readable saved (first visit, storage disabled): start afresh.
  }
  return { programs: [{ files: {}, ...firstProgram }], current: 0 };
}

// Returns null when saved, else the French reason (storage full or refused).
export function savePrograms(store) {
  try {
    localStorage.setItem(KEY, JSON.stringify(store));
    return null;
  } catch (error) {
    return error && error.name === "QuotaExceededError"
      ? "Espace du navigateur plein : le brouillon n'est plus enregistré. Téléchargez vos programmes (.ki) ou supprimez-en."
      : "Ce navigateur n'enregistre rien (stockage local refusé) : téléchargez votre programme (.ki) avant de fermer.";
  }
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
