// The interface's page: every call to the server goes through kv.api; screens follow the address's hash.
"use strict";
const kv = {
  screens: {},
  current: "",
  // A POST refused for now (503) is sent again after a wait that doubles from the first to the longest, and
  // given up, its words left on the banner, once the refusals have lasted this long.
  RESEND_FIRST_MS: 1000,
  RESEND_MOST_MS: 8000,
  RESEND_FOR_MS: 60000,

  // One call: the page's mark header on every call, JSON for a POST. A problem answer fills the banner and
  // rejects; a server that does not answer says so. A poll passes {keep: true} so that its answers leave
  // a refusal the person has not read yet on the banner. {fresh: () => body} gives the body afresh for each
  // sending, so a text sent again is the newest; {stale: () => true} stops the sending again.
  async api(method, path, body, opts) {
    const o = opts || {};
    const init = { method, headers: { "X-KV-Page": "1" } };
    if (method === "POST") init.headers["Content-Type"] = "application/json";
    let answer;
    let wait = kv.RESEND_FIRST_MS;
    let since = 0;
    for (;;) {
      if (method === "POST") init.body = JSON.stringify(o.fresh ? o.fresh() : body === undefined ? {} : body);
      try {
        answer = await fetch("/api/" + path, init);
      } catch (e) {
        kv.problem({ what: "the interface is not answering", why: "it may have been closed",
                     fix: "start it again, then reload this page" });
        throw e;
      }
      // Taking in too much at once: its words stay on the banner and the same request goes again in a moment,
      // so a long paste gets through once the others have.
      if (answer.status !== 503 || method !== "POST") break;
      const busy = await answer.json().catch(() => null);
      if (busy && busy.error) kv.problem(busy.error);
      since = since || Date.now();
      const left = since + kv.RESEND_FOR_MS - Date.now();
      if (left <= 0 || (o.stale && o.stale())) {
        const err = new Error(busy && busy.error ? busy.error.what : "the interface is busy");
        err.problem = busy && busy.error;
        err.status = 503;
        throw err;
      }
      await new Promise((resolve) => setTimeout(resolve, Math.min(wait, left)));
      wait = Math.min(wait * 2, kv.RESEND_MOST_MS);
      if (o.stale && o.stale()) {
        const err = new Error("no longer asked for");
        err.status = 503;
        throw err;
      }
    }
    const type = answer.headers.get("Content-Type") || "";
    if (!type.startsWith("application/json")) return answer;
    const data = await answer.json();
    if (data && data.error) {
      kv.problem(data.error);
      const err = new Error(data.error.what);
      err.problem = data.error;
      err.status = answer.status;
      throw err;
    }
    if (!(opts && opts.keep)) kv.problem(null);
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
// Every screen keeps polling: a screen with no poll of its own asks for the state, so the window's watch never
// takes a page that is only waiting for a press for a silent one.
setInterval(() => {
  const screen = kv.screens[kv.current];
  if (screen && screen.poll) screen.poll();
  else kv.api("GET", "state", undefined, { keep: true }).catch(() => {});
}, 1500);

// ---- shared pieces of the episode screens: elements made as text (never markup), copy buttons, polling ----
// Every text from the server goes in through textContent.
kv.plural = (n, word) => n + " " + word + (n === 1 ? "" : "s");
kv.el = (tag, attrs, ...kids) => {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (v === null || v === undefined || v === false) continue;
    if (k === "class") node.className = v;
    else if (k.startsWith("on")) node.addEventListener(k.slice(2), v);
    else node.setAttribute(k, v === true ? "" : v);
  }
  for (const kid of kids.flat()) if (kid !== null && kid !== undefined && kid !== false)
    node.append(kid instanceof Node ? kid : String(kid));
  return node;
};

// A button that puts `text()` on the clipboard and says so for a moment.
kv.copyButton = (label, text) => kv.el("button", { class: "copy", onclick: async (e) => {
  const button = e.currentTarget;
  const value = typeof text === "function" ? text() : text;
  try {
    await navigator.clipboard.writeText(value);
  } catch (err) {  // a browser without the clipboard call: the old way, through a selected box
    const box = kv.el("textarea", {}, value);
    document.body.append(box);
    box.select();
    document.execCommand("copy");
    box.remove();
  }
  button.textContent = "copied";
  setTimeout(() => { button.textContent = label; }, 1500);
} }, label);

// Whether `value` differs from what `node` was last drawn from (and notes it). The polls redraw a part only
// when its record changed, so that a button is not swapped under a press or a "copied" mark wiped.
kv.changed = (node, value) => {
  const now = JSON.stringify(value);
  if (node.kvDrawn === now) return false;
  node.kvDrawn = now;
  return true;
};

// Calls `once` now and then every `ms` while screen `name` is the one shown; a later kv.every for the
// same name ends the earlier loop.
kv.loops = {};
kv.every = (name, ms, once) => {
  const mine = (kv.loops[name] || 0) + 1;
  kv.loops[name] = mine;
  const tick = async () => {
    if (kv.loops[name] !== mine || kv.current !== name) return;
    try { await once(); } catch (e) { /* the banner says it */ }
    if (kv.loops[name] === mine && kv.current === name) setTimeout(tick, ms);
  };
  tick();
};

// ---- the "@@KV " progress lines of the update and the installers: one JSON object after the mark ----
// Draws the line's event into `box` and answers true; false for a line that is not such an event (it is then
// a plain line of the log). A download has a bar per file; the installer's steps share one bar that names the
// step it is at; an event this page does not know is passed over.
kv.progressLine = (box, text) => {
  if (!text.startsWith("@@KV ")) return false;
  let ev = null;
  try { ev = JSON.parse(text.slice(5)); } catch (e) { return false; }
  if (!ev || typeof ev !== "object" || Array.isArray(ev)) return false;
  const E = kv.el;
  const bytes = (n) => n < 1024 ? n + " bytes" : n < 1048576 ? (n / 1024).toFixed(0) + " KB"
                                                              : (n / 1048576).toFixed(1) + " MB";
  if (ev.event === "download" || ev.event === "step") {
    const label = String(ev.label || "");
    const key = ev.event === "step" ? "step" : "download " + label;
    let row = [...box.querySelectorAll(".kv-bar")].find((b) => b.dataset.key === key);
    if (!row) {
      row = E("div", { class: "kv-bar", "data-key": key }, E("span", { class: "label" }),
              E("div", { class: "track" }, E("div", { class: "fill" })), E("span", { class: "count" }));
      box.append(row);
    }
    const done = Number(ev.done) || 0, total = Number(ev.total) || 0;
    row.dataset.label = label;
    row.dataset.done = done;
    row.dataset.total = total;
    row.querySelector(".label").textContent = label;
    row.querySelector(".fill").style.width = (total > 0 ? Math.min(100, (100 * done) / total) : 0).toFixed(1) + "%";
    row.querySelector(".count").textContent = ev.event === "download" ? bytes(done) + " of " + bytes(total)
                                                                       : done + " of " + total;
  } else if (ev.event === "rule") {
    box.append(E("h4", { class: "rule" }, String(ev.title || "")));
  } else if (ev.event === "update_done") {
    box.append(E("p", { class: "kv-end" }, "Version " + String(ev.version || "?") + " is in place."));
  } else if (ev.event === "install_done") {
    box.append(E("p", { class: "kv-end" }, ev.ready ? "Everything is in place." : "Some things are still missing."));
  }
  return true;
};

// ---- the job panel: follows one job through GET /api/job every second while it runs; `onEnd(snapshot)`
// is told when a job it saw running has ended ----
kv.jobPanel = (screen, onEnd) => {
  const E = kv.el;
  const box = E("div", { class: "card job-panel", id: screen + "-job", hidden: true });
  const panel = { box, id: "", cursor: 0, state: "", timer: null, gen: 0 };

  panel.follow = (id) => {
    if (!id || id === panel.id) return;
    panel.id = id;
    panel.cursor = 0;
    panel.state = "";
    panel.gen += 1;
    clearTimeout(panel.timer);
    box.replaceChildren(
      E("h2", {}, E("span", { class: "job-title" }), " ", E("span", { class: "job-state" })),
      E("div", { class: "job-progress" }),
      E("div", { class: "job-bar", hidden: true }, E("div", { class: "fill" })),
      E("div", { class: "kv-progress" }),
      E("div", { class: "job-last" }),
      E("div", { class: "job-failure", hidden: true },
        E("div", { class: "what" }), E("div", { class: "why" }), E("div", { class: "next" }),
        E("pre", { class: "job-tail" })),
      E("pre", { class: "job-log" }),
      E("button", { class: "job-stop", hidden: true, onclick: panel.stop }, "Stop"));
    box.hidden = false;
    panel.poll(panel.gen);
  };

  panel.poll = async (gen) => {
    if (gen !== panel.gen) return;
    let snap;
    try {
      snap = await kv.api("GET", "job?id=" + encodeURIComponent(panel.id) + "&since=" + panel.cursor,
                          undefined, { keep: true });
    } catch (e) {
      if (e.problem) return;  // no such job: nothing more to follow
      snap = null;
    }
    if (gen !== panel.gen) return;
    const was = panel.state;
    if (snap) panel.draw(snap);
    if (snap && was === "running" && snap.state !== "running" && onEnd) onEnd(snap);
    if ((!snap || snap.state === "running") && kv.current === screen)
      panel.timer = setTimeout(() => panel.poll(gen), 1000);
  };

  panel.draw = (snap) => {
    const q = (s) => box.querySelector(s);
    panel.state = snap.state;
    box.dataset.state = snap.state;
    box.dataset.job = snap.id;
    q(".job-title").textContent = snap.title || snap.id;
    q(".job-state").textContent = snap.state;
    const p = snap.progress || {};
    q(".job-progress").textContent = p.text || "";
    const bar = q(".job-bar");
    bar.hidden = !(p.total > 0);
    if (p.total > 0) {
      const pct = Math.max(0, Math.min(100, (100 * p.done) / p.total));
      bar.firstChild.style.width = pct.toFixed(1) + "%";
      bar.title = p.done + " of " + p.total;
      bar.dataset.done = p.done;
      bar.dataset.total = p.total;
    }
    q(".job-last").textContent = snap.last_line || "";
    const log = q(".job-log");
    const lines = (snap.new_lines || []).filter((t) => !kv.progressLine(q(".kv-progress"), t));
    if (lines.length) {
      const atEnd = log.scrollTop + log.clientHeight >= log.scrollHeight - 4;
      log.append(lines.join("\n") + "\n");
      if (atEnd) log.scrollTop = log.scrollHeight;
    }
    if (typeof snap.cursor === "number") panel.cursor = snap.cursor;
    const f = snap.failure;
    const fail = q(".job-failure");
    fail.hidden = !f;
    if (f) {
      fail.querySelector(".what").textContent = f.what || "";
      fail.querySelector(".why").textContent = f.why || "";
      fail.querySelector(".next").textContent = f.next || "";
      const tail = fail.querySelector(".job-tail");
      tail.textContent = (f.tail || []).join("\n");
      tail.hidden = !(f.tail && f.tail.length);
    }
    q(".job-stop").hidden = snap.state !== "running";
  };

  panel.stop = async () => {
    const button = box.querySelector(".job-stop");
    button.disabled = true;
    button.textContent = "Stopping...";
    try { await kv.api("POST", "job/stop", { id: panel.id }); } catch (e) { /* the banner says it */ }
    button.disabled = false;
    button.textContent = "Stop";
    clearTimeout(panel.timer);
    panel.poll(panel.gen);
  };

  // Picks up again after the screen was left: a running job is polled once more.
  panel.resume = () => {
    clearTimeout(panel.timer);
    if (panel.id && panel.state !== "done" && panel.state !== "failed" && panel.state !== "stopped")
      panel.poll(panel.gen);
  };
  return panel;
};

// ---- the library (#/library): every episode with its stage lights, and the new-episode form ----
(() => {
  const E = kv.el;
  const lib = { root: null, job: null, stages: [] };

  const titleOf = (name) => {
    const s = lib.stages.find((x) => x.name === name);
    return s ? s.title : name;
  };

  lib.show = (root) => {
    lib.root = root;
    if (!root.querySelector("#library-list")) {
      lib.job = kv.jobPanel("library", () => lib.load().catch(() => {}));
      root.replaceChildren(
        E("div", { class: "card" }, E("h2", {}, "Episodes"),
          E("ul", { id: "library-problems", class: "problems" }),
          E("p", { id: "library-planning", class: "planning", hidden: true }),
          E("ul", { id: "library-list", class: "episodes" })),
        lib.job.box,
        E("div", { class: "card", id: "new-episode" }, E("h2", {}, "A new episode"),
          E("label", { for: "new-topic" }, "Topic"),
          E("input", { id: "new-topic", type: "text", maxlength: "400",
                       placeholder: "what the film is about (read from the script when left empty)" }),
          E("label", { for: "new-text" }, "The narration script (optional)"),
          E("textarea", { id: "new-text", rows: "8", spellcheck: "false",
                          placeholder: "paste the whole script here: CHUNK 1, its narration, CHUNK 2 ..." }),
          E("div", {}, E("button", { id: "new-make", onclick: () => lib.make("") }, "Make the episode"), " ",
            E("button", { id: "new-choose", onclick: lib.choose }, "Choose a file")),
          E("div", { id: "new-answer" })));
    }
    lib.job.resume();
    kv.every("library", 2000, lib.load);
  };

  lib.load = async () => {
    const s = await kv.api("GET", "state", undefined, { keep: true });
    lib.stages = s.stages || [];
    const problems = lib.root.querySelector("#library-problems");
    problems.replaceChildren(...(s.problems || []).map((p) => E("li", {}, p)));
    const planning = lib.root.querySelector("#library-planning");
    planning.hidden = !s.planning_episode;
    planning.textContent = s.planning_episode ? "making the plan of episode " + s.planning_episode : "";
    const list = lib.root.querySelector("#library-list");
    const rows = (s.episodes || []).map((ep) => lib.row(ep, s));
    if (!rows.length)
      rows.push(E("li", { class: "empty" }, s.episodes_loading ? "reading the episodes..."
        : s.workspace_ok ? "no episodes yet - make the first one below" : "no workspace is set yet"));
    if (kv.changed(list, [s.episodes, s.active_episode, s.episodes_loading, s.workspace_ok, lib.stages]))
      list.replaceChildren(...rows);
    if (s.active_job) lib.job.follow(s.active_job);
  };

  lib.row = (ep, s) => {
    const running = s.active_episode && s.active_episode === ep.number;
    const lights = E("span", { class: "lights" }, ...(ep.stages || []).map((st) =>
      E("span", { class: "light " + st.status, "data-status": st.status, title: st.title + ": " + st.status })));
    let line;
    if (ep.unreadable) line = E("span", { class: "unreadable" }, ep.unreadable);
    else if (ep.reading) line = E("span", { class: "reading" }, "reading...");
    else line = E("span", { class: "progress" }, ep.done + " of " + ep.total + " stages done",
      ep.next ? " - next: " + titleOf(ep.next) : " - finished");
    return E("li", { class: "episode", "data-number": ep.number },
      E("a", { href: "#/episode/" + ep.number },
        E("span", { class: "number" }, "Episode " + ep.number), " ",
        E("span", { class: "topic" }, ep.topic || "(no topic)")),
      " ", lights, " ", line,
      ep.plan_judge && ep.plan_judge.judge
        ? E("span", { class: "plan-judge", title: ep.plan_judge.judge },
            " - the plan was made without the picture judge, which could not be started; next: " +
            ep.plan_judge.judge_next)
        : null,
      ep.failed ? E("span", { class: "mark failed" }, "failed") : null,
      running ? E("span", { class: "mark running" }, "running") : null);
  };

  // A script file chosen in the picker is sent by its path, as a paste is sent by its text.
  lib.choose = async () => {
    const path = await kv.pick("text");
    if (path) await lib.make(path);
  };

  // The creation waits for the `new` command and, with a script, for its plan: no time limit here.
  lib.make = async (path) => {
    const buttons = [lib.root.querySelector("#new-make"), lib.root.querySelector("#new-choose")];
    const answer = lib.root.querySelector("#new-answer");
    const topic = lib.root.querySelector("#new-topic").value;
    const text = path ? "" : lib.root.querySelector("#new-text").value;
    for (const b of buttons) b.disabled = true;
    answer.replaceChildren(E("p", { class: "working" }, path ? "making the episode and its plan from " + path + "..."
      : text.trim() ? "making the episode and its plan from the script..." : "making the episode..."));
    let a;
    try {
      a = await kv.api("POST", "episodes/new", path ? { topic, path } : { topic, text });
    } catch (e) {
      answer.replaceChildren(kv.refusal(e));
      for (const b of buttons) b.disabled = false;
      return;
    }
    for (const b of buttons) b.disabled = false;
    answer.replaceChildren(lib.answerOf(a));
    lib.load().catch(() => {});
    if (a.number) setTimeout(() => { if (kv.current === "library") location.hash = "#/episode/" + a.number; }, 3000);
  };

  lib.answerOf = (a) => {
    const open = E("a", { class: "open", href: "#/episode/" + a.number }, "Open episode " + a.number);
    if (a.existing)
      return E("div", { class: "made existing", "data-number": a.number },
        E("p", {}, "Episode " + a.number + " (" + a.topic + ") already holds this script word for word; " +
                   "nothing new was made."), open);
    const out = E("div", { class: "made", "data-number": a.number },
      E("p", { class: "what" }, "Made episode " + a.number + ": " + a.topic));
    const n = a.narration;
    if (n) out.append(E("p", { class: "narration" }, "the script: " + n.chunks + " chunks, " + n.words +
                                                    " words, about " + kv.plural(n.minutes, "minute")));
    if (a.plan) out.append(kv.planSummary(a.plan));
    out.append(open);
    return out;
  };

  kv.screens.library = lib;
})();

// A refused request's what, why and fix, shown where it was asked (the banner says it too); nothing for a
// server that did not answer.
kv.refusal = (e) => {
  const p = e && e.problem;
  if (!p) return "";
  return kv.el("div", { class: "refused" }, kv.el("p", { class: "what" }, p.what || ""),
    p.why ? kv.el("p", { class: "why" }, p.why) : null, p.fix ? kv.el("p", { class: "fix" }, p.fix) : null);
};

// The plan summary in words: saved or not, where it came from, and the gates that refused it.
kv.planSummary = (p) => {
  const E = kv.el;
  const out = E("div", { class: "plan-summary", "data-saved": p.saved ? "true" : "false" });
  if (p.why) out.append(E("p", {}, "no plan: " + p.why));
  else if (p.saved)
    out.append(E("p", { class: "saved" }, "plan saved" + (p.source ? " (" + p.source + ")" : "") + ": " +
      p.spans + " subjects, " + p.zones + " scenery zones, " + p.chapters + " chapters" +
      (p.kit ? ", upload kit" : "")));
  else out.append(E("p", { class: "unsaved" }, p.stale ? "the plan no longer matches the script"
                                                       : "no plan is saved yet"));
  if (p.note) out.append(E("p", { class: "note" }, p.note));
  if (p.judge)
    out.append(E("p", { class: "judge" }, p.judge),
      p.judge_next ? E("p", { class: "judge-next" }, "next: " + p.judge_next) : "");
  if (p.failing && p.failing.length)
    out.append(E("ul", { class: "failing" }, ...p.failing.map((f) =>
      E("li", { "data-gate": f.name }, E("b", {}, f.title), " - ", f.message))));
  return out;
};

// ---- the episode view (#/episode/<n>): its six stages, the job panel, the result and the script panel ----
(() => {
  const E = kv.el;
  const view = { root: null, n: 0, job: null, planning: false, buttons: {} };

  const countText = (c) => {
    if (!c || c.done === undefined || c.done === null) return "";
    const unit = c.unit ? " " + c.unit : "";
    return c.total === null || c.total === undefined ? c.done + unit : c.done + " of " + c.total + unit;
  };

  view.show = (root, args) => {
    const n = parseInt(args[0], 10);
    if (!Number.isInteger(n)) { location.hash = "#/library"; return; }
    view.root = root;
    if (n !== view.n || !root.querySelector("#ep-title")) {
      view.n = n;
      view.job = kv.jobPanel("episode", () => view.load().catch(() => {}));
      view.planning = false;
      view.buttons = {};
      root.replaceChildren(
        E("div", { class: "card ep-head" },
          E("h2", { id: "ep-title" }, "Episode " + n),
          E("div", { id: "ep-folder", class: "folder" }),
          E("p", { id: "ep-planning", class: "planning", hidden: true })),
        E("div", { id: "ep-body" }));
    }
    view.job.resume();
    kv.every("episode", 2000, view.load);
  };

  // The stages, the Run buttons and the script box come only with an episode the server knows: under the
  // "no episode" banner nothing offers to write into it.
  view.body = (on) => {
    const body = view.root.querySelector("#ep-body");
    if (!on) { body.replaceChildren(); return; }
    if (body.firstChild) return;
    view.buttons = {};
    body.replaceChildren(
      E("div", { class: "card" }, E("h2", {}, "Stages"),
        E("table", { id: "ep-stages", class: "stages" }),
        E("button", { id: "run-chain", onclick: () => view.run("run") }, "Run the whole chain")),
      view.job.box,
      E("div", { class: "card", id: "ep-result", hidden: true }),
      E("div", { class: "card", id: "script-panel" }, E("h2", {}, "The script")),
      E("div", { class: "card", id: "ep-recent" }, E("h2", {}, "Recent jobs"), E("ul", { class: "jobs" })));
    kv.scriptPanel.open(body.querySelector("#script-panel"), view.n);
  };

  view.load = async () => {
    const n = view.n;
    let ep;
    try {
      ep = await kv.api("GET", "episode/" + n, undefined, { keep: true });
    } catch (e) {
      if (n === view.n && e.status === 404) view.body(false);
      throw e;
    }
    if (n !== view.n) return;
    view.body(true);
    const q = (s) => view.root.querySelector(s);
    q("#ep-title").textContent = "Episode " + ep.number + ": " + (ep.topic || "(no topic)");
    q("#ep-folder").textContent = ep.folder || "";
    const planning = q("#ep-planning");
    const p = ep.planning;
    planning.hidden = !p;
    planning.textContent = p ? "making the plan since " + p.started + " - " + p.text + " (" + p.elapsed + " s)" : "";
    // A plan that has just been made changes the script panel's summaries.
    if (view.planning && !p) kv.scriptPanel.refresh();
    view.planning = !!p;
    const table = q("#ep-stages");
    if (kv.changed(table, ep.stages || [])) table.replaceChildren(...(ep.stages || []).map(view.stageRow));
    view.drawRecent(ep.recent_jobs || []);
    view.drawResult(ep.result || {});
    const last = (ep.recent_jobs || [])[0];
    view.job.follow(ep.job || view.job.id || (last && last.id));
  };

  view.stageRow = (st) => {
    const needs = (st.needs || []).map((nd) =>
      E("li", {}, nd.text, nd.fix ? E("code", { class: "fix" }, nd.fix) : null));
    const when = st.at ? "last run " + st.at + (st.seconds ? " (" + Math.round(st.seconds) + " s)" : "") : "";
    return E("tr", { class: "stage " + st.status, "data-stage": st.name, "data-status": st.status },
      E("td", { class: "title" }, E("b", {}, st.title), E("div", { class: "blurb" }, st.blurb)),
      E("td", { class: "status" }, E("span", { class: "light " + st.status }), " ", st.status,
        st.beside ? E("div", { class: "beside" }, "beside " + st.beside_what) : null),
      E("td", { class: "about" }, E("div", { class: "summary" }, st.summary),
        E("div", { class: "count" }, countText(st.count)),
        st.count && st.count.text ? E("div", { class: "count-text" }, st.count.text) : null,
        needs.length ? E("ul", { class: "needs" }, ...needs) : null,
        st.note && st.note !== st.summary ? E("div", { class: "note" }, st.note) : null,
        when ? E("div", { class: "when" }, when) : null),
      E("td", { class: "act" }, st.name === "write" ? null
        : view.runButton(st.name)));
  };

  // One Run button per stage for as long as the episode is open: a redrawn row takes the same button.
  view.runButton = (name) => view.buttons[name] ||
    (view.buttons[name] = E("button", { class: "run", "data-step": name, onclick: () => view.run(name) }, "Run"));

  view.run = async (step) => {
    let a;
    try { a = await kv.api("POST", "episode/" + view.n + "/run", { step }); } catch (e) { return; }
    view.job.id = "";
    view.job.follow(a.job);
    view.load().catch(() => {});
  };

  view.drawRecent = (recent) => {
    const list = view.root.querySelector("#ep-recent .jobs");
    if (!kv.changed(list, recent)) return;
    list.replaceChildren(...recent.map((r) => E("li", { "data-job": r.id, "data-state": r.state },
      E("b", {}, r.title || r.step || r.id), " - " + r.state + (r.started ? ", " + r.started : "") +
      (r.seconds ? " (" + r.seconds + " s)" : ""))));
    if (!recent.length) list.append(E("li", { class: "empty" }, "nothing has run for this episode yet"));
  };

  // The finished film: lengths, size, fit, and the upload page's fields each with a copy button.
  view.drawResult = (r) => {
    const box = view.root.querySelector("#ep-result");
    if (!kv.changed(box, r)) return;
    box.hidden = !r.has_video;
    if (!r.has_video) { box.replaceChildren(); return; }
    const field = (name, label, value) => value ? E("div", { class: "field", "data-field": name },
      E("div", { class: "label" }, label, " ", kv.copyButton("Copy", value)), E("pre", { class: "value" }, value)) : null;
    const kit = r.kit || {};
    const m = r.matchgrade;
    const pending = (kit.chapters_pending || []).filter((c) => c.title);
    box.replaceChildren(...[E("h2", {}, "The finished film"),
      E("p", { class: "film" }, r.finished_film || r.video),
      E("p", { class: "lengths" }, (r.length ? r.length + " (" + r.spoken_length + ")" : "length unknown") +
        ", " + (r.bytes_human || r.bytes + " bytes")),
      m && m.text ? E("p", { class: "fit" }, m.text) : null,
      field("title", "Title", kit.title),
      kit.title_alts && kit.title_alts.length ? field("title_alts", "Other titles", kit.title_alts.join("\n")) : null,
      field("description", "Description", kit.description),
      field("tags", "Tags", kit.tags),
      field("thumbnail_prompt", "Thumbnail prompt", kit.thumbnail_prompt),
      field("chapters", "Chapters", kit.chapters_text),
      pending.length ? E("div", { class: "field pending", "data-field": "chapters_pending" },
        E("div", { class: "label" }, "Chapters (their times come with the finished audio)"),
        E("ul", {}, ...pending.map((c) => E("li", {}, c.title)))) : null].filter(Boolean));
  };

  kv.screens.episode = view;
})();

// ---- the script panel (in the episode view): the prompt to copy, the box with its live check, save ----
(() => {
  const E = kv.el;
  const MARKS = { pass: "\u2713", fail: "\u2717", warn: "!", waiting: "\u2026", skipped: "\u2013" };
  // `flight`: the check being sent, {n, again}; none while no check is out.
  const sp = { root: null, n: 0, timer: null, ok: false, flight: null };

  sp.open = (root, n) => {
    sp.root = root;
    sp.n = n;
    sp.ok = false;
    sp.flight = null;
    clearTimeout(sp.timer);
    root.replaceChildren(E("h2", {}, "The script"),
      E("div", { id: "script-narration", class: "narration" }),
      E("div", { id: "script-plan" }),
      E("div", { class: "script-cols" },
        E("div", { class: "left" },
          E("label", { for: "script-box" }, "Paste the script or the assistant's whole answer here ",
            E("span", { id: "script-mark", class: "from" })),
          E("textarea", { id: "script-box", rows: "16", spellcheck: "false", oninput: sp.typed }),
          E("div", { class: "buttons" },
            E("button", { id: "script-use", onclick: () => sp.use("") }, "Use this script"),
            E("button", { id: "script-choose", onclick: sp.choose }, "Choose a file"),
            E("button", { id: "script-save", disabled: true, onclick: sp.save }, "Save")),
          E("div", { id: "script-answer" })),
        E("div", { class: "right" },
          E("div", { id: "script-prompt-box" }),
          E("details", { class: "rules" }, E("summary", {}, "The format's rules"),
            E("div", { id: "script-rules" })))),
      E("ul", { id: "script-notes", class: "notes" }),
      E("div", { id: "script-totals", class: "totals" }),
      E("table", { id: "script-check", class: "gates" }));
    sp.refresh(true);
  };

  // Reads the panel; the box is filled from the server only when asked (opening) and never over typing.
  sp.refresh = async (fill) => {
    const n = sp.n;
    let p;
    try { p = await kv.api("GET", "episode/" + n + "/script", undefined, { keep: true }); } catch (e) { return; }
    if (n !== sp.n) return;
    const q = (s) => sp.root.querySelector(s);
    const nar = p.narration;
    q("#script-narration").textContent = nar
      ? "attached: " + nar.chunks + " chunks, " + nar.words + " words, about " + kv.plural(nar.minutes, "minute")
      : "no script attached yet";
    q("#script-plan").replaceChildren(kv.planSummary(p.plan || {}));
    const prompt = q("#script-prompt-box");
    if (p.prompt_error) prompt.replaceChildren(E("p", { class: "error", id: "script-prompt-error" }, p.prompt_error));
    else prompt.replaceChildren(
      E("div", { class: "label" }, "The prompt to copy into any assistant ", kv.copyButton("Copy the prompt", p.prompt)),
      E("textarea", { id: "script-prompt", rows: "10", readonly: true }, p.prompt));
    q("#script-rules").replaceChildren(...(p.rules || []).map((r) => E("div", { class: "rule" }, r)));
    if (fill) {
      q("#script-box").value = p.saved || "";
      q("#script-mark").textContent = p.saved_from === "draft" ? "draft"
        : p.saved_from === "package" ? "saved package" : "";
      q("#script-mark").dataset.from = p.saved_from || "";
    }
  };

  // The live check runs 800 ms after the typing stops; only the newest answer is drawn.
  sp.typed = () => {
    sp.root.querySelector("#script-mark").textContent = "";
    sp.root.querySelector("#script-save").disabled = true;
    sp.ok = false;
    clearTimeout(sp.timer);
    sp.timer = setTimeout(sp.check, 800);
  };

  // One check at a time. While one is out, the box's newest text waits for it (a newer text replacing an
  // older one waiting), and a check refused for now goes again with the newest text; so the checks, and the
  // drafts they save, reach the interface in the order typed. Only the answer about the text the box holds
  // is drawn.
  sp.check = async () => {
    if (sp.flight && sp.flight.n === sp.n) {
      sp.flight.again = true;
      return;
    }
    const f = { n: sp.n, again: false };
    sp.flight = f;
    const box = sp.root.querySelector("#script-box");
    try {
      do {
        f.again = false;
        let sent = null;
        let report;
        try {
          report = await kv.api("POST", "episode/" + f.n + "/check", undefined, {
            fresh: () => { sent = box.value; return { text: sent }; },
            stale: () => sp.flight !== f,
          });
        } catch (e) { continue; }
        if (sp.flight !== f) return;
        if (sent === box.value) sp.draw(report);
      } while (f.again && sp.flight === f);
    } finally {
      if (sp.flight === f) sp.flight = null;
    }
  };

  sp.draw = (r) => {
    const q = (s) => sp.root.querySelector(s);
    sp.ok = r.ok === true;
    q("#script-save").disabled = !sp.ok;
    q("#script-notes").replaceChildren(...(r.notes || []).map((t) => E("li", {}, t)));
    if (r.error) q("#script-notes").append(E("li", { class: "error" }, r.error));
    // The short form of a gate run that failed has no totals beyond what was read.
    q("#script-totals").textContent = r.chunks_wanted === undefined ? "chunks " + r.chunks + ", words " + r.words
      : "chunks " + r.chunks + " of " + r.chunks_wanted + ", words " + r.words + " (" + r.words_min + " to " +
        r.words_max + " wanted), about " + kv.plural(r.minutes, "minute") + " - " + r.passed + " of " + r.total + " gates pass";
    q("#script-check").replaceChildren(...(r.gates || []).map(sp.gateRow));
  };

  const gateCount = (c) => {
    if (!c) return "";
    if (c.floor !== undefined) return c.done + " of " + c.floor + "-" + c.total + " " + c.unit;
    return c.done + " / " + c.total + " " + c.unit;
  };

  sp.gateRow = (g) => E("tr", { class: "gate " + g.state, "data-gate": g.name, "data-state": g.state },
    E("td", { class: "state" }, E("span", { class: "sign" }, MARKS[g.state] || "?"), " ", g.state),
    E("td", { class: "title" }, E("b", {}, g.title),
      g.scope ? E("div", { class: "scope" }, g.scope) : null),
    E("td", { class: "message" }, g.message || "",
      g.chunks && g.chunks.length ? E("div", { class: "chunks" }, "chunks " + g.chunks.join(", ")) : null),
    E("td", { class: "count" }, gateCount(g.count)));

  sp.choose = async () => {
    const path = await kv.pick("text");
    if (path) await sp.use(path);
  };

  // Attaching (the box's script, or a file chosen in the picker by its path) makes the plan inside the
  // request; the episode view's polls show its line meanwhile.
  sp.use = async (path) => {
    const q = (s) => sp.root.querySelector(s);
    const buttons = [q("#script-use"), q("#script-choose")];
    for (const b of buttons) b.disabled = true;
    q("#script-answer").replaceChildren(E("p", { class: "working" },
      path ? "attaching " + path + " and making its plan..." : "attaching the script and making its plan..."));
    let a;
    try {
      a = await kv.api("POST", "episode/" + sp.n + "/narration", path ? { path } : { text: q("#script-box").value });
    } catch (e) {
      q("#script-answer").replaceChildren(kv.refusal(e));
      for (const b of buttons) b.disabled = false;
      return;
    }
    for (const b of buttons) b.disabled = false;
    q("#script-answer").replaceChildren(E("div", { class: "attached" },
      E("p", {}, "attached: " + a.chunks + " chunks, " + a.words + " words, about " + kv.plural(a.minutes, "minute")),
      a.plan ? kv.planSummary(a.plan) : null));
    sp.refresh(false);
  };

  sp.save = async () => {
    const q = (s) => sp.root.querySelector(s);
    q("#script-save").disabled = true;
    let a;
    try {
      a = await kv.api("POST", "episode/" + sp.n + "/save", { text: q("#script-box").value });
    } catch (e) {
      q("#script-save").disabled = !sp.ok;
      return;
    }
    sp.draw(a.report);
    if (a.saved) {
      q("#script-answer").replaceChildren(E("p", { class: "saved", id: "script-saved" }, "saved in " + a.plan_dir));
      q("#script-mark").textContent = "saved package";
    } else {
      const failing = (a.report.gates || []).filter((g) => !["pass", "skipped", "warn"].includes(g.state));
      q("#script-answer").replaceChildren(E("div", { class: "unsaved" }, E("p", {}, "not saved: these gates refuse it"),
        E("ul", {}, ...failing.map((g) => E("li", { "data-gate": g.name }, E("b", {}, g.title), " - " + (g.message || ""))))));
    }
    sp.refresh(false);
  };

  kv.scriptPanel = sp;
})();
