// Setting the power-up layer's pieces up for each level.
#include "ui/PowerUpWidgets.h"

#include "battle/LevelManager.h"
#include "economy/AirshipController.h"
#include "platform/GameObject.h"
#include "powerups/FastForwardController.h"
#include "powerups/HazardManager.h"
#include "services/Tuning.h"
#include "services/tuning/PowerUpsConfig.h"
#include "services/tuning/RemoteConfigSettings.h"
#include "ui/AirshipUi.h"
#include "ui/FastForwardButtonUi.h"
#include "ui/GameUi.h"
#include "ui/HazardBannerUi.h"
#include "ui/PowerUpBarUi.h"

namespace lf {

namespace {
// Ties the power bar, hazard banner, fast-forward button and airship target to the life of each
// level. Install registers the four templates, creates and shows the screens, then adds the
// component whose Awake starts following levels. For each level, Watch subscribes to the play
// start, which sets up all four pieces, and to the level's end, which hides the bar. Update
// notices when the watched level is gone and clears what is left. Screens are looked up through
// GameUi at each use, so no pointer to one is kept between calls.
GameUi* Ui() {
    return GameUi::Instance();
}
}  // namespace

PowerUpWidgets* PowerUpWidgets::Install(GameUi& ui) {
    // Without this check a repeated call would push the four templates into m_Screens again and
    // add a second component that subscribes to the levels as well.
    if (PowerUpWidgets* w = ui.gameObject().GetComponent<PowerUpWidgets>()) return w;
    auto& screens = ui._screenDatas.m_Screens;
    screens.push_back({PowerUpBarUi::kScreenClass, PowerUpBarUi::Template(), {}});
    screens.push_back({HazardBannerUi::kScreenClass, HazardBannerUi::Template(), {}});
    screens.push_back({FastForwardButtonUi::kScreenClass, FastForwardButtonUi::Template(), {}});
    screens.push_back({AirshipUi::kScreenClass, AirshipUi::Template(), {}});
    // Made and shown now, before anyone listens to screen changes, and kept shown: their contents come
    // and go with the levels, so a level adds no screen events.
    for (const char* screen : {AirshipUi::kScreenClass, PowerUpBarUi::kScreenClass,
                               HazardBannerUi::kScreenClass, FastForwardButtonUi::kScreenClass})
        if (BaseScreenUi* s = ui.GetOrCreateScreen(screen)) s->Show(true);
    return ui.gameObject().AddComponent<PowerUpWidgets>();
}

void PowerUpWidgets::Awake() {
    Ref<PowerUpWidgets> self = this;
    // Created is static and can outlive this component, so the listener holds a Ref and does
    // nothing once the component is gone.
    _levelListener = LevelManager::Created.Add([self](LevelManager* level) {
        if (PowerUpWidgets* w = self.Get()) w->Watch(level);
    });
    // A level made before this component existed raises no Created for it, so the current one is
    // picked up here; Watch returns at once on null.
    Watch(LevelManager::Instance());
}

void PowerUpWidgets::OnDestroy() {
    LevelManager::Created.Remove(_levelListener);
}

void PowerUpWidgets::Watch(LevelManager* level) {
    if (!level) return;
    _level = level;
    // Lets Update tell a level that went away from one that never was: _level is empty in both
    // cases.
    _levelSeen = true;
    Ref<LevelManager> lm = level;
    // After the PowerUps phase has unlocked what is due.
    level->PlayStarted.Add(
        PlayStartPhase::Tutorials, "PowerUpBarUi",
        [lm](LevelManager*) {
            GameUi* ui = Ui();
            LevelManager* l = lm.Get();
            if (!ui || !l) return;
            ShowPowerUpBar(*ui, *l);
            ShowHazardBanner(*ui, *l);
            ShowFastForwardButton(*ui, *l);
            ShowAirships(*ui, *l);
        },
        this);
    level->LevelEnded.Add(
        LevelEndPhase::Sequence, "PowerUpWidgets",
        [](const LevelOutcome&) {
            // Only the bar goes at the level's end; the banner and the fast-forward button are
            // cleared by HideAll once the level object is gone.
            if (GameUi* ui = Ui())
                if (auto* bar = ui->GetOrCreate<PowerUpBarUi>()) bar->Hide();
        },
        this);
}

void PowerUpWidgets::ShowPowerUpBar(GameUi& ui, LevelManager& level) {
    auto* bar = ui.GetOrCreate<PowerUpBarUi>();
    if (!bar) return;
    if (!bar->isShown()) bar->Show(true);
    // Either switch is enough: with IsEnabled false and puShopFeedback true the bar is still set
    // up. A tutorial level overrides both.
    const bool on = RemoteConfigLoader::Get<PowerUpsConfig>().IsEnabled ||
                    RemoteConfigLoader::Get<RemoteConfigSettings>().puShopFeedback;
    if (on && !level.context.isTutorial)
        bar->Init();
    else
        bar->Hide();
}

void PowerUpWidgets::ShowHazardBanner(GameUi& ui, LevelManager& /*level*/) {
    auto* banner = ui.GetOrCreate<HazardBannerUi>();
    if (!banner) return;
    if (!banner->isShown()) banner->Show(true);
    banner->Init(GameObject::FindObjectOfType<HazardManager>());
}

void PowerUpWidgets::ShowFastForwardButton(GameUi& ui, LevelManager& /*level*/) {
    auto* button = ui.GetOrCreate<FastForwardButtonUi>();
    if (!button) return;
    if (!button->isShown()) button->Show(true);
    button->Init(GameObject::FindObjectOfType<FastForwardController>());
}

void PowerUpWidgets::ShowAirships(GameUi& ui, LevelManager& /*level*/) {
    auto* airships = ui.GetOrCreate<AirshipUi>();
    if (!airships) return;
    if (!airships->isShown()) airships->Show(true);
    airships->Init(GameObject::FindObjectOfType<AirshipController>());
}

void PowerUpWidgets::HideAll() {
    GameUi* ui = Ui();
    if (!ui) return;
    if (auto* bar = ui->GetOrCreate<PowerUpBarUi>()) bar->Hide();
    if (auto* banner = ui->GetOrCreate<HazardBannerUi>()) banner->Clear();
    if (auto* ff = ui->GetOrCreate<FastForwardButtonUi>()) ff->Clear();
}

void PowerUpWidgets::Update() {
    // The level went (back to the menu, a restart): its pieces go with it.
    if (_levelSeen && !_level) {
        // Lowered so that HideAll runs once per lost level and not every frame; the next Watch
        // raises it again.
        _levelSeen = false;
        HideAll();
    }
}

}  // namespace lf
