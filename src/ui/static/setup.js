// The Setup screen (#/setup): the machine check, the stock keys, the narrator clip, the voice test, the
// Updates card and the install card; the uninstall card (#/uninstall); the setup window (#/install); and the
// file picker the other screens' "Choose" buttons open. Everything shown is read back from the server, and
// every text from it goes in as text, never as markup.
"use strict";
(() => {
  const el = (tag, attrs, ...kids) => {
    const node = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) {
      if (k === "class") node.className = v;
      else if (k.startsWith("on")) node.addEventListener(k.slice(2), v);
      else node.setAttribute(k, v);
    }
    for (const kid of kids) if (kid !== null && kid !== undefined)
      node.append(kid instanceof Node ? kid : String(kid));
    return node;
  };
  const card = (id, title) => el("div", { class: "card", id }, el("h2", {}, title));
  const sizeText = (n) => n < 1024 ? n + " bytes" : n < 1048576 ? (n / 1024).toFixed(1) + " KB"
                                              : (n / 1048576).toFixed(1) + " MB";

  // ---- the file picker: starting points, folders first, files with sizes, up, choose ----
  // kv.pick(kind) resolves with the chosen path ("audio", "text", or "folder" for a folder), or null.
  kv.pick = (kind) => new Promise((resolve) => {
    const back = el("div", { class: "picker-back", id: "picker" });
    const box = el("div", { class: "picker" });
    back.append(box);
    document.body.append(back);
    const done = (value) => { back.remove(); resolve(value); };
    const open = async (path) => {
      let list;
      try {
        list = await kv.api("GET", "browse?kind=" + encodeURIComponent(kind === "folder" ? "folder" : kind) +
                            "&path=" + encodeURIComponent(path || ""));
      } catch (e) { return; }
      box.replaceChildren(el("div", { class: "picker-path" }, list.roots ? "Choose a starting point" : list.path));
      const rows = el("ul", { class: "picker-list" });
      if (!list.roots) rows.append(el("li", { class: "up" },
        el("a", { href: "#", onclick: (e) => { e.preventDefault(); open(list.up); } }, "Up")));
      for (const entry of list.entries) {
        const link = el("a", { href: "#", "data-path": entry.path, onclick: (e) => {
          e.preventDefault();
          if (entry.dir) open(entry.path); else done(entry.path);
        } }, entry.dir ? entry.name + "/" : entry.name);
        rows.append(el("li", { class: entry.dir ? "dir" : "file" }, link,
                       entry.dir || entry.bytes === undefined ? null : el("span", { class: "size" }, sizeText(entry.bytes))));
      }
      box.append(rows);
      const buttons = el("div", { class: "picker-buttons" });
      if (kind === "folder" && !list.roots)
        buttons.append(el("button", { class: "choose", onclick: () => done(list.path) }, "Choose this folder"));
      buttons.append(el("button", { class: "cancel", onclick: () => done(null) }, "Cancel"));
      box.append(buttons);
    };
    open("");
  });

  // ---- following a job of these screens in its card: the "@@KV " lines of the update and the installers
  // drawn as bars and titles, every other line in the log; `onEnd(snapshot)` once it has ended, also when it
  // ended before the first look ----
  const follow = (box, id, onEnd) => {
    const title = el("h3", { class: "job-title" });
    const state = el("span", { class: "job-state" });
    const bars = el("div", { class: "kv-progress" });
    const failure = el("div", { class: "job-failure" });
    const log = el("pre", { class: "job-log" });
    failure.hidden = true;
    box.replaceChildren(el("div", { class: "job-head" }, title, state), bars, failure, log);
    box.dataset.job = id;
    box.dataset.state = "running";
    const line = (text) => {
      if (!kv.progressLine(bars, text)) log.append(text + "\n");
    };
    let cursor = 0;
    const poll = async () => {
      let snap;
      try {
        snap = await kv.api("GET", "job?id=" + encodeURIComponent(id) + "&since=" + cursor);
      } catch (e) {
        if (!e.problem) setTimeout(poll, 1000);
        return;
      }
      title.textContent = snap.title || id;
      state.textContent = snap.state;
      for (const t of snap.new_lines || []) line(t);
      if (typeof snap.cursor === "number") cursor = snap.cursor;
      if (snap.state === "running") { setTimeout(poll, 700); return; }
      box.dataset.state = snap.state;
      const f = snap.failure;
      if (f) {
        failure.replaceChildren(el("div", { class: "what" }, f.what || ""), el("div", { class: "why" }, f.why || ""),
                                el("div", { class: "next" }, f.next || ""));
        failure.hidden = false;
      }
      if (onEnd) onEnd(snap);
    };
    poll();
  };

  // After an update: the restart, then a reload once the fresh server answers at the announced version. The
  // waiting asks the server directly, so that the banner does not call a closing server a fault.
  const restartAndReload = async (note) => {
    let r;
    try { r = await kv.api("POST", "setup/restart"); } catch (e) { return; }
    note.textContent = "Restarting at version " + (r.version || "?") + "...";
    const look = async () => {
      try {
        const a = await fetch("/api/state");
        const s = await a.json();
        if (s && s.version === r.version) { location.reload(); return; }
      } catch (e) { /* not answering yet */ }
      setTimeout(look, 500);
    };
    setTimeout(look, 500);
  };

  // ---- the screen ----
  const setup = {
    root: null,
    timer: null,
    takes: null,
    justSaved: {},  // vendor -> the file a key was saved in, until the next finished machine check

    async show(root) {
      setup.root = root;
      if (!root.querySelector("#setup-machine")) {
        root.replaceChildren(card("setup-machine", "This machine"), card("setup-keys", "Stock footage keys"),
                             card("setup-clip", "The narrator's voice"), card("setup-voice", "How it sounds"),
                             card("setup-updates", "Updates"), setup.installCard(), setup.uninstallLink());
      }
      await setup.loadMachine();
      await setup.loadVoice();
    },

    async loadMachine() {
      let answer;
      try { answer = await kv.api("GET", "setup"); } catch (e) { return; }
      setup.drawMachine(answer);
      setup.drawKeys(answer.setup);
      // A finished check has read the keys afresh: what was just saved is in it now.
      if (!answer.checking) setup.justSaved = {};
      setup.drawClip(answer.setup);
      if (answer.setup) setup.drawUpdates(answer.setup.update);
      clearTimeout(setup.timer);
      // While a check runs the screen asks again every three seconds.
      if (answer.checking && kv.current === "setup") setup.timer = setTimeout(setup.loadMachine, 3000);
    },

    drawMachine(answer) {
      const box = setup.root.querySelector("#setup-machine");
      const s = answer.setup;
      const body = el("div", { class: "body" });
      if (answer.error) body.append(el("p", { class: "error" }, answer.error));
      if (!s) body.append(el("p", { class: "ready-line" }, "Checking this machine..."));
      else {
        body.append(el("p", { class: "ready-line " + (s.ready ? "ok" : "todo") },
                       s.ready ? "This machine has everything it needs." : "This machine still needs:"));
        if (s.todo.length) body.append(el("ol", { class: "fix-queue" },
          ...s.todo.map((t) => el("li", {}, el("b", {}, t.label), " (" + t.short + ")"))));
        const rows = el("table", { class: "checks" });
        for (const c of s.checks) {
          rows.append(el("tr", { class: "check " + c.status, "data-key": c.key },
            el("td", { class: "label" }, c.label, el("div", { class: "why" }, c.why)),
            el("td", { class: "status" }, c.status),
            el("td", { class: "details" }, ...c.details.map((d) => el("div", {}, d)),
               ...c.fix.map((f) => el("div", { class: "fix" }, f)))));
        }
        body.append(rows);
        if (s.gpu) {
          body.append(el("p", { class: "gpu-line" }, s.gpu.line));
          body.append(el("table", { class: "ladder" },
            ...s.gpu.ladder.map(([mem, what]) => el("tr", {}, el("td", {}, mem), el("td", {}, what)))));
        }
      }
      body.append(el("p", { class: "checked" }, answer.checking ? "checking now..."
                                                : answer.checked_at ? "checked at " + answer.checked_at : ""));
      body.append(el("button", { id: "setup-recheck", onclick: async () => {
        try { await kv.api("POST", "setup/recheck"); } catch (e) { return; }
        setup.loadMachine();
      } }, "Check again"));
      box.replaceChildren(box.firstChild, body);
    },

    drawKeys(s) {
      const box = setup.root.querySelector("#setup-keys");
      if (!s) return;
      // Typing in a box is not interrupted by the poll's redraw.
      if (box.contains(document.activeElement) && document.activeElement.tagName === "INPUT") return;
      const body = el("div", { class: "body" });
      for (const k of s.keys) {
        const input = el("input", { type: "password", class: "key-box", autocomplete: "off",
                                    "aria-label": k.title + " key" });
        const note = el("div", { class: "key-note" });
        // A key saved a moment ago reads as saved at once, while the machine check that follows catches up.
        const just = setup.justSaved[k.vendor];
        const present = el("div", { class: "present" }, k.present || just ? "a key is saved" : "no key yet");
        const where = el("div", { class: "where" }, k.where || just || "");
        const row = el("div", { class: "key-row", "data-vendor": k.vendor },
          el("div", { class: "key-head" },
            el("div", { class: "title" }, k.title, k.required ? "" : " (optional)"),
            present, where,
            el("div", { class: "masked" }, k.masked),
            el("div", { class: "shape" }, k.shape)),
          el("div", { class: "key-entry" },
            input,
            el("button", { class: "save", onclick: async () => {
              let saved;
              try {
                saved = await kv.api("POST", "setup/key", { vendor: k.vendor, key: input.value });
              } catch (e) { return; }
              input.value = "";  // the key never stays on the page
              note.textContent = saved.note || "saved";
              setup.justSaved[k.vendor] = saved.file || "saved";
              present.textContent = "a key is saved";
              where.textContent = saved.file || "";
              input.blur();
              setup.loadMachine();
            } }, "Save"),
            el("button", { class: "check", onclick: async () => {
              try {
                const c = await kv.api("POST", "setup/key/check", { vendor: k.vendor });
                note.textContent = c.state + (c.message ? ": " + c.message : "");
              } catch (e) { /* the banner says it */ }
            } }, "Check"),
            el("button", { class: "get", onclick: () => kv.api("POST", "setup/open", { url: k.url }).catch(() => {}) },
               "Get a free key")),
          note);
        body.append(row);
      }
      box.replaceChildren(box.firstChild, body);
    },

    drawClip(s, result) {
      const box = setup.root.querySelector("#setup-clip");
      if (!s && !result) return;
      const old = box.querySelector(".consent");
      const consent = el("input", { type: "checkbox", class: "consent", id: "setup-consent" });
      if (old && old.checked) consent.checked = true;
      const inUse = result ? result.path : s.voice_clip;
      const body = el("div", { class: "body" },
        el("p", { class: "clip-path" }, inUse ? "In use: " + inUse : "No narrator clip is chosen yet."),
        result ? el("p", { class: "clip-seconds" }, result.seconds.toFixed(1) + " s"
                     + (result.converted ? ", converted" : "") + (result.trimmed ? ", trimmed" : "")) : null,
        el("label", {}, consent,
           " This is my own voice, or I have the speaker's written permission to clone it"),
        el("button", { id: "setup-choose-clip", onclick: async () => {
          const path = await kv.pick("audio");
          if (!path) return;
          try {
            const r = await kv.api("POST", "setup/voice", { consent: consent.checked, path });
            setup.drawClip(null, r);
            setup.loadVoice();
          } catch (e) { /* the banner says it */ }
        } }, "Choose the clip"),
        inUse ? el("button", { id: "setup-reveal-clip", onclick: () =>
          kv.api("POST", "reveal", { path: inUse }).catch(() => {}) }, "Show in its folder") : null);
      // A fresh result stays until the next clip is chosen.
      if (!result && box.querySelector(".clip-seconds")) return;
      box.replaceChildren(box.firstChild, body);
    },

    // The Updates card: the version in use, the newest one with its notes, the last look, Check now, the daily
    // switch, and Update when a newer version is announced. The update itself is a job the job panel follows.
    drawUpdates(u) {
      const box = setup.root.querySelector("#setup-updates");
      if (!u || setup.updating) return;
      const auto = el("input", { type: "checkbox", id: "setup-update-auto" });
      auto.checked = !!u.auto;
      auto.addEventListener("change", async () => {
        try { await kv.api("POST", "setup/update/auto", { on: auto.checked }); } catch (e) { auto.checked = !auto.checked; }
      });
      const body = el("div", { class: "body" },
        el("p", { class: "current" }, "This is version " + (u.current || "?") + "."),
        u.latest ? el("p", { class: "latest" }, "Newest: " + u.latest + (u.date ? " (" + u.date + ")" : "")) : null,
        u.notes ? el("p", { class: "notes" }, u.notes) : null,
        el("p", { class: "last-look" }, (u.checked_at ? "last looked " + u.checked_at : "not looked yet")
                                         + (u.error ? " - " + u.error : "") + (u.reason ? " - " + u.reason : "")),
        el("button", { id: "setup-update-check", onclick: async () => {
          try { setup.drawUpdates(await kv.api("POST", "setup/update/check")); } catch (e) { /* banner */ }
        } }, "Check now"),
        el("label", {}, auto, " Look once a day"),
        u.enabled && u.newer ? el("button", { id: "setup-update-run", onclick: async () => {
          let r;
          try { r = await kv.api("POST", "setup/update"); } catch (e) { return; }
          // The card is not redrawn while the update runs: the job box and the restart note stay.
          setup.updating = true;
          const note = box.querySelector(".update-note");
          follow(box.querySelector(".update-job"), r.job, (snap) => {
            if (snap.state === "done") restartAndReload(note);
            else setup.updating = false;
          });
        } }, "Update to " + u.latest) : null,
        el("div", { class: "update-job" }),
        el("p", { class: "update-note" }),
        el("button", { id: "setup-quit", onclick: () => kv.api("POST", "setup/quit").catch(() => {}) }, "Close Korvane"));
      box.replaceChildren(box.firstChild, body);
    },

    // The install card: a check or an install of what is missing, each a job followed in the card.
    installCard() {
      const box = card("setup-install", "What is installed");
      const job = el("div", { class: "install-job" });
      const start = async (check) => {
        let r;
        try { r = await kv.api("POST", "setup/install", { check }); } catch (e) { return; }
        follow(job, r.job, () => setup.loadMachine());
      };
      box.append(el("div", { class: "body" },
        el("button", { id: "setup-install-check", onclick: () => start(true) }, "Check what is installed"),
        el("button", { id: "setup-install-run", onclick: () => start(false) }, "Install what is missing"), job));
      return box;
    },

    uninstallLink() {
      const box = card("setup-uninstall", "Uninstall");
      box.append(el("div", { class: "body" }, el("a", { href: "#/uninstall", id: "setup-to-uninstall" },
                                                 "Remove Korvane from this machine...")));
      return box;
    },

    async loadVoice() {
      let v;
      try { v = await kv.api("GET", "voice/test"); } catch (e) { return; }
      const box = setup.root.querySelector("#setup-voice");
      // One list: each voice setting once, its name apart from what it does, with its take when one was made.
      const takes = {};
      for (const t of v.takes) takes[t.name] = t;
      const list = el("ul", { class: "presets" }, ...v.presets.map((p) => {
        const t = takes[p.name];
        return el("li", { class: "preset" + (p.current ? " current" : ""), "data-name": p.name },
          el("div", { class: "title" }, (p.title || p.name) + (p.current ? " (in use)" : "")),
          el("div", { class: "line" }, p.line || ""),
          t ? el("div", { class: "take", "data-name": t.name },
                 el("audio", { controls: "", preload: "none", src: t.url }),
                 el("button", { class: "keep", onclick: async () => {
                   try { await kv.api("POST", "voice/keep", { name: t.name }); } catch (e) { return; }
                   setup.loadVoice();
                 } }, "Keep this one")) : null);
      }));
      const body = el("div", { class: "body" },
        el("p", { class: "sentence" }, v.sentence),
        list,
        el("p", { class: "voice-ready" }, v.ready ? "Ready to run." : v.reason),
        el("button", { id: "setup-voice-run", onclick: async () => {
          try { await kv.api("POST", "voice/test"); } catch (e) { return; }
          setup.loadVoice();
        } }, v.running ? "Running..." : "Run"),
        v.running ? el("p", { class: "voice-job", "data-job": v.job }, "speaking the test sentence in every voice setting")
                  : null);
      box.replaceChildren(box.firstChild, body);
      clearTimeout(setup.voiceTimer);
      if (v.running && kv.current === "setup") setup.voiceTimer = setTimeout(setup.loadVoice, 1500);
    },
  };
  kv.screens.setup = setup;

  // ---- the uninstall card (#/uninstall), alone on the page in the uninstall dialog ----
  kv.screens.uninstall = {
    async show(root) {
      const box = card("uninstall-card", "Uninstall Korvane");
      root.replaceChildren(box);
      let u;
      try { u = await kv.api("GET", "setup/uninstall"); } catch (e) {
        // No uninstaller: the card says what to delete by hand, and which folders are the films'.
        if (e.problem) box.append(el("div", { class: "body" }, el("p", { class: "uninstall-by-hand" }, e.problem.fix || "")));
        return;
      }
      const said = el("p", { class: "uninstall-said" });
      let armed = false;
      const press = el("button", { id: "uninstall-run", onclick: async () => {
        // A first press only asks again; the second removes.
        if (!armed) {
          armed = true;
          press.textContent = "Press again to uninstall";
          said.textContent = "This removes the program from " + u.root + ".";
          return;
        }
        press.disabled = true;
        try { await kv.api("POST", "setup/uninstall"); } catch (e) { press.disabled = false; return; }
        said.textContent = "Korvane is being removed - this window closes";
        box.classList.add("removing");
      } }, "Uninstall");
      box.append(el("div", { class: "body" },
        el("p", { class: "uninstall-what" }, "The program in " + u.root + " goes: " + u.size + "."),
        u.films_here ? el("p", { class: "uninstall-films" }, "your films stay in " + u.films) : null,
        press, said));
    },
  };

  // ---- the setup window (#/install): the keys, the workspace, and the full installer as a job ----
  kv.screens.install = {
    async show(root) {
      const box = card("install-window", "Set up Korvane");
      root.replaceChildren(box);
      let w;
      try { w = await kv.api("GET", "setup/wizard"); } catch (e) { return; }
      if (w.installed) {
        box.append(el("p", { class: "install-done" }, "This machine is already set up (" + w.installed + ")"));
        return;
      }
      const keys = {};
      const rows = w.keys.map((k) => {
        keys[k.vendor] = el("input", { type: "password", class: "key-box", id: "install-key-" + k.vendor,
                                       autocomplete: "off", "aria-label": k.title + " key" });
        return el("label", { class: "install-key" }, el("span", { class: "title" }, k.title + (k.required ? "" : " (optional)")),
                  keys[k.vendor], el("span", { class: "present" }, k.present ? "a key is saved" : ""));
      });
      const folder = el("input", { type: "text", id: "install-workspace", value: w.workspace || "",
                                   "aria-label": "Folder for the episodes" });
      const job = el("div", { class: "install-job" });
      const go = el("button", { id: "install-go", onclick: async () => {
        const body = { workspace: folder.value };
        for (const [vendor, input] of Object.entries(keys)) body[vendor] = input.value;
        let r;
        try { r = await kv.api("POST", "setup/wizard", body); } catch (e) { return; }
        for (const input of Object.values(keys)) input.value = "";  // the keys never stay on the page
        go.disabled = true;
        follow(job, r.job, () => { go.disabled = false; });
      } }, "Set up this machine");
      box.append(el("div", { class: "body" }, ...rows,
        el("label", { class: "install-folder" }, el("span", { class: "title" }, "Folder for the episodes"), folder,
           el("button", { id: "install-pick", onclick: async () => {
             const path = await kv.pick("folder");
             if (path) folder.value = path;
           } }, "Choose")),
        go, job));
    },
  };
})();
