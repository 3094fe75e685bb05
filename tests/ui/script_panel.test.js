// The script panel in a real browser: a paste of chunks 61 to 80 fails the numbering with the five early rows
// scoped to what was pasted and Save refused; a passing answer enables Save, is saved and comes back after a
// reload as the saved package; typing is kept as the draft across a reload; "Use this script" attaches it.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const h = require("./harness");
const place = require("./episode_place");

const skip = place.missing();
if (skip) console.log(`# page tests skipped: ${skip}`);

const gates = (page) => page.$$eval("#script-check tr.gate", (all) => all.map((r) => ({
  gate: r.dataset.gate, state: r.dataset.state, scope: (r.querySelector(".scope") || {}).textContent || "",
  count: r.querySelector(".count").textContent })));

test("the script panel's live check, save and reload", { skip: skip || false, timeout: h.TEST_LIMIT }, async () => {
  const started = [];
  try {
    const server = await place.start();
    started.push(server);
    // Episode 1 by topic alone; episode 2 from the demo script, whose saved package is a passing answer.
    assert.strictEqual((await server.api("POST", "episodes/new", { topic: "Owls at night" })).body.number, 1);
    const two = await server.api("POST", "episodes/new", { text: fs.readFileSync(place.DEMO_SCRIPT, "utf8") });
    assert.strictEqual(two.body.number, 2, JSON.stringify(two.body));
    const answer = (await server.api("GET", "episode/2/script")).body.saved;
    assert.ok(answer.length > 0);

    const browser = await h.launch();
    started.unshift(browser);
    const page = await browser.newPage();
    await page.setViewport({ width: 1200, height: 1000 });
    await page.goto(server.url + "/#/episode/1", { waitUntil: "load" });
    await page.waitForFunction(() => document.querySelector("#script-narration").textContent !== "");
    assert.strictEqual(await page.$eval("#script-narration", (e) => e.textContent), "no script attached yet");
    assert.ok((await page.$eval("#script-prompt", (e) => e.value)).length > 0);
    assert.strictEqual(await page.$eval("#script-box", (e) => e.value), "");

    // Chunks 61 to 80: the numbering fails; the five content gates answer early, over what was pasted.
    let late = "";
    for (let i = 61; i <= 80; i++) late += `CHUNK ${i}\nThe owl turns its head and listens to the field below.\n\n`;
    await place.paste(page, "#script-box", late);
    await page.waitForSelector('#script-check tr[data-gate="chunk_structure"][data-state="fail"]', { timeout: h.WAIT });
    const rows = await gates(page);
    assert.strictEqual(rows.length, 13);
    const early = rows.filter((r) => r.scope);
    assert.deepStrictEqual(early.map((r) => r.gate),
      ["charset", "numbers_as_words", "banned_words", "doubled_words", "repeated_sentence"]);
    assert.ok(early.every((r) => r.scope === "so far, over the 20 chunks pasted"), JSON.stringify(early));
    assert.match(rows[0].count, /^20 \/ \d+ chunks$/);
    assert.match(rows.find((r) => r.gate === "word_band").count, /^\d+ of \d+-\d+ words$/);
    assert.strictEqual(await page.$eval("#script-save", (b) => b.disabled), true);
    assert.match(await page.$eval("#script-totals", (e) => e.textContent), /^chunks 20 of \d+, words \d+ \(\d+ to \d+ wanted\)/);
    await page.$eval("#script-box", (e) => e.scrollIntoView());
    await h.screenshot(page, "script-panel");

    // A digit in one chunk: the gate passes with a warning, and its row says "warn" with the sentence naming
    // the chunk, as the build's own gate line does; a warning alone still lets the script be saved.
    await place.paste(page, "#script-box", answer.replace("The tide is going out", "The tide is going out at 9"));
    await page.waitForSelector('#script-check tr[data-gate="numbers_as_words"][data-state="warn"]', { timeout: h.WAIT });
    assert.match(await page.$eval('#script-check tr[data-gate="numbers_as_words"] .message', (e) => e.textContent),
                 /still hold digits \(9\)/);
    await page.waitForFunction(() => !document.querySelector("#script-save").disabled, { timeout: h.WAIT });

    // The passing answer: every gate passes (the factory's own is left to the save), Save saves.
    await place.paste(page, "#script-box", answer);
    await page.waitForSelector('#script-check tr[data-gate="numbers_as_words"][data-state="pass"]', { timeout: h.WAIT });
    await page.waitForFunction(() => !document.querySelector("#script-save").disabled, { timeout: h.WAIT });
    const passing = await gates(page);
    assert.ok(passing.every((r) => r.state === "pass" || r.state === "skipped"), JSON.stringify(passing));
    await page.click("#script-save");
    await page.waitForSelector("#script-saved", { timeout: h.WAIT });
    assert.match(await page.$eval("#script-saved", (e) => e.textContent), /^saved in .*Episode1[/\\]plan$/);
    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => document.querySelector("#script-mark").textContent === "saved package");
    assert.strictEqual((await page.$eval("#script-box", (e) => e.value)).trim(), answer.trim());

    // Typing is kept: the check doubles as the draft's save, and a reload gives the draft back.
    const typed = answer.replace("The tide is going out", "The tide is running out");
    await place.paste(page, "#script-box", typed);
    await place.until(async () => (await server.api("GET", "episode/1/script")).body.saved_from === "draft", undefined,
                      "the draft");
    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => document.querySelector("#script-mark").textContent === "draft");
    assert.strictEqual(await page.$eval("#script-box", (e) => e.value), typed);

    // "Use this script" attaches the box's script to the episode and makes its plan.
    await page.click("#script-use");
    await page.waitForSelector("#script-answer .attached", { timeout: h.WAIT });
    assert.match(await page.$eval("#script-answer", (e) => e.textContent), /^attached: 11 chunks, \d+ words, about \d+ minutes?plan saved/);
    await page.waitForFunction(() => document.querySelector("#script-narration").textContent.startsWith("attached: 11 chunks"));
  } finally {
    await h.stop(started);
  }
});
