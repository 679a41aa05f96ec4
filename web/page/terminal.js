// The page's terminal: xterm.js sized to its pane, colours readable on its
// background, rows tall enough for underscores and descenders, and the screen
// reader mode on.
import { Terminal } from "@xterm/xterm";
import { FitAddon } from "@xterm/addon-fit";
import { Unicode11Addon } from "@xterm/addon-unicode11";

// Every colour at least 4.5:1 against the background (WCAG AA); black, the one a
// dark terminal cannot show, is a grey. minimumContrastRatio holds the rule for any
// other pair.
export const THEME = {
  background: "#1e1e1e",
  foreground: "#e5e5e5",
  cursor: "#e5e5e5",
  selectionBackground: "#5a5a8a",
  black: "#8c8c8c",
  red: "#ff6b6b",
  green: "#0dbc79",
  yellow: "#e5e510",
  blue: "#6ea8fe",
  magenta: "#d67bd6",
  cyan: "#11a8cd",
  white: "#e5e5e5",
  brightBlack: "#9e9e9e",
  brightRed: "#ff8787",
  brightGreen: "#23d18b",
  brightYellow: "#f5f543",
  brightBlue: "#8cbcff",
  brightMagenta: "#e39be3",
  brightCyan: "#29b8db",
  brightWhite: "#ffffff",
};

// The options that decide how output is parsed: the page's terminal and its warm-up's.
const PARSING = { convertEol: true, scrollback: 2000, allowProposedApi: true };

export function createTerminal(pane) {
  Terminal.strings.promptLabel = "Saisie du terminal";
  Terminal.strings.tooMuchOutput = "Trop de sortie pour tout annoncer : lisez le terminal.";
  const terminal = new Terminal({
    ...PARSING,
    cursorBlink: true,
    fontFamily: '"DejaVu Sans Mono", monospace',
    fontSize: 14,
    // 14 px text in rows of 1.0 cuts the underscore off at a pixel ratio of 1.
    lineHeight: 1.25,
    // Lines kept above the screen (PARSING); a flood beyond them is never drawn
    // (TerminalOutput).
    theme: THEME,
    minimumContrastRatio: 4.5,
    screenReaderMode: true,
  });
  // Emoji take two cells, as in a terminal of today.
  terminal.loadAddon(new Unicode11Addon());
  terminal.unicode.activeVersion = "11";
  const fit = new FitAddon();
  terminal.loadAddon(fit);
  terminal.open(pane);
  syncScrollBarOncePerFrame(terminal);
  // In screen reader mode xterm.js leaves text that comes without a key press (é from
  // a phone's keyboard or a compose key, a paste by voice) to the screen reader alone:
  // it is typed all the same.
  let pressed = false;
  terminal.textarea.addEventListener("keydown", () => (pressed = false), true);
  terminal.textarea.addEventListener("keypress", () => (pressed = true), true);
  terminal.textarea.addEventListener("input", (event) => {
    if (event.inputType === "insertText" && event.data && !event.isComposing && !pressed) terminal.input(event.data);
    pressed = false;
  });
  // As many rows and columns as the pane holds, whenever it changes size.
  const refit = () => {
    if (pane.clientWidth === 0 || pane.clientHeight === 0) return;
    const size = fit.proposeDimensions();
    if (!size || !Number.isFinite(size.cols) || !Number.isFinite(size.rows)) return;
    const cols = Math.max(20, size.cols);
    const rows = Math.max(4, size.rows);
    if (cols !== terminal.cols || rows !== terminal.rows) terminal.resize(cols, rows);
  };
  new ResizeObserver(refit).observe(pane);
  // The page's display modes change the font, not the pane: they ask for a refit.
  pane.addEventListener("kivo-refit", refit);
  refit();
  return terminal;
}

// The browser optimises the terminal's parsing only once it has run a while: a first
// run's output would be parsed by cold code, several times slower. A terminal of the
// same size that nobody sees (never opened: no screen, no screen reader) parses a
// flood of the usual lines, filling its scrollback then pushing it along, and is
// dropped. Resolves when done.
export function warmUpParsing(terminal) {
  const warm = new Terminal({ ...PARSING, cols: terminal.cols, rows: terminal.rows });
  warm.loadAddon(new Unicode11Addon());
  warm.unicode.activeVersion = "11";
  const lines = [];
  for (let i = 0; i < (PARSING.scrollback + terminal.rows) * 2; i++) lines.push(`\x1b[0mTour ${i} Léa 😀 \x1b[32mBonjour\x1b[0m`);
  // As bytes, the way a program's output comes.
  const bytes = new TextEncoder().encode(`${lines.join("\n")}\n`);
  return new Promise((done) => warm.write(bytes, done)).then(() => warm.dispose());
}

