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
  FS.mount(IDBFS, {}, "/persist");
  addRunDependency("lf-saves");
  FS.syncfs(true, function (err) {
    if (err) Module.lfStorageProblem = String((err && (err.name || err.message)) || err);
    removeRunDependency("lf-saves");
  });
});

// Copies /persist to IndexedDB. One copy at a time; a write during a copy asks for another after it.
(function () {
  var copying = false, again = false;
  Module.lfSaveCopies = 0;
  Module.lfFlushSaves = function () {
    if (copying) { again = true; return; }
    copying = true;
    FS.syncfs(false, function (err) {
      copying = false;
      Module.lfSaveCopies++;
      var name = err ? String((err && (err.name || err.message)) || err) : "";
      var outcome = !err ? 0 : /Quota/i.test(name) ? 1 : 2;
      Module.ccall("lf_web_saves_copied", null, ["number", "string"], [outcome, name]);
      if (again) { again = false; Module.lfFlushSaves(); }
    });
  };
})();

// The page tests' window on the game: buildings with their screen positions (CSS pixels from the
// canvas's top-left corner) and links, saved progress, frame figures.
if (typeof window !== "undefined") {
  window.lumenfallState = function () {
    if (!Module.calledRun) return null;
    var s = JSON.parse(Module.UTF8ToString(Module._lf_web_state()));
    s.saveCopies = Module.lfSaveCopies;
    return s;
  };
}
