// A collectible coin: the one a neutral building carries (given up when the building is captured) and
// the coins of the level's coin line, which a player's unit picks up by walking through their trigger.
//
// Collecting pays one coin to the game flow, plays the coin sound and a light haptic, and sends the coin
// spinning up and away before it is destroyed. A coin is collected at most once.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Tween.h"

namespace lf {

class Collider;
class Rotator;

class Coin : public Component {
public:
    static constexpr float kSpinWhenCollected = 1000;  // degrees per second about x
    static constexpr float kRise = 2;
    static constexpr float kRiseTime = 0.5f;
    static constexpr float kPause = 0.5f;
    static constexpr float kShrinkTime = 0.2f;
    static constexpr float kShrunkScale = 0.01f;
    static constexpr float kGrowTime = 0.3f;

    Ref<Collider> col;  // the trigger (line coins; a building's coin has none)
    Ref<Rotator> rot;
    // A coin of the coin line: while such coins are left the player's units carry colliders.
    bool lineCoin = false;

    void Collect();
    bool Collected() const { return _collected; }
    // Grows from nothing to full size (a coin of the line when it appears).
    void GrowIn();

    void OnTriggerEnter(Collider* other) override;

private:
    bool _collected = false;
    Sequence _seq;
};

}  // namespace lf
