// The playground as one file (kivo.html: page, styles, interpreter and examples
// inlined) that works opened from a USB key or a download, and the command that
// writes it with a teacher's course inside:
//   node web/kivo-page.mjs --cours mon_cours/ -o cours.html    (a folder or a .zip)
// It needs `make web` first (web/dist, and build-web for the interpreter that reads
// the course's exercises: a faulty .kex stops it with its file and line).
import { existsSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { Script } from "node:vm";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";
import { deflateSync, inflateRawSync } from "node:zlib";
import { EMBEDDED_ID, MAX_ARCHIVE_BYTES, decodeText, embeddedJson, readCourse, readCourseFromZip } from "./page/course.js";

const here = dirname(fileURLToPath(import.meta.url));

// A course folder or .zip on disk, read as the page reads one.
export async function readCourseAt(path) {
  if (statSync(path).isFile()) {
    if (statSync(path).size > MAX_ARCHIVE_BYTES) throw new Error(`${path} : archive trop grosse (${MAX_ARCHIVE_BYTES >> 20} Mo au plus)`);
    return readCourseFromZip(new Uint8Array(readFileSync(path)), inflateRawSync);
  }
  return readCourse(async (file) => {
    const full = join(path, file);
    return existsSync(full) && statSync(full).isFile() ? decodeText(readFileSync(full)) : null;
  });
}

// The interpreter's own .kex reader (as `kivo --exercice ex.kex --json`).
export async function exerciseReader(buildDir) {
  const require = createRequire(import.meta.url);
  const module = await require(join(buildDir, "kivo.js"))({
    wasmBinary: readFileSync(join(buildDir, "kivo.wasm")),
    kivoHost: {},
    print() {},
    printErr() {},
  });
  return (text) => JSON.parse(module.ccall("kivo_page_exercise", "string", ["string"], [text]));
}

// Every exercise of the course read by the interpreter; the first fault stops.
export function checkCourseExercises(course, read) {
  for (const [path, text] of Object.entries(course.files)) {
    if (!path.endsWith(".kex")) continue;
    const parsed = read(text);
    if (parsed.erreur) throw new Error(`${path}:${parsed.erreur.ligne} : ${parsed.erreur.message}`);
  }
}

// Text that goes inside <script> or <style> must not end it early, nor open an HTML
// comment there (which changes where it ends): "<" before "!--", "/script" or
// "script" becomes \x3C, the same character in every place a JavaScript build has
// it (strings, templates, regular expressions); the result is parsed again, so a "<"
// that was an operator fails here rather than in the browser.
function scriptSafe(code) {
  const safe = code.replace(/<(?=!--|\/?script)/gi, "\\x3C");
  new Script(safe);
  return safe;
}
function styleSafe(css) {
  if (/<\/style/i.test(css)) throw new Error("kivo.css contient </style");
  return css;
}
const MIME = { ".woff2": "font/woff2", ".woff": "font/woff", ".ttf": "font/ttf", ".otf": "font/otf", ".png": "image/png", ".svg": "image/svg+xml" };

// web/dist/index.html with kivo.css and kivo.js inside (and what the styles load,
// as data: URLs), plus the course when given (read by the page at start).
export function singleFile(dist, course = null) {
  let css = readFileSync(join(dist, "kivo.css"), "utf8");
  css = css.replace(/url\((["']?)([^)"':]+)\1\)/g, (whole, quote, name) => {
    const file = join(dist, name);
    const type = MIME[name.slice(name.lastIndexOf("."))];
    return type && existsSync(file) ? `url(data:${type};base64,${readFileSync(file).toString("base64")})` : whole;
  });
  const js = scriptSafe(readFileSync(join(dist, "kivo.js"), "utf8"));
  let html = readFileSync(join(dist, "index.html"), "utf8");
  const replaceOnce = (pattern, replacement) => {
    if (!pattern.test(html)) throw new Error(`index.html : ${pattern} introuvable`);
    html = html.replace(pattern, () => replacement);
  };
  replaceOnce(/<link rel="stylesheet" href="kivo\.css">/, `<style>\n${styleSafe(css)}</style>`);
  const embedded = course
    ? `<script type="application/json" id="${EMBEDDED_ID}">${embeddedJson(course)}</script>\n`
    : "";
  replaceOnce(/<script src="kivo\.js"><\/script>/, `${embedded}<script>\n${js}\n</script>`);
  replaceOnce(/<meta charset="utf-8">/, '<meta charset="utf-8">\n<meta name="kivo-fichier-unique" content="">');
  if (course) replaceOnce(/<title>[^<]*<\/title>/, `<title>${escapeHtml(course.title)} — Kivo</title>`);
  return html;
}
const escapeHtml = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

// --- The app's icon, drawn here (a flower on the page's purple) as a PNG.
function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}
function pngChunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, "latin1");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, crc]);
}
export function iconPng(size) {
  const inside = (x, y) => {
    // In units of the icon's side, from its centre.
    const u = x / size - 0.5;
    const v = y / size - 0.5;
    if (Math.hypot(u, v) < 0.09) return [255, 214, 92];
    for (let petal = 0; petal < 5; petal++) {
      const angle = (petal * 2 * Math.PI) / 5 - Math.PI / 2;
      if (Math.hypot(u - 0.17 * Math.cos(angle), v - 0.17 * Math.sin(angle)) < 0.13) return [247, 168, 208];
    }
    return [75, 42, 107];
  };
  const raw = Buffer.alloc((size * 3 + 1) * size);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      // Four samples a pixel: smooth edges.
      const samples = [inside(x + 0.25, y + 0.25), inside(x + 0.75, y + 0.25), inside(x + 0.25, y + 0.75), inside(x + 0.75, y + 0.75)];
      for (let c = 0; c < 3; c++) raw[y * (size * 3 + 1) + 1 + x * 3 + c] = Math.round(samples.reduce((sum, s) => sum + s[c], 0) / 4);
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;
  header[9] = 2;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk("IHDR", header),
    pngChunk("IDAT", deflateSync(raw, { level: 9 })),
    pngChunk("IEND", Buffer.alloc(0)),
  ]);
}

