// A script chosen in the page's file picker: from the new-episode box it makes an episode with its plan;
// a Latin-1 file chosen the same way, from the box and from the script panel, is refused in the box with
// the line and column of its first bad byte.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const path = require("node:path");
const h = require("./harness");
const place = require("./episode_place");

const skip = place.missing();
if (skip) console.log(`# page tests skipped: ${skip}`);

// The picker opened by `button`, walked from the starting points down to `file`, which is chosen.
async function choose(page, button, file) {
  await page.click(button);
  await page.waitForSelector("#picker .picker-list a");
  let at = "";
  for (const step of ["", ...path.relative("/", file).split(path.sep)]) {
    at = step ? (at === "/" ? "" : at) + "/" + step : "/";
    await page.waitForFunction((p) => [...document.querySelectorAll("#picker .picker-list a")]
      .some((a) => a.dataset.path === p), { timeout: h.WAIT }, at);
    await page.evaluate((p) => [...document.querySelectorAll("#picker .picker-list a")]
      .find((a) => a.dataset.path === p).click(), at);
  }
  await page.waitForFunction(() => !document.querySelector("#picker"), { timeout: h.WAIT });
}

test("a script chosen in the picker", { skip: skip || false, timeout: h.TEST_LIMIT }, async () => {
  const started = [];
  try {
    const server = await place.start();
    started.push(server);
    const folder = path.join(server.dir, "scripts");
    fs.mkdirSync(folder);
    const script = path.join(folder, "demo.txt");
    fs.copyFileSync(place.DEMO_SCRIPT, script);
    // "café" in Latin-1: its é is the byte 0xE9, the eighth character of line 2.
    const latin = path.join(folder, "latin.txt");
    fs.writeFileSync(latin, Buffer.concat([Buffer.from("CHUNK 1\nThe caf"), Buffer.from([0xe9]),
                                           Buffer.from(" by the pond is closed.\n")]));

    const browser = await h.launch();
    started.unshift(browser);
    const page = await browser.newPage();
    await page.setViewport({ width: 1200, height: 1000 });
    await page.goto(server.url + "/#/library", { waitUntil: "load" });
    await page.waitForSelector("#new-choose");

    await choose(page, "#new-choose", script);
    await page.waitForSelector("#new-answer .made", { timeout: h.WAIT });
    assert.match(await page.$eval("#new-answer .made .what", (e) => e.textContent), /^Made episode 1: /);
    assert.strictEqual(await page.$eval("#new-answer .plan-summary", (e) => e.dataset.saved), "true");
    const panel = await server.api("GET", "episode/1/script");
    assert.strictEqual(panel.body.narration.chunks, 11, JSON.stringify(panel.body.narration));
    // The page opens the new episode a moment after it is made; the next file is chosen in the library again.
    await page.waitForFunction(() => location.hash === "#/episode/1", { timeout: h.WAIT });
    await page.goto(server.url + "/#/library", { waitUntil: "load" });
    await page.waitForSelector("#new-choose");

    await choose(page, "#new-choose", latin);
    await page.waitForSelector("#new-answer .refused", { timeout: h.WAIT });
    const refused = await page.$eval("#new-answer .refused", (e) => e.textContent);
    assert.match(refused, /it is not UTF-8 text: line 2, column 8/);
    assert.match(refused, /choose it again/);
    assert.deepStrictEqual((await server.api("GET", "state")).body.episodes.map((e) => e.number), [1]);

    // The script panel's control: the same file refused in its box, the attached script left as it was.
    await page.goto(server.url + "/#/episode/1", { waitUntil: "load" });
    await page.waitForSelector("#script-choose");
    await choose(page, "#script-choose", latin);
    await page.waitForSelector("#script-answer .refused", { timeout: h.WAIT });
    assert.match(await page.$eval("#script-answer .refused", (e) => e.textContent), /line 2, column 8/);
    await h.screenshot(page, "script-file-refused");
    assert.strictEqual((await server.api("GET", "episode/1/script")).body.narration.chunks, 11);
  } finally {
    await h.stop(started);
  }
});
