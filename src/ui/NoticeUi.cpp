// The notice banner.
#include "ui/NoticeUi.h"

#include "platform/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"
#include "services/LocManager.h"

namespace lf {

using namespace UiStyle;

// Builds a click-through banner once and reuses it for each notice. Notify fills in the text,
// fades the banner in and starts a delayed call that fades it out; _hide holds that call, so only
// the latest notice decides when the banner goes.
Prefab NoticeUi::Template() {
    return {"NoticeUi", [](GameObject& go) { go.AddComponent<NoticeUi>()->Build(); }};
}

void NoticeUi::Build() {
    SetUpScreen();
    // The game stays playable under it.
    if (CanvasGroup* g = group()) g->blocksRaycasts = false;
    UiImage* pill = UiImage::Create(rect(), "Pill", "pill_dark");
    pill->type = UiImage::Type::Sliced;
    pill->raycastTarget = false;
    pill->rect()->Place({0.5f, 1.0f}, {0, -40}, {960, 200});
    UiLabel* text = UiStyle::TextLabel(pill->rect(), "Text", "", kBody, kWhite);
    text->rect()->Stretch(40, 20, 40, 20);
    text->SetWrap(true);
    text->SetOverflow(TextOverflow::ShrinkToFit);
    _label = text;
}

void NoticeUi::Notify(LocKey key, float seconds) {
    if (UiLabel* l = _label.Get()) {
        // The font is set before the text, so the new text is laid out in the current language's
        // font.
        l->SetFont(LocManager::UpdateLabelFont());
        l->SetText(LocManager::Get(key.key));
    }
    transform().SetAsLastSibling();
    Show(true, true, 0.25f);
    // The earlier countdown has to go first. With a notice at 0 s and another at 4 s, both for 6
    // s, the banner now leaves at 10 s; the old call would have hidden it at 6 s.
    _hide.Kill();
    Ref<NoticeUi> self = this;
    _hide = TweenFacility::DelayedCall(
        seconds,
        [self] {
            if (NoticeUi* n = self.Get()) n->Show(false, true, 0.4f);
        },
        true);
}

void NoticeUi::OnDestroy() {
    _hide.Kill();
    BaseScreenUi::OnDestroy();
}

}  // namespace lf
