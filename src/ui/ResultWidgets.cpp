// The HUD's and result screens' small pieces.
#include "ui/ResultWidgets.h"

#include "platform/GameObject.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTweens.h"
#include "ui/UiStyle.h"

namespace lf {

using namespace UiStyle;

// ---- confetti ---------------------------------------------------------------------------------------------

UiConfetti* UiConfetti::Create(UiRect* parent, int pieces) {
    UiRect* box = UiRect::Create("Confetti", parent);
    box->Stretch();
    auto* c = box->gameObject().AddComponent<UiConfetti>();
    const Color colours[] = {Hex(0xFFC21A), Hex(0xEC4A3E), Hex(0x2F8CEB),
                             Hex(0x3DBE4C), Hex(0xFF8FA8), Hex(0xFFFFFF)};
    for (int i = 0; i < pieces; ++i) {
        UiImage* p = UiImage::Create(box, "Piece", "", colours[i % 6]);
        p->raycastTarget = false;
        p->rect()->Place({0.5f, 1.0f}, {0, 80}, {22, 34});
        p->gameObject().SetActive(false);
        c->_pieces.push_back(p);
    }
    return c;
}

void UiConfetti::Play() {
    for (Tween& t : _tweens) t.Kill();
    _tweens.clear();
    const UiRect* box = UiRect::Of(gameObject());
    const float width = box && box->size().x > 0 ? box->size().x : 1080;
    const float height = box && box->size().y > 0 ? box->size().y : 1920;
    for (const Ref<UiImage>& ref : _pieces) {
        UiImage* p = ref.Get();
        if (!p) continue;
        UiRect* r = p->rect();
        p->gameObject().SetActive(true);
        const float x = _random.Range(-0.5f, 0.5f) * width;
        const float delay = _random.Range(0.0f, 0.6f);
        const float fall = _random.Range(1.6f, 2.6f);
        r->anchoredPosition = {x, _random.Range(40.0f, 160.0f)};
        r->transform().SetLocalEulerAngles({0, 0, _random.Range(0.0f, 360.0f)});
        const float drift = _random.Range(-160.0f, 160.0f);
        _tweens.push_back(DOAnchorPos(r, {x + drift, -height - 80}, fall)
                              .SetDelay(delay)
                              .SetEase(Ease::InQuad)
                              .SetUpdate(true)
                              .OnComplete([ref] {
                                  if (UiImage* piece = ref.Get()) piece->gameObject().SetActive(false);
                              }));
        _tweens.push_back(DOLocalRotate(r->transform(), {0, 0, _random.Range(-720.0f, 720.0f)}, fall,
                                        RotateMode::FastBeyond360)
                              .SetDelay(delay)
                              .SetEase(Ease::Linear)
                              .SetUpdate(true));
    }
}

bool UiConfetti::IsPlaying() const {
    for (const Tween& t : _tweens)
        if (t.IsActive()) return true;
    return false;
}

void UiConfetti::OnDestroy() {
    for (Tween& t : _tweens) t.Kill();
}

}  // namespace lf
