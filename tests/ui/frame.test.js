// The page's frame in a real browser: it loads, its one call path counts and shows problems, a page from
// another local server cannot make it act, and the uninstall-only page is a dialog.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const http = require("node:http");
const h = require("./harness");

const skip = h.missing();
if (skip) console.log(`# page tests skipped: ${skip}`);

test("the frame, its calls and its refusals", { skip: skip || false, timeout: h.TEST_LIMIT }, async () => {
  const started = [];
  try {
    const server = await h.startServer();
    started.push(server);
    const browser = await h.launch();
    started.unshift(browser);
    const page = await browser.newPage();
    await page.setViewport({ width: 1100, height: 700 });
    await page.goto(server.url + "/", { waitUntil: "load" });
    assert.strictEqual(await page.$eval("#topbar .brand", (e) => e.textContent), "Korvane");
    assert.strictEqual(await page.$eval("#nav-library", (e) => e.textContent), "Episodes");
    assert.strictEqual(await page.$eval("#nav-setup", (e) => e.textContent), "Setup");
    assert.ok(await page.$eval("#screen-library", (e) => e.classList.contains("shown")));
    await h.screenshot(page, "frame");

    await page.evaluate(() => kv.api("POST", "test/echo", { a: 1 }));
    assert.strictEqual((await page.evaluate(() => kv.api("GET", "test/count"))).count, 1);
    const refused = await page.evaluate(() => kv.api("GET", "test/problem").then(() => "", (e) => e.message));
    assert.strictEqual(refused, "the test refused");
    const banner = await page.evaluate(() => ["what", "why", "fix"].map(
      (k) => document.querySelector("#problem ." + k).textContent));
    assert.deepStrictEqual(banner, ["the test refused", "because it was asked to", "nothing to do"]);
    assert.strictEqual(await page.$eval("#problem", (e) => e.hidden), false);
    await h.screenshot(page, "problem-banner");

    // A hostile page served by another program on another loopback port.
    const target = server.url + "/api/test/echo";
    const hostile = http.createServer((req, res) => {
      res.setHeader("Content-Type", "text/html");
      res.end(`<!doctype html><body><h1>another local page</h1>
        <form id="f" method="POST" action="${target}" enctype="text/plain" target="sink">
          <input name='{"a":' value='2}'></form><iframe name="sink"></iframe>
        <script>
          document.getElementById("f").submit();
          fetch("${target}", {method: "POST", mode: "no-cors", headers: {"Content-Type": "text/plain"},
                              body: '{"a": 3}'}).catch(() => {});
          fetch("${target}", {method: "POST", headers: {"Content-Type": "application/json", "X-KV-Page": "1"},
                              body: '{"a": 4}'}).catch(() => {}).finally(() => { document.title = "sent"; });
        </script></body>`);
    });
    await new Promise((r) => hostile.listen(0, "127.0.0.1", r));
    started.push({ close: () => new Promise((r) => hostile.close(r)) });
    const other = await browser.newPage();
    await other.goto(`http://127.0.0.1:${hostile.address().port}/`, { waitUntil: "load" });
    await other.waitForFunction(() => document.title === "sent", { timeout: h.WAIT });
    await new Promise((r) => setTimeout(r, 500));
    await h.screenshot(other, "hostile-page");
    assert.strictEqual((await page.evaluate(() => kv.api("GET", "test/count"))).count, 1);
  } finally {
    await h.stop(started);
  }
});

test("the uninstall-only page is a dialog", { skip: skip || false, timeout: h.TEST_LIMIT }, async () => {
  const started = [];
  try {
    const server = await h.startServer(["--uninstall-only"]);
    started.push(server);
    const browser = await h.launch();
    started.unshift(browser);
    const page = await browser.newPage();
    await page.setViewport({ width: 760, height: 460 });
    await page.goto(server.url + "/#/library", { waitUntil: "load" });
    assert.ok(await page.$eval("body", (e) => e.classList.contains("solo")));
    const shown = await page.$$eval(".screen", (all) =>
      all.filter((s) => getComputedStyle(s).display !== "none").map((s) => s.id));
    assert.deepStrictEqual(shown, ["screen-uninstall"]);
    assert.strictEqual(await page.$eval("#topbar", (e) => getComputedStyle(e).display), "none");
    await h.screenshot(page, "solo");
  } finally {
    await h.stop(started);
  }
});

test("the page's state polls are answered 304 while nothing changed", { skip: skip || false, timeout: 120000 },
  async () => {
    const started = [];
    try {
      const server = await h.startServer();
      started.push(server);
      const browser = await h.launch();
      started.unshift(browser);
      const page = await browser.newPage();
      const statuses = [];
      page.on("response", (r) => { if (new URL(r.url()).pathname === "/api/state") statuses.push(r.status()); });
      await page.goto(server.url + "/#/library", { waitUntil: "load" });
      // The browser keeps the tagged answer and asks with its tag; the server says it is unchanged.
      const until = Date.now() + 60000;
      while (!statuses.includes(304) && Date.now() < until) await new Promise((r) => setTimeout(r, 200));
      assert.ok(statuses.includes(304), `state answers: ${statuses.join(" ")}`);
      assert.strictEqual(statuses[0], 200);
      // What the page painted still comes from the kept answer.
      assert.strictEqual(typeof (await page.evaluate(() => kv.api("GET", "state"))).next_number, "number");
    } finally {
      await h.stop(started);
    }
  });
