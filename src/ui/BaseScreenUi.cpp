// Showing and hiding screens, with or without a fade.
#include "ui/BaseScreenUi.h"

#include "platform/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTweens.h"
#include "ui/GameUi.h"

namespace lf {

void BaseScreenUi::SetUpScreen() {
    if (!_rect) _rect = UiRect::Of(gameObject());
    if (UiRect* r = _rect.Get()) r->Stretch();
    if (!_group) {
        _group = gameObject().GetComponent<CanvasGroup>();
        if (!_group) _group = gameObject().AddComponent<CanvasGroup>();
    }
}

GameUi* BaseScreenUi::gameUi() const {
    if (!_gameUi) _gameUi = GameUi::Instance();
    return _gameUi.Get();
}

float BaseScreenUi::Alpha() const {
    const CanvasGroup* g = _group.Get();
    return g ? g->alpha : 1.0f;
}

void BaseScreenUi::Show(bool show, bool fade, float fadingDuration) {
    SetUpScreen();
    const bool changed = _isShown != show;
    _isShown = show;
    CanvasGroup* g = _group.Get();
    GameObject& go = gameObject();
    if (go.activeSelf() != show || _fade.IsActive()) {
        _fade.Kill();
        if (fade && g) {
            if (show) go.SetActive(true);
            Ref<GameObject> self = &go;
            Ref<CanvasGroup> group = g;
            const float end = show ? 1.0f : 0.0f;
            // The screen keeps the pointer while it fades out: it goes inactive at the end.
            _fade = DOFade(g, end, fadingDuration).SetUpdate(true).OnComplete([self, group, end, show] {
                if (CanvasGroup* cg = group.Get()) cg->alpha = end;
                if (GameObject* o = self.Get()) o->SetActive(show);
            });
        } else {
            go.SetActive(show);
            if (g) g->alpha = show ? 1.0f : 0.0f;
        }
    }
    if (GameUi* ui = gameUi(); ui && changed) ui->NotifyShown(this, show);
    if (show) {
        OnOpen();
        OnOpenHandle.Invoke();
    } else {
        OnClose();
        OnCloseHandle.Invoke();
    }
}

void BaseScreenUi::OnDisable() {
    // A screen switched off by anything but its own fade comes back from transparent.
    if (CanvasGroup* g = _group.Get(); g && !_fade.IsActive()) g->alpha = 0;
}

void BaseScreenUi::OnDestroy() {
    _fade.Kill();
}

}  // namespace lf
