// « Corriger une classe »: the teacher opens a .kex and gives the pupils' files or
// folders; the interpreter compiled in takes the class in as `kivo --corriger` does
// (kivo_page_class: the same walk, names, hand-in headers and modules), each test runs
// in a worker of its own as the native grader runs it (--expliquer --sans-couleur
// --rapide --sans-c [--horloge N] script.ki, the keyboard lines then end of input,
// 10 s and 1 MiB at most), and the interpreter writes the verdicts and the report
// (kivo_page_class_report): the same table, CSV and HTML bytes as natively. Nothing
// leaves the browser.
import { Tools } from "./editor-tools.js";
import { joinBytes } from "./terminal.js";

const SCRIPT = "script.ki";
const EXPLANATION_BYTES = 16384;
// As natively (src/exercise/intake.h): a script is read to 1 MiB and one byte more,
// an archive to 10,000 entries and 256 MiB of scripts.
const MAX_SCRIPT_BYTES = 1 << 20;
const MAX_ARCHIVE_ENTRIES = 10000;
const MAX_ARCHIVE_BYTES = 256 << 20;

function element(tag, properties = {}, ...children) {
  const node = Object.assign(document.createElement(tag), properties);
  node.append(...children);
  return node;
}

const encoder = new TextEncoder();

// One test of one copy in a fresh worker: its end letter and the bytes it wrote.
function runOne(page, limits, copy, test) {
  return new Promise((resolve) => {
    const worker = new Worker(page.workerUrl);
    const out = [];
    const err = [];
    let size = 0;
    let errSize = 0;
    const finish = (end) => {
      clearTimeout(timer);
      worker.terminate();
      resolve({ end, out: joinBytes(out), err: joinBytes(err).slice(0, EXPLANATION_BYTES) });
    };
    const timer = setTimeout(() => finish("t"), limits.timeMs);
    worker.onmessage = ({ data }) => {
      if (data.type === "out") {
        out.push(data.bytes);
        size += data.bytes.length;
        if (size > limits.outputBytes) finish("b");
      } else if (data.type === "err") {
        if (errSize < EXPLANATION_BYTES) err.push(data.bytes);
        errSize += data.bytes.length;
      } else if (data.type === "exit") {
        finish(size > limits.outputBytes ? "b" : "e");
      } else if (data.type === "error") {
        finish("n");
      }
    };
    const args = ["--expliquer", "--sans-couleur", "--rapide", "--sans-c"];
    if (test.horloge !== null) args.push("--horloge", String(test.horloge));
    const files = { [SCRIPT]: encoder.encode(copy.programme) };
    for (const file of copy.fichiers) files[file.nom] = encoder.encode(file.contenu);
    worker.postMessage({
      type: "start",
      module: page.compiled(),
      args: [...args, SCRIPT],
      files,
      input: encoder.encode(test.entree),
      rapide: true,
      horloge: test.horloge ?? undefined,
      errorsApart: true,
    });
  });
}

// The at most `most` first bytes of a deflated entry, or null when it is damaged.
async function inflated(bytes, most) {
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate-raw")).getReader();
  const chunks = [];
  let size = 0;
  try {
    while (size < most) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      size += value.length;
    }
    reader.cancel().catch(() => {});
  } catch {
    return null;
  }
  return joinBytes(chunks).slice(0, most);
}

// A .zip read as the native grader's libarchive gives it to the intake: each entry's
// name, kinds and, for a script (archive_entry_to_read: *.ki, *.ki.txt), its data.
// The intake decides the rest. Null when it is no zip.
async function unzip(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let end = -1;
  for (let at = bytes.length - 22; at >= Math.max(0, bytes.length - 22 - 65535); at--) {
    if (view.getUint32(at, true) === 0x06054b50) {
      end = at;
      break;
    }
  }
  if (end < 0) return null;
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const entries = [];
  let stop = "";
  let total = 0;
  for (let k = 0; k < count; k++) {
    if (at + 46 > bytes.length || view.getUint32(at, true) !== 0x02014b50) {
      stop = "a";
      break;
    }
    if (entries.length >= MAX_ARCHIVE_ENTRIES) {
      stop = "n";
      break;
    }
    const made = view.getUint8(at + 5);
    const flags = view.getUint16(at + 8, true);
    const method = view.getUint16(at + 10, true);
    const size = view.getUint32(at + 20, true);
    const nameLength = view.getUint16(at + 28, true);
    const skip = nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
    const mode = made === 3 ? view.getUint32(at + 38, true) >>> 16 : 0;
    const local = view.getUint32(at + 42, true);
    const name = bytes.slice(at + 46, at + 46 + nameLength);
    at += 46 + skip;
    const text = new TextDecoder().decode(name);
    const entry = { name, directory: text.endsWith("/") || (mode & 0o170000) === 0o040000, link: (mode & 0o170000) === 0o120000, data: null, unreadable: false };
    // No file type in the mode (0o600 alone) is a plain file, as libarchive reads it.
    entry.regular = !entry.directory && !entry.link && [0, 0o100000].includes(mode & 0o170000);
    if (entry.regular && /\.ki(\.txt)?$/.test(text)) {
      const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
      const raw = bytes.subarray(start, start + size);
      const data = flags & 1 ? null : method === 0 ? raw.slice(0, MAX_SCRIPT_BYTES + 1) : method === 8 ? await inflated(raw, MAX_SCRIPT_BYTES + 1) : null;
      entry.unreadable = data === null;
      entry.data = data ?? new Uint8Array(0);
      total += entry.data.length;
    }
    entries.push(entry);
    if (total > MAX_ARCHIVE_BYTES) {
      stop = "o";
      break;
    }
  }
  return { entries, stop };
}