// --- The command.
const usage = `Usage : node web/kivo-page.mjs --cours DOSSIER_OU_ZIP [-o SORTIE.html]
Écrit la page Kivo en un seul fichier, avec le cours dedans (docs/cours.md).
Sans -o : le nom du dossier du cours, suivi de .html. Il faut avoir fait « make web ».`;

async function main(args) {
  let coursePath = null;
  let output = null;
  for (let i = 0; i < args.length; i++) {
    if (args[i] === "--cours" && i + 1 < args.length) coursePath = args[++i];
    else if (args[i] === "-o" && i + 1 < args.length) output = args[++i];
    else if (args[i] === "--help" || args[i] === "-h") return console.log(usage);
    else throw new Error(`option inconnue : ${args[i]}\n${usage}`);
  }
  if (!coursePath) throw new Error(usage);
  const dist = join(here, "dist");
  const buildDir = resolve(process.env.KIVO_BUILD_WEB ?? join(here, "..", "build-web"));
  if (!existsSync(join(dist, "kivo.js")) || !existsSync(join(buildDir, "kivo.wasm"))) throw new Error("la page n'est pas construite : lancez d'abord « make web »");
  if (!existsSync(coursePath)) throw new Error(`${coursePath} introuvable`);
  const course = await readCourseAt(coursePath);
  checkCourseExercises(course, await exerciseReader(buildDir));
  output ??= `${basename(resolve(coursePath)).replace(/\.zip$/i, "")}.html`;
  writeFileSync(output, singleFile(dist, course));
  const exercises = Object.keys(course.files).filter((path) => path.endsWith(".kex")).length;
  console.log(`${output} : « ${course.title} », ${course.steps.length} étapes, ${exercises} exercices (${statSync(output).size} octets)`);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main(process.argv.slice(2)).catch((error) => {
    console.error(`kivo-page : ${error.message}`);
    process.exit(1);
  });
}