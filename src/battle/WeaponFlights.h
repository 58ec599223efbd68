// The swords and shields units lose in fights, flying off to the ground: records of the world's batch of
// flights, not scene objects (a big fight throws thousands at once).
//
// A flight leaves from where the unit held its weapon, turned as the unit was, and takes that start
// pose on the frame after the one it was made in, as a tween would. Then, together: a jump eased
// (OutQuad) along the ground to a landing point 1 to 2 units away, with one arc of `power` over it,
// lasting (power + start height) / 4 seconds; and a spin eased (OutQuad) in a second from the start
// angles to random ones. A second after both are done it is hidden.
//
// Where a weapon is and how it is turned is worked out from its record and its age when the renderer
// lists the figures, never in the simulated frame: a frame only starts the flights made in the frame
// before and drops those whose time is up, taken from a queue by due time.
//
// An engine service: one per world. A scene that is left takes its flights with it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/DueQueue.h"
#include "platform/Figures.h"
#include "platform/Math.h"
#include "platform/Presentation.h"

namespace lf {

class Engine;

class WeaponFlights : public FigureSource {
public:
    enum class Weapon : uint8_t { Sword, Shield };
    static constexpr float kSpinSeconds = 1.0f;
    static constexpr float kRestSeconds = 1.0f;  // on the ground before it is hidden

    struct Flight {
        Vector3 start{0};  // where the hand held it
        Quaternion startRotation{1, 0, 0, 0};
        Vector3 startEuler{0};  // the same turn as Euler degrees: the spin starts from these
        Vector3 landing{0};
        Vector3 spin{0};  // Euler degrees at the end of the spin
        float power = 0;  // height of the arc
        float jumpSeconds = 0;
        double startedAt = 0;  // on the batch's clock, once started
        uint64_t madeFrame = 0;
        MaterialPtr material;  // the unit's look
        uint32_t serial = 0;   // 0: a free slot
        Weapon weapon = Weapon::Sword;
        bool started = false;  // false in the frame it was made in
    };
    struct Pose {
        Vector3 position{0};
        Quaternion rotation{1, 0, 0, 0};
    };

    WeaponFlights();
    ~WeaponFlights() override;
    WeaponFlights(const WeaponFlights&) = delete;
    WeaponFlights& operator=(const WeaponFlights&) = delete;

    // The world's batch (made on first use; a fresh engine gets a fresh one).
    static WeaponFlights& Get();
    // The batch if it exists, else null.
    static WeaponFlights* Current() { return current_; }

    // Throws a weapon from `from`, turned by `rotation`, in `material` (null: white). Draws from Random,
    // in this order: the arc's power, the landing's direction and distance, the spin's x, y and z.
    void FlyOut(Weapon weapon, const Vector3& from, const Quaternion& rotation, MaterialPtr material);

    // Where a flight is after `elapsed` seconds in the air (its start pose before it started).
    static Pose PoseOf(const Flight& f, double elapsed);
    // Seconds from the start until it is down and still.
    static double MovingSeconds(const Flight& f);
    // Seconds it has been in the air now (0 before it started).
    double Elapsed(const Flight& f) const { return f.started ? clock_ - f.startedAt : 0.0; }

    // Flights shown now (in the air or resting), and the record of each, by slot.
    size_t Count() const { return count_; }
    template <class F>
    void ForEach(F&& f) const {
        for (const Flight& flight : flights_)
            if (flight.serial) f(flight);
    }

    // The pieces drawn: the sword's, then the shield's, each around the weapon's own origin.
    static const std::vector<FigurePiece>& Pieces();
    void ListFigures(std::vector<Figure>& out) const override;

private:
    struct Due {
        uint32_t slot;
        uint32_t serial;
    };
    void Step();
    void Clear();

    std::vector<Flight> flights_;  // by slot
    std::vector<uint32_t> free_;
    std::vector<Due> unstarted_;  // flights waiting for the frame after the one they were made in
    DueQueue<Due> hide_;          // started flights, by the time they are hidden
    std::vector<Due> due_;
    double clock_ = 0;  // scaled seconds, advanced in the tween phase of each frame
    size_t count_ = 0;
    uint32_t nextSerial_ = 1;
    Engine* engine_ = nullptr;
    int hookId_ = 0;
    int leaveListener_ = 0;
    static inline WeaponFlights* current_ = nullptr;
};

}  // namespace lf