// xterm.js 6.0 moves its scroll bar for every line fed (sizes set, styles written, a
// layout read): while the scrollback fills, most of a flood's parsing time, and the
// whole of it on a first run. Once a frame shows the same. Its sync without an
// argument is that per-line one; the one with an argument is already once a frame.
// An xterm.js without that sync keeps its own.
function syncScrollBarOncePerFrame(terminal) {
  const viewport = terminal._core?._viewport;
  if (typeof viewport?._sync !== "function") return;
  const sync = viewport._sync.bind(viewport);
  let queued = false;
  viewport._sync = (...given) => {
    if (given.length > 0) return sync(...given);
    if (queued) return undefined;
    queued = true;
    requestAnimationFrame(() => {
      queued = false;
      sync();
    });
    return undefined;
  };
}

// The text of the terminal, a line cut by the terminal's width made whole again.
export function terminalText(terminal) {
  const buffer = terminal.buffer.active;
  const lines = [];
  for (let i = 0; i < buffer.length; i++) {
    // A row continued on the next keeps its last cells, spaces included.
    const continued = i + 1 < buffer.length && buffer.getLine(i + 1).isWrapped;
    const text = buffer.getLine(i).translateToString(!continued);
    if (buffer.getLine(i).isWrapped && lines.length > 0) lines[lines.length - 1] += text;
    else lines.push(text);
  }
  return lines.join("\n").replace(/\n+$/, "");
}

// What reaches the terminal. A program's output is drawn once a frame, whatever the
// number of chunks; a flood keeps only the lines the scrollback can hold (with the
// colour they began in), so the page keeps answering and a long run is not spent
// drawing lines that scroll away unseen. While a flood goes on, a frame that fills the
// whole scrollback is parsed only for the screen's rows (the next such frame would push
// the rest out unseen); what the scrollback then owes is written before anything else
// is, after the end of the run is drawn, or at the first frame the flood slows or
// stops. Anything else is written at once, after it.
export class TerminalOutput {
  constructor(terminal) {
    this.terminal = terminal;
    this.pending = [];
    this.frame = null;
    // The kept tail of the output since the last frame that filled the scrollback,
    // of which only the screen's part is written; null when nothing is owed.
    this.owed = null;
    // Anything shown since the terminal was last cleared.
    this.used = false;
  }

  reset() {
    this.pending = [];
    this.owed = null;
    this.used = false;
    this.terminal.reset();
  }

  add(bytes) {
    this.used = true;
    this.pending.push(bytes);
    if (this.frame === null) this.frame = requestAnimationFrame(() => this.flush(false));
  }

  // `whole`: the scrollback is made complete (false only for a frame mid-run).
  flush(whole = true) {
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
    if (this.pending.length === 0 && this.owed === null) return;
    const all = joinBytes(this.pending);
    this.pending = [];
    const kept = this.terminal.options.scrollback + this.terminal.rows;
    const tail = keptTail(all, kept);
    const fills = tail !== all;
    if (!whole && fills) {
      this.owed = tail;
      this.terminal.write(keptTail(tail, this.terminal.rows));
      // A frame with no output after it: the flood paused, the scrollback is repaid.
      this.frame = requestAnimationFrame(() => this.flush(false));
    } else if (this.owed !== null && !fills) {
      const owed = this.owed;
      this.owed = null;
      this.terminal.write(keptTail(joinBytes([owed, all]), kept));
    } else {
      this.owed = null;
      this.terminal.write(tail);
    }
  }

  write(text, drawn) {
    if (text !== "") this.used = true;
    this.flush();
    this.terminal.write(text, drawn);
  }

