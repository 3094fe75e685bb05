// The interface's page: every call to the server goes through kv.api; screens follow the address's hash.
"use strict";
const kv = {
  screens: {},
  current: "",

  // One call: the page's mark header on every call, JSON for a POST. A problem answer fills the banner and
  // rejects; a server that does not answer says so.
  async api(method, path, body) {
    const init = { method, headers: { "X-KV-Page": "1" } };
    if (method === "POST") {
      init.headers["Content-Type"] = "application/json";
      init.body = JSON.stringify(body === undefined ? {} : body);
    }
    let answer;
    try {
      answer = await fetch("/api/" + path, init);
    } catch (e) {
      kv.problem({ what: "the interface is not answering", why: "it may have been closed",
                   fix: "start it again, then reload this page" });
      throw e;
    }
    const type = answer.headers.get("Content-Type") || "";
    if (!type.startsWith("application/json")) return answer;
    const data = await answer.json();
    if (data && data.error) {
      kv.problem(data.error);
      const err = new Error(data.error.what);
      err.problem = data.error;
      throw err;
    }
    kv.problem(null);
    return data;
  },

  problem(p) {
    const box = document.getElementById("problem");
    if (!p) { box.hidden = true; return; }
    box.querySelector(".what").textContent = p.what || "";
    box.querySelector(".why").textContent = p.why || "";
    box.querySelector(".fix").textContent = p.fix || "";
    box.hidden = false;
  },

  // "#/library" (the default), "#/episode/<n>", "#/setup", "#/install", "#/uninstall".
  route() {
    if (document.body.classList.contains("solo")) return kv.show("uninstall", []);
    const parts = (location.hash.replace(/^#\/?/, "") || "library").split("/");
    const name = ["library", "episode", "setup", "install", "uninstall"].includes(parts[0]) ? parts[0] : "library";
    kv.show(name, parts.slice(1));
  },

  show(name, args) {
    for (const s of document.querySelectorAll(".screen")) s.classList.toggle("shown", s.id === "screen-" + name);
    for (const a of document.querySelectorAll("#topbar nav a"))
      a.classList.toggle("current", a.getAttribute("href") === "#/" + name);
    kv.current = name;
    const screen = kv.screens[name];
    if (screen && screen.show) screen.show(document.getElementById("screen-" + name), args);
  },
};

window.kv = kv;
window.addEventListener("hashchange", kv.route);
document.addEventListener("DOMContentLoaded", kv.route);
setInterval(() => {
  const screen = kv.screens[kv.current];
  if (screen && screen.poll) screen.poll();
}, 1500);
