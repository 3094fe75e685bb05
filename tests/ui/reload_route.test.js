// A page the window reloaded: the address carries "?reload=<seconds>" before the route, and the page still
// opens on the route it showed (the install screen here), not on the library.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const h = require("./harness");

const skip = h.missing();
if (skip) console.log(`# page tests skipped: ${skip}`);

test("a reloaded page keeps its route", { skip: skip || false, timeout: h.TEST_LIMIT }, async () => {
  const started = [];
  try {
    const server = await h.startServer();
    started.push(server);
    const browser = await h.launch();
    started.unshift(browser);
    const page = await browser.newPage();
    await page.setViewport({ width: 1100, height: 700 });
    const shown = () => page.$$eval(".screen.shown", (all) => all.map((e) => e.id));

    await page.goto(`http://127.0.0.1:${server.port}/?reload=123#/install`, { waitUntil: "load" });
    await page.waitForFunction(() => kv.current === "install");
    assert.deepStrictEqual(await shown(), ["screen-install"]);
    assert.deepStrictEqual(await page.evaluate(() => [location.search, location.hash]), ["?reload=123", "#/install"]);
    await h.screenshot(page, "reload-route");

    // A screen with no poll of its own still asks the server while it waits for a press, so the window's
    // watch never takes it for a page that went silent.
    const asked = [];
    const note = (r) => { if (r.headers()["x-kv-page"]) asked.push(r.url()); };
    page.on("request", note);
    // Twice within a minute, well inside the 90 s of silence the watch allows, however slow the machine.
    const end = Date.now() + 60000;
    while (asked.length < 2 && Date.now() < end) await new Promise((done) => setTimeout(done, 100));
    page.off("request", note);
    assert.ok(asked.length >= 2, `the install screen asked ${asked.length} time(s) in a minute`);

    // Without a route the reloaded page opens as a fresh one does.
    await page.goto(`http://127.0.0.1:${server.port}/?reload=124`, { waitUntil: "load" });
    await page.waitForFunction(() => kv.current === "library");
    assert.deepStrictEqual(await shown(), ["screen-library"]);
  } finally {
    await h.stop(started);
  }
});
