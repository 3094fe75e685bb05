// The script box while another sender holds the interface's room for bodies: the page keeps one check out at
// a time, and what was typed last is what is saved; a sender that trickles keeps no paste out.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const net = require("node:net");
const h = require("./harness");
const place = require("./episode_place");

const skip = place.missing();
if (skip) console.log(`# page tests skipped: ${skip}`);

const MAX_BODY = 8388608;
const HEAD = "POST /api/test/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nX-KV-Page: 1\r\nContent-Type: application/json\r\n" +
             `Content-Length: ${MAX_BODY}\r\nConnection: close\r\n\r\n`;

// A script of about `size` bytes whose words name the edit, so no two edits are the same text.
function script(edit, size) {
  let text = "";
  for (let i = 1; text.length < size; i++)
    text += `CHUNK ${i}\nEdit ${edit}: the heron waits in the reeds of the slow river, chunk ${i}.\n\n`;
  return text;
}

// Another sender's body of the largest size; `first` bytes of it sent at once, one more byte of it with
// each drip (the interface ends a body that pauses half a minute), the rest when asked.
function holder(port, first) {
  const body = JSON.stringify({ text: "x".repeat(MAX_BODY - 11) });
  const s = net.connect(port, "127.0.0.1");
  s.answered = "";
  s.on("data", (d) => { s.answered += d; });
  s.on("error", () => {});
  s.write(HEAD + body.slice(0, first));
  let sent = first;
  s.drip = () => s.write(body.slice(sent, ++sent));
  s.rest = () => s.write(body.slice(sent));
  return s;
}

// Counts the page's checks out at once, and the most there ever were.
async function countChecks(page) {
  await page.evaluateOnNewDocument(() => {
    const send = window.fetch.bind(window);
    window.kvChecks = { out: 0, most: 0, sent: 0 };
    window.fetch = async (url, init) => {
      const check = String(url).endsWith("/check");
      if (check) {
        window.kvChecks.sent++;
        window.kvChecks.most = Math.max(window.kvChecks.most, ++window.kvChecks.out);
      }
      try { return await send(url, init); } finally { if (check) window.kvChecks.out--; }
    };
  });
}

// The interface with episode 1 made and a browser on its page; both go into `started` to be stopped.
async function episodePage(started, counting) {
  const server = await place.start();
  started.push(server);
  assert.strictEqual((await server.api("POST", "episodes/new", { topic: "Herons" })).body.number, 1);
  const browser = await h.launch();
  started.unshift(browser);
  const page = await browser.newPage();
  if (counting) await countChecks(page);
  await page.goto(server.url + "/#/episode/1", { waitUntil: "load" });
  await page.waitForSelector("#script-box");
  return { server, page };
}

test("twenty edits under a held ceiling: one check out at a time, the last edit saved",
  { skip: skip || false, timeout: h.TEST_LIMIT }, async () => {
    const started = [];
    let other = null;
    let drip = null;
    try {
      const { server, page } = await episodePage(started, true);

      // All but the last bytes of the largest body: what it has sent fills the room alone. The edits may take
      // longer than the pause it is allowed on a busy machine, so it goes on sending a byte at a time.
      other = holder(server.port, MAX_BODY - 1000);
      drip = setInterval(() => other.drip(), 10000);
      const edits = [];
      for (let i = 1; i <= 20; i++) {
        edits.push(script(i, 100000));
        await place.paste(page, "#script-box", edits[i - 1]);
        await new Promise((r) => setTimeout(r, 1000));
      }
      await page.waitForFunction(() => document.querySelector("#problem .what").textContent ===
        "the interface is taking in too much at once", { timeout: h.WAIT });
      clearInterval(drip);
      other.rest();
      await place.until(() => other.answered.includes("\r\n\r\n"), undefined, "the other body's answer");
      assert.match(other.answered, /^HTTP\/1\.1 200 /, other.answered.slice(0, 600));

      // The last edit's check lands and is drawn; its draft is the one kept.
      await page.waitForFunction(() => /^chunks \d+/.test(document.querySelector("#script-totals").textContent),
        { timeout: h.WAIT });
      const last = edits[19];
      await place.until(async () => {
        const p = await server.api("GET", "episode/1/script");
        return p.body.saved === last;
      }, undefined, "the last edit saved as the draft");
      const counted = await page.evaluate(() => window.kvChecks);
      assert.strictEqual(counted.most, 1, JSON.stringify(counted));
      // Refused checks went again, but not one loop an edit: far fewer than the old two-second loops sent.
      assert.ok(counted.sent < 80, JSON.stringify(counted));

      await page.reload({ waitUntil: "load" });
      await page.waitForFunction((t) => document.querySelector("#script-box") &&
        document.querySelector("#script-box").value === t, { timeout: h.WAIT }, last);
      assert.strictEqual((await server.api("GET", "episode/1/script")).body.saved, last);
    } finally {
      if (drip) clearInterval(drip);
      if (other) other.destroy();
      await h.stop(started);
    }
  });

