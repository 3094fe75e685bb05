// The demo's look at the page: node tests/ui/demo_episode.js URL PNG opens episode 1 of the interface at URL
// in Debian's chromium, prints its stage rows as the page words them and saves a screenshot at PNG.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const h = require("./harness");

async function main() {
  const [url, png] = process.argv.slice(2);
  if (!url || !png) {
    console.error("usage: node tests/ui/demo_episode.js URL PNG");
    return 2;
  }
  const browser = await h.launch();
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1200, height: 1000 });
    await page.goto(url.replace(/\/?$/, "/") + "#/episode/1", { waitUntil: "load" });
    await page.waitForFunction(() => document.querySelectorAll("#ep-stages tr.stage").length === 6,
                               { timeout: 30000 });
    const rows = await page.$$eval("#ep-stages tr.stage", (all) => all.map((r) => {
      const count = r.querySelector(".count").textContent;
      return r.querySelector(".title b").textContent + " " + r.dataset.status + (count ? " (" + count + ")" : "");
    }));
    fs.mkdirSync(path.dirname(png), { recursive: true });
    await page.screenshot({ path: png, fullPage: true });
    console.log("demo: the page shows episode 1: " + rows.join(", "));
    return 0;
  } finally {
    await browser.close();
  }
}

main().then((code) => process.exit(code), (e) => {
  console.error(`demo: FAILED: the page did not show episode 1: ${e.message}`);
  process.exit(1);
});
