// The screens around a level played by the game flow.
#include "ui/ResultSequence.h"

#include <algorithm>

#include "battle/Avatar.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "platform/GameObject.h"
#include "platform/Haptics.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "progression/GameManager.h"
#include "services/AnalyticsManager.h"
#include "services/AudioManager.h"
#include "services/Tuning.h"
#include "services/tuning/RemoteConfigSettings.h"
#include "ui/GameUi.h"
#include "ui/HudUi.h"
#include "ui/ResultCounters.h"
#include "ui/ResultScreens.h"
#include "util/EventDispatcher.h"

namespace lf {

namespace {
const RemoteConfigSettings& Settings() {
    return RemoteConfigLoader::Get<RemoteConfigSettings>();
}
// Goes through GameUi, so it gives null when there is no GameUi instance. Callers either test the
// result or pass it to Hide, which accepts null.
template <class T>
T* Screen() {
    GameUi* ui = GameUi::Instance();
    return ui ? ui->GetOrCreate<T>() : nullptr;
}
// Asked for by screen class name because the crown counter shares the C++ type CoinContainerUi
// with the coin counter, so Screen<CoinContainerUi>() could not tell the two apart.
CoinContainerUi* CrownCounter() {
    GameUi* ui = GameUi::Instance();
    return ui ? static_cast<CoinContainerUi*>(ui->GetOrCreateScreen(CoinContainerUi::kCrownScreenClass))
              : nullptr;
}
// A null or already hidden screen is left alone, so callers can hide everything without checking
// what is up.
void Hide(BaseScreenUi* s) {
    if (s && s->isShown()) s->Show(false);
}
}  // namespace

// The id returned by Add is kept because OnDestroy needs it to unsubscribe from this static event.
// The lambda holds a Ref and tests it, so a start announced after this component is gone does
// nothing.
void ResultSequence::Awake() {
    Ref<ResultSequence> self = this;
    _playListener = GameManager::EventOnPlayStarted.Add([self](LevelManager* level) {
        if (ResultSequence* s = self.Get(); s && level) s->OnPlayStarted(level);
    });
}

void ResultSequence::OnDestroy() {
    GameManager::EventOnPlayStarted.Remove(_playListener);
}

void ResultSequence::HideResultScreens() {
    Hide(Screen<HudUi>());
    Hide(Screen<CampaignModeLevelCompleteUi>());
    Hide(Screen<BattleModeLevelCompleteUi>());
    Hide(Screen<GameOverUi>());
    Hide(Screen<CoinContainerUi>());
    Hide(CrownCounter());
}

// ---- play start -------------------------------------------------------------------------------------------

void ResultSequence::OnPlayStarted(LevelManager* level) {
    GameUi* ui = GameUi::Instance();
    if (!ui) return;
    // The screens lead on after this level: the flow waits for their buttons.
    if (GameManager* gm = GameManager::Instance()) gm->autoContinue = false;
    // Compared before _level is overwritten. A second start of the same level gives false, which
    // refreshes the HUD below but skips the subscriptions, so a capture or a level end is not
    // handled twice.
    const bool first = _level.Get() != level;
    _level = level;
    HideResultScreens();
    HudUi* hud = ui->GetOrCreate<HudUi>();
    if (!hud) return;
    hud->Init(level->LevelNumber);
    hud->Show(true);
    if (!first) return;
    // The level's events, once per level (a first-time popup starts play a second time).
    AnalyticsManager::OnGameStart(level->context.levelProgress);
    Ref<HudUi> hudRef = hud;
    Ref<ResultSequence> self = this;
    Ref<LevelManager> lm = level;
    // Totals are dropped while the HUD is hidden, so the bar changes only when it is on show.
    level->TeamScoresUpdated.Add([hudRef](const std::map<BuildingTeam, int>& scores, int total) {
        if (HudUi* h = hudRef.Get(); h && h->isShown()) h->UpdateFill(scores, total);
    });
    level->BuildingCaptured.Add([self, lm](Building*, BuildingTeam, Building*) {
        if (ResultSequence* s = self.Get(); s && lm) s->OnCapture(lm.Get());
    });
    level->LevelEnded.Add(
        LevelEndPhase::Sequence, kListener,
        [self, lm](const LevelOutcome& outcome) {
            if (ResultSequence* s = self.Get(); s && lm) s->OnLevelEnded(lm.Get(), outcome);
        },
        this);
}

void ResultSequence::OnCapture(LevelManager* level) {
    // The freeze offer is weighed on every capture, before the level's end is judged.
    if (!level->ShouldOfferFreeze()) return;
    HudUi* hud = Screen<HudUi>();
    if (!hud || !hud->isShown()) return;
    // Marked only once the HUD is known to be showing, so a capture without a visible HUD leaves
    // the flag as it was.
    level->showedFreeze = true;
    hud->ShowFreezeButton(true);
}

// ---- the end ----------------------------------------------------------------------------------------------

void ResultSequence::OnLevelEnded(LevelManager* level, const LevelOutcome& outcome) {
    // A finished game: the SDK counts it (the reward mini-game's placement reads the count).
    AnalyticsManager::OnGameFinished(outcome.Won(), level->scoreMapping[BuildingTeam::BLUE],
                                     outcome.levelProgress);
    // A sequence still running from an earlier end is stopped first, otherwise both could go on to
    // open a screen.
    StopRoutine(_sequence);
    if (outcome.mode == EGameMode::DAILY_CHALLENGE) {
        // The daily challenge's own screen joins with the daily challenges; until then the way leads home.
        _sequence = StartRoutine(ILeaveWithoutScreen());
        return;
    }
    if (!outcome.Won()) {
        ShowGameOver(level);
        return;
    }
    const auto& settings = Settings();
    HudUi* hud = Screen<HudUi>();
    // The crown collection takes precedence: with both settings on, the prolonged win does not
    // run. Both routines finish by calling ShowLevelComplete themselves, and with neither on it is
    // called at once.
    if (settings.crownCollection) {
        if (hud) hud->ShowLevelComplete(true);
        _sequence = StartRoutine(IWaitToCollectAllCrowns(level));
    } else if (settings.prolongedWin) {
        _sequence = StartRoutine(IProlongedWin(level));
    } else {
        ShowLevelComplete(level);
    }
}

void ResultSequence::ShowLevelComplete(LevelManager* level) {
    LevelCompleteUi* screen = nullptr;
    // Every mode other than CAMPAIGN gets the battle screen.
    if (level->GameMode() == EGameMode::CAMPAIGN)
        screen = Screen<CampaignModeLevelCompleteUi>();
    else
        screen = Screen<BattleModeLevelCompleteUi>();
    Hide(Screen<HudUi>());
    if (!screen) return;
    // The screen is filled in for this level before it is shown, and moved to the last sibling so
    // that it draws over the other screens beside it.
    screen->Init(level->LevelNumber);
    screen->transform().SetAsLastSibling();
    screen->Show(true);
}

void ResultSequence::ShowGameOver(LevelManager* level) {
    Hide(Screen<HudUi>());
    GameOverUi* screen = Screen<GameOverUi>();
    if (!screen) return;
    screen->Init(level->LevelNumber);
    screen->transform().SetAsLastSibling();
    screen->Show(true);
}

Routine ResultSequence::ILeaveWithoutScreen() {
    co_await Wait(1);
    HideResultScreens();
    if (GameManager* gm = GameManager::Instance(); gm && gm->isActiveAndEnabled()) gm->OnMenuButtonPressed();
}

// ---- the crown collection ---------------------------------------------------------------------------------

Routine ResultSequence::IWaitToCollectAllCrowns(Ref<LevelManager> level) {
    // OnBuildingClicked ignores taps unless this is set, so it goes up before the first listener
    // is added and comes down after the last is removed.
    _collectingCrowns = true;
    Ref<ResultSequence> self = this;
    if (LevelManager* lm = level.Get()) {
        for (const Ref<Building>& ref : lm->buildings()) {
            Building* b = ref.Get();
            if (!b) continue;
            // An EventDispatcher already on the building is reused, so listeners others have put
            // on it stay in place.
            auto* d = b->gameObject().GetComponent<EventDispatcher>();
            if (!d) d = b->gameObject().AddComponent<EventDispatcher>();
            const int id = d->onMouseDown.Add([self](GameObject* go) {
                if (ResultSequence* s = self.Get()) s->OnBuildingClicked(go);
            });
            // The dispatcher is stored with its listener id, since both are needed to take exactly
            // this listener off again.
            _tapListeners.emplace_back(d, id);
            if (b->HasCrownToCollect()) {
                // Set before RefreshBoxCollider so that the rebuilt collider takes the extra
                // height into account.
                b->_allowExtraColliderHeight = true;
                b->RefreshBoxCollider();
                b->ShowTapFinger(true);
            }
        }
    }
    float waited = 0;
    for (;;) {
        LevelManager* lm = level.Get();
        if (!lm) break;
        // Looked at afresh each frame, so the wait ends as soon as the last crown is taken. If no
        // building has a crown the loop leaves on its first pass, without waiting a frame.
        const bool anyCrown = std::any_of(lm->buildings().begin(), lm->buildings().end(),
                                          [](const Ref<Building>& b) { return b && b->HasCrownToCollect(); });
        if (!anyCrown || waited >= kCrownCollectionSeconds) break;
        co_await NextFrame();
        waited += Time::deltaTime();
    }
    for (auto& [dispatcher, id] : _tapListeners)
        if (EventDispatcher* d = dispatcher.Get()) d->onMouseDown.Remove(id);
    _tapListeners.clear();
    _collectingCrowns = false;
    if (LevelManager* lm = level.Get()) ShowLevelComplete(lm);
}

void ResultSequence::OnBuildingClicked(GameObject* object) {
    Building* b = object ? object->GetComponent<Building>() : nullptr;
    // Listeners sit on all the level's buildings, with or without a crown, so the crown is tested
    // here at the moment of the tap. A second tap on a building whose crown is gone pays nothing.
    if (!_collectingCrowns || !b || !b->HasCrownToCollect()) return;
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayCoin();
    Haptics::Light();
    if (GameManager* gm = GameManager::Instance()) gm->ChangeCrownsBalance(1);
    b->ShowTapFinger(false);
    b->CollectCrown();
}

// ---- the prolonged win ------------------------------------------------------------------------------------

Routine ResultSequence::IProlongedWin(Ref<LevelManager> level) {
    for (Avatar* unit : AvatarLanes::Get().Shown()) {
        if (!unit->alive) continue;
        if (unit->team() == BuildingTeam::BLUE)
            unit->Dance();
        else
            unit->Kill();
    }
    co_await Wait(0.2);
    LevelManager* lm = level.Get();
    if (!lm) co_return;
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayHandClap();
    // A copy is sorted, so the level's own building order stays untouched. The buildings then jump
    // by rising z, an empty Ref counts as z 0, and the stable sort keeps equal z in level order.
    std::vector<Ref<Building>> order = lm->buildings();
    std::stable_sort(order.begin(), order.end(), [](const Ref<Building>& a, const Ref<Building>& b) {
        return (a ? a->position().z : 0) < (b ? b->position().z : 0);
    });
    for (const Ref<Building>& ref : order)
        if (Building* b = ref.Get()) {
            b->DisconnectAll();
            b->ShowConnectionsUi(false);
            b->SetPowerUp(false);
        }
    if (HudUi* hud = Screen<HudUi>()) hud->ShowCenteredLevelComplete(true);
    CoinContainerUi* counter = Screen<CoinContainerUi>();
    GameManager* gm = GameManager::Instance();
    if (counter) {
        counter->transform().SetAsLastSibling();
        counter->Show(true, true, 0.2f);
        // The counter starts from the balance before any reward, so the additions below can be
        // seen counting up.
        counter->SetAmount(gm ? gm->Coins() : 0);
    }
    for (const Ref<Building>& ref : order) {
        Building* b = ref.Get();
        if (!b) continue;
        const float roof = b->JumpAndSpinAnimation();
        // The routine waits for the time the animation call returned, so coins and shower come at
        // that point of the jump and the next building starts only afterwards. Six buildings pay 6
        // x 5 = 30 coins, in six steps.
        co_await Wait(roof);
        if (!level) co_return;
        if (gm) gm->ChangeCoinBalance(kProlongedWinCoinsPerBuilding);
        if (counter && gm) counter->SetAmount(gm->Coins(), true);
        // Fetched again through the Ref because the building may have gone during the wait.
        if (Building* again = ref.Get()) again->DoCoinShowerEffect();
    }
    if (HudUi* hud = Screen<HudUi>()) hud->PlayConfetti();
    co_await Wait(3);
    if (LevelManager* l = level.Get()) ShowLevelComplete(l);
}

}  // namespace lf
