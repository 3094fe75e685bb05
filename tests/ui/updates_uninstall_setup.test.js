// The Updates card, the install card, the setup window and the uninstall card in a real browser, on a small
// install root of the test's own: a stand-in front end whose update prints the update's progress lines and
// writes the new version into its own file, the build's kv_install and uninstaller, and a stand-in full
// installer. The update ends in a restart: the test server exits on it, the test starts it again on the same
// port, and the page reloads by itself once the server answers at the new version.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { spawn, execFileSync } = require("node:child_process");
const crypto = require("node:crypto");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const h = require("./harness");

const FEED = path.join(h.BUILD, "standins", "update-feed", "update-feed");
const EPISODE = path.join(h.BUILD, "src", "episode", "episode");
const KV_INSTALL = path.join(h.BUILD, "src", "episode", "kv_install");
const UNINSTALL = path.join(h.BUILD, "src", "install", "uninstall");
const SMI_DIR = path.join(h.BUILD, "standins", "nvidia-smi");
const STATIC = path.join(__dirname, "..", "..", "src", "ui", "static");

const skip = h.missing() ||
  [FEED, EPISODE, KV_INSTALL, UNINSTALL].filter((f) => !fs.existsSync(f)).map((f) => `${f} is not built`).join(", ");
if (skip) console.log(`# page tests skipped: ${skip}`);

