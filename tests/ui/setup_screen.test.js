// The Setup screen in a real browser: the machine card with its rows and fix queue, a Pexels key saved and
// shown only masked, "Get a free key" handing the sign-up page to the opener, and the narrator clip chosen
// through the picker with the consent box ticked.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");
const h = require("./harness");

const PEXELS = "PexelsKey0123456789abcdefXYZ";
const PEXELS_SIGNUP = "https://www.pexels.com/api/";
const LIBRARY = path.join(h.BUILD, "standins", "stock-library", "stock-library");
const SMI_DIR = path.join(h.BUILD, "standins", "nvidia-smi");

const skip = h.missing() || (fs.existsSync(LIBRARY) ? "" : `the stand-in library is not built (${LIBRARY})`);
if (skip) console.log(`# page tests skipped: ${skip}`);

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, "127.0.0.1", () => { const p = s.address().port; s.close(() => resolve(p)); });
  });
}

// A 16-bit mono WAV of `seconds` at 16 kHz.
function wav(seconds) {
  const data = Math.round(seconds * 16000) * 2;
  const b = Buffer.alloc(44 + data, 1);
  b.write("RIFF", 0); b.writeUInt32LE(36 + data, 4); b.write("WAVEfmt ", 8); b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20); b.writeUInt16LE(1, 22); b.writeUInt32LE(16000, 24); b.writeUInt32LE(32000, 28);
  b.writeUInt16LE(2, 32); b.writeUInt16LE(16, 34); b.write("data", 36); b.writeUInt32LE(data, 40);
  return b;
}

