// A sword or shield a unit lost in a fight: an object of its own, taken from the pool where the unit
// held it, that flies off to the ground and goes back to the pool a second after it came to rest.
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
    uint32_t seq = 0;  // the running fly-out (0: none)
    static constexpr uint32_t kNoFlight = ~uint32_t(0);
    uint32_t flight = kNoFlight;  // its slot among the flights while in the air

    // Jumps from where it is to the ground 1 to 2 units away, spinning; back to the pool 1 s after
    // landing.
    void FlyOut();
    bool IsFlyingOut() const { return seq != 0; }
    void OnDisable() override;
    void OnDestroy() override;

private:
    void CancelFlight();
};

}  // namespace lf
