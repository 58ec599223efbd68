#!/usr/bin/env python3
"""The game's page in headless Chromium, as a phone shows it: it loads and draws a frame with its labels,
a finger dragged from one of the player's buildings to another building makes a link, progress saved
by winning a level is there again after the page is reloaded, and a browser storage that is full is
told to the player and saved to once it has room again; a browser with no storage at all plays and
says nothing will be kept; a hidden page stops and its level waits under the pause overlay.

Chromium is driven through its DevTools protocol over a pipe (--remote-debugging-pipe); the page is
served by a real HTTP server on 127.0.0.1. The game's state is read through the page's test hook,
window.lumenfallState() (src/app/web/page-pre.js). Figures (first frame, frame time, sizes) are printed
as one JSON line; --screenshot writes pictures of the page.

  page_test.py --page build/web/src/app/web [--chromium chromium] [--screenshot-dir DIR] [--lang ja]
"""
import argparse
import base64
import functools
import gzip
import http.server
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading
import time

PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True}


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".data": "application/octet-stream", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


class Browser:
    """Chromium with the DevTools protocol on fds 3 (commands in) and 4 (answers out)."""

    def __init__(self, chromium, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def place_fds():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        args = [chromium, "--headless=new", "--no-sandbox", "--remote-debugging-pipe", "--no-first-run",
                "--no-default-browser-check", "--disable-gpu-sandbox", "--use-angle=swiftshader",
                "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist", "--mute-audio",
f"--user-data-dir={profile}", "about:blank"]
        self.proc = subprocess.Popen(args, pass_fds=(3, 4), preexec_fn=place_fds, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.next_id = 0
        self.buffer = b""
        self.events = []

    def send(self, method, params=None, session=None, timeout=60):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.time() + timeout
        while time.time() < deadline:
            reply = self.read()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)
        raise TimeoutError(method)

    def read(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("Chromium closed the pipe")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(line)

    def close(self):
        try:
            self.send("Browser.close", timeout=5)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


class Page:
    def __init__(self, browser, width, height, scale):
        self.b = browser
        target = browser.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.cmd("Page.enable")
        self.cmd("Runtime.enable")
        self.cmd("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                        "deviceScaleFactor": scale, "mobile": True})
        self.cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def cmd(self, method, params=None, timeout=60):
        return self.b.send(method, params, self.session, timeout)

    def eval(self, expression):
        r = self.cmd("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in r:
            raise RuntimeError(f"{expression}: {r['exceptionDetails']}")
        return r.get("result", {}).get("value")

    def state(self):
        text = self.eval("JSON.stringify(window.lumenfallState ? window.lumenfallState() : null)")
        return json.loads(text) if text else None

    def wait(self, what, predicate, timeout=30):
        deadline = time.time() + timeout
        last = None
        while time.time() < deadline:
            last = self.state()
            if last and predicate(last):
                return last
            time.sleep(0.05)
        raise AssertionError(f"timed out waiting for {what}; last state: {json.dumps(last)[:600]}")

    def touch(self, kind, x, y):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1}]
        self.cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def drag(self, start, end, steps=12):
        self.touch("touchStart", *start)
        for i in range(1, steps + 1):
            t = i / steps
            self.touch("touchMove", start[0] + (end[0] - start[0]) * t, start[1] + (end[1] - start[1]) * t)
            time.sleep(0.02)
        self.touch("touchEnd", *end)

    def key(self, key, keycode):
        for kind in ("keyDown", "keyUp"):
            self.cmd("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": key,
                                                "windowsVirtualKeyCode": keycode, "nativeVirtualKeyCode": keycode})

    def screenshot(self, path):
        data = self.cmd("Page.captureScreenshot", {"format": "png"})["data"]
        pathlib.Path(path).write_bytes(base64.b64decode(data))


def choose_drag(state):
    """A building of the player's and the nearest building it has no link to yet."""
    blue = [b for b in state["buildings"] if b["team"] == 1]
    best = None
    for a in blue:
        for b in state["buildings"]:
            if b["id"] == a["id"] or b["id"] in a["links"]:
                continue
            d = (a["x"] - b["x"]) ** 2 + (a["y"] - b["y"]) ** 2
            if best is None or d < best[0]:
                best = (d, a, b)
    return best[1:] if best else None


def full_storage(chromium, base):
    """A browser whose disk fills up: the refused copy is told to the player as a full storage, the game
    goes on, and once there is room again the progress is saved and found after a reload. The browser's
    profile is put on a small tmpfs (mounting needs root); None when that cannot be done here."""
    if os.geteuid() != 0:
        return None
    mnt = tempfile.mkdtemp(prefix="lf-small-disk-")
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=128m", "tmpfs", mnt]).returncode != 0:
        os.rmdir(mnt)
        return None
    filler = pathlib.Path(mnt) / "filler"
    browser = Browser(chromium, f"{mnt}/profile")
    try:
        page = Page(browser, PHONE["width"], PHONE["height"], PHONE["deviceScaleFactor"])
        page.cmd("Page.navigate", {"url": base})
        start = page.wait("a level in play", lambda s: s["inLevel"] and not s["finished"] and s["frames"] > 60,
                          timeout=60)
        level = start["currentLevel"]
        with open(filler, "wb") as f:  # the disk is full
            try:
                st = os.statvfs(mnt)
                f.write(b"\0" * (st.f_bavail * st.f_frsize))
            except OSError:
                pass
        page.key("F6", 117)
        told = page.wait("the full storage to be told", lambda s: s["trouble"] == "disk full", timeout=30)
        assert told["currentLevel"] > level, "the game goes on"
        filler.unlink()  # room again: the next retry saves
        page.wait("saving to resume", lambda s: s["trouble"] == "", timeout=30)
        time.sleep(0.5)
        page.cmd("Page.reload", {"ignoreCache": False})
        s = page.wait("the page after the reload", lambda s: s["frames"] > 2, timeout=60)
        assert s["currentLevel"] == told["currentLevel"], (s["currentLevel"], told["currentLevel"])
        return True
    finally:
        browser.close()
        subprocess.run(["umount", mnt])
        os.rmdir(mnt)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page", required=True, help="folder with lumenfall.html, .js, .wasm and .data")
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    parser.add_argument("--screenshot-dir", help="write pictures of the page here")
    parser.add_argument("--langs", default="en", help="languages to photograph, comma-separated")
    parser.add_argument("--figures-level", default="campaign/c020.json", help="level the frame time is taken on")
    args = parser.parse_args()

    page_dir = pathlib.Path(args.page).resolve()
    for name in ("lumenfall.html", "lumenfall.js", "lumenfall.wasm", "lumenfall.data"):
        if not (page_dir / name).exists():
            print(f"page_test: {page_dir / name} is missing (build the web preset)", file=sys.stderr)
            return 2
    handler = functools.partial(Quiet, directory=str(page_dir))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/lumenfall.html"

    results = []

    def check(name, fn):
        try:
            fn()
            results.append((name, None))
            print(f"ok: {name}")
        except Exception as e:  # a failed check is reported and the others still run
            results.append((name, e))
            print(f"FAILED: {name}: {e!r}")

    figures = {}
    with tempfile.TemporaryDirectory(prefix="lf-chromium-") as profile:
        browser = Browser(args.chromium, profile)
        try:
            page = Page(browser, PHONE["width"], PHONE["height"], PHONE["deviceScaleFactor"])
            shared = {}

            def loads_and_draws():
                t0 = time.time()
                page.cmd("Page.navigate", {"url": base + "?lang=en"})
                s = page.wait("the first frame", lambda s: s["frames"] > 2, timeout=60)
                figures["firstFrameMs"] = round(s["firstFrameMs"], 1)
                figures["loadWallMs"] = round((time.time() - t0) * 1000)
                s = page.wait("labels on screen", lambda s: s["labels"] > 0 and s["inLevel"] and s["buildings"])
                assert s["canvas"][0] >= PHONE["width"] and s["canvas"][1] >= PHONE["height"], s["canvas"]
                gl = page.eval("(function(){var c=document.createElement('canvas').getContext('webgl2');"
                               "return c ? c.getParameter(c.VERSION) : ''})()")
                assert "WebGL 2" in gl, gl
                figures["webgl"] = gl
                shared["state"] = s

            def drag_makes_a_link():
                s = page.wait("a level to play", lambda s: choose_drag(s) is not None)
                assert s["sound"] == "suspended", f"sound before any gesture: {s['sound']}"
                a, b = choose_drag(s)
                page.drag((a["x"], a["y"]), (b["x"], b["y"]))
                page.wait(f"a link from building {a['id']} to {b['id']}",
                          lambda s: any(x["id"] == a["id"] and b["id"] in x["links"] for x in s["buildings"]),
                          timeout=10)
                # The touch is the player's first gesture: the page's sound may start now.
                page.wait("the sound to run", lambda s: s["sound"] == "running", timeout=10)

            def frame_time():
                # An ordinary campaign level, some seconds in: the work a frame costs the game (update
                # and draw calls) and the time between frames (here bound by software WebGL).
                page.cmd("Page.navigate", {"url": base + "?lang=en&level=" + args.figures_level})
                page.wait("the level", lambda s: s["inLevel"] and s["frames"] > 2, timeout=60)
                time.sleep(6.0)
                s = page.state()
                figures["frameLevel"] = args.figures_level
                figures["frameWorkMs"] = s["workMs"]
                figures["frameIntervalMs"] = s["intervalMs"]
                figures["canvas"] = s["canvas"]
                page.cmd("Page.navigate", {"url": base + "?lang=en"})
                # A returning player comes back home (the map and the menu): play from there.
                s = page.wait("the campaign again", lambda s: s["frames"] > 2 and (s["inLevel"] or s["play"]),
                              timeout=60)
                if not s["inLevel"]:
                    x, y = s["play"]
                    page.touch("touchStart", x, y)
                    page.touch("touchEnd", x, y)
                    page.wait("the level from home", lambda s: s["inLevel"], timeout=60)

            def a_hidden_page_pauses():
                start = page.wait("a level", lambda s: s["inLevel"] and not s["finished"] and not s["paused"])
                page.wait("the level to be under way", lambda s: s["frames"] > start["frames"] + 90)
                # The page goes out of sight (another tab, the phone's home screen).
                page.eval("Object.defineProperty(document, 'hidden', {value: true, configurable: true});"
                          "Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});"
                          "document.dispatchEvent(new Event('visibilitychange'))")
                hidden = page.wait("the page to stop", lambda s: s["hidden"])
                time.sleep(0.5)
                assert page.state()["frames"] == hidden["frames"], "nothing moves while the page is hidden"
                page.eval("Object.defineProperty(document, 'hidden', {value: false, configurable: true});"
                          "Object.defineProperty(document, 'visibilityState', {value: 'visible', configurable: true});"
                          "document.dispatchEvent(new Event('visibilitychange'))")
                page.wait("the level to wait under its pause overlay",
                          lambda s: not s["hidden"] and s["frames"] > hidden["frames"] and s["paused"])
                page.key("Escape", 27)  # the back key closes the overlay and the level goes on
                page.wait("the level to go on", lambda s: not s["paused"])

            def progress_survives_a_reload():
                before = page.wait("a level in play", lambda s: s["inLevel"] and not s["finished"])
                level = before["currentLevel"]
                copies = before["saveCopies"]
                page.key("F6", 117)  # the development key that wins the level, as on the desktop
                after = page.wait("the win to be saved and copied to IndexedDB",
                                  lambda s: s["currentLevel"] > level and s["saveCopies"] > copies, timeout=30)
                time.sleep(0.5)  # the copy that follows the last write
                page.cmd("Page.reload", {"ignoreCache": False})
                page.wait("the page after the reload", lambda s: s["frames"] > 2, timeout=60)
                s = page.state()
                assert s["currentLevel"] == after["currentLevel"], (s["currentLevel"], after["currentLevel"])
                assert s["trouble"] == "", s["trouble"]

            def no_storage_plays_and_says_so():
                # A browser that gives the page no IndexedDB (some private windows): the game plays from
                # its defaults and tells the player once that nothing will be kept.
                other = Page(browser, PHONE["width"], PHONE["height"], PHONE["deviceScaleFactor"])
                other.cmd("Page.addScriptToEvaluateOnNewDocument",
                          {"source": "Object.defineProperty(window, 'indexedDB', {value: undefined});"})
                other.cmd("Page.navigate", {"url": base + "?lang=en"})
                s = other.wait("the level without storage", lambda s: s["inLevel"] and s["frames"] > 30, timeout=60)
                assert s["trouble"] == "permission refused", s["trouble"]
                assert s["currentLevel"] == 0, "a fresh start"
                if args.screenshot_dir:
                    pathlib.Path(args.screenshot_dir).mkdir(parents=True, exist_ok=True)
                    other.screenshot(pathlib.Path(args.screenshot_dir) / "web_phone_no_storage_en.png")
                other.cmd("Page.close")

            check("the page loads and draws a frame with labels", loads_and_draws)
            check("a drag between two buildings makes a link", drag_makes_a_link)
            check("frame figures", frame_time)
            check("a hidden page pauses, and the level waits under its overlay", a_hidden_page_pauses)
            check("saved progress survives a reload", progress_survives_a_reload)
            check("a browser with no storage plays and says nothing is kept", no_storage_plays_and_says_so)

            if args.screenshot_dir:
                out = pathlib.Path(args.screenshot_dir)
                out.mkdir(parents=True, exist_ok=True)
                for lang in args.langs.split(","):
                    page.cmd("Page.navigate", {"url": f"{base}?lang={lang}"})
                    page.wait("a frame", lambda s: s["frames"] > 2 and s["labels"] > 0, timeout=60)
                    time.sleep(3.0)
                    page.screenshot(out / f"web_phone_{lang}.png")
                    page.key("Escape", 27)  # the back key: the pause overlay and its texts
                    time.sleep(1.5)
                    page.screenshot(out / f"web_phone_pause_{lang}.png")
        finally:
            browser.close()

    def full_storage_check():
        if full_storage(args.chromium, base + "?lang=en") is None:
            print("skipped: a full storage (needs root to mount a small disk for the browser)")
    check("a full storage is told, and saving resumes when there is room", full_storage_check)
    server.shutdown()

    for name in ("lumenfall.wasm", "lumenfall.data", "lumenfall.js"):
        raw = (page_dir / name).read_bytes()
        figures[name] = {"bytes": len(raw), "gzipped": len(gzip.compress(raw, 9))}
    print("figures: " + json.dumps(figures))
    failed = sum(1 for _, e in results if e)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
