// The episode screens' test machine: the interface's test server over a product folder whose `episode` is
// the stand-in front end, handing new, write, build and status to the real one and playing its plan for the
// other steps; the build factory of the build tree and a toolkit folder of placeholders; no picture judge.
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const h = require("./harness");

const FAKE = path.join(h.BUILD, "fixtures", "ui_fake_episode");
const REAL = path.join(h.BUILD, "src", "episode", "episode");
const STATIC = path.join(h.BUILD, "src", "episode", "static");
const FACTORY = path.join(h.BUILD, "factory");
const SOURCE = path.resolve(__dirname, "../..");
const DEMO_SCRIPT = path.join(SOURCE, "samples", "demo", "script.txt");

function missing() {
  const m = h.missing();
  if (m) return m;
  for (const f of [FAKE, REAL, path.join(STATIC, "app.js"), path.join(FACTORY, "make_wrappers")])
    if (!fs.existsSync(f)) return `${f} is not built`;
  return "";
}

// Resolves {url, port, proc, dir, plan(p), api(method, path, body)}; stopped with h.stop([place]).
async function start() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kv-ui-episode-"));
  const product = path.join(dir, "product");
  fs.mkdirSync(product);
  fs.copyFileSync(FAKE, path.join(product, "episode"));
  fs.chmodSync(path.join(product, "episode"), 0o755);
  fs.symlinkSync(STATIC, path.join(product, "static"));
  // The tools a built episode must hold; nothing here runs them.
  fs.mkdirSync(path.join(dir, "toolkit"));
  for (const tool of ["montager", "stockreel", "voicetake", "splitvoice", "submend", "loudtune", "releasecheck",
                      "chaptermark", "matchgrade", "vram", "test_vram", "run_full_auto.sh"])
    fs.writeFileSync(path.join(dir, "toolkit", tool), "#!/bin/sh\nexit 1\n", { mode: 0o755 });
  const planFile = path.join(dir, "fake-plan.json");
  fs.writeFileSync(planFile, JSON.stringify({ steps: [{ print: "nothing to do" }] }));
  const server = await h.startServer(["--product-dir", product], {
    dir,
    settings: (d) => ({
      workspace: path.join(d, "ws"),
      genre_dir: path.join(SOURCE, "genres"),
      tools: { factory_dir: FACTORY, template_dir: path.join(d, "toolkit"), required_template_files: [] },
    }),
    env: () => ({ KV_FAKE_EPISODE_REAL: REAL, KV_FAKE_EPISODE_PLAN: planFile }),
  });
  server.plan = (p) => fs.writeFileSync(planFile, JSON.stringify(p));
  server.api = async (method, route, body) => {
    const init = { method, headers: { "X-KV-Page": "1" } };
    if (method === "POST") {
      init.headers["Content-Type"] = "application/json";
      init.body = JSON.stringify(body || {});
    }
    const answer = await fetch(server.url + "/api/" + route, init);
    return { status: answer.status, body: await answer.json() };
  };
  return server;
}

// Waits for `f()` to give something true, asking every 100 ms.
async function until(f, seconds = 180, what = "the condition") {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const v = await f();
    if (v) return v;
    if (Date.now() > end) throw new Error(`waited ${seconds} s for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The textarea's text replaced as a paste would, with the input event the page listens for.
async function paste(page, selector, text) {
  await page.$eval(selector, (box, t) => {
    box.value = t;
    box.dispatchEvent(new Event("input", { bubbles: true }));
  }, text);
}

module.exports = { missing, start, until, paste, DEMO_SCRIPT };
