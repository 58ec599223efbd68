// The game in a browser page: the same game as the desktop window (DesktopGame: the campaign through the
// game flow, or one level file), drawn with WebGL 2 on the page's canvas and stepped on the browser's
// animation frames. Mouse and touch become the pointer events the desktop window sends (the mouse is
// finger 0, touches fingers 1..), in drawable pixels from the bottom-left corner; the canvas is sized by
// the page and drawn at the device's pixel ratio (at most kMaxPixelRatio); a hidden page pauses like a
// minimised window. Saved progress lives in /persist, an IndexedDB-backed folder that page-pre.js loads
// before main runs; after every frame that wrote to the store the folder is copied to IndexedDB.
//
// Page arguments come from the address's query (page-pre.js turns ?lang=ja&level=campaign/c001.json
// into --lang ja --level /data/levels/campaign/c001.json) and are read as the desktop game reads its
// command line. lumenfallState() (page-pre.js) reads lf_web_state for the page tests.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/game/AppOptions.h"
#include "app/game/DesktopGame.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Resources.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiEventSystem.h"
#include "render/common/SceneRenderer.h"
#include "services/DeviceLanguage.h"

namespace lf {
namespace {

constexpr const char* kCanvas = "#canvas";
constexpr const char* kSaveDir = "/persist";  // mounted on IndexedDB by page-pre.js
constexpr const char* kDataDir = "/data";     // the preloaded data folder
constexpr double kMaxPixelRatio = 2.0;        // sharper costs fill rate a phone's GPU needs
constexpr double kStorageRetrySeconds = 5.0;  // a refused copy is tried again this often

// ---- the page's side (page-pre.js) ------------------------------------------------------------------

// JavaScript bodies: clang-format would break their operators apart.
// clang-format off
EM_JS(void, JsFlushSaves, (), {
    if (Module.lfFlushSaves) Module.lfFlushSaves();
});
EM_JS(char*, JsTakeStorageProblem, (), {
    var p = Module.lfStorageProblem || "";
    Module.lfStorageProblem = "";
    return p ? stringToNewUTF8(p) : 0;
});
EM_JS(char*, JsBrowserLanguage, (), {
    var l = (typeof navigator !== "undefined" && navigator.language) || "";
    return l ? stringToNewUTF8(l) : 0;
});
EM_JS(void, JsFirstFrame, (double ms), {
    if (Module.lfFirstFrame) Module.lfFirstFrame(ms);
});
EM_JS(void, JsGameOver, (), {
    if (Module.lfGameOver) Module.lfGameOver();
});
EM_JS(void, JsCanvasOffset, (double* x, double* y), {
    var r = Module.canvas.getBoundingClientRect();
    HEAPF64[x >> 3] = r.left;
    HEAPF64[y >> 3] = r.top;
});
// clang-format on

std::string TakeJsString(char* s) {
    std::string out = s ? s : "";
    free(s);
    return out;
}

// ---- the app ----------------------------------------------------------------------------------------

struct WebApp {
    AppOptions options;
    DesktopGame game;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
    int drawW = 0, drawH = 0;   // canvas pixels
    double cssW = 0, cssH = 0;  // canvas size on the page
    double lastMs = 0;
    double startMs = 0;
    bool hidden = false;
    bool running = false;
    bool mouseDown = false;
    std::map<int, int> fingers;  // touch identifier -> finger
    uint64_t savedCommits = 0;   // store commits already copied to IndexedDB
    bool storageDenied = false;  // no IndexedDB: nothing is copied
    bool storageFailed = false;  // the last copy was refused
    double lastStorageTry = 0;
    double firstFrameMs = -1;
    std::deque<double> workMs, intervalMs;
    uint64_t frames = 0;
};

WebApp* g_app = nullptr;

// Page coordinates (CSS pixels from the canvas's top-left) to the game's drawable pixels from the
// bottom-left.
Vector2 ToScreen(const WebApp& a, double x, double y) {
    const double sx = a.cssW > 0 ? a.drawW / a.cssW : 1.0;
    const double sy = a.cssH > 0 ? a.drawH / a.cssH : 1.0;
    return Vector2(static_cast<float>(x * sx), static_cast<float>(a.drawH - y * sy));
}

void Resize(WebApp& a) {
    double w = 0, h = 0;
    emscripten_get_element_css_size(kCanvas, &w, &h);
    const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, kMaxPixelRatio);
    const int pw = std::max(1, static_cast<int>(std::lround(w * ratio)));
    const int ph = std::max(1, static_cast<int>(std::lround(h * ratio)));
    a.cssW = w, a.cssH = h;
    if (pw != a.drawW || ph != a.drawH) {
        emscripten_set_canvas_element_size(kCanvas, pw, ph);
        a.drawW = pw, a.drawH = ph;
    }
}

// ---- input ------------------------------------------------------------------------------------------

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    WebApp& a = *static_cast<WebApp*>(user);
    // Mouse events are listened to on the window, so a drag that leaves the canvas still ends.
    double left = 0, top = 0;
    JsCanvasOffset(&left, &top);
    const Vector2 p = ToScreen(a, e->clientX - left, e->clientY - top);
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (e->button != 0) return false;
            if (e->clientX - left < 0 || e->clientY - top < 0 || e->clientX - left > a.cssW ||
                e->clientY - top > a.cssH)
                return false;
            a.mouseDown = true;
            Input::Push({PointerEvent::Type::Down, 0, p});
            return true;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            if (a.mouseDown)
                Input::Push({PointerEvent::Type::Move, 0, p});
            else
                Input::PushHover(p);
            return false;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (e->button != 0 || !a.mouseDown) return false;
            a.mouseDown = false;
            Input::Push({PointerEvent::Type::Up, 0, p});
            return true;
        default:
            return false;
    }
}

EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void* user) {
    WebApp& a = *static_cast<WebApp*>(user);
    // Lines or pages to the desktop's wheel steps (one step a notch, up positive).
    const double unit = e->deltaMode == DOM_DELTA_PIXEL  ? 1.0 / 100.0
                        : e->deltaMode == DOM_DELTA_LINE ? 1.0 / 3.0
                                                         : 1.0;
    Input::PushWheel({ToScreen(a, e->mouse.targetX, e->mouse.targetY),
                      Vector2(static_cast<float>(-e->deltaX * unit), static_cast<float>(-e->deltaY * unit))});
    return true;
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    WebApp& a = *static_cast<WebApp*>(user);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const Vector2 p = ToScreen(a, t.targetX, t.targetY);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            int n = 1;
            while (std::any_of(a.fingers.begin(), a.fingers.end(),
                               [&](const auto& kv) { return kv.second == n; }))
                ++n;
            a.fingers[t.identifier] = n;
            Input::Push({PointerEvent::Type::Down, n, p});
            continue;
        }
        auto it = a.fingers.find(t.identifier);
        if (it == a.fingers.end()) continue;
        if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            Input::Push({PointerEvent::Type::Move, it->second, p});
        } else {
            Input::Push({PointerEvent::Type::Up, it->second, p});
            a.fingers.erase(it);
        }
    }
    return true;  // no scrolling, no zoom, no mouse events made up from the touch
}

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void* user) {
    WebApp& a = *static_cast<WebApp*>(user);
    if (e->repeat) return false;
    const std::string key = e->key;
    // Escape is the phone's back key; P pauses; F3 and F5..F7 as on the desktop.
    if (key == "Escape" || key == "GoBack" || key == "BrowserBack")
        Input::PushKey(Key::Back);
    else if (key == "p" || key == "P")
        Input::PushKey(Key::Pause);
    else if (key == "F3")
        a.game.ToggleOverlay();
    else if (key == "F5")
        a.game.RestartLevel();
    else if (key == "F6")
        a.game.ForceResult(true);
    else if (key == "F7")
        a.game.ForceResult(false);
    else
        return false;
    return true;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    WebApp& a = *static_cast<WebApp*>(user);
    if (static_cast<bool>(e->hidden) == a.hidden) return false;
    a.hidden = e->hidden;
    // A page out of sight is a minimised window: nothing moves, sounds pause, and the level waits under
    // its pause overlay for the player's return (as when the window loses focus).
    Input::PushFocus(!a.hidden);
    a.game.SetPaused(a.hidden);
    a.lastMs = emscripten_get_now();
    return false;
}

// ---- saves ------------------------------------------------------------------------------------------

void CopySavesIfWritten(WebApp& a, double nowMs) {
    if (a.storageDenied) return;
    const uint64_t commits = PrefsDatabase::CommitsInProcess();
    const bool written = commits != a.savedCommits;
    const bool retry = a.storageFailed && nowMs - a.lastStorageTry >= kStorageRetrySeconds * 1000.0;
    if (!written && !retry) return;
    a.savedCommits = commits;
    a.lastStorageTry = nowMs;
    JsFlushSaves();
}

