// How the page fits the screen it is on, and how it is shown. On a phone the less used controls wait
// behind « Plus » and an open exercise's instructions behind « Consigne », so the
// editor and the terminal keep room; the page is as tall as what the on-screen
// keyboard leaves, and the line being typed is scrolled back into view.
// The display modes, kept in this browser: « Grand texte » for a projector, and the
// OpenDyslexic font.
import "./display.css";
import { EditorView } from "@codemirror/view";

const PHONE = "(max-width: 800px)";
const DISPLAY = "kivo.affichage";
// Each mode: its button, the class it puts on <html>, and the terminal's font then.
const MODES = [
  { button: "grand-texte", mode: "grand", terminal: { fontSize: 20 } },
  { button: "police-lisible", mode: "dyslexie", terminal: { fontFamily: '"OpenDyslexic Mono", "DejaVu Sans Mono", monospace' } },
];

function displayModes(terminal) {
  let kept = {};
  try {
    kept = JSON.parse(localStorage.getItem(DISPLAY)) ?? {};
  } catch {
    // nothing readable: the page as it comes
  }
  const defaults = { fontSize: terminal.options.fontSize, fontFamily: terminal.options.fontFamily };
  const apply = () => {
    const options = { ...defaults };
    for (const { button, mode, terminal: font } of MODES) {
      const on = kept[mode] === true;
      document.documentElement.classList.toggle(mode, on);
      document.getElementById(button).setAttribute("aria-pressed", String(on));
      if (on) Object.assign(options, font);
    }
    // The terminal measures its cells in the font it is given: the font is loaded first,
    // then the terminal takes as many rows as its pane holds.
    const refit = () => {
      Object.assign(terminal.options, options);
      document.getElementById("terminal").dispatchEvent(new Event("kivo-refit"));
    };
    const wanted = `${options.fontSize}px ${options.fontFamily}`;
    if (document.fonts) document.fonts.load(wanted).then(refit, refit);
    else refit();
  };
  for (const { button, mode } of MODES) {
    document.getElementById(button).addEventListener("click", () => {
      kept = { ...kept, [mode]: kept[mode] !== true };
      try {
        localStorage.setItem(DISPLAY, JSON.stringify(kept));
      } catch {
        // not kept: the mode still applies to this visit
      }
      apply();
    });
  }
  // Another tab changed them: the same here.
  window.addEventListener("storage", (event) => {
    if (event.key !== DISPLAY) return;
    try {
      kept = JSON.parse(event.newValue) ?? {};
    } catch {
      kept = {};
    }
    apply();
  });
  apply();
}

function toggle(button, open = button.getAttribute("aria-expanded") !== "true") {
  button.setAttribute("aria-expanded", String(open));
  return open;
}

export function fitScreen({ editor, terminal }) {
  displayModes(terminal);
  const plus = document.getElementById("plus");
  const tools = document.getElementById("outils");
  plus.addEventListener("click", () => toggle(plus));
  // A choice made in the menu closes it; so do Escape and a touch elsewhere.
  tools.addEventListener("click", (event) => event.target.closest("button") && toggle(plus, false));
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && plus.getAttribute("aria-expanded") === "true") {
      toggle(plus, false);
      plus.focus();
    }
  });
  document.addEventListener("pointerdown", (event) => {
    if (!plus.contains(event.target) && !tools.contains(event.target)) toggle(plus, false);
  });

  // The exercise panel (exercises.js) gets its fold: each exercise opens folded.
  const panel = document.getElementById("panneau-exercice");
  if (panel) {
    const fold = Object.assign(document.createElement("button"), { type: "button", id: "deplier-consigne", textContent: "Consigne" });
    fold.setAttribute("aria-expanded", "false");
    fold.setAttribute("aria-controls", "panneau-exercice");
    fold.addEventListener("click", () => panel.classList.toggle("deplie", toggle(fold)));
    panel.querySelector(".ex-entete").append(fold);
    new MutationObserver(() => {
      if (!panel.hidden) panel.classList.toggle("deplie", toggle(fold, false));
    }).observe(panel, { attributes: true, attributeFilter: ["hidden"] });
  }

  // The on-screen keyboard: where the browser only shrinks the visual viewport, the
  // page takes its height; then the editor's cursor line, or the terminal's last
  // line, comes back into view.
  const viewport = window.visualViewport;
  if (!viewport) return;
  // The keyboard is up when the height falls well under the tallest seen at this width;
  // the pane being typed in then takes most of what is left.
  let tallest = { width: 0, height: 0 };
  const follow = () => {
    document.documentElement.style.setProperty("--hauteur", `${Math.round(viewport.height)}px`);
    if (viewport.width !== tallest.width || viewport.height > tallest.height) tallest = { width: viewport.width, height: viewport.height };
    const phone = matchMedia(PHONE).matches;
    document.documentElement.classList.toggle("clavier-ouvert", phone && viewport.height < tallest.height * 0.75);
    if (!phone) return;
    requestAnimationFrame(() => {
      if (editor.hasFocus) editor.dispatch({ effects: EditorView.scrollIntoView(editor.state.selection.main.head, { y: "center" }) });
      else if (document.getElementById("terminal").contains(document.activeElement)) terminal.scrollToBottom();
      window.scrollTo(0, 0);
    });
  };
  viewport.addEventListener("resize", follow);
  follow();
}
