// The base of every full-screen or overlay panel (menus, the HUD, result screens, popups). A screen is an
// object with a layout box stretched over the screen set's canvas and a canvas group whose alpha fades it
// in and out. Show(true) activates it and runs its open logic (again, when it was shown already: callers
// use that to refresh it); Show(false) hides it and runs its close logic. With a fade, a screen that goes
// stays active (and keeps the pointer) until its fade ends.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Json.h"
#include "platform/Object.h"
#include "platform/Tween.h"

namespace lf {

class CanvasGroup;
class GameUi;
class UiRect;

class BaseScreenUi : public Component {
public:
    // The screen's class name, as the simulator's screen dump and events give it.
    virtual const char* ScreenClass() const = 0;

    void Show(bool show, bool fade = false, float fadingDuration = 0.2f);
    bool isShown() const { return _isShown; }
    // A popup takes the back key before the screens under it (the topmost shown popup closes first).
    virtual bool IsPopup() const { return false; }
    // The back key reached this popup: close it (the default) or do what back means here.
    virtual void OnBack() { Show(false, true); }
    // Whether anything is on the screen now. A screen that stays shown while its contents come and go
    // (the pieces of a level over the battle) says false while it is empty; the screen dump leaves it out.
    virtual bool ShowsSomething() const { return true; }

    // The button that leads on from this screen (a result screen's continue), or "" for none: the
    // simulator's "forward" presses it.
    virtual std::string ForwardButtonId() const { return {}; }
    // What the screen shows beyond its texts and buttons (fills, amounts), for the simulator's dump; null
    // when there is nothing more.
    virtual Json DumpState() const { return Json(); }

    // What the simulator's screen dump adds for this screen beyond its texts and buttons (null: nothing).
    virtual Json DumpDetails() const { return Json(); }

    // The group alpha of the screen (its fade), 0 when hidden.
    float Alpha() const;
    CanvasGroup* group() const { return _group.Get(); }
    UiRect* rect() const { return _rect.Get(); }
    GameUi* gameUi() const;

    Event<> OnOpenHandle;
    Event<> OnCloseHandle;

    // Makes the screen's box and group on its object (screen templates call this first).
    void SetUpScreen();

    void OnDisable() override;
    void OnDestroy() override;

protected:
    virtual void OnOpen() {}
    virtual void OnClose() {}

private:
    bool _isShown = false;
    Ref<CanvasGroup> _group;
    Ref<UiRect> _rect;
    mutable Ref<GameUi> _gameUi;
    Tween _fade;
};

}  // namespace lf
