// Runs in the page before the game starts: the page's address becomes the game's arguments, the saves
// folder is mounted on IndexedDB and loaded before main runs, and the page hears of the first frame.
(function () {
  var args = [];
  if (typeof location !== "undefined") {
    var q = new URLSearchParams(location.search);
    // Only known names, each checked: the address is outside input.
    var lang = q.get("lang");
    if (lang && /^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*$/.test(lang)) args.push("--lang", lang);
    var level = q.get("level");
    if (level && /^[A-Za-z0-9_\/]+\.json$/.test(level) && level.indexOf("..") < 0)
      args.push("--level", "/data/levels/" + level);
    if (q.get("verbose") === "1") args.push("--verbose");
    if (q.get("audio") === "0") args.push("--no-audio");
  }
  Module["arguments"] = args;
})();

Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  FS.mkdir("/persist");
  if (typeof indexedDB === "undefined" || !indexedDB) {
    Module.lfStorageProblem = "no IndexedDB in this browser";
    return;
  }
  var getDB = IDBFS.getDB;
  IDBFS.getDB = function (name, callback) {
    getDB(name, function (err, db) { callback(err, Module.lfWatchTransactions(db)); });
  };
  FS.mount(IDBFS, {}, "/persist");
  addRunDependency("lf-saves");
  FS.syncfs(true, function (err) {
    if (err) Module.lfStorageProblem = String((err && (err.name || err.message)) || err);
    removeRunDependency("lf-saves");
  });
});

// Copies /persist to IndexedDB. One copy at a time; a write during a copy asks for another after it.
//
// This Emscripten's IDBFS never answers a copy whose IndexedDB transaction fails (its error handler
// reads the error from the wrong object, and a transaction aborted for want of room raises no error
// event at all), which would stop every later save in silence. So the transactions it opens are
// watched here: an error or an abort ends the copy with the transaction's error, and a copy that has
// not answered after kCopyTimeoutMs is taken as refused. A failed write also closes the connection
// IDBFS keeps open, so that one is dropped and the next copy opens IndexedDB again.
(function () {
  var kCopyTimeoutMs = 15000;
  var copying = false, again = false, copyId = 0;
  Module.lfSaveCopies = 0;

  function finish(id, err) {
    if (!copying || id !== copyId) return;  // a late answer of a copy already ended
    copying = false;
    Module.lfSaveCopies++;
    var name = err ? String((err && (err.name || err.message)) || err) : "";
    var detail = err ? name + (err.message ? ": " + err.message : "") : "";
    // A full disk under the browser's storage is told as a full storage, as a quota is.
    var outcome = !err ? 0 : /Quota|NO_SPACE|No space/i.test(detail) ? 1 : 2;
    Module.lfLastCopyError = detail;
    // The browser closes a connection whose write failed: the next copy opens a new one.
    if (err && IDBFS.dbs && IDBFS.dbs["/persist"]) {
      try { IDBFS.dbs["/persist"].close(); } catch (e) {}
      delete IDBFS.dbs["/persist"];
    }
    Module.ccall("lf_web_saves_copied", null, ["number", "string"], [outcome, detail]);
    if (again) { again = false; Module.lfFlushSaves(); }
  }

  Module.lfWatchTransactions = function (db) {
    if (!db || db.lfWatched) return db;
    var open = db.transaction;
    db.transaction = function () {
      var t = open.apply(db, arguments);
      var id = copyId;
      var failed = function () { finish(id, t.error || { name: "AbortError" }); };
      t.addEventListener("error", failed);
      t.addEventListener("abort", failed);
      return t;
    };
    db.lfWatched = true;
    return db;
  };

  Module.lfFlushSaves = function () {
    if (copying) { again = true; return; }
    copying = true;
    var id = ++copyId;
    setTimeout(function () { finish(id, { name: "TimeoutError" }); }, kCopyTimeoutMs);
    FS.syncfs(false, function (err) { finish(id, err); });
  };
})();

// The page tests' window on the game: buildings with their screen positions (CSS pixels from the
// canvas's top-left corner) and links, saved progress, frame figures.
if (typeof window !== "undefined") {
  window.lumenfallState = function () {
    if (!Module.calledRun) return null;
    var s = JSON.parse(Module.UTF8ToString(Module._lf_web_state()));
    s.saveCopies = Module.lfSaveCopies;
    s.sound = Module.lfSoundState ? Module.lfSoundState() : "none";
    return s;
  };
}

// Browsers start a page's sound suspended until the player touches it; this Emscripten's OpenAL does
// not ask for it to go on, so its sound contexts are resumed at the first touch, click or key (and
// again after the browser suspends them, as some phones do when a call comes in).
(function () {
  if (typeof window === "undefined") return;
  function resumeSound() {
    if (typeof AL === "undefined" || !AL.contexts) return;
    for (var id in AL.contexts) {
      var c = AL.contexts[id];
      if (c && c.audioCtx && c.audioCtx.state === "suspended") c.audioCtx.resume();
    }
  }
  ["touchend", "mouseup", "keydown", "click"].forEach(function (type) {
    window.addEventListener(type, resumeSound, true);
  });
  Module.lfSoundState = function () {
    if (typeof AL === "undefined" || !AL.contexts) return "none";
    for (var id in AL.contexts) if (AL.contexts[id] && AL.contexts[id].audioCtx) return AL.contexts[id].audioCtx.state;
    return "none";
  };
})();
