// The pages `episode ui` opens at: the built front end started as `episode ui --no-browser` with --setup or
// --uninstall, its address read from the page log, and the page it names shown in a real browser.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const h = require("./harness");

const BUILD = process.env.KV_BINARY_DIR || path.resolve(__dirname, "../../build");
const EPISODE = path.join(BUILD, "src", "episode", "episode");

const skip = h.missing() || (fs.existsSync(EPISODE) ? "" : `the front end is not built (${EPISODE})`);
if (skip) console.log(`# page tests skipped: ${skip}`);

// Starts `episode ui --no-browser <words>` in a throwaway home; resolves {url, proc, dir} once the page log
// names the address (the port is the system's choice).
function startUi(words) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kv-ui-start-"));
  fs.mkdirSync(path.join(dir, "ws"));
  const settings = path.join(dir, "episode.config.json");
  fs.writeFileSync(settings, JSON.stringify({ workspace: path.join(dir, "ws") }));
  const env = { ...process.env, HOME: dir, LOCALAPPDATA: path.join(dir, "local") };
  delete env.EPISODE_GPU_GATE;
  const proc = spawn(EPISODE, ["ui", "--no-browser", "--port", "0", "--config", settings, ...words], {
    env,
    stdio: ["ignore", "ignore", "inherit"],
  });
  const log = path.join(dir, "local", "Korvane", "ui.log");
  return new Promise((resolve, reject) => {
    const timer = setInterval(() => {
      const text = fs.existsSync(log) ? fs.readFileSync(log, "utf8") : "";
      const m = text.match(/page at (http:\/\/127\.0\.0\.1:\d+\/) \(no window asked for\)/);
      if (m) {
        clearInterval(timer);
        resolve({ url: m[1], proc, dir });
      }
    }, 50);
    proc.on("exit", (code) => {
      clearInterval(timer);
      reject(new Error(`episode ui ended with ${code}`));
    });
  });
}

// The ids of the screens the page shows.
function shownScreens(page) {
  return page.$$eval(".screen", (all) => all.filter((s) => getComputedStyle(s).display !== "none").map((s) => s.id));
}

test("--setup opens at the install screen, --uninstall at the dialog", { skip: skip || false, timeout: h.TEST_LIMIT },
  async () => {
    const started = [];
    try {
      const browser = await h.launch();
      started.push(browser);

      const setup = await startUi(["--setup"]);
      started.push(setup);
      const page = await browser.newPage();
      await page.setViewport({ width: 1360, height: 920 });
      await page.goto(setup.url + "#/install", { waitUntil: "load" });
      // Shown, and drawn (the screenshot shows its card, not a screen still empty).
      await page.waitForFunction(() => document.querySelector("#screen-install.shown > *") !== null);
      assert.deepStrictEqual(await shownScreens(page), ["screen-install"]);
      assert.ok(!(await page.$eval("body", (e) => e.classList.contains("solo"))));
      await h.screenshot(page, "start-setup");

      const uninstall = await startUi(["--uninstall"]);
      started.push(uninstall);
      const dialog = await browser.newPage();
      await dialog.setViewport({ width: 760, height: 460 });
      await dialog.goto(uninstall.url + "#/uninstall", { waitUntil: "load" });
      assert.ok(await dialog.$eval("body", (e) => e.classList.contains("solo")));
      await dialog.waitForFunction(() => document.querySelector("#screen-uninstall.shown > *") !== null);
      assert.deepStrictEqual(await shownScreens(dialog), ["screen-uninstall"]);
      assert.strictEqual(await dialog.$eval("#topbar", (e) => getComputedStyle(e).display), "none");
      await h.screenshot(dialog, "start-uninstall");
    } finally {
      await h.stop(started);
    }
  });
