/*
 * Opens the SDL window with an OpenGL context and turns what SDL reports into pointer, wheel, key
 * and focus calls on Input, plus a few flags handed back in WindowEvents. Create has to succeed
 * first, since polling and swapping use the window it makes. Each PollEvents call puts the
 * scripted events that are due on SDL's own queue and then drains that queue, so scripted and real
 * input run through the same switch. RefreshSize keeps the window and drawable sizes that the
 * coordinate conversion depends on. Destroy undoes Create in reverse and is also run by the
 * destructor.
 */
#include "app/game/GameWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/Input.h"
#include "platform/Log.h"
#include "render/gl/GlRenderer.h"
#include "render/gl/PngWriter.h"

namespace lf {
namespace {

// Touch fingers come with 64-bit ids; the game's fingers are small numbers (0 is the mouse).
std::map<SDL_FingerID, int>& FingerIds() {
    // One map for the whole process. An entry lives from a finger's down event to its up event.
    static std::map<SDL_FingerID, int> ids;
    return ids;
}

// Returns the number already held by this id, or hands out the lowest free one from 1 up. With
// fingers 1 and 2 down, lifting the first frees 1, and the next new touch gets 1 again. Without
// create an unknown id gives -1.
int FingerFor(SDL_FingerID id, bool create) {
    auto& ids = FingerIds();
    auto it = ids.find(id);
    if (it != ids.end()) return it->second;
    if (!create) return -1;
    int n = 1;
    while (std::any_of(ids.begin(), ids.end(), [&](const auto& kv) { return kv.second == n; })) ++n;
    ids[id] = n;
    return n;
}

}  // namespace

// Harmless after an explicit Destroy, which leaves nothing for a second call to release.
GameWindow::~GameWindow() {
    Destroy();
}

// Uses the desktop kind of full screen, which keeps the display's resolution. The sizes are read
// again at once, so the caller need not wait for the resize event.
void GameWindow::SetFullscreen(bool fullscreen) {
    if (!window_) return;
    SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    RefreshSize();
}

// SDL's desktop flag contains the plain full-screen bit, so the test against zero accepts either
// kind.
bool GameWindow::IsFullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

// Tries context setups from best to plainest and keeps the first that works. On failure it returns
// false with SDL possibly started; Destroy cleans that up.
bool GameWindow::Create(const AppOptions& o, std::string* error) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("SDL could not start: ") + SDL_GetError();
        return false;
    }
    // Set before anything else can fail, so that Destroy calls SDL_Quit even when no window was
    // made.
    sdlStarted_ = true;
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive as fingers, not as a second mouse
    // The other direction as well: a mouse press must not arrive a second time as a finger.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    struct Attempt {
        int profile, major, minor, samples;
    };
    // One sample is the same as none: 4 stays 4, while 1 or less becomes 0 and turns the
    // multisample buffer off.
    const int ms = o.msaa > 1 ? o.msaa : 0;
    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, ms},
                                {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, 0},
                                {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, 0}};
    // The window is made anew for each attempt, because SDL reads these attributes when it creates
    // the window; changing them afterwards would not alter its pixel format.
    for (const Attempt& a : attempts) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, a.samples > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, a.samples);
        window_ = SDL_CreateWindow("Lumenfall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.windowWidth,
                                   o.windowHeight, flags);
        if (!window_) continue;
        context_ = SDL_GL_CreateContext(window_);
        // SDL makes a new context current on creation, so its renderer name can be asked for right
        // here.
        if (context_ && a.samples > 0 && !o.msaaGiven) {
            // Multisampling costs software GL (llvmpipe, no GPU) a third of its frame rate: without
            // an explicit --msaa it is left off there.
            const GLubyte* name = glGetString(GL_RENDERER);
            std::string renderer = name ? reinterpret_cast<const char*>(name) : "";
            if (renderer.find("llvmpipe") != std::string::npos ||
                renderer.find("softpipe") != std::string::npos) {
                // Dropping only the context sends this attempt down the failure path below: the
                // window is destroyed and the next entry, with 0 samples, is tried.
                SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
                context_ = nullptr;
            }
        }
        if (context_) break;
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!window_ || !context_) {
        if (error)
            *error = std::string("no window with an OpenGL 3.3 or OpenGL ES 3.0 context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // Adaptive sync first, then plain vsync; without either the app paces frames itself.
    vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    // A refresh rate of 0 means the display does not say; refreshRate_ then keeps its default of
    // 60.
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 && mode.refresh_rate > 0)
        refreshRate_ = mode.refresh_rate;
    RefreshSize();
    // Taken last, so the time spent making the window does not count towards the script's clock.
    openedAt_ = SDL_GetTicks64();
    return true;
}

