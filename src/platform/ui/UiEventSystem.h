// UI input first: the event system is the input claimer (platform/Input.h), so it sees every pointer
// and wheel event before anyone else. A press on a UI element that catches the pointer is claimed (the
// battle's input then ignores the whole gesture) and goes to the element's handler; a press anywhere else
// passes through untouched. Hit-testing looks from the top canvas down, and within a canvas from the last
// drawn element back, skipping elements under a canvas group that does not block raycasts and the parts of
// elements clipped away by a scroll viewport.
//
// It is an engine service that comes up with the first canvas. It lays the canvases out once per frame
// before any input is handled (and before Update, so game code reads fresh boxes), for the screen size the
// camera knows (Camera::ScreenSize).
#pragma once

#include <vector>

#include "platform/Input.h"
#include "platform/Object.h"
#include "platform/ui/UiPointerHandler.h"

namespace lf {

class Canvas;
class UiRect;

class UiEventSystem : public IInputClaimer {
public:
    UiEventSystem();
    ~UiEventSystem() override;
    UiEventSystem(const UiEventSystem&) = delete;
    UiEventSystem& operator=(const UiEventSystem&) = delete;

    // The engine's event system (made on first use).
    static UiEventSystem& Get();

    struct Hit {
        UiRect* rect = nullptr;               // the element hit
        Canvas* canvas = nullptr;             // its canvas
        UiPointerHandler* handler = nullptr;  // the handler the press goes to (null: none, still claimed)
    };
    // The topmost element that catches the pointer at a screen point; false when the point is not on UI.
    bool Raycast(Vector2 screen, Hit& out);
    bool IsPointerOverUi(Vector2 screen) {
        Hit h;
        return Raycast(screen, h);
    }
    // True when a tap at the middle of the handler's box would reach it (nothing covers it, it is not
    // clipped away, it is on an active canvas). Programmatic presses check this.
    bool Reaches(UiPointerHandler* handler);

    // Lays the canvases out unless this frame already did (force: again, as after changes made now).
    // Outside a frame it always lays out: objects may have been destroyed since the last one.
    void EnsureLayout(bool force = false);
    // Pixels a finger travels before a press becomes a drag.
    float dragThreshold() const;
    UiPointerHandler* hovered() const { return hover_.Get(); }

    bool ClaimPointer(const PointerEvent& e) override;
    bool ClaimWheel(const WheelEvent& e) override;
    void Hover(Vector2 position) override;

private:
    struct Finger {
        int id = 0;
        Ref<UiPointerHandler> pressed;
        Ref<UiPointerHandler> dragTarget;  // the nearest handler up from the hit that takes drags
        Ref<UiPointerHandler> dragging;
        Vector2 press{0}, last{0};
    };
    Finger* FindFinger(int id);
    UiPointer MakePointer(const Finger& f, Vector2 position) const;
    static UiPointerHandler* HandlerFor(UiRect* r, bool wantsDrag);

    std::vector<Finger> fingers_;
    Ref<UiPointerHandler> hover_;
    uint64_t laidOutFrame_ = ~0ull;
    int hookId_ = 0;
};

}  // namespace lf