// The archives among the files, unzipped under the names kivo_page_class reads.
async function unzipAll(files) {
  const out = {};
  const framed = (field, value) => [encoder.encode(`${field}\n${value.length}\n`), value];
  const list = [];
  let number = 0;
  for (const [path, bytes] of Object.entries(files)) {
    if (!path.endsWith(".zip")) continue;
    const read = await unzip(bytes);
    if (!read) continue;
    const k = String(number++);
    list.push(...framed(k, encoder.encode(path)));
    const entries = [];
    read.entries.forEach((entry, i) => {
      const kinds = `${entry.directory ? "d" : ""}${entry.link ? "l" : ""}${entry.regular ? "r" : ""}${entry.unreadable ? "u" : ""}`;
      entries.push(...framed(kinds || "-", entry.name));
      if (entry.data) out[`${k}/${i}`] = entry.data;
    });
    out[`${k}/entrees`] = joinBytes(entries);
    out[`${k}/arret`] = encoder.encode(read.stop);
  }
  out.liste = joinBytes(list);
  return out;
}

// `files` maps each path as the teacher would name it ("classe/Dupont/saluer.ki") to
// its bytes. Resolves to {tableau, csv, tableur, html}, or to {erreur}.
export async function gradeClass(page, limits, kexText, files, progress = () => {}) {
  if (!page.compiled()) return { erreur: "L'interpréteur se charge encore : réessayez dans un instant." };
  const tools = new Tools(page.workerUrl, Promise.resolve(page.compiled()));
  try {
    const exercise = JSON.parse((await tools.ask({ type: "exercise", text: kexText })) ?? "null");
    if (!exercise || exercise.erreur) {
      return { erreur: exercise ? `Exercice illisible (ligne ${exercise.erreur.ligne}) : ${exercise.erreur.message}` : "Exercice illisible." };
    }
    // The paths as given on a command line: each first part once, in name order.
    const roots = [...new Set(Object.keys(files).map((path) => path.split("/")[0]))].sort().join("\n");
    const archives = await unzipAll(files);
    const taken = JSON.parse((await tools.ask({ type: "class", text: kexText, roots, files, archives })) || "null");
    if (!taken) return { erreur: "Classe illisible." };
    const jobs = [];
    taken.copies.forEach((copy, c) => {
      if (copy.illisible === undefined) exercise.tests.forEach((test, t) => jobs.push({ c, t, copy, test }));
    });
    const results = {};
    const ends = new Array(jobs.length);
    let next = 0;
    let done = 0;
    const workers = Math.max(1, Math.min(navigator.hardwareConcurrency || 2, 8, jobs.length));
    await Promise.all(
      Array.from({ length: workers }, async () => {
        for (let k = next++; k < jobs.length; k = next++) {
          const job = jobs[k];
          const run = await runOne(page, limits, job.copy, job.test);
          ends[k] = run.end;
          results[`${job.c}-${job.t}.out`] = run.out;
          results[`${job.c}-${job.t}.err`] = run.err;
          progress(++done, jobs.length);
        }
      }),
    );
    const report = async (kind, withResults) =>
      tools.ask({ type: "class-report", text: kexText, roots, ends: ends.join(""), kind, results: withResults ? results : undefined });
    return {
      tableau: await report("tableau", true),
      csv: await report("csv", false),
      // The byte-order mark the interpreter writes is dropped by the decoder of its
      // answer (TextDecoder's default): it is put back, as the file needs it.
      tableur: `\uFEFF${(await report("tableur", false)).replace(/^\uFEFF/, "")}`,
      html: await report("html", false),
    };
  } finally {
    tools.worker?.terminate();
  }
}

