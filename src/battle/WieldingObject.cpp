#include "battle/WieldingObject.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ObjectPool.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "platform/Tween.h"

namespace lf {
namespace {

float OutQuad(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return 1 - (1 - t) * (1 - t);
}

// Every weapon flying out, stepped once a frame in the tween phase. A flight starts moving on the
// frame after the one it was made in and takes its start pose then, as a tween does. Once it has
// landed and stopped spinning it only waits to be hidden: those wait in a queue by the time they are
// due, untouched until then.
class WeaponFlights {
public:
    // A flight in the air: it keeps its weapon's transform, so a step touches nothing else; the
    // weapon calls Cancel when it is reset or destroyed.
    struct Flight {
        Transform* transform = nullptr;  // null: a free slot
        Ref<WieldingObject> weapon;
        uint32_t serial = 0;
        uint64_t madeFrame = 0;
        bool started = false;
        Vector3 start{0}, landing{0}, startEuler{0}, spin{0};
        float power = 0, jumpSeconds = 0;
        double elapsed = 0;
    };
    struct Resting {
        Ref<WieldingObject> weapon;
        uint32_t serial;
        double dueAt;  // on the rest clock
        bool operator>(const Resting& o) const { return dueAt > o.dueAt; }
    };

    WeaponFlights() {
        Engine::Get().AddPhaseHook(EnginePhase::Tweens, [this] { Step(); });
    }
    static WeaponFlights& Get() { return Engine::Get().Service<WeaponFlights>(); }
    static WeaponFlights* IfMade() { return current_; }
    ~WeaponFlights() {
        if (current_ == this) current_ = nullptr;
    }

    // Starts a flight; gives its slot and serial.
    void Start(WieldingObject* w, const Vector3& landing, float power, float jumpSeconds, const Vector3& spin,
               uint32_t& slot, uint32_t& serial) {
        current_ = this;
        if (free_.empty()) {
            free_.push_back(static_cast<uint32_t>(flights_.size()));
            flights_.emplace_back();
        }
        slot = free_.back();
        free_.pop_back();
        Flight& f = flights_[slot];
        f = Flight{};
        f.transform = &w->transform();
        f.weapon = w;
        f.serial = serial = nextSerial_++;
        if (nextSerial_ == 0) nextSerial_ = 1;
        f.madeFrame = Engine::Get().frame();
        f.landing = landing;
        f.power = power;
        f.jumpSeconds = jumpSeconds;
        f.spin = spin;
    }

    void Cancel(uint32_t slot, uint32_t serial) {
        if (slot < flights_.size() && flights_[slot].transform && flights_[slot].serial == serial) Free(slot);
    }

private:
    static double MovingSeconds(const Flight& f) {
        return std::max<double>(f.jumpSeconds, WieldingObject::kSpinSeconds);
    }

    void Free(uint32_t slot) {
        flights_[slot].transform = nullptr;
        flights_[slot].weapon.Reset();
        free_.push_back(slot);
    }

    void Step() {
        const uint64_t frame = Engine::Get().frame();
        const float dt = Time::deltaTime();
        restClock_ += dt;
        // Hiding a weapon starts no flight: the lists hold still while they are walked.
        for (uint32_t i = 0; i < flights_.size(); ++i) {
            Flight& f = flights_[i];
            if (!f.transform || f.madeFrame == frame) continue;
            Advance(f, dt);
            if (f.elapsed < MovingSeconds(f)) continue;
            // Down and still: it waits in the queue for its time to be hidden.
            const double total = MovingSeconds(f) + WieldingObject::kRestSeconds;
            resting_.push_back({f.weapon, f.serial, restClock_ + (total - f.elapsed)});
            std::push_heap(resting_.begin(), resting_.end(), std::greater<>{});
            if (WieldingObject* w = f.weapon.Get()) w->flight = WieldingObject::kNoFlight;
            Free(i);
        }
        while (!resting_.empty() && resting_.front().dueAt <= restClock_ + 1e-9) {
            std::pop_heap(resting_.begin(), resting_.end(), std::greater<>{});
            const Resting r = resting_.back();
            resting_.pop_back();
            if (WieldingObject* w = r.weapon.Get(); w && w->seq == r.serial) {
                w->seq = 0;
                ObjectPool::Despawn(&w->gameObject());
            }
        }
    }

    // Moves one flight on by dt.
    static void Advance(Flight& f, float dt) {
        Transform& t = *f.transform;
        if (!f.started) {
            f.started = true;
            f.start = t.position();
            f.startEuler = t.eulerAngles();
        }
        const double before = f.elapsed;
        f.elapsed += dt;
        // The jump: eased along the ground, one arc of `power` over it.
        if (before < f.jumpSeconds || before == 0) {
            const float raw = f.jumpSeconds > 0
                                  ? static_cast<float>(std::min<double>(f.elapsed / f.jumpSeconds, 1.0))
                                  : 1.0f;
            Vector3 v = glm::mix(f.start, f.landing, OutQuad(raw));
            if (raw > 0 && raw < 1) v.y += f.power * 4 * raw * (1 - raw);
            t.SetPosition(v);
        }
        // The spin, in a second.
        if (before < WieldingObject::kSpinSeconds) {
            const float raw =
                static_cast<float>(std::min<double>(f.elapsed / WieldingObject::kSpinSeconds, 1.0));
            t.SetEulerAngles(glm::mix(f.startEuler, f.spin, OutQuad(raw)));
        }
    }

    std::vector<Flight> flights_;  // by slot; free slots have no transform
    std::vector<uint32_t> free_;
    std::vector<Resting> resting_;  // a heap, the first due on top
    double restClock_ = 0;
    uint32_t nextSerial_ = 1;
    static inline WeaponFlights* current_ = nullptr;
};

}  // namespace

void WieldingObject::CancelFlight() {
    if (flight != kNoFlight)
        if (WeaponFlights* flights = WeaponFlights::IfMade()) flights->Cancel(flight, seq);
    flight = kNoFlight;
    seq = 0;
}

void WieldingObject::FlyOut() {
    CancelFlight();
    Transform& t = transform();
    const float power = Random::Range(1.5f, 2.5f);
    const Vector3 start = t.position();
    const float angle = Random::Range(0.0f, 6.2831853f);
    const float distance = Random::Range(1.0f, 2.0f);
    const Vector3 landing{start.x + std::cos(angle) * distance, 0.0f, start.z + std::sin(angle) * distance};
    const Vector3 spin{Random::Range(rot1.x, rot2.x), Random::Range(rot1.y, rot2.y),
                       Random::Range(rot1.z, rot2.z)};
    const float duration = (power + start.y) * 0.25f;
    WeaponFlights::Get().Start(this, landing, power, duration, spin, flight, seq);
}

void WieldingObject::OnDisable() {
    CancelFlight();
}

void WieldingObject::OnDestroy() {
    CancelFlight();
}

}  // namespace lf
