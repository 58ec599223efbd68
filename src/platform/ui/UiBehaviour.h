// Base of the UI components that sit on a layout box (UiRect): graphics, canvas groups, layout groups,
// pointer handlers, canvases. Each one takes its place on its object's UiRect when it wakes (adding the
// UiRect if the object has none), so the canvas walk finds them without searching components each frame.
#pragma once

#include "platform/Component.h"
#include "platform/GameObject.h"  // components are added to UI objects all the time
#include "platform/Object.h"

namespace lf {

class UiRect;

class UiBehaviour : public Component {
public:
    enum class Slot { Graphic, Group, LayoutGroup, Fitter, LayoutElement, Handler, Canvas, Scaler, Count };

    // The layout box of this object (made on wake when missing).
    UiRect* rect() const;

    void Awake() final;
    void OnDestroy() final;

protected:
    virtual Slot slot() const = 0;
    // Lifecycle hooks for subclasses, after the box is known / before the place is given up.
    virtual void OnUiAwake() {}
    virtual void OnUiDestroy() {}

private:
    Ref<UiRect> rect_;
};

}  // namespace lf
