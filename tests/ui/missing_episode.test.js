// An episode the workspace does not hold: the page shows the server's "no episode" banner and nothing under
// it that writes (no script box, no Run buttons); an episode that is there gets them.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const path = require("node:path");
const h = require("./harness");

const skip = h.missing();
if (skip) console.log(`# page tests skipped: ${skip}`);

test("a missing episode offers nothing to write into", { skip: skip || false, timeout: h.TEST_LIMIT }, async () => {
  const started = [];
  try {
    const server = await h.startServer();
    started.push(server);
    fs.mkdirSync(path.join(server.dir, "ws", "Episode1"));
    fs.writeFileSync(path.join(server.dir, 'ws', 'Episode1', 'brief.json'), '{}');
    const browser = await h.launch();
    started.unshift(browser);
    const page = await browser.newPage();
    await page.setViewport({ width: 1100, height: 900 });
    const writers = () => page.evaluate(() =>
      ["#script-box", "#script-use", "#run-chain", "button.run"].filter((s) => document.querySelector(s)));

    await page.goto(`${server.url}/#/episode/99`, { waitUntil: "load" });
    await page.waitForFunction(() => !document.querySelector("#problem").hidden, { timeout: h.WAIT });
    assert.strictEqual(await page.$eval("#problem .what", (e) => e.textContent), "there is no episode 99");
    // Two more polls of the view: still nothing that writes.
    const asked = [];
    const note = (r) => { if (r.url().endsWith("/api/episode/99")) asked.push(r.url()); };
    page.on("response", note);
    const end = Date.now() + h.WAIT;
    while (asked.length < 2 && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
    page.off("response", note);
    assert.ok(asked.length >= 2, "the view kept polling");
    assert.deepStrictEqual(await writers(), []);
    await h.screenshot(page, "missing-episode");

    // The episode that is there gets its stages and its script box.
    await page.goto(`${server.url}/#/episode/1`, { waitUntil: "load" });
    await page.waitForSelector("#script-box", { timeout: h.WAIT });
    await page.waitForSelector("#run-chain", { timeout: h.WAIT });
    assert.deepStrictEqual(fs.readdirSync(path.join(server.dir, "ws")).filter((n) => n.startsWith("Episode")),
                           ["Episode1"]);
  } finally {
    await h.stop(started);
  }
});
