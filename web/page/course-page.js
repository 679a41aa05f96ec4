// "Cours", the help panel's first tab: a course's steps one at a time, each lesson
// drawn from its Markdown with its examples to run (▶ Essayer) and its exercises
// (opened in the exercise panel), a plan of the steps with the learner's progress,
// kept in localStorage, and "Étape suivante" once a step's exercises are passed.
// The course is, first found: a link's (?cours=dossier/ or ?cours=cours.zip, next to
// the page), the one written inside the single file by the teacher's command, one the
// learner opened from a folder or a .zip (kept for the next visit), the page's own.
import "./course.css";
import { EMBEDDED_ID, MAX_ARCHIVE_BYTES, MAX_COURSE_BYTES, decodeText, embeddedJson, lessonFiles, normalPath, readCourse, readCourseFromFiles, readCourseFromZip } from "./course.js";
import { renderMarkdown } from "./help.js";
import { modulesNamed } from "./programs.js";

const PROGRESS = "kivo.cours.v1";
const OPENED = "kivo.cours.ouvert";

function element(tag, properties = {}, ...children) {
  const node = Object.assign(document.createElement(tag), properties);
  node.append(...children);
  return node;
}
function readJson(key, fallback) {
  try {
    return JSON.parse(localStorage.getItem(key)) ?? fallback;
  } catch {
    return fallback;
  }
}
function writeJson(key, value) {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, JSON.stringify(value));
    return true;
  } catch {
    return false;
  }
}
// A course's progress is kept under its title and lessons: the same course opened
// again (another copy of the folder, the single file) finds it.
function courseKey(course) {
  let hash = 0x811c9dc5;
  for (const byte of new TextEncoder().encode([course.title, ...course.steps.map((s) => s.file)].join("\n"))) {
    hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
  }
  return hash.toString(36);
}
// A course kept in localStorage or written in the file, as the readers make it.
function wellFormed(course) {
  const text = (value) => typeof value === "string";
  return Boolean(
    course && text(course.title) && Array.isArray(course.steps) && course.steps.length > 0 &&
      course.steps.every((step) => step && text(step.file) && text(step.title) && text(step.text)) &&
      course.files && typeof course.files === "object" && Object.values(course.files).every(text),
  );
}
const inflateRaw = async (bytes) =>
  new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate-raw"))).arrayBuffer());
const folderOf = (path) => path.slice(0, path.lastIndexOf("/") + 1);
const baseName = (path) => path.split("/").pop();

// A course given as files: a .zip, or the files of a folder (their paths in it).
export async function courseFromFileList(fileList) {
  const list = [...fileList];
  const bytes = async (file) => new Uint8Array(await file.arrayBuffer());
  if (list.length === 1 && /\.zip$/i.test(list[0].name)) {
    if (list[0].size > MAX_ARCHIVE_BYTES) throw new Error(`archive trop grosse (${MAX_ARCHIVE_BYTES >> 20} Mo au plus)`);
    return readCourseFromZip(await bytes(list[0]), inflateRaw);
  }
  return readCourseFromFiles(Object.fromEntries(list.map((file) => [file.webkitRelativePath || file.name, file])), bytes);
}

