// A paste sent while the interface holds all the text it takes at once: the page shows the refusal's words
// on the banner and sends the paste again by itself, so its check comes once the other body is through.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const net = require("node:net");
const h = require("./harness");
const place = require("./episode_place");

const skip = place.missing();
if (skip) console.log(`# page tests skipped: ${skip}`);

const MAX_BODY = 8388608;

test("a paste refused for now is sent again", { skip: skip || false, timeout: h.TEST_LIMIT }, async () => {
  const started = [];
  let other = null;
  try {
    const server = await place.start();
    started.push(server);
    assert.strictEqual((await server.api("POST", "episodes/new", { topic: "Owls at night" })).body.number, 1);

    // Another sender's body of the largest size, sent all but its last bytes and held unfinished: what it
    // has sent fills the ceiling alone.
    const body = JSON.stringify({ text: "x".repeat(MAX_BODY - 11) });
    assert.strictEqual(body.length, MAX_BODY);
    let answered = "";
    other = net.connect(server.port, "127.0.0.1");
    other.on("data", (d) => { answered += d; });
    other.write("POST /api/test/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nX-KV-Page: 1\r\nContent-Type: application/json\r\n" +
                `Content-Length: ${MAX_BODY}\r\nConnection: close\r\n\r\n` + body.slice(0, MAX_BODY - 1000));

    const browser = await h.launch();
    started.unshift(browser);
    const page = await browser.newPage();
    await page.goto(server.url + "/#/episode/1", { waitUntil: "load" });
    await page.waitForSelector("#script-box");
    // A paste over the size that comes with its head, so that it is counted against the ceiling.
    let text = "";
    for (let i = 1; text.length < 200000; i++) text += `CHUNK ${i}\nThe owl turns its head and listens to the field below.\n\n`;
    await place.paste(page, "#script-box", text);
    await page.waitForFunction(() => !document.querySelector("#problem").hidden &&
      document.querySelector("#problem .what").textContent === "the interface is taking in too much at once",
      { timeout: h.WAIT });
    assert.strictEqual(await page.$$eval("#script-check tr.gate", (rows) => rows.length), 0);

    other.write(body.slice(MAX_BODY - 1000));
    await place.until(() => answered.startsWith("HTTP/1.1 200"), undefined, "the other body's answer");
    await page.waitForSelector("#script-check tr.gate", { timeout: h.WAIT });
    assert.strictEqual(await page.$eval("#problem", (e) => e.hidden), true);
    assert.match(await page.$eval("#script-totals", (e) => e.textContent), /^chunks \d+/);
  } finally {
    if (other) other.destroy();
    await h.stop(started);
  }
});
