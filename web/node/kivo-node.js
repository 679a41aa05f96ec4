#!/usr/bin/env node
// The compiled interpreter under Node, with the arguments, streams and working
// directory of the native binary, so the black-box cases can run it unchanged.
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

const output = { 1: [], 2: [] };
function flush() {
  for (const fd of [1, 2]) {
    if (output[fd].length === 0) continue;
    const bytes = Buffer.from(output[fd]);
    output[fd] = [];
    let written = 0;
    while (written < bytes.length) written += fs.writeSync(fd, bytes, written);
  }
}
function writer(fd) {
  return (byte) => {
    if (byte === null || byte === undefined) return;
    output[fd].push(byte);
    if (output[fd].length >= 65536) flush();
  };
}

// Standard input is read as needed, one line at a time, so an interactive
// session sees each line when it asks for it.
const pending = [];
let inputEnded = false;
function readLine() {
  flush();
  const chunk = Buffer.alloc(4096);
  for (;;) {
    const newline = pending.indexOf(10);
    if (newline >= 0) return Uint8Array.from(pending.splice(0, newline + 1).slice(0, newline));
    if (inputEnded) {
      if (pending.length === 0) return null;
      return Uint8Array.from(pending.splice(0, pending.length));
    }
    let count = 0;
    try {
      count = fs.readSync(0, chunk, 0, chunk.length, null);
    } catch (error) {
      if (error.code === "EAGAIN") continue;
      // No readable standard input (closed or absent) is the end of input.
    }
    if (count === 0) inputEnded = true;
    for (let i = 0; i < count; i++) pending.push(chunk[i]);
  }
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
      const FS = Module.FS;
      // The environment of the process, as the native binary has it (NO_COLOR...).
      Object.assign(Module.ENV, process.env);
      FS.init(() => null, writer(1), writer(2));
      // The working directory is mounted at its own path, so relative and absolute names agree.
      const cwd = process.cwd();
      let at = "";
      for (const part of cwd.split("/").filter(Boolean)) {
        at += "/" + part;
        try {
          FS.mkdir(at);
        } catch (error) {
          // already there
        }
      }
      FS.mount(Module.NODEFS, { root: cwd }, cwd);
      FS.chdir(cwd);
    },
  ],
}).then((Module) => Module.runMain(process.argv.slice(2)))
  .then((status) => {
    flush();
    process.exitCode = status;
  })
  .catch((error) => {
    flush();
    console.error(error);
    process.exitCode = 70;
  });