double GameWindow::SecondsOpen() const {
    return static_cast<double>(SDL_GetTicks64() - openedAt_) / 1000.0;
}

// Reads the whole script into script_, stopping at the first line it cannot parse. The events only
// fire later, from PollEvents.
bool GameWindow::LoadMouseScript(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = path + ": cannot read the mouse script";
        return false;
    }
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the number in the error message
        // matches the file.
        ++n;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        ScriptedMouse m{};
        std::string kind;
        // Key lines are tried first. One whose key name SDL does not know falls through to the
        // pointer form below, which rejects it with the common error message.
        if (ls >> m.t >> kind && kind == "key") {
            std::string key;
            ls >> key;
            m.type = 3;
            m.x = SDL_GetKeyFromName(key.c_str());
            if (m.x != SDLK_UNKNOWN) {
                script_.push_back(m);
                continue;
            }
        }
        std::istringstream again(line);
        if (!(again >> m.t >> kind >> m.x >> m.y) || (kind != "down" && kind != "move" && kind != "up")) {
            if (error)
                *error = path + ":" + std::to_string(n) +
                         ": expected \"SECONDS down|move|up X Y\" or \"SECONDS key NAME\"";
            return false;
        }
        m.type = kind == "down" ? 0 : kind == "move" ? 1 : 2;
        script_.push_back(m);
    }
    // PollEvents walks the list forwards only and stops at the first event not yet due, so it must
    // be in time order. The stable sort keeps a down and an up with the same time in the order
    // they were written.
    std::stable_sort(script_.begin(), script_.end(),
                     [](const ScriptedMouse& a, const ScriptedMouse& b) { return a.t < b.t; });
    return true;
}

// Works in drawable pixels, not window points, so a high-DPI frame is saved at its full
// resolution.
bool GameWindow::SaveBackBuffer(const std::string& path, std::string* error) {
    return WritePng(path, drawableW_, drawableH_, ReadWindowPixels(drawableW_, drawableH_), error);
}

// The context goes before its window, and SDL itself last. Clearing the fields makes a repeated
// call do nothing.
void GameWindow::Destroy() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    if (sdlStarted_) SDL_Quit();
    sdlStarted_ = false;
}

// Window size is in points and drawable size in pixels; on a high-DPI display they can differ, say
// 1280x720 against 2560x1440.
void GameWindow::RefreshSize() {
    SDL_GetWindowSize(window_, &windowW_, &windowH_);
    SDL_GL_GetDrawableSize(window_, &drawableW_, &drawableH_);
}