// ---- the frame --------------------------------------------------------------------------------------

void Frame(void* user) {
    WebApp& a = *static_cast<WebApp*>(user);
    if (!a.running) return;
    const double now = emscripten_get_now();
    const double dt = std::max(0.0, (now - a.lastMs) / 1000.0);
    a.lastMs = now;
    if (a.hidden) return;
    Resize(a);
    a.game.Update(dt, a.drawW, a.drawH);
    a.game.Render(a.drawW, a.drawH);
    CopySavesIfWritten(a, now);
    const double work = emscripten_get_now() - now;
    a.workMs.push_back(work);
    a.intervalMs.push_back(dt * 1000.0);
    while (a.workMs.size() > 120) a.workMs.pop_front(), a.intervalMs.pop_front();
    ++a.frames;
    if (a.firstFrameMs < 0) {
        a.firstFrameMs = now;
        Log::Infof("First frame drawn {:.0f} ms after the page started", now);
        JsFirstFrame(now);
    }
    if (a.game.QuitRequested()) {
        // The pause overlay's quit: the game ends; the page says how to play again.
        a.running = false;
        emscripten_cancel_main_loop();
        a.game.Shutdown();
        if (!a.storageDenied) JsFlushSaves();
        JsGameOver();
    }
}

bool CreateContext(WebApp& a) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = false;
    attrs.depth = true;
    attrs.stencil = false;
    attrs.antialias = true;
    attrs.premultipliedAlpha = false;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    a.gl = emscripten_webgl_create_context(kCanvas, &attrs);
    if (a.gl <= 0) {
        attrs.antialias = false;
        a.gl = emscripten_webgl_create_context(kCanvas, &attrs);
    }
    return a.gl > 0 && emscripten_webgl_make_context_current(a.gl) == EMSCRIPTEN_RESULT_SUCCESS;
}

std::string StateJson(WebApp& a) {
    std::string buildings;
    LevelManager* lm = LevelManager::Instance();
    Camera* cam = Camera::main();
    if (lm && cam) {
        const double sx = a.cssW > 0 ? a.drawW / a.cssW : 1.0;
        const double sy = a.cssH > 0 ? a.drawH / a.cssH : 1.0;
        for (const Ref<Building>& ref : lm->buildings()) {
            Building* b = ref.Get();
            if (!b) continue;
            const Vector3 s = cam->WorldToScreenPoint(b->transform().position());
            std::string links;
            for (const Ref<Building>& to : b->connectedBuildings)
                if (Building* t = to.Get()) links += fmt::format("{}{}", links.empty() ? "" : ",", t->id);
            buildings += fmt::format(
                "{}{{\"id\":{},\"team\":{},\"score\":{},\"x\":{:.1f},\"y\":{:.1f},\"links\":[{}]}}",
                buildings.empty() ? "" : ",", b->id, static_cast<int>(b->team), b->Score(), s.x / sx,
                (a.drawH - s.y) / sy, links);
        }
    }
    // The home's play button, where a finger would press it (null when it is not there to press).
    std::string play = "null";
    UiEventSystem::Get().EnsureLayout(true);
    if (UiButton* b = UiButton::Find("main.play");
        b && b->IsInteractable() && UiEventSystem::Get().Reaches(b)) {
        const double sx = a.cssW > 0 ? a.drawW / a.cssW : 1.0;
        const double sy = a.cssH > 0 ? a.drawH / a.cssH : 1.0;
        const Vector2 c = b->rect()->screenRect().center();
        play = fmt::format("[{:.1f},{:.1f}]", c.x / sx, (a.drawH - c.y) / sy);
    }
    auto avg = [](const std::deque<double>& d) {
        return d.empty() ? 0.0 : std::accumulate(d.begin(), d.end(), 0.0) / static_cast<double>(d.size());
    };
    const RenderStats* rs = a.game.renderStats();
    const StoreTrouble& trouble = PreferenceStore::Trouble();
    return fmt::format(
        "{{\"frames\":{},\"firstFrameMs\":{:.1f},\"workMs\":{:.2f},\"intervalMs\":{:.2f},\"canvas\":[{},{}],"
        "\"css\":[{:.1f},{:.1f}],\"labels\":{},\"uiQuads\":{},\"drawCalls\":{},\"inLevel\":{},"
        "\"finished\":{},\"paused\":{},\"hidden\":{},\"currentLevel\":{},\"highestLevel\":{},\"trouble\":\"{}"
        "\",\"play\":{},\"buildings\":[{}]}}",
        a.frames, a.firstFrameMs, avg(a.workMs), avg(a.intervalMs), a.drawW, a.drawH, a.cssW, a.cssH,
        rs ? rs->labels : 0, rs ? rs->uiQuads : 0, rs ? rs->drawCalls : 0, lm ? "true" : "false",
        lm && lm->GameFinished() ? "true" : "false", lm && lm->IsPaused() ? "true" : "false",
        a.hidden ? "true" : "false", PreferenceStore::GetInt("CurrentLevel", 0),
        PreferenceStore::GetInt("HighestLevelProgress", 1),
        trouble ? StoreTrouble::KindName(trouble.kind) : "", play, buildings);
}

}  // namespace
}  // namespace lf

