// The main menu's logo and its battle-mode move.
#include "ui/GameLogo.h"

#include <string>

#include "platform/GameObject.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTweens.h"
#include "progression/GameManager.h"
#include "services/Tuning.h"
#include "services/tuning/RemoteConfigSettings.h"

namespace lf {

namespace {
// The publisher bridge's store channel. This build has no bridge channel to ask, so it reads as none
// (the ordinary stores).
std::string StoreChannel() {
    return {};
}
}  // namespace

UiRect* GameLogo::Box() const {
    return gameObject().GetComponent<UiRect>();
}

void GameLogo::Awake() {
    if (StoreChannel() == kHiddenOnChannel) gameObject().SetActive(false);
    Ref<GameLogo> self = this;
    _modeListener = GameManager::EventOnGameModeChanged.Add([self](EGameMode mode) {
        if (GameLogo* s = self.Get()) s->OnGameModeChanged(mode);
    });
}

void GameLogo::Start() {
    // The menu places its logo after adding it: the place it rests at is the one of its first frame.
    RememberPosition();
}

void GameLogo::RememberPosition() {
    if (_positionKnown) return;
    if (UiRect* box = Box()) {
        _startAnchoredPos = box->anchoredPosition;
        _positionKnown = true;
    }
}

void GameLogo::ShowBattleImage(bool show) {
    if (UiImage* image = _battleModeImage.Get()) image->gameObject().SetActive(show);
}

void GameLogo::OnGameModeChanged(EGameMode mode) {
    const bool battle = mode == EGameMode::BATTLE;
    if (RemoteConfigLoader::Get<RemoteConfigSettings>().mapProgression) {
        ShowBattleImage(battle);
        return;
    }
    RememberPosition();
    UiRect* box = Box();
    if (!box) return;
    _move.Kill();
    const float y = _startAnchoredPos.y + (battle ? kBattleRise : 0.0f);
    // Real time: the menu moves the same whatever the game's time scale.
    _move = DOAnchorPosY(box, y, kMoveSeconds).SetUpdate(true);
    if (battle) {
        Ref<GameLogo> self = this;
        _move.OnComplete([self] {
            if (GameLogo* s = self.Get()) s->ShowBattleImage(true);
        });
    } else {
        ShowBattleImage(false);
    }
}

void GameLogo::OnDestroy() {
    _move.Kill();
    GameManager::EventOnGameModeChanged.Remove(_modeListener);
}

}  // namespace lf
