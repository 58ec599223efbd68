// The desktop window: SDL2 with an OpenGL 3.3 core context (OpenGL ES 3.0 as a fallback), resizable and
// high-DPI aware. It turns the mouse into finger 0 and touch events into fingers 1.., in drawable
// pixels from the bottom-left corner as platform/Input.h wants them.
#pragma once

#include <string>
#include <vector>

#include "app/game/AppOptions.h"

struct SDL_Window;

namespace lf {

struct WindowEvents {
    bool quit = false;
    bool toggleOverlay = false;  // F3
    bool minimised = false;      // the window is minimised or hidden (state after the events)
    bool skipLevel = false;      // F5: restart the level (debug)
    int forceResult = 0;         // F6: win the level now, F7: lose it (debug; 1 win, -1 lose)
};

class GameWindow {
public:
    GameWindow() = default;
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    bool Create(const AppOptions& options, std::string* error);
    void Destroy();

    // Handles every pending event; pointer events go to Input::Push.
    WindowEvents PollEvents();
    // Blocks until an event arrives or timeoutMs passes (used while minimised).
    void WaitEvent(int timeoutMs);
    void Swap();
    // Full screen on the window's display, or back to a window.
    void SetFullscreen(bool fullscreen);
    bool IsFullscreen() const;

    // Checks without a person: mouse events replayed from a script (lines "SECONDS down|move|up X Y",
    // real seconds after the window opened, window points from the top-left; or "SECONDS key F6") go
    // through the same translation as real ones; SaveBackBuffer writes the frame just drawn to a PNG.
    bool LoadMouseScript(const std::string& path, std::string* error);
    bool SaveBackBuffer(const std::string& path, std::string* error);
    double SecondsOpen() const;

    int drawableWidth() const { return drawableW_; }
    int drawableHeight() const { return drawableH_; }
    bool vsync() const { return vsync_; }
    int refreshRate() const { return refreshRate_; }  // Hz, 60 when the display does not say

private:
    void RefreshSize();
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int windowW_ = 0, windowH_ = 0, drawableW_ = 0, drawableH_ = 0;
    bool vsync_ = false;
    bool minimised_ = false;
    bool mouseDown_ = false;
    int refreshRate_ = 60;
    bool sdlStarted_ = false;
    struct ScriptedMouse {
        double t;
        int type;  // 0 down, 1 move, 2 up, 3 key
        int x, y;  // for a key: x is the SDL key code
    };
    std::vector<ScriptedMouse> script_;
    size_t nextScripted_ = 0;
    unsigned long long openedAt_ = 0;
};

}  // namespace lf
