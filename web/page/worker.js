// The interpreter's host inside a Web Worker (appended to Emscripten's glue, which
// defines createKivo). One worker runs one program: the page ends it to stop a
// run at once, and starts a fresh one for the next run.
"use strict";

const HOME = "/home/web_user";
const encoder = new TextEncoder();
let options = null;

// Output goes to the page in chunks: at each real pause, each read, the end, or when
// full, with the pauses made since the last chunk (a skipped pause sends nothing of
// its own: a fast loop would flood the page with messages). The interpreter's writes
// land here whole (not a call per byte).
const outBuffer = new Uint8Array(64 * 1024);
let outLength = 0;
let pausesMade = [];
// The pauses the page is told of, for its automation hook; past that, only counted.
const MAX_PAUSES_TOLD = 100000;
let pausesTold = 0;
function flushOutput() {
  if (outLength === 0 && pausesMade.length === 0) return;
  // The warm-up's output is nobody's.
  if (options && options.warm) {
    outLength = 0;
    pausesMade = [];
    return;
  }
  const bytes = outBuffer.slice(0, outLength);
  outLength = 0;
  postMessage({ type: "out", bytes, pauses: pausesMade }, [bytes.buffer]);
  pausesMade = [];
}
function writeBytes(bytes) {
  for (let at = 0; at < bytes.length; ) {
    const count = Math.min(bytes.length - at, outBuffer.length - outLength);
    outBuffer.set(bytes.subarray(at, at + count), outLength);
    outLength += count;
    at += count;
    if (outLength === outBuffer.length) flushOutput();
  }
}

// With --trace=json the interpreter's standard error carries one JSON object a line
// (a step, or a stop waiting for the stepper's answer): each goes to the page as a
// message, after the output printed before it; any other line is output.
const stepDecoder = new TextDecoder();
let stepText = "";
function writeSteps(bytes) {
  stepText += stepDecoder.decode(bytes, { stream: true });
  let newline;
  while ((newline = stepText.indexOf("\n")) >= 0) {
    const line = stepText.slice(0, newline);
    stepText = stepText.slice(newline + 1);
    let step = null;
    try {
      step = line.startsWith("{") ? JSON.parse(line) : null;
    } catch {
      step = null;
    }
    if (step === null) {
      writeBytes(encoder.encode(`${line}\n`));
      continue;
    }
    flushOutput();
    postMessage({ type: "step", step });
  }
}

// A checked run's standard error is not its output (an exercise compares standard
// output only): it goes to the page apart, after what was printed before it.
function writeErrors(bytes) {
  flushOutput();
  postMessage({ type: "err", bytes: bytes.slice() });
}

// Ctrl+C at the console: it ends a pause or a wait for a line at once, and the
// interpreter asks for it between statements.
let interruptPending = false;
let cutWait = null;

// Standard input: the bytes typed (or given) so far, cut into lines as asked.
let pending = new Uint8Array(0);
let inputEnded = false;
let wakeReader = null;
function takeLine() {
  const newline = pending.indexOf(10);
  if (newline >= 0) {
    const line = pending.slice(0, newline);
    pending = pending.slice(newline + 1);
    return line;
  }
  if (!inputEnded) return undefined;
  if (pending.length === 0) return null;
  const line = pending;
  pending = new Uint8Array(0);
  return line;
}
function addInput(bytes) {
  const joined = new Uint8Array(pending.length + bytes.length);
  joined.set(pending);
  joined.set(bytes, pending.length);
  pending = joined;
}

const host = {
  // The explanations point to the page's help (hover card, Référence tab).
  helpInPage: true,
  seconds() {
    return options.horloge ?? Math.floor(Date.now() / 1000);
  },
  pause(microseconds) {
    if (pausesTold++ < MAX_PAUSES_TOLD) pausesMade.push(microseconds);
    if (options.rapide || interruptPending) return undefined;
    // What was printed before the pause is on screen during it.
    flushOutput();
    return new Promise((resolve) => {
      const timer = setTimeout(done, microseconds / 1000);
      function done() {
        clearTimeout(timer);
        cutWait = null;
        resolve();
      }
      cutWait = done;
    });
  },
  takeInterrupt() {
    const pending = interruptPending;
    interruptPending = false;
    return pending ? 1 : 0;
  },
  readLine() {
    flushOutput();
    const line = takeLine();
    if (line !== undefined) return line;
    if (interruptPending) return "interrupted";
    postMessage({ type: "waiting" });
    return new Promise((resolve) => {
      wakeReader = () => {
        const next = takeLine();
        if (next === undefined) return;
        wakeReader = null;
        cutWait = null;
        resolve(next);
      };
      cutWait = () => {
        wakeReader = null;
        cutWait = null;
        resolve("interrupted");
      };
    });
  },
};