// The files of a drop: folders walked, each file under its path in the drop.
async function droppedFiles(items) {
  const files = {};
  const walk = async (entry, path) => {
    if (entry.isFile) {
      const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
      files[path] = new Uint8Array(await file.arrayBuffer());
    } else if (entry.isDirectory) {
      const reader = entry.createReader();
      for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (batch.length === 0) break;
        for (const inner of batch) await walk(inner, `${path}/${inner.name}`);
      }
    }
  };
  const entries = [...items].map((item) => item.webkitGetAsEntry?.()).filter(Boolean);
  for (const entry of entries) await walk(entry, entry.name);
  return files;
}

// The panel: opened from the Exercice menu, beside the editor.
export function createClassGrading(page, limits) {
  const kexInput = element("input", { type: "file", accept: ".kex,text/plain", id: "classe-exercice" });
  const filesInput = element("input", { type: "file", multiple: true, id: "classe-fichiers" });
  const folderInput = element("input", { type: "file", multiple: true, webkitdirectory: true, id: "classe-dossier" });
  const drop = element("div", { className: "classe-depot", tabIndex: 0 }, "Déposez ici les copies : fichiers .ki, rendus, dossiers, archives .zip");
  const gradeButton = element("button", { type: "button", className: "principal", id: "classe-corriger", disabled: true }, "Corriger");
  const state = element("p", { className: "classe-etat", "aria-live": "polite" });
  const table = element("pre", { className: "classe-tableau" });
  const exports = element("div", { className: "classe-exports", hidden: true });
  const close = element("button", { type: "button", className: "ex-fermer", "aria-label": "Fermer la correction" }, "×");
  const panel = element(
    "aside",
    { id: "panneau-classe", hidden: true, "aria-label": "Corriger une classe" },
    element("div", { className: "ex-entete" }, element("h2", {}, "Corriger une classe"), close),
    element("label", {}, "Exercice (.kex) : ", kexInput),
    element("label", {}, "Copies : ", filesInput),
    element("label", {}, "ou un dossier : ", folderInput),
    drop,
    element("div", { className: "ex-boutons" }, gradeButton),
    state,
    exports,
    table,
  );
  page.panelAnchor.before(panel);
  let kexText = null;
  let files = {};
  const ready = () => {
    gradeButton.disabled = kexText === null || Object.keys(files).length === 0;
    state.textContent = `${kexText === null ? "Choisissez l'exercice." : "Exercice prêt."} ${Object.keys(files).length} fichier(s) de copies.`;
  };
  kexInput.addEventListener("change", async () => {
    kexText = kexInput.files[0] ? await kexInput.files[0].text() : null;
    ready();
  });
  const addFiles = async (list) => {
    for (const file of list) files[file.webkitRelativePath || file.name] = new Uint8Array(await file.arrayBuffer());
    ready();
  };
  filesInput.addEventListener("change", () => addFiles(filesInput.files));
  folderInput.addEventListener("change", () => addFiles(folderInput.files));
  drop.addEventListener("dragover", (event) => event.preventDefault());
  drop.addEventListener("drop", async (event) => {
    event.preventDefault();
    Object.assign(files, await droppedFiles(event.dataTransfer.items));
    ready();
  });
  const download = (name, text, type) => {
    const url = URL.createObjectURL(new Blob([text], { type }));
    const save = element("a", { href: url, download: name });
    document.body.append(save);
    save.click();
    save.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  };
  gradeButton.addEventListener("click", async () => {
    gradeButton.disabled = true;
    exports.hidden = true;
    table.textContent = "";
    const result = await gradeClass(page, limits, kexText, files, (done, total) => (state.textContent = `Correction : ${done} test(s) sur ${total}…`));
    gradeButton.disabled = false;
    if (result.erreur) {
      state.textContent = result.erreur;
      return;
    }
    state.textContent = "Correction terminée.";
    table.textContent = result.tableau;
    exports.replaceChildren(
      element("button", { type: "button", onclick: () => download("classe.csv", result.csv, "text/csv;charset=utf-8") }, "CSV"),
      element("button", { type: "button", onclick: () => download("classe-tableur.csv", result.tableur, "text/csv;charset=utf-8") }, "Tableur"),
      element("button", { type: "button", onclick: () => download("classe.html", result.html, "text/html;charset=utf-8") }, "Rapport HTML"),
    );
    exports.hidden = false;
  });
  close.addEventListener("click", () => (panel.hidden = true));
  return {
    open() {
      panel.hidden = false;
      ready();
    },
    grade: (text, given) => gradeClass(page, limits, text, given),
  };
}
