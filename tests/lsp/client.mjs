// A plain client of the base protocol for the tests: frames, matches answers to
// requests by id, keeps notifications, and can send raw bytes.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

// With KIVO_LSP_RECORD=folder, each client's bytes sent are kept there (the fuzz seeds).
let recorded = 0;

export class Client {
  constructor(kivo, { cwd, args = ['--lsp'] } = {}) {
    this.process = spawn(kivo, args, { cwd, stdio: ['pipe', 'pipe', 'pipe'] });
    this.buffer = Buffer.alloc(0);
    this.nextId = 1;
    this.pending = new Map();
    this.messages = [];  // everything received that answers no request of ours
    this.waiters = [];
    this.stderr = '';
    this.process.stdout.on('data', (chunk) => this.#receive(chunk));
    this.process.stderr.on('data', (chunk) => { this.stderr += chunk; });
    this.exited = new Promise((resolve) => this.process.on('exit', (code) => resolve(code)));
  }

  #receive(chunk) {
    this.buffer = Buffer.concat([this.buffer, chunk]);
    while (true) {
      const end = this.buffer.indexOf('\r\n\r\n');
      if (end < 0) return;
      const header = this.buffer.subarray(0, end).toString('latin1');
      const match = /^Content-Length: (\d+)$/m.exec(header);
      if (!match) throw new Error(`bad header from the server: ${header}`);
      const length = Number(match[1]);
      if (this.buffer.length < end + 4 + length) return;
      const message = JSON.parse(this.buffer.subarray(end + 4, end + 4 + length).toString('utf8'));
      this.buffer = this.buffer.subarray(end + 4 + length);
      if ('id' in message && this.pending.has(message.id) && !('method' in message)) {
        this.pending.get(message.id)(message);
        this.pending.delete(message.id);
      } else {
        this.messages.push(message);
        this.waiters = this.waiters.filter((waiter) => !waiter(message));
      }
    }
  }

  raw(bytes) {
    if (process.env.KIVO_LSP_RECORD) {
      this.record ??= path.join(process.env.KIVO_LSP_RECORD, `session-${process.pid}-${++recorded}`);
      fs.appendFileSync(this.record, bytes);
    }
    this.process.stdin.write(bytes);
  }

  send(message) {
    const body = Buffer.from(JSON.stringify(message), 'utf8');
    this.raw(Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]));
  }

  // The whole answer ({result} or {error}).
  request(method, params) {
    const id = this.nextId++;
    const answer = new Promise((resolve) => this.pending.set(id, resolve));
    this.send({ jsonrpc: '2.0', id, method, params });
    return answer;
  }

  notify(method, params) { this.send({ jsonrpc: '2.0', method, params }); }

  // The next message (not an answer to a request) that `accept` takes, received from now on
  // or already there and not yet taken. The wait is long because the sanitizer build on a loaded
  // machine answers a 5,000-line document in tens of seconds; the test-level timeout still bounds it.
  next(accept, timeout = 60000) {
    const index = this.messages.findIndex(accept);
    if (index >= 0) return Promise.resolve(this.messages.splice(index, 1)[0]);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('no such message from the server')), timeout);
      this.waiters.push((message) => {
        if (!accept(message)) return false;
        clearTimeout(timer);
        this.messages.splice(this.messages.indexOf(message), 1);
        resolve(message);
        return true;
      });
    });
  }

  diagnostics(uri, version) {
    return this.next((m) => m.method === 'textDocument/publishDiagnostics' && m.params.uri === uri &&
      (version === undefined || m.params.version === version));
  }

  close() { this.process.stdin.end(); return this.exited; }
}

export function frame(body) {
  const bytes = Buffer.from(body, 'utf8');
  return Buffer.concat([Buffer.from(`Content-Length: ${bytes.length}\r\n\r\n`), bytes]);
}