// The module for `compiled`, its runtime started and its file system ready.
function instantiate(compiled, prepareFiles) {
  return createKivo({
    kivoHost: host,
    thisProgram: "kivo",
    quit(status, toThrow) {
      throw toThrow;
    },
    instantiateWasm(imports, receive) {
      const instance = new WebAssembly.Instance(compiled, imports);
      receive(instance, compiled);
      return instance.exports;
    },
    preRun: [(Module) => prepareFiles(Module.FS)],
  });
}

// A worker is made ready ahead of its run (the page keeps a spare one), so that a
// run only writes its files and starts main.
let prepared = null;
function prepare(compiled, files = {}) {
  prepared = instantiate(compiled, (FS) => {
    FS.init(() => null, () => {}, () => {});
    for (const fd of [1, 2]) {
      const stream = FS.getStream(fd);
      // Decided at each write: the run's options come after the worker is prepared.
      const write = (bytes) => (fd === 2 && options ? (options.steps ? writeSteps : options.errorsApart ? writeErrors : writeBytes) : writeBytes)(bytes);
      stream.stream_ops = { ...stream.stream_ops, write: (_, buffer, offset, length) => (write(buffer.subarray(offset, offset + length)), length) };
    }
    writeFiles(FS, files);
  });
}
// Scripts name their modules relative to the project folder, as on a computer.
function writeFiles(FS, files) {
  for (const [name, text] of Object.entries(files)) {
    const path = `${HOME}/${name}`;
    FS.mkdirTree(path.slice(0, path.lastIndexOf("/")));
    // Bytes, or text through the browser's encoder (Emscripten's own encodes a
    // character at a time).
    FS.writeFile(path, typeof text === "string" ? encoder.encode(text) : text, { canOwn: true });
  }
}

// Milliseconds from the start message: the run's files written, then main run.
const timing = {};
function start(message) {
  options = message;
  timing.started = performance.now();
  timing.startedAt = performance.timeOrigin + timing.started;
  if (!prepared) prepare(message.module);
  prepared
    .then((Module) => {
      const FS = Module.FS;
      // The console is a terminal: Ctrl+C stops a statement, hints and explanations show.
      if (message.terminal) for (const fd of [0, 1, 2]) FS.getStream(fd).tty = {};
      writeFiles(FS, message.files);
      FS.chdir(HOME);
      timing.ready = performance.now() - timing.started;
      return Module.runMain(message.args);
    })
    .then(
      (status) => {
        flushOutput();
        timing.main = performance.now() - timing.started - timing.ready;
        timing.mainEndedAt = performance.timeOrigin + performance.now();
        postMessage({ type: "exit", status, timing });
      },
      (error) => {
        flushOutput();
        postMessage({ type: "error", message: String(error && error.message ? error.message : error) });
      },
    );
}

