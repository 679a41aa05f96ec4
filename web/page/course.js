// A course: a folder (or a .zip) of Markdown lessons with a plan file, read the same
// way at build time (Node, from disk) and in the page (a link, a folder or a .zip the
// teacher gives). No DOM here: the readers are handed a function that reads one file.
//
// plan.txt: lines beginning with "#" and empty lines are ignored; the first other line
// is the course's title; each further line is a lesson's file name, then, after spaces,
// the step's title (without one, the lesson's first heading). In a lesson, a ```kivo
// block is an example to run, and a link to a file of the course names what goes with
// the step: [texte](exercice.kex) an exercise, [texte](script.ki) a script to run; the
// modules an example loads (ki.lire.module('outils.kim')) come from the course too.
export const PLAN = "plan.txt";
// What a course may weigh in all: a link or a file that is not a course stops early.
export const MAX_COURSE_BYTES = 4 << 20;
// An archive is read whole before its course is found in it.
export const MAX_ARCHIVE_BYTES = 64 << 20;

// A course inside the single page file: the JSON of what readCourse gives, in
// <script type="application/json" id="cours-kivo">, its "<" written \u003c so that no
// text of the course can end the element.
export const EMBEDDED_ID = "cours-kivo";
export const embeddedJson = (course) => JSON.stringify(course).replace(/</g, "\\u003c");

// "a/b/../c.kex" -> "a/c.kex"; a path that climbs out of the course keeps its "../".
export function normalPath(path) {
  const parts = [];
  for (const part of path.replace(/\\/g, "/").split("/")) {
    if (part === "" || part === ".") continue;
    if (part === ".." && parts.length && parts[parts.length - 1] !== "..") parts.pop();
    else parts.push(part);
  }
  return parts.join("/");
}
const folderOf = (path) => (path.includes("/") ? path.slice(0, path.lastIndexOf("/") + 1) : "");

// { title, steps: [{ file, title, line }] } or throws an Error in French.
export function parsePlan(text) {
  let title = null;
  const steps = [];
  for (const [index, raw] of text.replace(/^\uFEFF/, "").split("\n").entries()) {
    const line = raw.trim();
    if (line === "" || line.startsWith("#")) continue;
    if (title === null) {
      title = line;
      continue;
    }
    const [, file, stepTitle] = /^(\S+)\s*(.*)$/.exec(line);
    if (!file.endsWith(".md")) throw new Error(`${PLAN}:${index + 1} : « ${file} » n'est pas une leçon (un fichier .md)`);
    if (steps.some((step) => step.file === normalPath(file))) throw new Error(`${PLAN}:${index + 1} : ${file} est déjà une étape`);
    steps.push({ file: normalPath(file), title: stepTitle, line: index + 1 });
  }
  if (title === null || steps.length === 0) throw new Error(`${PLAN} : il faut le titre du cours, puis une leçon (.md) par ligne`);
  return { title, steps };
}

// What a lesson brings with it, in order, once each: [{ path, line }] of the linked
// .kex and .ki files and of the modules its examples load, as paths in the course.
export function lessonFiles(lessonPath, text) {
  const found = [];
  const add = (name, line) => {
    const path = normalPath(folderOf(lessonPath) + name);
    if (!found.some((f) => f.path === path)) found.push({ path, line });
  };
  let inCode = false;
  for (const [index, line] of text.split("\n").entries()) {
    if (line.startsWith("```")) inCode = !inCode;
    if (inCode) continue;
    for (const link of line.matchAll(/\]\(([^)\s]+\.(?:ki|kex))\)/g)) add(link[1], index + 1);
  }
  const blocks = [...text.matchAll(/^```kivo\n([\s\S]*?)^```/gm)].map((block) => block[1]);
  return found.concat(modulesNamedIn(lessonPath, blocks.join("\n"), found));
}
// The modules a script names (ki.lire.module('outils.kim')) that the course may hold,
// beside the lesson or the script: optional, since an example may load a shipped one.
export function modulesNamedIn(path, source, known = []) {
  const modules = [];
  for (const name of source.matchAll(/ki\.lire\.module\s*\(\s*'([^']+\.kim)'/g)) {
    const modulePath = normalPath(folderOf(path) + name[1]);
    if (!known.some((f) => f.path === modulePath) && !modules.some((f) => f.path === modulePath)) modules.push({ path: modulePath, line: 0, optional: true });
  }
  return modules;
}

