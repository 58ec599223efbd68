// A box that catches the pointer and reports it as events, with or without a graphic: full-screen "tap
// to continue" areas, two-layer press-down buttons (Down / Up), drag-to-turn previews (draggable).
#pragma once

#include "platform/Event.h"
#include "platform/ui/UiPointerHandler.h"

namespace lf {

class UiPointerArea : public UiPointerHandler {
public:
    bool draggable = false;  // takes drags itself (a press that travels becomes its drag)

    Event<const UiPointer&> onDown;
    Event<const UiPointer&> onUp;
    Event<const UiPointer&> onClick;
    Event<const UiPointer&> onBeginDrag;
    Event<const UiPointer&> onDrag;
    Event<const UiPointer&> onEndDrag;

    void OnPointerDown(const UiPointer& p) override { onDown.Invoke(p); }
    void OnPointerUp(const UiPointer& p) override { onUp.Invoke(p); }
    void OnPointerClick(const UiPointer& p) override { onClick.Invoke(p); }
    bool WantsDrag() const override { return draggable; }
    void OnBeginDrag(const UiPointer& p) override { onBeginDrag.Invoke(p); }
    void OnDrag(const UiPointer& p) override { onDrag.Invoke(p); }
    void OnEndDrag(const UiPointer& p) override { onEndDrag.Invoke(p); }
    bool RaycastsOwnRect() const override { return true; }
};

}  // namespace lf
