// The episode screens in a real browser: the library, an episode made from the demo script through the
// new-episode form, the episode view's stage rows, the live check turning a gate's row "fail" after an edit,
// Run on build followed to "done" through the real front end, a slow stage followed across a reload and
// stopped from the job panel, a failed stage with its tail, and the result panel of a finished film.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const path = require("node:path");
const h = require("./harness");
const place = require("./episode_place");

const skip = place.missing();
if (skip) console.log(`# page tests skipped: ${skip}`);

const jobPanel = (page) => page.$eval("#episode-job", (b) => ({
  id: b.dataset.job, state: b.dataset.state, hidden: b.hidden,
  what: b.querySelector(".job-failure .what").textContent,
  log: b.querySelector(".job-log").textContent,
  bar: b.querySelector(".job-bar").hidden ? null : Number(b.querySelector(".job-bar").dataset.done),
}));

test("the library, a new episode, its stages, a run and a stop", { skip: skip || false, timeout: h.TEST_LIMIT }, async () => {
  const started = [];
  try {
    const server = await place.start();
    started.push(server);
    const browser = await h.launch();
    started.unshift(browser);
    const page = await browser.newPage();
    await page.setViewport({ width: 1200, height: 900 });
    await page.goto(server.url + "/#/library", { waitUntil: "load" });
    await page.waitForSelector("#library-list li.empty");

    // The demo script pasted without a topic: made, attached and planned in one press.
    await place.paste(page, "#new-text", fs.readFileSync(place.DEMO_SCRIPT, "utf8"));
    await page.click("#new-make");
    await page.waitForSelector("#new-answer .made", { timeout: h.WAIT });
    const made = await page.$eval("#new-answer .made", (e) => e.textContent);
    assert.match(made, /^Made episode 1: /);
    assert.match(made, /the script: \d+ chunks, \d+ words, about \d+ minutes/);
    assert.match(made, /plan saved \(made from the script\)/);
    await h.screenshot(page, "new-episode");
    // ... then it opens.
    await page.waitForFunction(() => location.hash === "#/episode/1", { timeout: h.WAIT });
    await page.waitForSelector("#ep-stages tr.stage");
    const rows = await page.$$eval("#ep-stages tr.stage", (all) => all.map((r) => [r.dataset.stage, r.dataset.status,
      !!r.querySelector("button.run")]));
    assert.deepStrictEqual(rows.map((r) => r[0]), ["write", "build", "voice", "verify", "clips", "render"]);
    assert.strictEqual(rows[0][1], "done");
    assert.deepStrictEqual(rows.map((r) => r[2]), [false, true, true, true, true, true]);
    assert.match(await page.$eval('tr[data-stage="write"] .count', (e) => e.textContent), /^\d+ of \d+ chunks written$/);
    assert.ok(await page.$("#run-chain"));
    // Made and written from the page: no prompt files of the console writer are left, and the done write
    // row keeps no note of a step it was waiting for.
    const ep1 = path.join(server.dir, "ws", "Episode1");
    for (const f of ["NEXT STEP - COPY THIS PROMPT.txt", "NEXT STEP - PASTE THE REPLY HERE.txt"])
      assert.ok(!fs.existsSync(path.join(ep1, f)), f);
    assert.doesNotMatch(await page.$eval('tr[data-stage="write"]', (e) => e.textContent), /waiting for step/);
    await h.screenshot(page, "episode-view");

    // The library lists it with its lights (the board it reads is rebuilt on its own thread: a poll may
    // still show the row read while the episode was being made).
    await page.goto(server.url + "/#/library", { waitUntil: "load" });
    await page.waitForFunction(() => {
      const p = document.querySelector('#library-list li.episode[data-number="1"] .progress');
      return p && p.textContent.startsWith("1 of 6");
    }, { timeout: h.WAIT });
    const row = await page.$eval('#library-list li.episode[data-number="1"]', (e) => ({
      text: e.textContent, lights: [...e.querySelectorAll(".light")].map((l) => l.dataset.status) }));
    assert.match(row.text, /Episode 1 The Salt Marsh at Dusk/);
    assert.match(row.text, /1 of 6 stages done - next: Build/);
    assert.deepStrictEqual(row.lights, ["done", "ready", "waiting", "waiting", "waiting", "waiting"]);
    await h.screenshot(page, "library");

    // The same script again finds the episode that holds it, and opens that one.
    await page.click("#new-make");
    await page.waitForSelector("#new-answer .made.existing", { timeout: h.WAIT });
    assert.match(await page.$eval("#new-answer", (e) => e.textContent), /^Episode 1 \(The Salt Marsh at Dusk\) already holds/);
    await page.waitForFunction(() => location.hash === "#/episode/1", { timeout: h.WAIT });

    // An edit that doubles a word: that gate's row turns "fail" and Save is refused.
    await page.waitForFunction(() => document.querySelector("#script-mark").textContent === "saved package");
    const saved = await page.$eval("#script-box", (b) => b.value);
    assert.ok(saved.includes("The tide is going out"));
    await place.paste(page, "#script-box", saved.replace("The tide is going out", "The the tide is going out"));
    await page.waitForSelector('#script-check tr[data-gate="doubled_words"][data-state="fail"]', { timeout: h.WAIT });
    assert.strictEqual(await page.$eval("#script-save", (b) => b.disabled), true);
    await page.$eval('#script-check tr[data-gate="doubled_words"]', (e) => e.scrollIntoView());
    await h.screenshot(page, "script-check");
    await place.paste(page, "#script-box", saved);
    await page.waitForSelector('#script-check tr[data-gate="doubled_words"][data-state="pass"]', { timeout: h.WAIT });

    // Run on build, through the real front end, followed to "done".
    await page.$eval("#ep-stages", (e) => e.scrollIntoView());
    await page.click('button.run[data-step="build"]');
    await page.waitForFunction(() => document.querySelector("#episode-job").dataset.state === "done",
                               { timeout: h.WAIT });
    const build = await jobPanel(page);
    const record = (await server.api("GET", "job?id=" + build.id)).body;
    assert.strictEqual(record.title, "build, episode 1");
    assert.deepStrictEqual(record.steps_done, ["build"]);
    await page.waitForSelector('tr[data-stage="build"][data-status="done"]', { timeout: h.WAIT });

    // A slow voice stage: its bar moves, the library and a reload follow it still, Stop ends it.
    const steps = [{ print: "[run ] voice    record the narration" }];
    for (let i = 1; i <= 60; i++) steps.push({ print: `[${i}/60] generated (1s)` }, { sleep: 0.5 });
    // It runs until it is stopped, however long the checks below take on a busy machine.
    steps.push({ sleep: 900 });
    server.plan({ steps });
    await page.click('button.run[data-step="voice"]');
    await page.waitForFunction((b) => {
      const p = document.querySelector("#episode-job");
      return p.dataset.job !== b && p.dataset.state === "running" && Number(p.querySelector(".job-bar").dataset.done) >= 2;
    }, { timeout: h.WAIT }, build.id);
    const first = await jobPanel(page);
    await place.until(async () => (await jobPanel(page)).bar > first.bar + 1, undefined, "the bar to move");
    assert.match((await jobPanel(page)).log, /\[1\/60\] generated/);

    // A second Run is refused while it runs; the refusal stays on the banner through the polls after it.
    const clipsRun = await page.$('button.run[data-step="clips"]');
    await clipsRun.click();
    await page.waitForFunction(() => !document.querySelector("#problem").hidden);
    await new Promise((r) => setTimeout(r, 2500));
    // The polls meanwhile left the pressed button in place.
    assert.strictEqual(await clipsRun.evaluate((b) => b.isConnected), true);
    const banner = await page.evaluate(() => ["what", "why", "fix"].map((k) => document.querySelector("#problem ." + k).textContent)
      .concat([document.querySelector("#problem").hidden]));
    assert.strictEqual(banner[0], "that could not be started");
    assert.match(banner[1], /^voice, episode 1.* is still running\. This machine runs one stage at a time on purpose/);
    assert.deepStrictEqual(banner.slice(2), ["wait for the running stage to finish, or stop it", false]);
    assert.strictEqual((await jobPanel(page)).id, first.id);

    // The library marks the episode running and follows the same job.
    await page.goto(server.url + "/#/library", { waitUntil: "load" });
    await page.waitForSelector('#library-list li.episode[data-number="1"] .mark.running');
    await page.waitForFunction((id) => document.querySelector("#library-job").dataset.job === id, {}, first.id);
    await page.goto(server.url + "/#/episode/1", { waitUntil: "load" });
    await page.reload({ waitUntil: "load" });
    await page.waitForFunction((id) => {
      const p = document.querySelector("#episode-job");
      return p.dataset.job === id && p.dataset.state === "running" && p.querySelector(".job-log").textContent.includes("[1/60]");
    }, { timeout: h.WAIT }, first.id);
    await page.$eval("#episode-job", (e) => e.scrollIntoView());
    await page.click("#episode-job .job-stop");
    await page.waitForFunction(() => document.querySelector("#episode-job").dataset.state === "stopped",
                               { timeout: h.WAIT });
    const stopped = await jobPanel(page);
    assert.strictEqual(stopped.what, "you stopped this");
    assert.strictEqual(await page.$eval("#episode-job .job-stop", (b) => b.hidden), true);
    await h.screenshot(page, "job-stopped");
    assert.strictEqual((await server.api("GET", "state")).body.active_job, "");

    // A stage that ends with a status of its own and no failure line: what, why, next and the tail.
    server.plan({ steps: [{ print: "checking chunk 1" }, { print: "" }, { print: "the transcriber went away" }, { exit: 3 }] });
    await page.click('button.run[data-step="verify"]');
    await page.waitForFunction((id) => {
      const p = document.querySelector("#episode-job");
      return p.dataset.job !== id && p.dataset.state === "failed";
    }, { timeout: h.WAIT }, stopped.id);
    const failed = await page.$eval("#episode-job .job-failure", (f) => [".what", ".why", ".job-tail"].map(
      (k) => f.querySelector(k).textContent));
    assert.deepStrictEqual(failed, ["verify, episode 1 did not finish", "it stopped with code 3",
                                    "checking chunk 1\nthe transcriber went away"]);
    assert.match(await page.$eval("#episode-job .job-failure .next", (e) => e.textContent), /^the last thing it said is below; the full log is at /);

    // A finished film on disk: the result panel shows its lengths, the kit's fields with copy buttons, and
    // the chapters with the times the finished audio gave them.
    const ep = path.join(server.dir, "ws", "Episode1");
    fs.mkdirSync(path.join(ep, "output"), { recursive: true });
    fs.writeFileSync(path.join(ep, "output", "episode_video.mkv"), Buffer.alloc(3000, 1));
    fs.writeFileSync(path.join(ep, "chapters_timestamps.txt"), "0:00  The tide\n1:05  The heron\n");
    await page.waitForSelector("#ep-result:not([hidden]) [data-field=chapters]", { timeout: h.WAIT });
    const result = await page.$eval("#ep-result", (e) => ({
      lengths: e.querySelector(".lengths").textContent,
      chapters: e.querySelector("[data-field=chapters] .value").textContent,
      copies: [...e.querySelectorAll("[data-field] button.copy")].map((b) => b.closest("[data-field]").dataset.field) }));
    assert.match(result.lengths, /2\.93 KB$/);
    assert.strictEqual(result.chapters, "0:00  The tide\n1:05  The heron");
    assert.ok(result.copies.includes("chapters") && result.copies.includes("title"), JSON.stringify(result.copies));
    await page.$eval("#ep-result", (e) => e.scrollIntoView());
    await h.screenshot(page, "result-panel");

    // An episode with only a topic: every waiting stage names the script as what is missing first, with the
    // page's way to give it and the terminal's.
    const owls = (await server.api("POST", "episodes/new", { topic: "Owls at night" })).body.number;
    await page.goto(server.url + "/#/episode/" + owls, { waitUntil: "load" });
    await page.waitForSelector('tr[data-stage="render"] ul.needs li');
    const need = await page.$eval('tr[data-stage="render"] ul.needs li', (e) => ({
      text: e.firstChild.textContent, fix: e.querySelector("code.fix").textContent }));
    assert.match(need.text, /^the write step first, to write the script and the montage plan/);
    assert.strictEqual(need.fix, `paste the script into episode ${owls}'s Script box on the page (episode ui), ` +
                                 `or write it from a terminal: episode write ${owls}`);
    await page.$eval('tr[data-stage="render"]', (e) => e.scrollIntoView());
    await h.screenshot(page, "first-missing-step");
  } finally {
    await h.stop(started);
  }
});