// Reads a whole course through `read(path)`, which resolves to the file's text or
// null when the course has no such file. Resolves to
//   { title, steps: [{ file, title, text }], files: { path: text } }
// (`files` holds the linked exercises and scripts and the modules, by their path in the
// course), or rejects with an Error in French naming the file and line at fault.
export async function readCourse(read) {
  const planText = await read(PLAN);
  if (planText === null) throw new Error(`Ce cours n'a pas de ${PLAN} (le titre et la liste des étapes)`);
  const plan = parsePlan(planText);
  const files = {};
  const steps = [];
  for (const step of plan.steps) {
    const text = await read(step.file);
    if (text === null) throw new Error(`${PLAN}:${step.line} : la leçon ${step.file} est introuvable`);
    const wanted = lessonFiles(step.file, text);
    for (let i = 0; i < wanted.length; i++) {
      const { path, line, optional } = wanted[i];
      if (path in files) continue;
      const content = await read(path);
      if (content === null) {
        if (optional) continue;
        throw new Error(`${step.file}:${line} : ${path} est introuvable dans le cours`);
      }
      files[path] = content;
      if (path.endsWith(".ki")) wanted.push(...modulesNamedIn(path, content, wanted));
    }
    const heading = /^#{1,6} +(.+)$/m.exec(text);
    steps.push({ file: step.file, title: step.title || (heading ? heading[1].trim() : step.file), text });
  }
  return { title: plan.title, steps, files };
}

// A course from a list of files, a folder chosen whole or the entries of a .zip:
// { "mon_cours/plan.txt": bytes, ... }. The course's root is the folder of the
// shallowest plan.txt. `bytesOf(entry)` gives an entry's bytes (or a promise of
// them) when the course needs it: a folder's other files are never read.
export function readCourseFromFiles(entries, bytesOf = (bytes) => bytes) {
  const plans = Object.keys(entries)
    .map(normalPath)
    .filter((path) => path === PLAN || path.endsWith(`/${PLAN}`))
    .sort((a, b) => a.split("/").length - b.split("/").length);
  const root = plans.length ? folderOf(plans[0]) : "";
  const byPath = new Map(Object.entries(entries).map(([path, entry]) => [normalPath(path), entry]));
  let total = 0;
  return readCourse(async (path) => {
    const entry = byPath.get(normalPath(root + path));
    if (entry === undefined) return null;
    const bytes = await bytesOf(entry);
    total += bytes.length;
    if (total > MAX_COURSE_BYTES) throw new Error(`cours trop gros (${MAX_COURSE_BYTES >> 20} Mo au plus)`);
    return decodeText(bytes);
  });
}

export function decodeText(bytes) {
  return new TextDecoder().decode(bytes).replace(/^\uFEFF/, "").replace(/\r\n/g, "\n");
}

// The files of a .zip archive: { path: () => promise of its bytes }, folders left
// out, each file undone only when asked for (a course's archive may hold pictures it
// never reads). `inflateRaw(bytes)` -> Uint8Array or a promise of it undoes the
// usual compression (deflate); a stored file is taken as it is. Other methods,
// encrypted files and a size that differs from the directory's are refused in French.
export function unzip(bytes, inflateRaw) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  // The end of central directory record: its signature, searched from the end (a
  // comment of up to 64 kB may follow it).
  let end = -1;
  for (let at = bytes.length - 22; at >= Math.max(0, bytes.length - 22 - 0xffff); at--) {
    if (view.getUint32(at, true) === 0x06054b50) {
      end = at;
      break;
    }
  }
  if (end < 0) throw new Error("ce fichier n'est pas une archive .zip lisible");
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const files = {};
  for (let i = 0; i < count; i++) {
    if (at + 46 > bytes.length || view.getUint32(at, true) !== 0x02014b50) throw new Error("archive .zip abîmée");
    const flags = view.getUint16(at + 8, true);
    const method = view.getUint16(at + 10, true);
    const packedSize = view.getUint32(at + 20, true);
    const size = view.getUint32(at + 24, true);
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    const local = view.getUint32(at + 42, true);
    const name = new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength));
    at += 46 + nameLength + extraLength + commentLength;
    if (name.endsWith("/")) continue;
    files[name] = async () => {
      if (flags & 1) throw new Error(`${name} est chiffré dans l'archive : enregistrez-la sans mot de passe`);
      if (size > MAX_COURSE_BYTES) throw new Error(`${name} est trop gros pour un cours (${MAX_COURSE_BYTES >> 20} Mo au plus)`);
      if (local + 30 > bytes.length || view.getUint32(local, true) !== 0x04034b50) throw new Error(`archive .zip abîmée (${name})`);
      const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
      const packed = bytes.subarray(start, start + packedSize);
      let unpacked;
      if (method === 0) unpacked = packed;
      else if (method === 8) unpacked = await inflateRaw(packed);
      else throw new Error(`${name} est compressé d'une façon que la page ne lit pas : refaites l'archive (« Compresser » du système)`);
      if (unpacked.length !== size) throw new Error(`archive .zip abîmée (${name})`);
      return unpacked;
    };
  }
  return files;
}

// A course in a .zip archive's bytes.
export const readCourseFromZip = (bytes, inflateRaw) => readCourseFromFiles(unzip(bytes, inflateRaw), (entry) => entry());