  // The end of a run: what is pending is drawn for the screen first (`drawn` is called
  // in the frame after), then the scrollback it owes is written, unless a write in
  // between did; resolves once the terminal holds everything.
  end(drawn) {
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
    const all = joinBytes(this.pending);
    this.pending = [];
    const kept = this.terminal.options.scrollback + this.terminal.rows;
    const tail = keptTail(all, kept);
    if (tail !== all) this.owed = tail;
    else if (this.owed !== null) this.owed = keptTail(joinBytes([this.owed, all]), kept);
    const shown = this.owed === null ? all : keptTail(this.owed, this.terminal.rows);
    return new Promise((resolve) => {
      this.terminal.write(shown, afterFrame(() => {
        drawn();
        if (this.owed === null) return resolve();
        const owed = this.owed;
        this.owed = null;
        return this.terminal.write(owed, resolve);
      }));
    });
  }
}

// A write's callback that calls `then` once the frame its parsing asked for is drawn
// (xterm.js draws in it, before this), or half a second later where frames stop
// (a hidden tab).
function afterFrame(then) {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    then();
  };
  return () => {
    requestAnimationFrame(once);
    setTimeout(once, 500);
  };
}

// The chunks one after the other, in one array.
export function joinBytes(chunks) {
  const all = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    all.set(chunk, at);
    at += chunk.length;
  }
  return all;
}

// The bytes after the `lines`-th newline from the end, behind the last colour set
// before them; all of them when there are fewer lines.
export function keptTail(bytes, lines) {
  let count = 0;
  let cut = -1;
  for (let i = bytes.length - 1; i >= 0; i--) {
    if (bytes[i] === 10 && ++count > lines) {
      cut = i + 1;
      break;
    }
  }
  if (cut < 0) return bytes;
  // The last SGR sequence (ESC [ ... m) before the cut still colours what follows.
  for (let end = cut - 1; end >= 0; end--) {
    if (bytes[end] !== 0x6d) continue;
    let start = end - 1;
    while (start >= 0 && ((bytes[start] >= 0x30 && bytes[start] <= 0x39) || bytes[start] === 0x3b)) start--;
    if (start >= 1 && bytes[start] === 0x5b && bytes[start - 1] === 0x1b) {
      const colour = bytes.subarray(start - 1, end + 1);
      const kept = new Uint8Array(colour.length + bytes.length - cut);
      kept.set(colour);
      kept.set(bytes.subarray(cut), colour.length);
      return kept;
    }
  }
  return bytes.subarray(cut);
}

// The line being typed at the terminal, echoed as a terminal would, with history
// (Up/Down) and completion (Tab) for the console.
export class LineEditor {
  constructor(screen, { complete }) {
    this.screen = screen;
    this.complete = complete;
    this.typed = "";
    this.history = [];
    this.at = 0;
  }

  reset() {
    this.typed = "";
    this.at = this.history.length;
  }

  erase() {
    while (this.typed.length > 0) this.backspace();
  }

  replace(text) {
    this.erase();
    this.typed = text;
    this.screen.write(text);
  }

  // Keeps a line sent, for Up; an empty one or a repeat is not kept.
  remember(line) {
    if (line !== "" && this.history[this.history.length - 1] !== line) this.history.push(line);
    if (this.history.length > 500) this.history.shift();
    this.at = this.history.length;
  }

  up() {
    if (this.at === 0) return;
    if (this.at === this.history.length) this.draft = this.typed;
    this.at--;
    this.replace(this.history[this.at]);
  }

  down() {
    if (this.at >= this.history.length) return;
    this.at++;
    this.replace(this.at === this.history.length ? (this.draft ?? "") : this.history[this.at]);
  }

  backspace() {
    if (this.typed.length === 0) return;
    const chars = Array.from(this.typed);
    const last = chars.pop();
    this.typed = chars.join("");
    this.screen.write(/\p{Extended_Pictographic}/u.test(last) ? "\b\b  \b\b" : "\b \b");
  }

  insert(text) {
    this.typed += text;
    this.screen.write(text);
  }

  // Tab: the longest common start of the names that continue the last word; a
  // second Tab with several left lists them, as the native prompt does.
  tab() {
    const word = /[\p{L}\p{N}_.]*$/u.exec(this.typed)[0];
    const choices = this.complete(this.typed, word);
    if (choices.length === 0) return;
    let common = choices[0];
    for (const choice of choices) while (!choice.startsWith(common)) common = common.slice(0, -1);
    if (common.length > word.length) {
      this.insert(common.slice(word.length));
      this.lastTab = null;
    } else if (choices.length > 1) {
      if (this.lastTab === this.typed) {
        this.screen.write(`\r\n${choices.join("  ")}\r\nkivo> ${this.typed}`);
      }
      this.lastTab = this.typed;
    }
  }
}