async function until(f, what, seconds = 180) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const v = await f();
    if (v) return v;
    if (Date.now() > end) throw new Error(`waited ${seconds} s for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

test("the Setup screen", { skip: skip || false, timeout: h.TEST_LIMIT }, async () => {
  const started = [];
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kv-ui-setup-"));
  try {
    // The stand-in stock library over TLS with its own authority.
    const libPort = await freePort();
    const cache = path.join(dir, "cache");
    const lib = spawn(LIBRARY, ["--port", String(libPort), "--cache", cache], { stdio: "ignore" });
    started.push({ proc: lib });
    const ca = path.join(cache, "tls", "ca.pem");
    await until(() => fs.existsSync(ca), "the stock library's authority file");
    // The opener records what it was given.
    const bin = path.join(dir, "bin");
    fs.mkdirSync(bin);
    const opened = path.join(dir, "opened.txt");
    fs.writeFileSync(path.join(bin, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$@" >> '${opened}'\nexit 0\n`,
                     { mode: 0o755 });
    const clips = path.join(dir, "clips");
    fs.mkdirSync(clips);
    fs.writeFileSync(path.join(clips, "narrator.wav"), wav(12));

    const server = await h.startServer([], {
      dir,
      settings: (d) => ({ workspace: path.join(d, "ws"), credentials_file: path.join(d, "keys", "credentials.json") }),
      env: () => ({
        PATH: `${SMI_DIR}:${bin}:${process.env.PATH}`,
        BROWSER: "",
        PEXELS_API_KEY: "",
        PIXABAY_API_KEY: "",
        KV_STOCK_PEXELS_URL: `https://127.0.0.1:${libPort}`,
        KV_STOCK_PIXABAY_URL: `https://127.0.0.1:${libPort}`,
        EPISODE_CA_FILE: ca,
      }),
    });
    started.push({ proc: server.proc });
    const browser = await h.launch();
    started.unshift(browser);
    const page = await browser.newPage();
    await page.setViewport({ width: 1100, height: 1400 });
    await page.goto(server.url + "/#/setup", { waitUntil: "load" });

    // The machine card: its rows once the check has run, the fix queue naming what is missing.
    await page.waitForSelector("#setup-machine tr.check", { timeout: h.WAIT });
    const rows = await page.$$eval("#setup-machine tr.check", (trs) => trs.map((t) => t.dataset.key));
    assert.strictEqual(rows[0], "GPU");
    assert.ok(rows.length >= 5, rows.join(", "));
    const queue = await page.$$eval("#setup-machine .fix-queue li", (lis) => lis.map((l) => l.textContent));
    assert.ok(queue.length >= 1, "a fresh machine has something to fix");
    assert.match(await page.$eval("#setup-machine .gpu-line", (e) => e.textContent), /GB|card/);
    await h.screenshot(page, "setup-machine");
    // The Updates card from the same check: the version in use and why this copy cannot look.
    assert.match(await page.$eval("#setup-updates .current", (e) => e.textContent), /^This is version /);
    // (A copy built without the maker's key says that first; one built with it has no address here.)
    assert.match(await page.$eval("#setup-updates .last-look", (e) => e.textContent),
                 /built without the maker's update key, so it cannot check for updates|update address/);

    // At the size of a laptop screen: the key box and its buttons read as one row, the box the widest.
    await page.setViewport({ width: 1366, height: 768 });
    await page.waitForSelector('#setup-keys .key-row[data-vendor="pexels"] input');
    const entry = await page.$eval('#setup-keys .key-row[data-vendor="pexels"]', (r) => {
      const box = (e) => { const b = e.getBoundingClientRect(); return { left: b.left, width: b.width, mid: b.top + b.height / 2 }; };
      return { input: box(r.querySelector("input")), save: box(r.querySelector("button.save")),
               get: box(r.querySelector("button.get")) };
    });
    assert.ok(entry.input.width >= 250, `the key box is ${entry.input.width} px wide`);
    assert.ok(entry.save.width <= 150, `the Save button is ${entry.save.width} px wide`);
    for (const b of [entry.save, entry.get]) {
      assert.ok(Math.abs(b.mid - entry.input.mid) < 8, "a button beside the box, on its row");
      assert.ok(b.left > entry.input.left + entry.input.width - 1, "the buttons after the box");
    }
    await page.$eval("#setup-keys", (e) => e.scrollIntoView());
    await h.screenshot(page, "setup-keys-1366x768");

    // The voice test: every voice setting once, its name apart from what it does.
    const voice = await (await fetch(server.url + "/api/voice/test", { headers: { "X-KV-Page": "1" } })).json();
    await page.waitForSelector("#setup-voice li.preset");
    const shown = await page.$$eval("#setup-voice li.preset", (lis) => lis.map((li) => {
      const t = li.querySelector(".title").getBoundingClientRect(), l = li.querySelector(".line").getBoundingClientRect();
      return { name: li.dataset.name, title: li.querySelector(".title").textContent,
               line: li.querySelector(".line").textContent, apart: l.top >= t.bottom - 1 };
    }));
    assert.deepStrictEqual(shown.map((p) => p.name), voice.presets.map((p) => p.name));
    for (const [i, p] of shown.entries()) {
      assert.ok(p.title.startsWith(voice.presets[i].title), p.title);
      assert.strictEqual(p.line, voice.presets[i].line);
      assert.ok(p.apart, `${p.name}: the description on its own line`);
    }
    assert.strictEqual(await page.$$eval("#setup-voice ul", (l) => l.length), 1, "the list is drawn once");
    await page.$eval("#setup-voice", (e) => e.scrollIntoView());
    await h.screenshot(page, "voice-test-1366x768");

    // A Pexels key typed and saved: the row says so as soon as Save answers, then shows it only masked; the
    // box is empty again.
    await page.type('#setup-keys .key-row[data-vendor="pexels"] input', PEXELS);
    const answered = page.waitForFunction(() => {
      const row = document.querySelector('#setup-keys .key-row[data-vendor="pexels"]');
      // The Save answer's note is on the row that the answer updated, before any redraw of the card.
      return row && row.querySelector(".key-note").textContent !== "" &&
             row.querySelector(".present").textContent === "a key is saved";
    }, { polling: "mutation", timeout: 60000 });
    await page.click('#setup-keys .key-row[data-vendor="pexels"] button.save');
    await answered;
    await page.waitForFunction(() => {
      const row = document.querySelector('#setup-keys .key-row[data-vendor="pexels"]');
      return row && row.querySelector(".masked").textContent !== "";
    }, { timeout: h.WAIT });
    const row = await page.$eval('#setup-keys .key-row[data-vendor="pexels"]', (r) => ({
      present: r.querySelector(".present").textContent, masked: r.querySelector(".masked").textContent,
      box: r.querySelector("input").value }));
    assert.strictEqual(row.present, "a key is saved");
    assert.strictEqual(row.masked, "Pexe...fXYZ");
    assert.strictEqual(row.box, "");
    assert.ok(!(await page.content()).includes(PEXELS), "the key is not on the page");
    await h.screenshot(page, "setup-keys");

    // "Get a free key": the opener gets the sign-up page.
    await page.click('#setup-keys .key-row[data-vendor="pexels"] button.get');
    await until(() => fs.existsSync(opened) && fs.readFileSync(opened, "utf8").includes(PEXELS_SIGNUP),
      "the sign-up page to be opened");
    assert.strictEqual(fs.readFileSync(opened, "utf8"), PEXELS_SIGNUP + "\n");

    // The clip: consent ticked, the picker walked from the starting points to the test's folder.
    await page.click("#setup-consent");
    await page.click("#setup-choose-clip");
    await page.waitForSelector("#picker .picker-list a");
    const steps = path.relative("/", clips).split(path.sep);
    await page.evaluate(() => {
      const root = [...document.querySelectorAll("#picker .picker-list a")].find((a) => a.dataset.path === "/");
      root.click();
    });
    let at = "";
    for (const s of steps) {
      at += "/" + s;
      const target = at;
      await page.waitForFunction((p) => [...document.querySelectorAll("#picker .picker-list a")]
        .some((a) => a.dataset.path === p), { timeout: h.WAIT }, target);
      await page.evaluate((p) => [...document.querySelectorAll("#picker .picker-list a")]
        .find((a) => a.dataset.path === p).click(), target);
    }
    const file = path.join(clips, "narrator.wav");
    await page.waitForFunction((p) => [...document.querySelectorAll("#picker .picker-list a")]
      .some((a) => a.dataset.path === p), { timeout: h.WAIT }, file);
    assert.match(await page.$eval("#picker .picker-list li.file .size", (e) => e.textContent), /KB/);
    await page.evaluate((p) => [...document.querySelectorAll("#picker .picker-list a")]
      .find((a) => a.dataset.path === p).click(), file);
    await page.waitForSelector("#setup-clip .clip-seconds", { timeout: h.WAIT });
    assert.match(await page.$eval("#setup-clip .clip-seconds", (e) => e.textContent), /^12\.0 s/);
    await h.screenshot(page, "setup-clip");
    const settings = JSON.parse(fs.readFileSync(path.join(dir, "episode.config.json"), "utf8"));
    assert.ok(settings.voice.reference, JSON.stringify(settings));
  } finally {
    await h.stop(started);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