// A course next to the page: a folder (its files fetched one by one) or a .zip.
async function courseFromLink(path) {
  const url = new URL(path, location.href);
  if (url.origin !== location.origin) throw new Error("un cours par un lien doit être à côté de la page (même site)");
  if (/\.zip$/i.test(url.pathname)) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${path} introuvable (${response.status})`);
    return readCourseFromZip(new Uint8Array(await response.arrayBuffer()), inflateRaw);
  }
  const base = new URL(url.pathname.endsWith("/") ? url : `${url.href}/`);
  let total = 0;
  return readCourse(async (file) => {
    const response = await fetch(new URL(file, base));
    if (!response.ok) return null;
    const bytes = new Uint8Array(await response.arrayBuffer());
    total += bytes.length;
    if (total > MAX_COURSE_BYTES) throw new Error(`cours trop gros (${MAX_COURSE_BYTES >> 20} Mo au plus)`);
    return decodeText(bytes);
  });
}

// `page`: tryIt(code, name, files) opens and runs a program; exercises (open(text,
// origin), passed(text)); readExercise(text), the interpreter's reading of a .kex;
// pageAsRead, the single file as read (else null); setStatus(text); shown() says
// whether the course is on screen; openHelp() shows it, stepAside() moves it out of
// the way of the exercise panel on a phone.
export function createCourse(page, builtIn) {
  const embedded = (() => {
    const script = document.getElementById(EMBEDDED_ID);
    try {
      const read = script ? JSON.parse(script.textContent) : null;
      return wellFormed(read) ? read : null;
    } catch {
      return null;
    }
  })();
  const own = embedded ?? builtIn;
  let course = own;
  // Where the course shown came from: "page", "lien" (then `linked` is the link's
  // path), "fichier".
  let origin = "page";
  let linked = null;
  let key = courseKey(course);
  let container = null;
  let bravo = "";
  // The plan is open at a first visit, then as the learner leaves it.
  let planOpen = null;
  // The exercise last opened from a lesson: its success brings the course back.
  let openedHere = null;

  const progress = () => readJson(PROGRESS, {})[key] ?? { etape: null, faites: [] };
  function updateProgress(change) {
    const all = readJson(PROGRESS, {});
    all[key] = change({ etape: null, faites: [], ...all[key] });
    writeJson(PROGRESS, all);
  }
  const stepIndex = () => Math.max(0, course.steps.findIndex((step) => step.file === progress().etape));
  // The exercises a step links to, as their texts.
  const exercisesOf = (step) => lessonFiles(step.file, step.text).filter((f) => f.path.endsWith(".kex") && f.path in course.files).map((f) => course.files[f.path]);
  function stepDone(step) {
    const exercises = exercisesOf(step);
    return exercises.length ? exercises.every((text) => page.exercises.passed(text)) : progress().faites.includes(step.file);
  }

  function use(next, from) {
    course = next;
    origin = from === "gardé" ? "fichier" : from;
    key = courseKey(course);
    bravo = "";
    if (from === "fichier" && !writeJson(OPENED, course)) page.setStatus("Cours ouvert, mais trop gros pour être gardé : il faudra le rouvrir à la prochaine visite.");
    if (from === "page") writeJson(OPENED, null);
    refresh();
  }

  // The link that opens this course for someone else, or why there is none.
  function courseLink() {
    const address = location.href.split(/[?#]/)[0];
    if (origin === "fichier") {
      return { text: "Ce cours a été ouvert depuis un fichier de cet ordinateur : il n'a pas de lien. Pour le donner, « Télécharger la page avec ce cours » (dans la page en un seul fichier, kivo.html), ou posez son dossier sur un site à côté de la page et donnez le lien ?cours=dossier/." };
    }
    const url = origin === "lien" ? `${address}?cours=${encodeURIComponent(linked).replace(/%2F/g, "/")}` : address;
    if (location.protocol === "file:") {
      return { url, text: "Attention : la page est ouverte depuis un fichier, ce lien ne marche que sur cet ordinateur (personne d'autre ne peut l'ouvrir). Pour donner ce cours : donnez le fichier de la page lui-même (il contient le cours), ou ouvrez la page depuis un site web et refaites le lien." };
    }
    return { url, text: "Lien du cours prêt à partager : il ouvre la page sur ce cours." };
  }

  // The single file again, with this course inside instead of its own: what a teacher
  // hands out. Its exercises are read by the interpreter first; a fault is said with
  // its file and line.
  async function pageWithCourse() {
    if (!page.pageAsRead) throw new Error("seule la page en un seul fichier (kivo.html) peut s'enregistrer avec un cours");
    for (const [path, text] of Object.entries(course.files)) {
      if (!path.endsWith(".kex")) continue;
      const read = await page.readExercise(text);
      if (!read || read.erreur) throw new Error(read ? `${path}:${read.erreur.ligne} : ${read.erreur.message}` : `${path} illisible`);
    }
    const doc = new DOMParser().parseFromString(page.pageAsRead, "text/html");
    doc.getElementById(EMBEDDED_ID)?.remove();
    const data = doc.createElement("script");
    data.type = "application/json";
    data.id = EMBEDDED_ID;
    data.textContent = embeddedJson(course);
    const main = [...doc.querySelectorAll("script")].find((script) => !script.type);
    main.before(data, "\n");
    doc.title = `${course.title} — Kivo`;
    return `<!doctype html>\n${doc.documentElement.outerHTML}`;
  }
  async function download() {
    try {
      const html = await pageWithCourse();
      const link = element("a", { href: URL.createObjectURL(new Blob([html], { type: "text/html;charset=utf-8" })) });
      link.download = `${course.title.replace(/[\\/:*?"<>|]+/g, "-").trim() || "cours"}.html`;
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
      page.setStatus(`Page enregistrée avec le cours « ${course.title} » (${link.download}) : ce fichier s'ouvre sans réseau ni serveur, le cours dedans.`);
    } catch (error) {
      page.setStatus(`Page non enregistrée : ${error.message}.`);
    }
  }

  function goTo(index) {
    updateProgress((record) => ({ ...record, etape: course.steps[index].file }));
    bravo = "";
    refresh();
    if (container) container.scrollTop = 0;
  }

  // The lesson's examples run as programs named after the lesson (or its marker),
  // with the course's modules they load beside them.
  function tryIt(step, code, place) {
    const files = {};
    for (const name of modulesNamed(code)) {
      const path = normalPath(folderOf(step.file) + name);
      if (path in course.files) files[name] = course.files[path];
    }
    page.tryIt(code, baseName(place.file ?? step.file.replace(/\.md$/, ".ki")), files);
    if (exercisesOf(step).length === 0 && !progress().faites.includes(step.file)) {
      updateProgress((record) => ({ ...record, faites: [...record.faites, step.file] }));
      refresh();
    }
  }
  function link(step, href, text) {
    const path = normalPath(folderOf(step.file) + href);
    if (!(path in course.files)) return null;
    if (path.endsWith(".kex")) {
      const passed = page.exercises.passed(course.files[path]);
      const button = element("button", { type: "button", className: "cours-exercice" }, `📝 ${text}${passed ? " ✓" : ""}`);
      button.setAttribute("aria-label", `Exercice : ${text}${passed ? " (réussi)" : ""}`);
      button.addEventListener("click", () => {
        openedHere = course.files[path];
        page.stepAside();
        page.exercises.open(course.files[path], baseName(path));
      });
      return button;
    }
    const button = element("button", { type: "button", className: "essayer" }, `▶ ${text}`);
    button.addEventListener("click", () => tryIt(step, course.files[path], { file: path }));
    return button;
  }

  function openers() {
    const pick = (label, properties) => {
      const input = element("input", { type: "file", ...properties });
      input.addEventListener("change", async () => {
        const files = input.files;
        if (!files.length) return;
        try {
          use(await courseFromFileList(files), "fichier");
          page.setStatus(`Cours « ${course.title} » ouvert : ${course.steps.length} étapes.`);
        } catch (error) {
          page.setStatus(`Cours illisible : ${error.message}.`);
        }
        input.value = "";
      });
      return element("label", { className: "bouton" }, label, input);
    };
    const folder = pick("Ouvrir un dossier de cours…", { multiple: true });
    folder.querySelector("input").webkitdirectory = true;
    const parts = [folder, pick("Ouvrir un cours (.zip ou ses fichiers)…", { multiple: true, accept: ".zip,.md,.txt,.kex,.ki,.kim" })];
    if (course !== own) {
      const back = element("button", { type: "button" }, embedded ? "Revenir au cours de ce fichier" : "Revenir au cours de la page");
      back.addEventListener("click", () => use(own, "page"));
      parts.push(back);
    }
    const field = element("input", { readOnly: true, hidden: true, className: "cours-lien" });
    field.setAttribute("aria-label", "Lien du cours");
    const share = element("button", { type: "button", id: "lien-cours" }, "Lien du cours");
    share.addEventListener("click", () => {
      const made = courseLink();
      field.hidden = !made.url;
      if (made.url) {
        field.value = made.url;
        field.select();
        if (navigator.clipboard) navigator.clipboard.writeText(made.url).catch(() => {});
      }
      page.setStatus(made.text);
    });
    parts.push(share);
    if (page.pageAsRead && course !== builtIn) {
      const save = element("button", { type: "button", id: "enregistrer-cours" }, "Télécharger la page avec ce cours");
      save.addEventListener("click", download);
      parts.push(save);
    }
    return element("div", { className: "cours-ouvrir" }, ...parts, field);
  }

  function render() {
    const at = stepIndex();
    const step = course.steps[at];
    const done = course.steps.map(stepDone);
    const count = done.filter(Boolean).length;
    const plan = element(
      "ol",
      {},
      ...course.steps.map((s, i) => {
        const button = element("button", { type: "button" }, `${done[i] ? "✓ " : ""}${i + 1}. ${s.title}`);
        if (i === at) button.setAttribute("aria-current", "step");
        if (done[i]) button.classList.add("faite");
        button.addEventListener("click", () => goTo(i));
        return element("li", {}, button);
      }),
    );
    const map = element(
      "details",
      { className: "cours-plan", open: planOpen ?? (count === 0 && progress().etape === null) },
      element("summary", {}, `Plan du cours : ${count} étape${count > 1 ? "s" : ""} faite${count > 1 ? "s" : ""} sur ${course.steps.length}`),
      plan,
      openers(),
    );
    map.addEventListener("toggle", () => (planOpen = map.open));
    const lesson = renderMarkdown(step.text, {
      tryable: () => true,
      tryIt: (code, place) => tryIt(step, code, place),
      link: (href, text) => link(step, href, text),
    });
    const previous = element("button", { type: "button", disabled: at === 0 }, "← Étape précédente");
    previous.addEventListener("click", () => goTo(at - 1));
    const last = at === course.steps.length - 1;
    const next = element("button", { type: "button", id: "etape-suivante", disabled: last }, "Étape suivante →");
    if (done[at] && !last) next.classList.add("principal");
    next.addEventListener("click", () => {
      if (exercisesOf(step).length === 0 && !progress().faites.includes(step.file)) {
        updateProgress((record) => ({ ...record, faites: [...record.faites, step.file] }));
      }
      goTo(at + 1);
    });
    return element(
      "div",
      { className: "cours" },
      element("p", { className: "cours-titre" }, element("strong", {}, course.title)),
      map,
      element("p", { className: "cours-numero" }, `Étape ${at + 1} sur ${course.steps.length}`),
      element("article", { className: "cours-lecon" }, lesson),
      element("p", { className: "cours-bravo", role: "status" }, bravo),
      element("div", { className: "cours-navigation" }, previous, next),
    );
  }
  function refresh() {
    if (!container || !page.shown()) return;
    const scroll = container.scrollTop;
    container.replaceChildren(render());
    container.scrollTop = scroll;
  }

  // After "Vérifier": a success in the step shown says so, and once all of its
  // exercises are passed, "Étape suivante" is the button to press.
  function verified(text, allPassed) {
    const step = course.steps[stepIndex()];
    if (!allPassed || !exercisesOf(step).includes(text)) return refresh();
    const last = stepIndex() === course.steps.length - 1;
    bravo = !stepDone(step) ? "✓ Exercice réussi ! Il reste des exercices dans cette étape." : last ? "✓ Étape réussie : c'est la fin du cours, bravo !" : "✓ Étape réussie : passez à l'étape suivante.";
    refresh();
    if (!stepDone(step)) return;
    // Opened from the lesson (and set aside on a phone): the course comes back with
    // its next step.
    if (text === openedHere) page.openHelp();
    page.setStatus(last ? "Étape réussie : c'est la fin du cours !" : "Étape réussie : « Étape suivante → » dans le cours.");
  }

  // The first course found (see the top of this file); a link's fails in French.
  async function start() {
    const wanted = new URLSearchParams(location.search).get("cours");
    if (wanted) {
      if (location.protocol === "file:") {
        page.setStatus("Un lien ?cours= ne s'ouvre que sur une page servie par un site : ouvrez plutôt le dossier du cours (Aide → Cours → Plan), ou le fichier unique du cours.");
      } else {
        try {
          use(await courseFromLink(wanted), "lien");
          linked = wanted;
          page.openHelp();
          return;
        } catch (error) {
          page.setStatus(`Cours du lien illisible (${wanted}) : ${error.message}.`);
        }
      }
    }
    const opened = embedded ? null : readJson(OPENED, null);
    if (wellFormed(opened)) use(opened, "gardé");
    if (embedded) page.openHelp();
  }
  // Another tab's progress: the plan follows it.
  window.addEventListener("storage", (event) => event.key === PROGRESS && refresh());

  return {
    // Once the page has its parts: opening the panel draws the course.
    ready: Promise.resolve().then(start),
    render(target) {
      container = target;
      container.replaceChildren(render());
    },
    verified,
    title: () => course.title,
    pageWithCourse,
  };
}
