// Fast forward: a level's button that, once bought for coins (free when the price is 0), runs the rest
// of the level at the tuning's speed; further presses in the level switch it off and on for free. While
// the player is clearly winning and can pay, the button invites a press (IsReady).
//
// The game speed is the battle's (BattleClock): growth, units, bots and hazard clocks follow it. The
// speed goes back to normal when fast forward is switched off, when the level ends and when the level is
// left any other way.
#pragma once

#include <string>

#include "battle/LevelManager.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Routine.h"

namespace lf {

class FastForwardController : public Component {
public:
    static constexpr const char* kTypeName = "FastForwardController";
    static constexpr float _MORE_BUILDING_FACTOR = 1.5f;
    static constexpr float _MORE_FLOORS_FACTOR = 2.0f;

    // What the button shows (the animator's bools of the game's button).
    bool IsToggledOn() const { return _isFastForwardActive; }
    bool IsReady() const { return _isReady; }
    bool IsPurchased() const { return _isFastForwardPurchased; }
    // The button exists at all (the tuning's switch) and is shown for this level.
    static bool Enabled();
    bool IsButtonShown() const { return _buttonShown; }
    // "30<sprite=0/>", or empty when free or bought.
    const std::string& PriceText() const { return _priceText; }

    // Raised after a press that could not be paid (the button plays its refusal).
    Event<> Refused;
    // Raised whenever what the button shows changes (on, ready, shown, price).
    Event<> Changed;

    // A level: the button shows from the tuning's minimum level on; off and not bought.
    void Init(int level);
    void OnFastForwardButtonPressed();
    void SetFastForwardActive(bool on);
    // The level ended (won or lost): off, and the button goes.
    void OnLevelComplete();
    void SetLevel(LevelManager* level) { _level = level; }
    // The invitation's rule, from the team totals (neutral buildings count for nobody).
    static bool PlayerIsClearlyWinning(int playerBuildings, int playerScore, int enemyBuildings,
                                       int enemyScore);

    void OnDestroy() override;

private:
    Routine ICallToAction();
    void SetReady(bool ready);

    Ref<LevelManager> _level;
    bool _isFastForwardPurchased = false;
    bool _isFastForwardActive = false;
    bool _isReady = false;
    bool _buttonShown = false;
    std::string _priceText;
    RoutineHandle _callToAction;
};

}  // namespace lf
