#include "platform/ui/UiBehaviour.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/ui/UiRect.h"

namespace lf {

UiRect* UiBehaviour::rect() const {
    if (UiRect* r = rect_.Get()) return r;
    return gameObject().GetComponent<UiRect>();
}

void UiBehaviour::Awake() {
    UiRect* box = UiRect::Of(gameObject());
    rect_ = box;
    Ref<UiBehaviour>& place = box->slots_[static_cast<int>(slot())];
    if (place && place.Get() != this)
        Log::Warningf(
            "UI: {} has two components of one kind (graphic, group, layout, handler...); "
            "the first one is used",
            gameObject().name());
    else
        place = this;
    OnUiAwake();
}

void UiBehaviour::OnDestroy() {
    OnUiDestroy();
    // The box may go first when the whole object is destroyed; its slots then die with it.
    if (UiRect* r = gameObject().GetComponent<UiRect>()) {
        Ref<UiBehaviour>& place = r->slots_[static_cast<int>(slot())];
        if (place.Get() == this) place.Reset();
    }
}

}  // namespace lf
