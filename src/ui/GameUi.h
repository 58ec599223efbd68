// The screen set: one canvas over the game that holds every screen, made lazily from the templates of
// its UiScreenDatas the first time a screen is asked for. It lives for the whole run (it survives scene
// loads) and is reached as GameUi::Instance().
//
// It also gives the desktop meaning of the phone's back key (Escape) and of pausing: back closes the
// topmost popup, else pauses a running level under the pause overlay; P pauses too, and so does the
// window losing focus. A pause stops the level's time through LevelManager::Pause, which gives back the
// exact time scale it found, and leaves the game speed alone, so a fast level resumes fast.
#pragma once

#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Json.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/StoreTrouble.h"
#include "ui/UiScreenDatas.h"
#include "util/SingletonMB.h"

namespace lf {

class BaseScreenUi;
class Camera;
class Canvas;
class LevelManager;
class NoticeUi;
class PauseUi;
class ConfirmUi;
class UiRect;
struct KeyEvent;

class GameUi : public SingletonMB<GameUi> {
public:
    static constexpr const char* kTypeName = "GameUi";

    UiScreenDatas _screenDatas;
    Ref<UiRect> canvasRect;
    Ref<UiRect> screensParent;
    Ref<Camera> cam;

    // Raised when a screen is shown or hidden (its Show changed its state).
    static inline Event<BaseScreenUi*, bool> ScreenShownChanged;
    // The player asked to quit the game (after confirming); the program ends its run.
    Event<> OnQuitRequested;
    // The player asked to restart a level that no game flow plays (a single level file); the program
    // builds it again. With a game flow the flow restarts it.
    Event<> OnRestartRequested;
    // Raised by the UI toolkit's touch-down and touch-up on the screen set.
    Event<> OnInputDown;
    Event<> OnInputUp;

    // Creates the screen set with the game's screens (once; a second call gives the first).
    static GameUi* Install();

    // The screen of a class, made on first use; null when the class has no template.
    BaseScreenUi* GetOrCreateScreen(const std::string& screenClass);
    template <class T>
    T* GetOrCreate() {
        return static_cast<T*>(GetOrCreateScreen(T::kScreenClass));
    }
    PauseUi* pauseUi();
    ConfirmUi* confirmUi();
    NoticeUi* noticeUi();
    // Every screen made so far, in drawing order (later on top).
    std::vector<BaseScreenUi*> Screens() const;
    // Makes every screen again at the end of the frame (after a change of language: texts and fonts are
    // set as a screen is built); the screens shown then are shown again.
    void RebuildScreens();

    // A world point as a 2D point relative to the canvas centre (canvas units).
    Vector2 WorldToCanvas(const Vector3& world) const;

    // ---- back, pause and quit ---------------------------------------------------------------------------
    // The back key: closes the topmost shown popup, else pauses a running level.
    void OnBackPressed();
    // Pauses the running level under the pause overlay (nothing without a level in play).
    void PauseLevel();
    // Closes the pause overlay and lets the level run again.
    void ResumeLevel();
    bool IsLevelPaused() const { return _pausedLevel.IsAlive(); }
    void RequestRestart();
    void RequestQuit();

    // What the screens show, for the simulator: every shown screen in drawing order with its class, alpha,
    // visible texts and buttons (id, text, interactable). Screens with nothing on them now are left out.
    Json DumpScreens() const;

    // Called by BaseScreenUi::Show when a screen's state changes.
    void NotifyShown(BaseScreenUi* screen, bool shown);

    void Awake() override;
    void OnDestroySpecific() override;

private:
    void RegisterGameScreens();
    void OnKey(const KeyEvent& key);
    void OnFocus(bool focused);
    void OnStoreTrouble(const StoreTrouble& trouble);
    void RebuildNow();
    LevelManager* RunningLevel() const;

    std::vector<std::pair<std::string, Ref<BaseScreenUi>>> _screens;
    Ref<LevelManager> _pausedLevel;
    int _keyListener = 0;
    int _focusListener = 0;
    int _storeListener = 0;
    StoreTrouble _shownTrouble;
    bool _rebuildPending = false;
};

}  // namespace lf