extern "C" {

// What the page tests read (page-pre.js: lumenfallState()).
EMSCRIPTEN_KEEPALIVE const char* lf_web_state() {
    static std::string json;
    json = lf::g_app ? lf::StateJson(*lf::g_app) : "{}";
    return json.c_str();
}

// The outcome of a copy of the saves to IndexedDB: 0 done, 1 storage full, 2 refused otherwise.
EMSCRIPTEN_KEEPALIVE void lf_web_saves_copied(int outcome, const char* detail) {
    using namespace lf;
    // With no storage at all nothing is copied, and nothing can end that trouble.
    if (!g_app || g_app->storageDenied) return;
    g_app->storageFailed = outcome != 0;
    if (outcome == 0) {
        PreferenceStore::SetStorageTrouble({});
        return;
    }
    StoreTrouble t;
    t.kind = outcome == 1 ? StoreTroubleKind::DiskFull : StoreTroubleKind::IoError;
    t.retrying = true;  // every later write, and every few seconds, tries again
    t.detail = fmt::format("the browser's storage refused the saved file: {}", detail ? detail : "");
    PreferenceStore::SetStorageTrouble(std::move(t));
}

}  // extern "C"

int main(int argc, char** argv) {
    using namespace lf;
    std::string error;
    auto options = ParseAppOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options) {
        std::fprintf(stderr, "lumenfall: %s\n", error.c_str());
        return 2;
    }
    if (options->verbose) Log::SetStderrLevel(LogLevel::Info);
    Resources::SetDataDir(kDataDir);
    // The browser's language, as a phone's locale would give it ("ja", "zh-TW", "pt-BR").
    const std::string language = TakeJsString(JsBrowserLanguage());
    DeviceLanguage::SetSource([language](std::string_view name) -> std::optional<std::string> {
        if (name == "LANG" && !language.empty()) return language;
        return std::nullopt;
    });

    static WebApp app;
    g_app = &app;
    app.options = *options;
    app.options.dataDir = kSaveDir;
    if (const std::string problem = TakeJsString(JsTakeStorageProblem()); !problem.empty()) {
        // No IndexedDB (denied, or a private window that has none): the game plays, and says once that
        // nothing will be kept.
        app.storageDenied = true;
        StoreTrouble t;
        t.kind = StoreTroubleKind::NoAccess;
        t.retrying = false;
        t.detail = "the browser's storage cannot be used: " + problem;
        PreferenceStore::SetStorageTrouble(std::move(t));
    }
    if (!CreateContext(app)) {
        std::fprintf(stderr, "lumenfall: this browser gives no WebGL 2 context\n");
        return 1;
    }
    Resize(app);
    if (!app.game.Init(app.options, &error)) {
        std::fprintf(stderr, "lumenfall: %s\n", error.c_str());
        return 1;
    }
    app.savedCommits = PrefsDatabase::CommitsInProcess();
    if (!app.storageDenied) JsFlushSaves();  // a fresh store's first layout, so a reload finds it

    emscripten_set_mousedown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &app, false, OnMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &app, false, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &app, false, OnMouse);
    emscripten_set_wheel_callback(kCanvas, &app, false, OnWheel);
    emscripten_set_touchstart_callback(kCanvas, &app, false, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, &app, false, OnTouch);
    emscripten_set_touchend_callback(kCanvas, &app, false, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, &app, false, OnTouch);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &app, false, OnKey);
    emscripten_set_visibilitychange_callback(&app, false, OnVisibility);

    app.running = true;
    app.lastMs = emscripten_get_now();
    // The browser's animation frames drive the loop; main returns and the page lives on.
    emscripten_set_main_loop_arg(Frame, &app, 0, false);
    return 0;
}
