// The in-level pieces of the power-up layer on the screen set: the power bar (bottom), the hazard warning
// banner (top), the fast-forward button (bottom right) and the airship tap target. Until the HUD gives
// them their places, each stands over the battle on its own where the HUD will have it.
//
// Installed once on the screen set (GameUi::Awake); from then on every level sets them up at its play
// start and puts them away at its end. Each piece is set up for a level by its own Show… function, so the
// HUD can call those instead when it takes them in.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

namespace lf {

class GameUi;
class LevelManager;
class PowerUpBarUi;

class PowerUpWidgets : public Component {
public:
    // Registers the pieces' templates with the screen set, makes them, and follows every level.
    static PowerUpWidgets* Install(GameUi& ui);

    // The power bar for a level: shown after its play start when power-ups (or the shop hints) are on
    // and the level is not a tutorial level, hidden otherwise.
    static void ShowPowerUpBar(GameUi& ui, LevelManager& level);
    // The hazard banner for a level: it follows the level's hazard manager (hidden until a warning).
    static void ShowHazardBanner(GameUi& ui, LevelManager& level);
    // The fast-forward button for a level (shown from the tuning's minimum level on).
    static void ShowFastForwardButton(GameUi& ui, LevelManager& level);
    // The airship tap target for a level (nothing shows while no airship flies).
    static void ShowAirships(GameUi& ui, LevelManager& level);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Watch(LevelManager* level);
    void HideAll();
    int _levelListener = 0;
    Ref<LevelManager> _level;
    bool _levelSeen = false;
};

}  // namespace lf
