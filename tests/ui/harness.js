// The page tests' harness: the interface's test server on a free port with a throwaway workspace, Debian's
// chromium driven headless through puppeteer-core, screenshots under <build>/ui-screens. Everything it
// starts is stopped in `finally` by the caller through stop().
"use strict";
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const BUILD = process.env.KV_BINARY_DIR || path.resolve(__dirname, "../../build");
const SERVER = path.join(BUILD, "tests", "ui", "ui_test_server");
const CHROMIUM = "/usr/bin/chromium";
// Ceilings for a busy machine, never a measure of speed: a wait for the page (ms), and a whole test.
const WAIT = 180000;
const TEST_LIMIT = 840000;
// How often a wait for a function asks the page (ms).
const POLL = 100;

// Why the page tests cannot run here, or "" when they can.
function missing() {
  if (!fs.existsSync(CHROMIUM)) return `no browser at ${CHROMIUM} (scripts/setup.sh installs chromium)`;
  try {
    require.resolve("puppeteer-core");
  } catch (e) {
    return "puppeteer-core is not installed (scripts/test.sh runs npm ci in tests/ui)";
  }
  if (!fs.existsSync(SERVER)) return `the test server is not built (${SERVER})`;
  return "";
}

// Starts ui_test_server; resolves {url, port, proc, dir} once it says where it serves. `opts.settings(dir)`
// gives the settings to write (default: the workspace only), `opts.env(dir)` variables over the environment.
function startServer(extra = [], opts = {}) {
  const dir = opts.dir || fs.mkdtempSync(path.join(os.tmpdir(), "kv-ui-page-"));
  fs.mkdirSync(path.join(dir, "ws"), { recursive: true });
  const settings = path.join(dir, "episode.config.json");
  const values = opts.settings ? opts.settings(dir) : { workspace: path.join(dir, "ws") };
  fs.writeFileSync(settings, JSON.stringify(values));
  const proc = spawn(SERVER, ["--port", "0", "--config", settings, "--test-routes", ...extra], {
    // The server, and every helper server it starts, ends with this test (KV_STANDIN_OWNER).
    env: { ...process.env, HOME: dir, KV_STANDIN_OWNER: String(process.pid), ...(opts.env ? opts.env(dir) : {}) },
    stdio: ["ignore", "pipe", "inherit"],
  });
  return new Promise((resolve, reject) => {
    let text = "";
    // A ceiling for a busy machine, not a measure of speed.
    const timer = setTimeout(() => reject(new Error("the test server did not say where it serves within 3 minutes")), 180000);
    proc.stdout.on("data", (chunk) => {
      text += chunk;
      const m = text.match(/serving (http:\/\/127\.0\.0\.1:(\d+))/);
      if (m) {
        clearTimeout(timer);
        resolve({ url: m[1], port: Number(m[2]), proc, dir });
      }
    });
    proc.on("exit", (code) => reject(new Error(`the test server ended with ${code}`)));
  });
}

async function launch() {
  const puppeteer = require("puppeteer-core");
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args: ["--no-sandbox"] });
  // Every wait and load a test leaves without a limit of its own gets the tests' ceiling, not the library's
  // 30 s, which a loaded machine outlasts.
  const newPage = browser.newPage.bind(browser);
  browser.newPage = async (...args) => {
    const page = await newPage(...args);
    page.setDefaultTimeout(WAIT);
    page.setDefaultNavigationTimeout(WAIT);
    // A wait for a function asks the page afresh every 100 ms until it holds; a question the page cannot
    // answer yet (its element not drawn, its document still loading) is asked again. The library's own wait,
    // asked right after a reload on a loaded machine, went on waiting to its ceiling though what it waited
    // for had long been on the page. A wait that names its own way of looking (a change caught as it
    // happens) keeps the library's.
    const libraryWait = page.waitForFunction.bind(page);
    page.waitForFunction = async (fn, options, ...args) => {
      if (options && options.polling) return libraryWait(fn, options, ...args);
      const timeout = (options && options.timeout) || WAIT;
      const deadline = Date.now() + timeout;
      let last = "";
      for (;;) {
        // An answer that never comes is waited for no longer than the ceiling.
        const left = Math.max(deadline - Date.now(), POLL);
        let value;
        let ceiling;
        try {
          const ranOut = new Promise((r) => (ceiling = setTimeout(r, left)));
          value = await Promise.race([page.evaluate(fn, ...args), ranOut]);
        } catch (e) {
          last = String(e && e.message);
        } finally {
          // A ceiling left pending would hold the test's process open until it ran out.
          clearTimeout(ceiling);
        }
        if (value) return value;
        if (Date.now() > deadline)
          throw new Error(`Waiting failed: ${timeout}ms exceeded` + (last ? ` (the page last answered: ${last})` : ""));
        await new Promise((r) => setTimeout(r, POLL));
      }
    };
    return page;
  };
  return browser;
}

async function screenshot(page, name) {
  const dir = path.join(BUILD, "ui-screens");
  fs.mkdirSync(dir, { recursive: true });
  await page.screenshot({ path: path.join(dir, `${name}.png`) });
}

// Stops whatever was started; never throws.
async function stop(things) {
  for (const t of things) {
    try {
      if (!t) continue;
      if (t.close) await t.close();
      if (t.proc) {
        t.proc.kill("SIGTERM");
        await new Promise((r) => (t.proc.exitCode !== null ? r() : t.proc.on("exit", r)));
      }
      if (t.dir) fs.rmSync(t.dir, { recursive: true, force: true });
    } catch (e) {
      // a thing already gone
    }
  }
}

module.exports = { missing, startServer, launch, screenshot, stop, BUILD, WAIT, TEST_LIMIT };