test("a check refused for a minute is given up, its words left on the banner",
  { skip: skip || false, timeout: h.TEST_LIMIT }, async () => {
    const started = [];
    let other = null;
    let drip = null;
    try {
      const { server, page } = await episodePage(started, true);
      // Held for longer than the page goes on sending: what it has sent keeps it above the rate floor, and a
      // byte every ten seconds keeps it from pausing too long.
      other = holder(server.port, MAX_BODY - 1000);
      drip = setInterval(() => other.write("x"), 10000);
      const began = Date.now();
      await place.paste(page, "#script-box", script(1, 100000));
      await page.waitForFunction(() => document.querySelector("#problem .what").textContent ===
        "the interface is taking in too much at once", { timeout: h.WAIT });
      // Given up within a minute of the first refusal and a last wait; nothing is sent after that.
      await page.waitForFunction((since) => Date.now() - since > 70000, { timeout: h.WAIT }, began);
      const given = await page.evaluate(() => window.kvChecks);
      await new Promise((r) => setTimeout(r, 10000));
      const later = await page.evaluate(() => window.kvChecks);
      assert.strictEqual(later.sent, given.sent, JSON.stringify([given, later]));
      // Waits that grow from a second to eight: about ten sendings in the minute, not thirty.
      assert.ok(given.sent >= 5 && given.sent <= 14, JSON.stringify(given));
      assert.strictEqual(given.most, 1);
      assert.strictEqual(await page.$eval("#problem", (e) => e.hidden), false);
      assert.strictEqual(await page.$eval("#problem .why", (e) => e.textContent),
        "other texts sent to it are still being read or answered");
      assert.strictEqual(await page.$$eval("#script-check tr.gate", (rows) => rows.length), 0);
    } finally {
      if (drip) clearInterval(drip);
      if (other) other.destroy();
      await h.stop(started);
    }
  });

test("a sender claiming the largest body and sending a byte every 20 s keeps no paste out",
  { skip: skip || false, timeout: h.TEST_LIMIT }, async () => {
    const started = [];
    let other = null;
    let drip = null;
    try {
      const { server, page } = await episodePage(started, false);

      other = holder(server.port, 1000);
      let at = 0;
      drip = setInterval(() => { other.write("x"); at++; }, 20000);
      const began = Date.now();
      await place.paste(page, "#script-box", script(1, 100000));
      await page.waitForFunction(() => /^chunks \d+/.test(document.querySelector("#script-totals").textContent),
        { timeout: 60000 });
      assert.ok(Date.now() - began < 60000);

      // The trickle itself is answered with why once it falls under the floor, and its connection ends.
      await place.until(() => other.answered.startsWith("HTTP/1.1 408"), 120, "the trickle's answer");
      assert.match(other.answered, /the interface stopped waiting for that text/);
      assert.ok(at <= 3, `${at} bytes dripped before the answer`);
    } finally {
      if (drip) clearInterval(drip);
      if (other) other.destroy();
      await h.stop(started);
    }
  });
