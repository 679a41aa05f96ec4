// What the browser suites share: Debian's Chromium headless through puppeteer-core,
// with a profile of its own, and the ok/ÉCHEC lines with their closing count.
import puppeteer from "puppeteer-core";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

// KIVO_CHROMIUM, else chromium (or chromium-browser) on PATH.
function findChromium() {
  if (process.env.KIVO_CHROMIUM) return process.env.KIVO_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error("Chromium introuvable (installez le paquet chromium ou indiquez KIVO_CHROMIUM)");
}

// The page as a browser without JavaScript promise integration sees it: it then
// takes its Asyncify build.
export function withoutJspi(page) {
  return page.evaluateOnNewDocument(() => {
    delete WebAssembly.Suspending;
    delete WebAssembly.promising;
  }).then(() => page);
}

// KIVO_SANS_JSPI=1: every page opened as in a browser without JSPI.
function everyPageWithoutJspi(browser) {
  const patch = (context) => {
    const newPage = context.newPage.bind(context);
    context.newPage = async (...rest) => withoutJspi(await newPage(...rest));
    return context;
  };
  const create = browser.createBrowserContext.bind(browser);
  browser.createBrowserContext = async (...rest) => patch(await create(...rest));
  patch(browser.defaultBrowserContext());
  browser.newPage = () => browser.defaultBrowserContext().newPage();
}

// The browser, and close(), which also removes its profile.
export async function launchChromium() {
  const profile = mkdtempSync(join(tmpdir(), "kivo-chromium-"));
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`, "--window-size=1400,900"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: findChromium(), ignoreDefaultArgs: true, args, protocolTimeout: 60000 });
  if (process.env.KIVO_SANS_JSPI === "1") everyPageWithoutJspi(browser);
  return {
    browser,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// check(name, ok, detail) prints one line; end(suite) prints "suite: N passed, N failed"
// and exits 1 when something failed or nothing was checked.
export function checks() {
  let passed = 0;
  let failed = 0;
  return {
    check(name, ok, detail = "") {
      if (ok) passed++;
      else failed++;
      console.log(`${ok ? "ok  " : "ÉCHEC"} ${name}${detail ? ` — ${detail}` : ""}`);
    },
    end(suite) {
      console.log(`${suite}: ${passed} passed, ${failed} failed`);
      process.exit(failed === 0 && passed > 0 ? 0 : 1);
    },
  };
}
