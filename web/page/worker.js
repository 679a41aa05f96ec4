// The interpreter's host inside a Web Worker (appended to Emscripten's glue, which
// defines createKivo). One worker runs one program: the page ends it to stop a
// run at once, and starts a fresh one for the next run.
"use strict";

const HOME = "/home/web_user";
let options = null;

// Output goes to the page in chunks: at each pause, each read, the end, or when full.
// The interpreter's writes land here whole (not a call per byte).
const outBuffer = new Uint8Array(64 * 1024);
let outLength = 0;
function flushOutput() {
  if (outLength === 0) return;
  const bytes = outBuffer.slice(0, outLength);
  outLength = 0;
  postMessage({ type: "out", bytes }, [bytes.buffer]);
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
  seconds() {
    return options.horloge ?? Math.floor(Date.now() / 1000);
  },
  pause(microseconds) {
    flushOutput();
    postMessage({ type: "pause", microseconds });
    if (options.rapide || interruptPending) return undefined;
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

function start(message) {
  options = message;
  createKivo({
    kivoHost: host,
    thisProgram: "kivo",
    quit(status, toThrow) {
      throw toThrow;
    },
    instantiateWasm(imports, receive) {
      const instance = new WebAssembly.Instance(message.module, imports);
      receive(instance, message.module);
      return instance.exports;
    },
    preRun: [
      (Module) => {
        const FS = Module.FS;
        FS.init(() => null, () => {}, () => {});
        for (const fd of [1, 2]) {
          const stream = FS.getStream(fd);
          stream.stream_ops = { ...stream.stream_ops, write: (_, buffer, offset, length) => (writeBytes(buffer.subarray(offset, offset + length)), length) };
        }
        // The console is a terminal: Ctrl+C stops a statement, hints and explanations show.
        if (message.terminal) for (const fd of [0, 1, 2]) FS.getStream(fd).tty = {};
        // Scripts name their modules relative to the project folder, as on a computer.
        for (const [name, text] of Object.entries(message.files)) {
          const path = `${HOME}/${name}`;
          const folder = path.slice(0, path.lastIndexOf("/"));
          FS.mkdirTree(folder);
          FS.writeFile(path, text);
        }
        FS.chdir(HOME);
      },
    ],
  })
    .then((Module) => Module.runMain(message.args))
    .then(
      (status) => {
        flushOutput();
        postMessage({ type: "exit", status });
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
  createKivo({
    kivoHost: host,
    thisProgram: "kivo",
    quit(status, toThrow) {
      throw toThrow;
    },
    instantiateWasm(imports, receive) {
      const instance = new WebAssembly.Instance(message.module, imports);
      receive(instance, message.module);
      return instance.exports;
    },
    preRun: [
      (Module) => {
        Module.FS.init(() => null, () => {}, () => {});
        Module.FS.mkdirTree(HOME);
        Module.FS.chdir(HOME);
      },
    ],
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
    FS.writeFile(path, text);
  }
  toolFiles = new Map(Object.entries(files));
}
function answerTools(message) {
  let answer = null;
  try {
    if (message.type === "check") {
      placeFiles(message.files);
      answer = tools.ccall("kivo_page_check", "string", ["string", "string"], [message.name, message.text]);
    } else {
      answer = tools.ccall("kivo_page_help", "string", ["string"], [message.name]);
    }
  } catch (error) {
    answer = null;
  }
  postMessage({ type: "answer", id: message.id, answer });
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === "tools") {
    startTools(message);
  } else if (message.type === "check" || message.type === "help") {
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
