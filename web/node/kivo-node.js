#!/usr/bin/env node
// The compiled interpreter under Node, with the arguments, streams, file system and
// working directory of the native binary, so the black-box cases can run it unchanged.
// The clock, the pauses and their log follow the same variables as the tests'
// preload library: KIVO_TEST_TIME, KIVO_TEST_PAUSE_LOG, KIVO_TEST_CLOCK_FOLLOWS_PAUSES,
// KIVO_TEST_DRAWS (the draws, in order, then again from the first).
"use strict";
const fs = require("fs");
const path = require("path");
const createKivo = require(path.join(__dirname, "kivo.js"));

const env = process.env;
const testing = env.KIVO_TEST_PAUSE_LOG !== undefined || env.KIVO_TEST_TIME !== undefined;
let pausedMicroseconds = 0;
const dictatedDraws = (env.KIVO_TEST_DRAWS || "").split(/[\s,]+/).filter((word) => word !== "")
  .map((word) => Math.min(Math.max(Number.parseInt(word, 10) || 0, 0), 2147483647));
let nextDraw = 0;
let Kivo = null;

// Output: the interpreter's writes are kept whole and written in blocks. A failed
// write (a closed pipe, a full disk) is handed back to the interpreter as its errno,
// so it reports it in its own words and ends with status 1, as natively.
const ERRNO = { EPIPE: 64, ENOSPC: 51, EBADF: 8, EIO: 29, EAGAIN: 6, EFBIG: 22, EDQUOT: 19 };
const output = { 1: { bytes: Buffer.alloc(65536), length: 0 }, 2: { bytes: Buffer.alloc(65536), length: 0 } };
function writeAll(fd, bytes) {
  let written = 0;
  while (written < bytes.length) {
    try {
      written += fs.writeSync(fd, bytes, written, bytes.length - written);
    } catch (error) {
      if (error.code === "EAGAIN") continue;
      throw new Kivo.FS.ErrnoError(ERRNO[error.code] ?? ERRNO.EIO);
    }
  }
}
function flushFd(fd) {
  const out = output[fd];
  if (out.length === 0) return;
  const bytes = out.bytes.subarray(0, out.length);
  out.length = 0;
  writeAll(fd, bytes);
}
function flush() {
  for (const fd of [1, 2]) {
    try {
      flushFd(fd);
    } catch {
      // Reported by the interpreter at its next flush; nothing more to do here.
    }
  }
}
function write(fd, bytes) {
  const out = output[fd];
  if (out.length + bytes.length > out.bytes.length) {
    flushFd(fd);
    if (bytes.length > out.bytes.length) return writeAll(fd, bytes);
  }
  out.bytes.set(bytes, out.length);
  out.length += bytes.length;
}

// Standard input is read as needed into one growing buffer; a line is looked for
// only in the bytes not yet scanned, so a very long line costs its length, not its square.
let input = Buffer.alloc(65536);
let begin = 0;
let end = 0;
let scanned = 0;
let inputEnded = false;
function readMore() {
  if (end === input.length) {
    const kept = end - begin;
    const larger = kept * 2 > input.length ? Buffer.alloc(input.length * 2) : input;
    input.copy(larger, 0, begin, end);
    input = larger;
    scanned -= begin;
    begin = 0;
    end = kept;
  }
  for (;;) {
    let count = 0;
    try {
      count = fs.readSync(0, input, end, input.length - end, null);
    } catch (error) {
      if (error.code === "EAGAIN") continue;
      // No readable standard input (closed or absent) is the end of input.
    }
    if (count === 0) inputEnded = true;
    end += count;
    return;
  }
}
function take(count) {
  const bytes = Uint8Array.from(input.subarray(begin, begin + count));
  begin += count;
  scanned = Math.max(scanned, begin);
  return bytes;
}
// The next line without its newline, or null at end of input.
function readLine() {
  flush();
  for (;;) {
    const newline = input.subarray(0, end).indexOf(10, Math.max(scanned, begin));
    if (newline >= 0) {
      const line = take(newline - begin);
      begin += 1;
      scanned = begin;
      return line;
    }
    scanned = end;
    if (inputEnded) return begin === end ? null : take(end - begin);
    readMore();
  }
}
// Byte by byte, for the C library's own reads of standard input (kivo --verifier -).
function readByte() {
  if (begin === end && !inputEnded) readMore();
  if (begin === end) return null;
  return take(1)[0];
}

const host = {
  seconds() {
    if (!testing) return Math.floor(Date.now() / 1000);
    const fixed = env.KIVO_TEST_TIME !== undefined ? Number(env.KIVO_TEST_TIME) : 1700000000;
    const moved = env.KIVO_TEST_CLOCK_FOLLOWS_PAUSES !== undefined ? Math.floor(pausedMicroseconds / 1e6) : 0;
    return fixed + moved;
  },
  pause(microseconds) {
    flush();
    if (!testing) return new Promise((resolve) => setTimeout(resolve, microseconds / 1000));
    pausedMicroseconds += microseconds;
    if (env.KIVO_TEST_PAUSE_LOG) fs.appendFileSync(env.KIVO_TEST_PAUSE_LOG, `${microseconds}\n`);
    return undefined;
  },
  readLine,
  draw() {
    if (dictatedDraws.length === 0) return -1;
    const value = dictatedDraws[nextDraw];
    nextDraw = (nextDraw + 1) % dictatedDraws.length;
    return value;
  },
};

// The host's file system, as the native binary sees it: each top-level folder is
// mounted at its own path (not /dev and /proc, which stay the module's own).
function mountHost(FS, NODEFS) {
  for (const entry of fs.readdirSync("/", { withFileTypes: true })) {
    if (!entry.isDirectory() || entry.name === "dev" || entry.name === "proc") continue;
    const at = `/${entry.name}`;
    try {
      FS.mkdir(at);
    } catch {
      // already there (/tmp, /home)
    }
    FS.mount(NODEFS, { root: at }, at);
  }
}

const wasmPath = path.join(__dirname, "kivo.wasm");
createKivo({
  kivoHost: host,
  thisProgram: "kivo",
  noFSInit: true,
  quit(status, toThrow) {
    throw toThrow;
  },
  instantiateWasm(imports, receive) {
    const instance = new WebAssembly.Instance(new WebAssembly.Module(fs.readFileSync(wasmPath)), imports);
    receive(instance);
    return instance.exports;
  },
  preRun: [
    (Module) => {
      Kivo = Module;
      const FS = Module.FS;
      // The environment of the process, as the native binary has it (NO_COLOR...).
      Object.assign(Module.ENV, process.env);
      FS.init(readByte, () => {}, () => {});
      for (const fd of [1, 2]) {
        const stream = FS.getStream(fd);
        stream.stream_ops = { ...stream.stream_ops, write: (_, buffer, offset, length) => (write(fd, buffer.subarray(offset, offset + length)), length) };
      }
      mountHost(FS, Module.NODEFS);
      FS.chdir(process.cwd());
    },
  ],
})
  .then((Module) => Module.runMain(process.argv.slice(2)))
  .then((status) => {
    flush();
    process.exitCode = status;
  })
  .catch((error) => {
    flush();
    process.stderr.write(`kivo : erreur interne de la version WebAssembly : ${error && error.message ? error.message : error}\n`);
    process.exitCode = 70;
  });
