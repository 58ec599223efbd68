// The screens around a level played by the game flow.
#include "ui/ResultSequence.h"

#include "battle/LevelManager.h"
#include "platform/GameObject.h"
#include "progression/GameManager.h"
#include "ui/GameUi.h"
#include "ui/HudUi.h"

namespace lf {

void ResultSequence::Awake() {
    Ref<ResultSequence> self = this;
    _playListener = GameManager::EventOnPlayStarted.Add([self](LevelManager* level) {
        if (ResultSequence* s = self.Get(); s && level) s->OnPlayStarted(level);
    });
}

void ResultSequence::OnDestroy() {
    GameManager::EventOnPlayStarted.Remove(_playListener);
}

void ResultSequence::OnPlayStarted(LevelManager* level) {
    GameUi* ui = GameUi::Instance();
    if (!ui) return;
    // The screens lead on after this level: the flow waits for their buttons.
    if (GameManager* gm = GameManager::Instance()) gm->autoContinue = false;
    const bool first = _level.Get() != level;
    _level = level;
    HudUi* hud = ui->GetOrCreate<HudUi>();
    if (!hud) return;
    hud->Init(level->LevelNumber);
    hud->Show(true);
    if (!first) return;
    // The level's events, once per level (a first-time popup starts play a second time).
    Ref<HudUi> hudRef = hud;
    Ref<ResultSequence> self = this;
    Ref<LevelManager> lm = level;
    level->TeamScoresUpdated.Add([hudRef](const std::map<BuildingTeam, int>& scores, int total) {
        if (HudUi* h = hudRef.Get(); h && h->isShown()) h->UpdateFill(scores, total);
    });
    level->BuildingCaptured.Add([self, lm](Building*, BuildingTeam, Building*) {
        if (ResultSequence* s = self.Get(); s && lm) s->OnCapture(lm.Get());
    });
}

void ResultSequence::OnCapture(LevelManager* level) {
    // The freeze offer is weighed on every capture, before the level's end is judged.
    if (!level->ShouldOfferFreeze()) return;
    GameUi* ui = GameUi::Instance();
    HudUi* hud = ui ? ui->GetOrCreate<HudUi>() : nullptr;
    if (!hud || !hud->isShown()) return;
    level->showedFreeze = true;
    hud->ShowFreezeButton(true);
}

}  // namespace lf