// The editor's tools: one module that runs no program and answers the checker's
// findings and the help, for as long as the page is open.
let tools = null;
function startTools(message) {
  options = {};
  instantiate(message.module, (FS) => {
    FS.init(() => null, () => {}, () => {});
    FS.mkdirTree(HOME);
    FS.chdir(HOME);
  }).then((Module) => {
    tools = Module;
    postMessage({ type: "tools-ready" });
  });
}
// The files beside the one checked, as a run would have them.
let toolFiles = new Map();
function placeFiles(files) {
  const FS = tools.FS;
  for (const name of toolFiles.keys()) if (!(name in files)) FS.unlink(`${HOME}/${name}`);
  for (const [name, text] of Object.entries(files)) {
    if (toolFiles.get(name) === text) continue;
    const path = `${HOME}/${name}`;
    FS.mkdirTree(path.slice(0, path.lastIndexOf("/")));
    FS.writeFile(path, encoder.encode(text));
  }
  toolFiles = new Map(Object.entries(files));
}
// A class to grade: its files under `folder` as they came (bytes, Latin-1 ones too),
// what was there before removed.
function placeTree(folder, files) {
  const FS = tools.FS;
  const remove = (path) => {
    for (const name of FS.readdir(path)) {
      if (name === "." || name === "..") continue;
      const inner = `${path}/${name}`;
      if (FS.isDir(FS.lstat(inner).mode)) {
        remove(inner);
        FS.rmdir(inner);
      } else FS.unlink(inner);
    }
  };
  FS.mkdirTree(folder);
  remove(folder);
  for (const [name, bytes] of Object.entries(files)) {
    const path = `${folder}/${name}`;
    FS.mkdirTree(path.slice(0, path.lastIndexOf("/")));
    FS.writeFile(path, bytes);
  }
}
function answerTools(message) {
  let answer = null;
  try {
    if (message.type === "check") {
      placeFiles(message.files);
      // The length in bytes, so that the checker reads past a NUL as it does on the disk.
      answer = tools.ccall("kivo_page_check", "string", ["string", "string", "number"],
                           [message.name, message.text, encoder.encode(message.text).length]);
    } else if (message.type === "texts") {
      answer = tools.ccall("kivo_page_texts", "string", ["string", "number"], [message.text, message.module ? 1 : 0]);
    } else if (message.type === "exercise") {
      // A file for the native reader: the bytes as given (a text or a file's bytes),
      // and no size limit of the call's own.
      const path = "/tmp/kivo-exercice.kex";
      tools.FS.writeFile(path, message.bytes ?? encoder.encode(message.text));
      answer = tools.ccall("kivo_page_exercise_file", "string", ["string"], [path]);
      tools.FS.unlink(path);
    } else if (message.type === "ending") {
      answer = tools.ccall("kivo_page_ending", "string", ["string", "number", "number"], [message.text, message.passed, message.failures]);
    } else if (message.type === "distribute") {
      answer = tools.ccall("kivo_page_distribute", "string", ["string"], [message.text]);
    } else if (message.type === "handin") {
      const m = message;
      answer = tools.ccall("kivo_page_handin", "string", ["string", "string", "string", "string", "string", "string", "string", "number", "number"],
        [m.text, m.key, m.pupil, m.program, m.modules, m.date, m.lastCheck, m.checks, m.hints]);
    } else if (message.type === "class") {
      placeTree("/corriger", message.files);
      placeTree("/archives", message.archives ?? {});
      answer = tools.ccall("kivo_page_class", "string", ["string", "string"], [message.text, message.roots]);
    } else if (message.type === "class-report") {
      if (message.results) placeTree("/resultats", message.results);
      answer = tools.ccall("kivo_page_class_report", "string", ["string", "string", "string", "string"], [message.text, message.roots, message.ends, message.kind]);
    } else if (message.type === "difference") {
      answer = tools.ccall("kivo_page_difference", "string", ["string", "array", "number"], [message.expected, message.obtained, message.obtained.length]);
    } else {
      answer = tools.ccall("kivo_page_help", "string", ["string"], [message.name]);
    }
  } catch (error) {
    answer = null;
  }
  postMessage({ type: "answer", id: message.id, answer });
}

// The warm-up runs: the statements learners write most, then a loop; plainly, as a
// script runs, then with the explanations on, as "Exécuter" runs (fewer rounds: each
// line is also checked).
function warmUpScript(rounds) {
  const lines = ["ki.for(i, 1, 500)"];
  for (let i = 1; i <= rounds; i++) {
    lines.push(`ki.variable n = ${i}`, "ki.variable nom = 'Lea'", "ki.math(n * 3)", "ki.if(n > 10)",
      "ki.alors {", "ki.console('Bonjour')", "}", "ki.autre {", "}", "ki.console('Tour' + n + nom)");
  }
  return `${lines.join("\n")}\n`;
}
function warmUp(message) {
  prepare(message.module);
  options = { rapide: true, warm: true };
  prepared
    .then((Module) => {
      writeFiles(Module.FS, { "chauffe.ki": warmUpScript(message.explain ? 1000 : 5000) });
      Module.FS.chdir(HOME);
      return Module.runMain([...(message.explain ? ["--expliquer"] : []), "--rapide", "chauffe.ki"]);
    })
    .finally(() => postMessage({ type: "warm" }));
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === "warm") {
    warmUp(message);
  } else if (message.type === "prepare") {
    prepare(message.module, message.files);
  } else if (message.type === "tools") {
    startTools(message);
  } else if (["check", "help", "texts", "exercise", "difference", "ending", "distribute", "handin", "class", "class-report"].includes(message.type)) {
    answerTools(message);
  } else if (message.type === "start") {
    if (message.input !== undefined) {
      addInput(message.input);
      inputEnded = true;
    }
    start(message);
  } else if (message.type === "input") {
    addInput(message.bytes);
    if (wakeReader) wakeReader();
  } else if (message.type === "interrupt") {
    interruptPending = true;
    if (cutWait) cutWait();
  } else if (message.type === "eof") {
    inputEnded = true;
    if (wakeReader) wakeReader();
  }
};
