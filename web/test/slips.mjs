// The table of beginners' slips (tests/slips/slips.txt, its format in its header) read by
// the page's own lint: the checker compiled into the page (kivo_page_check, what the
// editor's marks show) says each slip at its line with a word of its cause and the
// advice, and the script with every advice in place gets no mark at all.
//   node web/test/slips.mjs BUILD_WEB SLIPS_TXT
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";

const [buildWeb, table] = process.argv.slice(2).map((arg) => arg && resolve(arg));
if (!table) {
  console.error("usage: node slips.mjs BUILD_WEB SLIPS_TXT");
  process.exit(2);
}

// "\xHH" is the byte HH; every other character is written as UTF-8.
function bytes(line) {
  const out = [];
  for (const piece of line.split(/(\\x[0-9A-Fa-f]{2})/)) {
    if (/^\\x[0-9A-Fa-f]{2}$/.test(piece)) out.push(Number.parseInt(piece.slice(2), 16));
    else out.push(...Buffer.from(piece, "utf8"));
  }
  return out;
}

function readTable(text) {
  const entries = [];
  for (const raw of text.split("\n")) {
    if (raw === "" || raw.startsWith("#")) continue;
    const match = /^(==|in:|slip:|stdin:|cause:|fix:|says:) ?(.*)$/.exec(raw);
    if (!match) throw new Error(`line not understood: ${raw}`);
    const [, key, value] = match;
    if (key === "==") {
      entries.push({ title: value, lines: [], slips: [] });
      continue;
    }
    const entry = entries.at(-1);
    const slip = entry.slips.at(-1);
    if (key === "in:") entry.lines.push(value);
    else if (key === "slip:") {
      entry.lines.push(value);
      entry.slips.push({ line: entry.lines.length, cause: "", fix: [], hasFix: false, says: "" });
    } else if (key === "cause:") slip.cause = value;
    else if (key === "fix:") {
      slip.hasFix = true;
      if (value !== "") slip.fix.push(value);
    } else if (key === "says:") slip.says = value;
  }
  return entries;
}

function script(entry, fixed) {
  return entry.lines.flatMap((line, i) => {
    const slip = entry.slips.find((s) => s.line === i + 1);
    return fixed && slip ? slip.fix : [line];
  });
}

const require = createRequire(import.meta.url);
const createKivo = require(join(buildWeb, "kivo.js"));
const tools = await createKivo({ wasmBinary: readFileSync(join(buildWeb, "kivo.wasm")), noInitialRun: true, kivoHost: {}, print() {}, printErr() {} });
function findings(lines) {
  const text = lines.flatMap((line) => [...bytes(line), 10]);
  const answer = tools.ccall("kivo_page_check", "string", ["string", "array", "number"], ["programme.ki", [...text, 0], text.length]);
  return JSON.parse(answer).findings.filter((f) => f.file === "programme.ki");
}

let passed = 0;
const failed = [];
for (const entry of readTable(readFileSync(table, "utf8"))) {
  const marks = findings(script(entry, false));
  for (const slip of entry.slips) {
    const said = marks.filter((f) => f.line === slip.line).map((f) => f.message);
    const advice = (message) => (slip.says ? message.includes(slip.says) : slip.fix.every((fix) => message.includes(fix)));
    if (said.some((message) => message.includes(slip.cause) && advice(message))) passed++;
    else failed.push(`${entry.title}, ligne ${slip.line} : ${JSON.stringify(said)}`);
  }
  if (entry.slips.every((slip) => slip.hasFix)) {
    const left = findings(script(entry, entry.slips.length > 0));
    if (left.length === 0) passed++;
    else failed.push(`${entry.title}, conseils suivis : ${JSON.stringify(left.map((f) => `${f.line}: ${f.message}`))}`);
  }
}
for (const failure of failed) console.log(`ÉCHEC ${failure}`);
console.log(`fautes dans la page: ${passed} passed, ${failed.length} failed`);
process.exit(failed.length === 0 && passed > 0 ? 0 : 1);