async function until(f, seconds = 180, what = "the condition") {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const v = await f();
    if (v) return v;
    if (Date.now() > end) throw new Error(`waited ${seconds} s for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The stand-in front end: `update` prints the update's progress lines and puts the new version in its own
// file; every other command goes to the build's own front end. The shell never reaches the version line.
function frontEnd(version) {
  return `#!/bin/sh
[ "$1" = "--config" ] && shift 2
if [ "$1" = "update" ]; then
  echo '@@KV {"event": "rule", "title": "UPDATE TO 9.0  (downloading and checking)"}'
  for n in 20 40 60 80 100; do
    echo "@@KV {\\"event\\": \\"download\\", \\"label\\": \\"korvane-9.0.zip\\", \\"done\\": $n, \\"total\\": 100}"
    sleep 0.6
  done
  echo '@@KV not a json line'
  echo "  Copying the new files into place"
  sed -i 's/^VERSION = "[^"]*"/VERSION = "9.0"/' "$0"
  echo '@@KV {"event": "update_done", "version": "9.0"}'
  exit 0
fi
exec "${EPISODE}" "$@"
exit 0
VERSION = "${version}"
`;
}

// The full installer of the root: its bars, then the end.
const INSTALLER = `#!/bin/sh
echo '@@KV {"event": "rule", "title": "installing what this machine needs"}'
for n in 1 2 3; do
  echo "@@KV {\\"event\\": \\"step\\", \\"label\\": \\"step $n\\", \\"done\\": $n, \\"total\\": 3}"
  sleep 1
done
echo "setting up in $PWD"
echo '@@KV {"event": "install_done", "ready": true}'
`;

test("updates, the install card, the setup window and the uninstall", { skip: skip || false, timeout: h.TEST_LIMIT }, async (t) => {
  const started = [];
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kv-ui-updates-"));
  try {
    // The root: program/ is the product folder the server runs, install/ holds the installers.
    const root = path.join(dir, "root");
    const program = path.join(root, "program");
    fs.mkdirSync(path.join(root, "install"), { recursive: true });
    fs.cpSync(STATIC, path.join(program, "static"), { recursive: true });
    fs.writeFileSync(path.join(program, "episode"), frontEnd("1.0"), { mode: 0o755 });
    fs.copyFileSync(KV_INSTALL, path.join(program, "kv_install"));
    fs.chmodSync(path.join(program, "kv_install"), 0o755);
    fs.copyFileSync(UNINSTALL, path.join(root, "install", "uninstall"));
    fs.chmodSync(path.join(root, "install", "uninstall"), 0o755);
    fs.writeFileSync(path.join(root, "install", "install"), INSTALLER, { mode: 0o755 });
    // Package tools that report everything installed.
    const bin = path.join(dir, "bin");
    fs.mkdirSync(bin);
    fs.writeFileSync(path.join(bin, "dpkg-query"), `#!/bin/sh\nshift 2\nfor p in "$@"; do printf '%s\\tii \\n' "$p"; done\n`,
                     { mode: 0o755 });
    fs.writeFileSync(path.join(bin, "apt-get"), "#!/bin/sh\nexit 0\n", { mode: 0o755 });

    // The feed with a signed 9.0, and its throwaway key trusted by the server.
    const key = path.join(dir, "key.pem");
    execFileSync(FEED, ["keygen", "--out", key]);
    const n = Buffer.from(crypto.createPrivateKey(fs.readFileSync(key)).export({ format: "jwk" }).n, "base64url")
      .toString("hex").replace(/^0+/, "");
    const feedRoot = path.join(dir, "feed");
    fs.mkdirSync(feedRoot);
    const ready = path.join(dir, "feed.url");
    const feed = spawn(FEED, ["serve", "--root", feedRoot, "--port", "0", "--ready", ready], { stdio: "ignore" });
    started.push({ proc: feed });
    await until(() => fs.existsSync(ready) && fs.readFileSync(ready, "utf8"), undefined, "the feed's ready file");
    const feedUrl = fs.readFileSync(ready, "utf8");
    const tree = path.join(dir, "tree");
    fs.mkdirSync(path.join(tree, "program"), { recursive: true });
    fs.writeFileSync(path.join(tree, "program", "episode"), '\nVERSION = "9.0"\n');
    execFileSync(FEED, ["release", "--key", key, "--tree", tree, "--version", "9.0", "--out", feedRoot,
                        "--base", feedUrl, "--notes", "quieter footage", "--date", "2026-12-20"]);

    const ws = path.join(dir, "ws");
    const serve = (extra = []) => h.startServer(["--product-dir", program, "--update-key", n, ...extra], {
      dir,
      settings: () => ({ workspace: ws, install_root: root, credentials_file: path.join(dir, "keys", "credentials.json") }),
      env: () => ({
        PATH: `${bin}:${SMI_DIR}:/usr/bin:/bin`,
        EPISODE_UPDATE_URL: feedUrl + "/version.json",
        EPISODE_UPDATE_STAMP: path.join(dir, "update_check.json"),
        EPISODE_NO_UPDATE_CHECK: "",
        EPISODE_CONFIG: "",
        PEXELS_API_KEY: "",
        PIXABAY_API_KEY: "",
        // No library answers: the keys are saved unchecked.
        KV_STOCK_PEXELS_URL: "https://127.0.0.1:9",
        KV_STOCK_PIXABAY_URL: "https://127.0.0.1:9",
      }),
    });
    let server = await serve();
    started.push({ proc: server.proc });
    // The page follows jobs and the restart through the job and state routes.
    for (const route of ["job?id=none", "state"]) {
      const a = await (await fetch(`${server.url}/api/${route}`)).json();
      if (a.error && a.error.what.startsWith("there is nothing at")) {
        t.skip(`this build has no ${a.error.what.slice(20)} route yet`);
        return;
      }
    }
    const browser = await h.launch();
    started.unshift(browser);
    const page = await browser.newPage();
    await page.setViewport({ width: 1100, height: 1500 });

    // ---- the Updates card with a newer version ----
    await page.goto(server.url + "/#/setup", { waitUntil: "load" });
    await page.waitForSelector("#setup-update-check", { timeout: h.WAIT });
    await page.click("#setup-update-check");
    await page.waitForSelector("#setup-update-run", { timeout: h.WAIT });
    assert.strictEqual(await page.$eval("#setup-update-run", (e) => e.textContent), "Update to 9.0");
    assert.strictEqual(await page.$eval("#setup-updates .current", (e) => e.textContent), "This is version 1.0.");
    assert.strictEqual(await page.$eval("#setup-updates .latest", (e) => e.textContent), "Newest: 9.0 (2026-12-20)");
    assert.strictEqual(await page.$eval("#setup-updates .notes", (e) => e.textContent), "quieter footage");
    await h.screenshot(page, "updates-card");

    // Update: the download bar moves, the job ends "done", the restart is asked.
    await page.evaluate(() => { window.beforeRestart = true; });
    await page.click("#setup-update-run");
    const bar = '#setup-updates .kv-bar[data-label="korvane-9.0.zip"]';
    await page.waitForSelector(bar, { timeout: h.WAIT });
    const first = Number(await page.$eval(bar, (e) => e.dataset.done));
    await page.waitForFunction((b) => Number(document.querySelector(b).dataset.done) === 100, { timeout: h.WAIT }, bar);
    assert.ok(first < 100, `the bar moved from ${first}`);
    await page.waitForFunction(() => document.querySelector("#setup-updates .update-job").dataset.state === "done",
                               { timeout: h.WAIT });
    const job = await page.$eval("#setup-updates .update-job", (e) => ({
      title: e.querySelector(".job-title").textContent, rule: e.querySelector(".rule").textContent,
      end: e.querySelector(".kv-end").textContent, log: e.querySelector(".job-log").textContent }));
    assert.strictEqual(job.title, "updating to 9.0");
    assert.strictEqual(job.rule, "UPDATE TO 9.0  (downloading and checking)");
    assert.strictEqual(job.end, "Version 9.0 is in place.");
    assert.strictEqual(job.log, "@@KV not a json line\n  Copying the new files into place\n");
    // The test server exits on the restart; started again at the new version, the page reloads by itself.
    await until(() => server.proc.exitCode !== null, undefined, "the server to end on the restart");
    server = await serve(["--port", String(server.port)]);
    started.push({ proc: server.proc });
    await page.waitForFunction(() => window.beforeRestart === undefined, { timeout: h.WAIT });
    await page.waitForFunction(() => {
      const c = document.querySelector("#setup-updates .current");
      return c && c.textContent === "This is version 9.0.";
    }, { timeout: h.WAIT });

    // ---- the install card's check, followed to its end ----
    await page.click("#setup-install-check");
    await page.waitForFunction(() => {
      const j = document.querySelector("#setup-install .install-job");
      return j && j.dataset.state && j.dataset.state !== "running";
    }, { timeout: h.WAIT });
    const check = await page.$eval("#setup-install .install-job", (e) => ({
      state: e.dataset.state, title: e.querySelector(".job-title").textContent, log: e.querySelector(".job-log").textContent }));
    // The check only looks: with no narrator clip and no stock key yet it ends as not ready, and says so.
    assert.strictEqual(check.state, "failed", check.log);
    assert.strictEqual(check.title, "checking what is installed");
    assert.match(check.log, /^kv_install: \d+ to do: .*stock key$/m);
    await page.$eval("#setup-install", (e) => e.scrollIntoView());
    await h.screenshot(page, "install-check");

    // ---- the setup window: the form, the keys and a workspace, the installer's bars to "done" ----
    await page.goto(server.url + "/#/install", { waitUntil: "load" });
    await page.waitForSelector("#install-go", { timeout: h.WAIT });
    assert.deepStrictEqual(await page.$$eval("#install-window input.key-box", (l) => l.map((i) => i.type)),
                           ["password", "password"]);
    await h.screenshot(page, "setup-window");
    const PEXELS = "PexelsKey0123456789abcdefXYZ";
    const films = path.join(dir, "films");
    await page.type("#install-key-pexels", PEXELS);
    await page.click("#install-workspace", { clickCount: 3 });
    await page.type("#install-workspace", films);
    await page.click("#install-go");
    const stepBar = '#install-window .kv-bar[data-key="step"]';
    await page.waitForSelector(stepBar, { timeout: h.WAIT });
    const firstStep = Number(await page.$eval(stepBar, (e) => e.dataset.done));
    await page.waitForFunction(() => {
      const j = document.querySelector("#install-window .install-job");
      return j && j.dataset.state === "done";
    }, { timeout: h.WAIT });
    const setupJob = await page.$eval("#install-window .install-job", (e) => ({
      title: e.querySelector(".job-title").textContent,
      bars: [...e.querySelectorAll(".kv-bar")].map((b) => b.dataset.label + " " + b.dataset.done + "/" + b.dataset.total),
      end: e.querySelector(".kv-end").textContent, log: e.querySelector(".job-log").textContent }));
    assert.strictEqual(setupJob.title, "setting up this machine");
    assert.deepStrictEqual(setupJob.bars, ["step 3 3/3"]);
    assert.ok(firstStep < 3, `the bar moved from ${firstStep}`);
    assert.strictEqual(setupJob.end, "Everything is in place.");
    assert.strictEqual(setupJob.log, `setting up in ${root}\n`);
    assert.strictEqual(await page.$eval("#install-key-pexels", (e) => e.value), "");
    assert.ok(!(await page.content()).includes(PEXELS), "the key is not on the page");
    assert.ok(fs.statSync(films).isDirectory());
    await h.screenshot(page, "setup-window-done");
    // A root whose record says it ended READY: the window says so instead of the form.
    fs.writeFileSync(path.join(root, "install_state.json"), JSON.stringify({ doctor_exit: 0, last_run: "2026-12-27 17:30:00" }));
    await page.reload({ waitUntil: "load" });
    await page.waitForSelector("#install-window .install-done", { timeout: h.WAIT });
    assert.strictEqual(await page.$eval("#install-window .install-done", (e) => e.textContent),
                       "This machine is already set up (2026-12-27 17:30:00)");
    assert.strictEqual(await page.$("#install-go"), null);

    // ---- without an uninstaller: the card names the films' folders as the buyer's, apart from the program ----
    fs.mkdirSync(ws, { recursive: true });
    const uninstaller = path.join(root, "install", "uninstall");
    fs.renameSync(uninstaller, uninstaller + ".away");
    await page.goto(server.url + "/#/uninstall", { waitUntil: "load" });
    await page.waitForSelector("#uninstall-card .uninstall-by-hand", { timeout: 30000 });
    assert.strictEqual(await page.$eval("#uninstall-card .uninstall-by-hand", (e) => e.textContent),
                       `delete the folder ${root} by hand - it holds only the program; your films are in ${ws} and ` +
                       `${path.join(ws, "FINISHED FILMS")}, which are not part of the program: keep those`);
    await h.screenshot(page, "uninstall-by-hand");
    fs.renameSync(uninstaller + ".away", uninstaller);
    await page.goto(server.url + "/#/setup", { waitUntil: "load" });

    // ---- the uninstall card of the root ----
    await page.goto(server.url + "/#/uninstall", { waitUntil: "load" });
    await page.waitForSelector("#uninstall-card .uninstall-what", { timeout: h.WAIT });
    assert.match(await page.$eval("#uninstall-card .uninstall-what", (e) => e.textContent),
                 new RegExp(`^The program in ${root} goes: [0-9.]+ [KM]B\\.$`));
    await h.screenshot(page, "uninstall-card");
    await h.stop([{ proc: server.proc }]);

    // ---- the uninstall dialog: the card alone; a confirmed press removes the program once the server ended ----
    server = await serve(["--uninstall-only"]);
    started.push({ proc: server.proc });
    await page.goto(server.url + "/", { waitUntil: "load" });
    await page.waitForSelector("#uninstall-run", { timeout: h.WAIT });
    assert.ok(await page.$eval("body", (b) => b.classList.contains("solo")));
    assert.ok(await page.$eval("#topbar", (e) => getComputedStyle(e).display === "none"));
    assert.strictEqual(await page.$eval("#uninstall-card .uninstall-films", (e) => e.textContent),
                       `your films stay in ${ws}`);
    await h.screenshot(page, "uninstall-dialog");
    await page.click("#uninstall-run");
    assert.strictEqual(await page.$eval("#uninstall-run", (e) => e.textContent), "Press again to uninstall");
    assert.ok(fs.existsSync(program), "one press removes nothing");
    await page.click("#uninstall-run");
    await page.waitForFunction(() => document.querySelector("#uninstall-card .uninstall-said").textContent ===
                               "Korvane is being removed - this window closes", { timeout: h.WAIT });
    await until(() => server.proc.exitCode !== null, undefined, "the server to end");
    await until(() => !fs.existsSync(program) && !fs.existsSync(path.join(root, "install")), undefined,
                "the program folder to be removed");
    assert.ok(fs.existsSync(ws), "the films stay");
  } finally {
    await h.stop(started);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