// Pointer events go straight to Input in the order they came; the returned flags sum up the whole
// batch, so of F6 and F7 in one call the later wins.
WindowEvents GameWindow::PollEvents() {
    WindowEvents out;
    SDL_Event e;
    // Window points to drawable pixels, y flipped so the origin is the bottom-left corner.
    auto toScreen = [&](float x, float y) {
        // With a 1280x720 window and a 2560x1440 drawable the scale is 2, so the point (100, 50)
        // becomes (200, 1440 - 100) = (200, 1340). A zero window size falls back to a scale of 1
        // instead of dividing by zero.
        float sx = windowW_ > 0 ? static_cast<float>(drawableW_) / static_cast<float>(windowW_) : 1.0f;
        float sy = windowH_ > 0 ? static_cast<float>(drawableH_) / static_cast<float>(windowH_) : 1.0f;
        return Vector2(x * sx, static_cast<float>(drawableH_) - y * sy);
    };
    // Scripted mouse events that are due join the queue as if the mouse had made them.
    for (double now = SecondsOpen(); nextScripted_ < script_.size() && script_[nextScripted_].t <= now;
         ++nextScripted_) {
        const ScriptedMouse& m = script_[nextScripted_];
        // Zeroed so that the fields not set here pass the filters below: the event is no key
        // repeat and does not carry the touch-mouse id.
        SDL_Event fake{};
        if (m.type == 3) {
            fake.type = SDL_KEYDOWN;
            fake.key.keysym.sym = m.x;
            fake.key.state = SDL_PRESSED;
        } else if (m.type == 1) {
            fake.type = SDL_MOUSEMOTION;
            fake.motion.x = m.x, fake.motion.y = m.y;
            fake.motion.state = SDL_BUTTON_LMASK;
        } else {
            fake.type = m.type == 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            fake.button.button = SDL_BUTTON_LEFT;
            fake.button.x = m.x, fake.button.y = m.y;
            fake.button.state = m.type == 0 ? SDL_PRESSED : SDL_RELEASED;
        }
        // SDL copies the event into its queue, so the local may go out of scope.
        SDL_PushEvent(&fake);
    }
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                out.quit = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
                    minimised_ = true;
                else if (e.window.event == SDL_WINDOWEVENT_RESTORED ||
                         e.window.event == SDL_WINDOWEVENT_SHOWN ||
                         e.window.event == SDL_WINDOWEVENT_MAXIMIZED)
                    minimised_ = false;
                else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    Input::PushFocus(false);
                else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                    Input::PushFocus(true);
                else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                         e.window.event == SDL_WINDOWEVENT_RESIZED)
                    RefreshSize();
                break;
            case SDL_KEYDOWN:
                // A held key counts once; otherwise holding F5 would ask for a restart again and
                // again.
                if (e.key.repeat) break;
                // Escape is the phone's back key; P pauses.
                if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) Input::PushKey(Key::Back);
                if (e.key.keysym.sym == SDLK_p) Input::PushKey(Key::Pause);
                if (e.key.keysym.sym == SDLK_F3) out.toggleOverlay = true;
                if (e.key.keysym.sym == SDLK_F5) out.skipLevel = true;
                if (e.key.keysym.sym == SDLK_F6) out.forceResult = 1;
                if (e.key.keysym.sym == SDLK_F7) out.forceResult = -1;
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Mouse events that SDL makes up from touches are dropped, since the same touch is
                // handled as a finger below.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                mouseDown_ = true;
                Input::Push({PointerEvent::Type::Down, 0,
                             toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y))});
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                if (!mouseDown_) {
                    // A mouse moving with no button down hovers (buttons light up under it).
                    Input::PushHover(
                        toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                    break;
                }
                Input::Push({PointerEvent::Type::Move, 0,
                             toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))});
                break;
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                int mx = 0, my = 0;
                // Asked for in window points, so it needs the same conversion as the other mouse
                // positions.
                SDL_GetMouseState(&mx, &my);
                // With reversed scrolling SDL reports the opposite sign; multiplying by -1 undoes
                // it, so a reported 1 becomes -1.
                float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                Input::PushWheel({toScreen(static_cast<float>(mx), static_cast<float>(my)),
                                  Vector2(e.wheel.preciseX, e.wheel.preciseY) * flip});
                break;
            }
            case SDL_MOUSEBUTTONUP:
                // An up without a down seen here first is ignored, so finger 0 never gets an Up on
                // its own.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_)
                    break;
                mouseDown_ = false;
                Input::Push({PointerEvent::Type::Up, 0,
                             toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y))});
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Only a down event may claim a number. A motion or up from a finger whose down
                // was not seen gets -1 and is dropped.
                int finger = FingerFor(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                if (finger < 0) break;
                // Touch positions are normalised to the window.
                Vector2 p(e.tfinger.x * static_cast<float>(drawableW_),
                          (1.0f - e.tfinger.y) * static_cast<float>(drawableH_));
                auto type = e.type == SDL_FINGERDOWN ? PointerEvent::Type::Down
                            : e.type == SDL_FINGERUP ? PointerEvent::Type::Up
                                                     : PointerEvent::Type::Move;
                // In a 2000x1000 drawable a touch at (0.25, 0.25) from the top left arrives as
                // (500, 750).
                Input::Push({type, finger, p});
                // Released only after the Up has been pushed with this number; the next new touch
                // may then reuse it.
                if (e.type == SDL_FINGERUP) FingerIds().erase(e.tfinger.fingerId);
                break;
            }
            default:
                break;
        }
    }
    // The size can change without an event on some platforms (moving between displays).
    RefreshSize();
    // The lasting state rather than a change: SDL reports only the moment of minimising, so the
    // member carries it over calls without events.
    out.minimised = minimised_;
    return out;
}

// Passing no event structure leaves the event in the queue, where the next PollEvents finds it.
void GameWindow::WaitEvent(int timeoutMs) {
    SDL_WaitEventTimeout(nullptr, timeoutMs);
}

void GameWindow::Swap() {
    SDL_GL_SwapWindow(window_);
}

}  // namespace lf
