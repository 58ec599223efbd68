// A unit's sword or shield holder: remembers its rest pose once and flies off to the ground when the
// unit loses the weapon.
//
// Thousands of weapons can be in the air after a big fight, so a fly-out is not a tween sequence: the
// world's flights are stepped together in the tween phase of the frame (WeaponFlights), with the same
// timeline a sequence would play (jump and spin together, hidden a second after both are done).
#pragma once

#include <cstdint>

#include "platform/Component.h"
#include "platform/Math.h"

namespace lf {

class WieldingObject : public Component {
public:
    static constexpr float kSpinSeconds = 1.0f;
    static constexpr float kRestSeconds = 1.0f;  // on the ground before it is hidden

    Vector3 rot1{0};  // bounds of the random spin of the fly-out (Euler degrees)
    Vector3 rot2{0};
    bool savedStarting = false;
    Vector3 startingPos{0};
    Vector3 startingLocalScale{1};
    Quaternion startingRotation{1, 0, 0, 0};
    Transform* startingParent = nullptr;  // the unit's own child transform: lives as long as this object
    uint32_t seq = 0;                     // the running fly-out (0: none)
    static constexpr uint32_t kNoFlight = ~uint32_t(0);
    uint32_t flight = kNoFlight;  // its slot among the flights while in the air

    // Saves the rest pose the first time, then resets to it (parent, pose; shown unless `shown` is false).
    void Init(bool shown = true);
    // Resets, detaches from the unit and jumps to the ground 1 to 2 units away; hidden 1 s after landing.
    void FlyOut();
    bool IsFlyingOut() const { return seq != 0; }
    void OnDestroy() override;

private:
    void ResetToRest(bool shown = true);
    void CancelFlight();
};

}  // namespace lf
