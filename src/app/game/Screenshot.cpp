/*
 * Draws a level, or the whole game with its interface, into an offscreen framebuffer and turns the
 * result into pixels, a PNG file or timings. Each run first makes an EGL context, a renderer and a
 * framebuffer, then begins a simulator session, steps it to the wanted time and draws. The session
 * isn't handed to the renderer: both work on shared world state, so the Camera's screen size is
 * swapped around a draw and put back before the next step. Unusable input gives exit code 3, and
 * graphics that cannot start give 4.
 */
#include "app/game/Screenshot.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "app/sim/SimRun.h"
#include "app/sim/UiRun.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "render/gl/EglContext.h"
#include "render/gl/GlRenderer.h"
#include "render/gl/PngWriter.h"

namespace lf {
namespace {

// The simulator steps with its own virtual screen; the picture is drawn at the requested size.
struct ScreenSizeScope {
    // Initialised before the constructor's body runs, so it holds the simulator's size and not the
    // new one.
    Vector2 saved = Camera::ScreenSize();
    explicit ScreenSizeScope(int w, int h) {
        Camera::SetScreenSize({static_cast<float>(w), static_cast<float>(h)});
    }
    ~ScreenSizeScope() { Camera::SetScreenSize(saved); }
};

// Frames the simulator may take to build a level and start play (it needs three).
constexpr int kMaxBuildFrames = 30;

// Every building of the level is registered and play has started.
bool LevelBuilt() {
    // The instance can be null while no level exists yet, which counts as not built.
    LevelManager* lm = LevelManager::Instance();
    return lm && !lm->buildings().empty() && lm->IsPlayStarted();
}

// Reads the bytes unchanged. An empty file succeeds with empty text; false means that the file
// could not be opened.
bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

SimOptions SessionOptions(const ShotRequest& r) {
    SimOptions so;
    so.levelFile = r.levelFile;
    so.actionsFile = r.actionsFile;
    so.tuningFile = r.tuningFile;
    so.seed = r.seed;
    so.levelNumber = r.levelNumber;
    // An end far beyond any useful moment (about 31 years), so the caller's stepping loop decides
    // how long the session runs.
    so.seconds = 1e9;
    so.continueAfterEnd = true;
    return so;
}

}  // namespace

// The session only steps forward, so moments must ascend: after 5.0, a moment of 2.0 would be
// drawn at 5.0 again. The vectors in `out` grow together, one element per moment, and index i
// means the same moment in each of them. When a problem shows up late, false is returned although
// pictures may already be in `out`.
bool RenderLevelMoments(const ShotRequest& req, const std::vector<double>& moments, ShotResult& out) {
    out = ShotResult{};
    auto fail = [&](int code, std::string why) {
        out.exitCode = code;
        out.error = std::move(why);
        return false;
    };
    std::string text;
    if (!ReadFile(req.levelFile, text)) return fail(3, req.levelFile + ": cannot read the level file");

    // Declared before everything that uses OpenGL, so it is destroyed last and the context
    // outlives the renderer and the framebuffer on each return path.
    EglContext egl;
    if (!egl.Create()) return fail(4, "no offscreen OpenGL context: " + egl.error());
    // These live outside the block so that a session problem survives the teardown of the session
    // and the renderer and can be reported afterwards.
    int code = 0;
    std::string problem;
    {
        GlRenderer renderer;
        if (!renderer.Init()) return fail(4, "the renderer could not start (see the log)");
        GlFramebuffer target;
        if (!target.Create(req.width, req.height, req.msaa)) return fail(4, "no offscreen framebuffer");

        SimSession session;
        if (!session.Begin(SessionOptions(req), {text, req.levelFile}, &problem)) return fail(3, problem);
        // The level is built and play starts a few frames in: a moment before that (0 among them) is
        // drawn on the first frame with the level built, so the picture never shows an empty field.
        for (int f = 0; f < kMaxBuildFrames && !LevelBuilt() && session.Problem().empty(); ++f)
            session.Step();
        // The small tolerance absorbs rounding in the summed time: at 0.9999999999 a moment of 1.0
        // counts as reached, where a bare comparison would take one step too many.
        for (double at : moments) {
            while (session.Time() + 1e-9 < at) session.Step();
            // Lasts to the end of this pass, so the next moment's steps run with the simulator's
            // own screen size again.
            ScreenSizeScope size(req.width, req.height);
            target.Bind();
            renderer.Render(nullptr, req.width, req.height);
            out.images.push_back(target.ReadPixels());

            // Pushed even when it stays empty, to keep the building lists in step with the images.
            std::vector<ShotResult::BuildingInfo> info;
            if (LevelManager* lm = LevelManager::Instance()) {
                for (const Ref<Building>& ref : lm->buildings()) {
                    const Building* b = ref.Get();
                    // A reference whose building is gone is skipped, so positions in this list
                    // need not match those in the manager's list; match buildings by id.
                    if (!b) continue;
                    Vector3 p = b->transform().position();
                    // Filled by position, so the order must follow BuildingInfo's fields. The
                    // height is the y of the top point as it stands, without p.y taken away. The
                    // links start empty and are added below.
                    ShotResult::BuildingInfo bi{
                        b->id, static_cast<int>(b->team),       p.x, p.y,
                        p.z,   b->GetTopPositionCalculated().y, {},  b->isFlyingBuilding};
                    for (const Ref<Building>& t : b->connectedBuildings)
                        if (const Building* tb = t.Get()) bi.links.push_back(tb->id);
                    info.push_back(std::move(bi));
                }
            }
            out.buildings.push_back(std::move(info));
            // Belongs to the draw just made, so it has to be read before the next Render.
            const DrawList& list = renderer.lastList();
            // The view is applied to a point first and the projection second, hence this order of
            // factors.
            Matrix4 vp = list.projection * list.view;
            out.viewProjection.emplace_back(&vp[0][0], &vp[0][0] + 16);
            out.aliveUnits.push_back(session.AliveUnits());
        }
        // Checked once after all moments, and before End, so a problem during any of the steps
        // turns the whole run into a failure with code 3.
        if (!session.Problem().empty()) code = 3, problem = session.Problem();
        session.End();
    }
    if (code) return fail(code, problem);
    return true;
}

// The counterpart of RenderLevelMoments for a session with the interface, drawn at one moment.
// `error` and `code` must not be null; they're written on failure, and `image` is replaced only
// once the frame has been drawn.
bool RenderGameMoment(const AppOptions& o, std::vector<uint8_t>& image, std::string* error, int* code) {
    EglContext egl;
    if (!egl.Create()) {
        *error = "no offscreen OpenGL context: " + egl.error();
        *code = 4;
        return false;
    }
    GlRenderer renderer;
    if (!renderer.Init()) {
        *error = "the renderer could not start (see the log)";
        *code = 4;
        return false;
    }
    GlFramebuffer target;
    if (!target.Create(o.shotWidth, o.shotHeight, o.msaa)) {
        *error = "no offscreen framebuffer";
        *code = 4;
        return false;
    }
    SimOptions so;
    // Runs the interface as well as the battle; the saved settings come from the data folder given
    // in the options.
    so.ui = true;
    so.autoplay = o.autoplay;
    so.prefsDir = o.dataDir;
    so.actionsFile = o.actionsFile;
    so.tuningFile = o.tuningFile;
    so.seconds = 1e9;
    UiSession session;
    if (!session.Begin(so, error)) {
        *code = 3;
        return false;
    }
    while (session.Time() + 1e-9 < o.at) session.Step();
    {
        ScreenSizeScope size(o.shotWidth, o.shotHeight);
        target.Bind();
        renderer.Render(nullptr, o.shotWidth, o.shotHeight);
        image = target.ReadPixels();
    }
    session.End();
    return true;
}

// Takes the game path or the single-level path, then writes one PNG. A failed write returns 1,
// apart from the codes for bad input and missing graphics.
int RunScreenshot(const AppOptions& o) {
    if (o.game) {
        std::vector<uint8_t> image;
        std::string error;
        int code = 1;
        if (!RenderGameMoment(o, image, &error, &code)) {
            std::fprintf(stderr, "lumenfall: %s\n", error.c_str());
            return code;
        }
        if (!WritePng(o.screenshot, o.shotWidth, o.shotHeight, image, &error)) {
            std::fprintf(stderr, "lumenfall: %s: %s\n", o.screenshot.c_str(), error.c_str());
            return 1;
        }
        return 0;
    }
    // Filled by position in the order of ShotRequest's fields.
    ShotRequest req{o.levelFile,   o.actionsFile, o.tuningFile, o.seed,
                    o.levelNumber, o.shotWidth,   o.shotHeight, o.msaa};
    ShotResult result;
    if (!RenderLevelMoments(req, {o.at}, result)) {
        std::fprintf(stderr, "lumenfall: %s\n", result.error.c_str());
        return result.exitCode ? result.exitCode : 1;
    }
    std::string error;
    // One moment was asked for, so a successful run has exactly one image and front() is valid.
    if (!WritePng(o.screenshot, o.shotWidth, o.shotHeight, result.images.front(), &error)) {
        std::fprintf(stderr, "lumenfall: %s: %s\n", o.screenshot.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

// Steps to the starting time untimed, so building the level stays out of the figures, then times
// benchFrames rounds of one simulation step and one draw.
int RunFrameBenchmark(const AppOptions& o) {
    std::string text;
    if (!ReadFile(o.levelFile, text)) {
        std::fprintf(stderr, "lumenfall: %s: cannot read the level file\n", o.levelFile.c_str());
        return 3;
    }
    EglContext egl;
    if (!egl.Create()) {
        std::fprintf(stderr, "lumenfall: no offscreen OpenGL context: %s\n", egl.error().c_str());
        return 4;
    }
    GlRenderer renderer;
    if (!renderer.Init()) return 4;
    renderer.SetFinishEachFrame(true);  // time the GPU's work too, not only the submission
    GlFramebuffer target;
    if (!target.Create(o.shotWidth, o.shotHeight, o.msaa)) return 4;
    ShotRequest req{o.levelFile, o.actionsFile, o.tuningFile, o.seed, o.shotWidth, o.shotHeight, o.msaa};
    SimSession session;
    std::string problem;
    if (!session.Begin(SessionOptions(req), {text, o.levelFile}, &problem)) {
        std::fprintf(stderr, "lumenfall: %s\n", problem.c_str());
        return 3;
    }
    for (int f = 0; f < kMaxBuildFrames && !LevelBuilt() && session.Problem().empty(); ++f) session.Step();
    while (session.Time() + 1e-9 < o.at) session.Step();

    std::vector<double> frame, sim, render, build;
    int units = 0, crowdUnits = 0, drawCalls = 0, instances = 0, triangles = 0, uiQuads = 0, uiDrawCalls = 0;
    for (int i = 0; i < o.benchFrames; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        session.Step();
        // Ends the simulation's share and starts the drawing's, so the two add up to the frame
        // time taken from t0 to t2.
        auto t1 = std::chrono::steady_clock::now();
        {
            ScreenSizeScope size(o.shotWidth, o.shotHeight);
            target.Bind();
            renderer.Render(nullptr, o.shotWidth, o.shotHeight);
        }
        auto t2 = std::chrono::steady_clock::now();
        sim.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        render.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        frame.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
        build.push_back(renderer.stats().buildMs);
        // The largest count over the run, while the counters below keep the last frame's values.
        units = std::max(units, renderer.stats().units);
        crowdUnits = renderer.stats().crowdUnits;
        drawCalls = renderer.stats().drawCalls;
        instances = renderer.stats().instances;
        triangles = renderer.stats().triangles;
        uiQuads = renderer.stats().uiQuads;
        uiDrawCalls = renderer.stats().uiBatches;
    }
    auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return v.empty() ? 0.0 : s / static_cast<double>(v.size());
    };
    // Takes a copy because sorting would reorder the caller's samples.
    auto p95 = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        // With 60 samples the index is 57, the 58th smallest; with 10 it is 9, the largest. The
        // min keeps the index inside the vector.
        return v[std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * 0.95))];
    };
    // One JSON object on one line. The rate comes from the mean frame time, so 20 ms gives 50.0,
    // and a mean of zero prints 0.0 instead of dividing by it.
    std::printf(
        "{\"frames\": %d, \"size\": \"%dx%d\", \"msaa\": %d, \"renderer\": \"%s\", \"aliveUnits\": %d, "
        "\"visibleUnits\": %d, \"crowdUnits\": %d, \"drawCalls\": %d, \"instances\": %d, \"triangles\": %d, "
        "\"uiQuads\": %d, "
        "\"uiDrawCalls\": %d, \"frameMs\": %.3f, "
        "\"frameMsP95\": %.3f, "
        "\"simMs\": %.3f, \"renderMs\": %.3f, \"sceneWalkMs\": %.3f, \"fps\": %.1f}\n",
        o.benchFrames, o.shotWidth, o.shotHeight, o.msaa, renderer.glInfo().c_str(), session.AliveUnits(),
        units, crowdUnits, drawCalls, instances, triangles, uiQuads, uiDrawCalls, mean(frame), p95(frame),
        mean(sim), mean(render), mean(build), mean(frame) > 0 ? 1000.0 / mean(frame) : 0.0);
    session.End();
    return 0;
}

}  // namespace lf
