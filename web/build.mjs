// Builds web/dist from the compiled interpreter and the page sources:
// index.html, kivo.js (page, worker and interpreter in one classic script, since a
// page opened from disk may load neither modules nor a separate .wasm) and kivo.css;
// for a site, the app's manifest, icons and service worker; and kivo.html, all of it
// in one file (kivo-page.mjs). Both builds of the interpreter go in: the JSPI one
// (where the browser has it) and the Asyncify one; the page takes one at load and
// never decodes the other.
//   node web/build.mjs BUILD_WEB_DIR [BUILD_WEB_JSPI_DIR]
import { build, transform } from "esbuild";
import { copyFileSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { createHash } from "node:crypto";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";
import { createRequire } from "node:module";
import { checkCourseExercises, exerciseReader, iconPng, readCourseAt, singleFile } from "./kivo-page.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const buildDir = resolve(process.argv[2] ?? join(here, "..", "build-web"));
const jspiDir = resolve(process.argv[3] ?? `${buildDir}-jspi`);
const dist = join(here, "dist");
const examplesDir = join(here, "..", "examples");

const workerScript = (await transform(readFileSync(join(here, "page", "worker.js"), "utf8"), { minify: true })).code;

// The example scripts for the menu (the folder's own first), and every example file
// at its project path, since scripts name their modules from the project's root.
const allNames = readdirSync(examplesDir, { recursive: true })
  .filter((name) => statSync(join(examplesDir, name)).isFile())
  .sort((a, b) => a.split("/").length - b.split("/").length || a.localeCompare(b));
// The exercises have a menu of their own (below), and their solutions are not handed
// out; the course (examples/cours) is the help panel's.
const exerciseFolder = "exercices/";
const exampleNames = allNames.filter((name) => !name.startsWith(exerciseFolder) && !name.startsWith("cours/"));
const examples = exampleNames
  .filter((name) => name.endsWith(".ki"))
  .map((name) => ({ name, text: readFileSync(join(examplesDir, name), "utf8") }))
  // The native commands need the installed interpreter: the menu marks those examples.
  .map((example) => ({ ...example, native: /ki\.execute\.c|ki\.package\.charge/.test(example.text) }));
const files = Object.fromEntries(
  exampleNames.map((name) => [`examples/${name}`, readFileSync(join(examplesDir, name), "utf8")]),
);

// The help panel's reference, as the docs folder has it.
const docs = { reference: readFileSync(join(here, "..", "docs", "reference.md"), "utf8") };

// The shipped exercises (examples/exercices/NN_nom.kex), read by the interpreter's
// own reader (kivo_page_exercise, as `kivo --exercice ex.kex --json`): a malformed
// one stops the build.
const require = createRequire(import.meta.url);
const readExercise = await exerciseReader(buildDir);
const exercises = allNames
  .filter((name) => name.startsWith(exerciseFolder) && /^[^/]+\.kex$/.test(name.slice(exerciseFolder.length)))
  .map((name) => {
    const text = readFileSync(join(examplesDir, name), "utf8");
    const read = readExercise(text);
    if (read.erreur) throw new Error(`examples/${name}:${read.erreur.ligne}: ${read.erreur.message}`);
    return { id: name.slice(exerciseFolder.length, -".kex".length), text, ...read };
  });

// The page's own course (examples/cours), its exercises read as the shipped ones are.
const course = await readCourseAt(join(examplesDir, "cours"));
checkCourseExercises(course, readExercise);

// The command names, read from the command table as the other editors' colouring is.
const { commandNames } = require("../editors/generate.js");

const virtualModules = {
  name: "kivo",
  setup(builder) {
    builder.onResolve({ filter: /^kivo:/ }, (args) => ({ path: args.path, namespace: "kivo" }));
    builder.onLoad({ filter: /.*/, namespace: "kivo" }, (args) => {
      // The interpreter the page runs: JSPI where the browser has it, else Asyncify.
      // Both are text until then, and only the one taken is decoded.
      if (args.path === "kivo:engine") {
        const parts = (dir) => ({
          wasm: readFileSync(join(dir, "kivo.wasm")).toString("base64"),
          worker: `${readFileSync(join(dir, "kivo.js"), "utf8")}\n${workerScript}`,
        });
        const [jspi, asyncify] = [parts(jspiDir), parts(buildDir)];
        return {
          contents: `const jspi = typeof WebAssembly === "object" && typeof WebAssembly.Suspending === "function" && typeof WebAssembly.promising === "function";
export const build = jspi ? "jspi" : "asyncify";
export const wasmBase64 = jspi ? ${JSON.stringify(jspi.wasm)} : ${JSON.stringify(asyncify.wasm)};
export const workerSource = jspi ? ${JSON.stringify(jspi.worker)} : ${JSON.stringify(asyncify.worker)};`,
          loader: "js",
        };
      }
      if (args.path === "kivo:data")
        return { contents: JSON.stringify({ commandNames: commandNames(), examples, files, docs, exercises, course }), loader: "json" };
      return undefined;
    });
  },
};

mkdirSync(dist, { recursive: true });
await build({
  entryPoints: { kivo: join(here, "page", "main.js") },
  bundle: true,
  format: "iife",
  minify: true,
  target: "es2020",
  outdir: dist,
  // The fonts the styles load (the display modes') are files beside kivo.css.
  loader: { ".woff": "file", ".otf": "file" },
  assetNames: "[name]-[hash]",
  plugins: [virtualModules],
  logLevel: "warning",
});
copyFileSync(join(here, "page", "index.html"), join(dist, "index.html"));

// Served by a site, the page installs as an app (course-offline.js): its manifest,
// icons, and the service worker that keeps these files, named by a hash of them.
for (const size of [192, 512]) writeFileSync(join(dist, `icone-${size}.png`), iconPng(size));
const manifest = {
  name: "Kivo — terrain de jeu",
  short_name: "Kivo",
  description: "Programmer en Kivo sans rien installer : un éditeur, un terminal, un cours et des exercices.",
  lang: "fr",
  start_url: "./",
  scope: "./",
  display: "standalone",
  background_color: "#f6f3fa",
  theme_color: "#4b2a6b",
  icons: [192, 512].map((size) => ({ src: `icone-${size}.png`, sizes: `${size}x${size}`, type: "image/png", purpose: "any" })),
};
writeFileSync(join(dist, "manifest.webmanifest"), `${JSON.stringify(manifest, null, 2)}\n`);
// Every file of the folder (a font the styles load among them), but the single file.
const appFiles = ["./", ...readdirSync(dist).filter((name) => !["kivo.html", "service-worker.js"].includes(name)).sort()];
const version = createHash("sha256");
for (const name of appFiles.slice(1)) version.update(readFileSync(join(dist, name)));
writeFileSync(
  join(dist, "service-worker.js"),
  `const VERSION = ${JSON.stringify(version.digest("hex").slice(0, 16))};\nconst FILES = ${JSON.stringify(appFiles)};\n${readFileSync(join(here, "page", "service-worker.js"), "utf8")}`,
);

// The single file, for a USB key or a download.
writeFileSync(join(dist, "kivo.html"), singleFile(dist));

let total = 0;
for (const name of ["index.html", "kivo.js", "kivo.css"]) {
  const bytes = readFileSync(join(dist, name));
  const compressed = gzipSync(bytes, { level: 9 }).length;
  total += compressed;
  console.log(`web/dist/${name}: ${statSync(join(dist, name)).size} octets, ${compressed} compressés`);
}
console.log(`web/dist: ${total} octets compressés (gzip -9)`);
console.log(`web/dist/kivo.html (tout en un fichier) : ${statSync(join(dist, "kivo.html")).size} octets`);
