#include "battle/WieldingObject.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/Engine.h"
#include "platform/GameObject.h"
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
    struct Flight {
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

    uint32_t Start(WieldingObject* w, const Vector3& landing, float power, float jumpSeconds,
                   const Vector3& spin) {
        Flight f;
        f.weapon = w;
        f.serial = nextSerial_++;
        if (nextSerial_ == 0) nextSerial_ = 1;
        f.madeFrame = Engine::Get().frame();
        f.landing = landing;
        f.power = power;
        f.jumpSeconds = jumpSeconds;
        f.spin = spin;
        moving_.push_back(f);
        return f.serial;
    }

private:
    static double MovingSeconds(const Flight& f) {
        return std::max<double>(f.jumpSeconds, WieldingObject::kSpinSeconds);
    }

    void Step() {
        const uint64_t frame = Engine::Get().frame();
        const float dt = Time::deltaTime();
        restClock_ += dt;
        // Hiding a weapon starts no flight: the lists hold still while they are walked.
        size_t keep = 0;
        for (size_t i = 0; i < moving_.size(); ++i) {
            Flight& f = moving_[i];
            WieldingObject* w = f.weapon.Get();
            if (!w || w->seq != f.serial) continue;  // reset, destroyed or flying out again
            if (f.madeFrame != frame) {
                Advance(f, *w, dt);
                const double total = MovingSeconds(f) + WieldingObject::kRestSeconds;
                if (f.elapsed >= total - 1e-9) {
                    Hide(*w);
                    continue;
                }
                if (f.elapsed >= MovingSeconds(f)) {
                    resting_.push_back({f.weapon, f.serial, restClock_ + (total - f.elapsed)});
                    std::push_heap(resting_.begin(), resting_.end(), std::greater<>{});
                    continue;
                }
            }
            if (keep != i) moving_[keep] = f;
            ++keep;
        }
        moving_.resize(keep);
        while (!resting_.empty() && resting_.front().dueAt <= restClock_ + 1e-9) {
            std::pop_heap(resting_.begin(), resting_.end(), std::greater<>{});
            const Resting r = resting_.back();
            resting_.pop_back();
            if (WieldingObject* w = r.weapon.Get(); w && w->seq == r.serial) Hide(*w);
        }
    }

    static void Hide(WieldingObject& w) {
        w.seq = 0;
        w.gameObject().SetActive(false);
    }

    // Moves one flight on by dt.
    static void Advance(Flight& f, WieldingObject& w, float dt) {
        Transform& t = w.transform();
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

    std::vector<Flight> moving_;
    std::vector<Resting> resting_;  // a heap, the first due on top
    double restClock_ = 0;
    uint32_t nextSerial_ = 1;
};

}  // namespace

void WieldingObject::Init() {
    Transform& t = transform();
    if (!savedStarting) {
        savedStarting = true;
        startingParent = t.parent();
        startingPos = t.localPosition();
        startingLocalScale = t.localScale();
        startingRotation = t.localRotation();
    }
    ResetToRest();
}

void WieldingObject::ResetToRest() {
    seq = 0;
    TweenFacility::KillAll(transform());
    gameObject().SetActive(true);
    Transform& t = transform();
    if (t.parent() != startingParent) t.SetParent(startingParent, false);
    t.SetLocalPosition(startingPos);
    t.SetLocalRotation(startingRotation);
    t.SetLocalScale(startingLocalScale);
}

void WieldingObject::FlyOut() {
    if (!savedStarting) Init();
    ResetToRest();
    Transform& t = transform();
    t.SetParent(nullptr, true);
    const float power = Random::Range(1.5f, 2.5f);
    const Vector3 start = t.position();
    const float angle = Random::Range(0.0f, 6.2831853f);
    const float distance = Random::Range(1.0f, 2.0f);
    const Vector3 landing{start.x + std::cos(angle) * distance, 0.0f, start.z + std::sin(angle) * distance};
    const Vector3 spin{Random::Range(rot1.x, rot2.x), Random::Range(rot1.y, rot2.y),
                       Random::Range(rot1.z, rot2.z)};
    const float duration = (power + start.y) * 0.25f;
    seq = WeaponFlights::Get().Start(this, landing, power, duration, spin);
}

void WieldingObject::OnDestroy() {
    seq = 0;
}

}  // namespace lf
