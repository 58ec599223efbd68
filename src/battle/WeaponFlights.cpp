/*
 * Keeps thrown weapons as records in slots that are reused through a free list. FlyOut fills a
 * slot and queues it as unstarted; Step, hooked to the tween phase, later stamps its start time,
 * moves it to the hide queue and frees the slot once due. ListFigures computes poses from the
 * records without changing them. Queue entries name a flight by slot and serial, so one whose slot
 * has since been freed or reused no longer matches and is skipped.
 */
#include "battle/WeaponFlights.h"

#include <algorithm>
#include <cmath>

#include "battle/Avatar.h"
#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/Time.h"

namespace lf {
namespace {

// Fast at first, slow at the end: half the time covers 0.75 of the way.
float OutQuad(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return 1 - (1 - t) * (1 - t);
}

// Bounds of the random spin, Euler degrees: a sword tumbles every way, a shield lands flat-ish.
constexpr Vector3 kSwordSpinFrom{-180, -180, -180}, kSwordSpinTo{180, 180, 180};
constexpr Vector3 kShieldSpinFrom{-90, -180, -90}, kShieldSpinTo{90, 180, 90};

}  // namespace

WeaponFlights::WeaponFlights() : engine_(&Engine::Get()) {
    current_ = this;
    hookId_ = engine_->AddPhaseHook(EnginePhase::Tweens, [this] { Step(); });
    leaveListener_ = engine_->OnSceneLeft.Add([this] { Clear(); });
}

WeaponFlights::~WeaponFlights() {
    // A newer batch may already have taken current_, and must keep it.
    if (current_ == this) current_ = nullptr;
}

WeaponFlights& WeaponFlights::Get() {
    return Engine::Get().Service<WeaponFlights>();
}

const std::vector<FigurePiece>& WeaponFlights::Pieces() {
    static const std::vector<FigurePiece> pieces = [] {
        std::vector<FigurePiece> out;
        // The order matters: ListFigures picks the sword with mask bit 0 and the shield with bit
        // 1.
        for (Avatar::Piece held : {Avatar::kSword, Avatar::kShield}) {
            const AvatarPiece& p = Avatar::PieceOf(held);
            FigurePiece f;
            f.mesh = p.mesh;
            f.bounds = p.bounds;  // the weapon's own origin is where the hand held it
            out.push_back(std::move(f));
        }
        return out;
    }();
    return pieces;
}

void WeaponFlights::FlyOut(Weapon weapon, const Vector3& from, const Quaternion& rotation,
                           MaterialPtr material) {
    const float power = Random::Range(1.5f, 2.5f);
    const float angle = Random::Range(0.0f, 6.2831853f);
    const float distance = Random::Range(1.0f, 2.0f);
    const bool sword = weapon == Weapon::Sword;
    const Vector3& lo = sword ? kSwordSpinFrom : kShieldSpinFrom;
    const Vector3& hi = sword ? kSwordSpinTo : kShieldSpinTo;
    // Braces evaluate left to right, which fixes the order of the three draws; function arguments
    // would not.
    const Vector3 spin{Random::Range(lo.x, hi.x), Random::Range(lo.y, hi.y), Random::Range(lo.z, hi.z)};

    // With no free slot, a new one is added to the free list so both cases continue alike. Growing
    // flights_ can move the records, so the reference is taken only afterwards.
    if (free_.empty()) {
        free_.push_back(static_cast<uint32_t>(flights_.size()));
        flights_.emplace_back();
    }
    const uint32_t slot = free_.back();
    free_.pop_back();
    Flight& f = flights_[slot];
    f = Flight{};
    f.start = from;
    f.startRotation = rotation;
    f.startEuler = glm::degrees(glm::eulerAngles(rotation));
    f.landing = {from.x + std::cos(angle) * distance, 0.0f, from.z + std::sin(angle) * distance};
    f.spin = spin;
    f.power = power;
    // Power 2 from height 1 gives 0.75 seconds. A start far enough below the ground gives zero or
    // less, which PoseOf treats as a finished jump.
    f.jumpSeconds = (power + from.y) * 0.25f;
    f.madeFrame = engine_->frame();
    f.material = std::move(material);
    f.weapon = weapon;
    f.serial = nextSerial_++;
    // Serial 0 marks a free slot, so the counter skips it when it wraps.
    if (nextSerial_ == 0) nextSerial_ = 1;
    unstarted_.push_back({slot, f.serial});
    ++count_;
}

double WeaponFlights::MovingSeconds(const Flight& f) {
    return std::max<double>(f.jumpSeconds, kSpinSeconds);
}

WeaponFlights::Pose WeaponFlights::PoseOf(const Flight& f, double elapsed) {
    if (!f.started) return {f.start, f.startRotation};
    Pose p;
    // The jump: eased along the ground, one arc of `power` over it.
    const float jump =
        f.jumpSeconds > 0 ? static_cast<float>(std::min<double>(elapsed / f.jumpSeconds, 1.0)) : 1.0f;
    p.position = glm::mix(f.start, f.landing, OutQuad(jump));
    // The factor 4 * jump * (1 - jump) peaks at 1 half-way through, so the arc adds exactly
    // `power` there and nothing at either end.
    if (jump > 0 && jump < 1) p.position.y += f.power * 4 * jump * (1 - jump);
    // The spin, in a second.
    const float spin = static_cast<float>(std::min<double>(elapsed / kSpinSeconds, 1.0));
    // Angles are mixed one by one, not along the shortest turn: from -170 to 170 the weapon sweeps
    // 340 degrees.
    p.rotation = Quaternion(glm::radians(glm::mix(f.startEuler, f.spin, OutQuad(spin))));
    return p;
}

void WeaponFlights::Step() {
    // Flights made in an earlier frame start now, from the clock as it stood before this frame's time:
    // after this step each has been in the air for this frame's time, as a tween made then would.
    if (!unstarted_.empty()) {
        const uint64_t frame = engine_->frame();
        size_t keep = 0;
        for (const Due& u : unstarted_) {
            Flight& f = flights_[u.slot];
            if (f.serial != u.serial) continue;
            if (f.madeFrame == frame) {
                // Kept entries are packed to the front and wait for a later frame.
                unstarted_[keep++] = u;
                continue;
            }
            f.started = true;
            f.startedAt = clock_;
            // A 0.75 second jump is outlasted by the one second spin, so with the rest it hides 2
            // seconds after its start.
            hide_.Push(u, clock_ + MovingSeconds(f) + kRestSeconds);
        }
        unstarted_.resize(keep);
    }
    clock_ += Time::deltaTime();
    // The small margin takes flights whose summed frame times fall just short through rounding.
    hide_.TakeDue(clock_ + 1e-9, due_);
    for (const Due& d : due_) {
        Flight& f = flights_[d.slot];
        if (f.serial != d.serial) continue;
        // Resetting zeroes the serial, which hides the record from ListFigures and ForEach, and
        // lets go of its material.
        f = Flight{};
        free_.push_back(d.slot);
        --count_;
    }
    due_.clear();
}

void WeaponFlights::Clear() {
    // The queues index flights_ by slot without a bounds check, so they have to be emptied along
    // with it.
    flights_.clear();
    free_.clear();
    unstarted_.clear();
    hide_.Clear();
    due_.clear();
    count_ = 0;
}

void WeaponFlights::ListFigures(std::vector<Figure>& out) const {
    const std::vector<FigurePiece>& pieces = Pieces();
    for (uint32_t slot = 0; slot < flights_.size(); ++slot) {
        const Flight& f = flights_[slot];
        if (!f.serial) continue;
        const Pose pose = PoseOf(f, Elapsed(f));
        Figure fig;
        fig.position = pose.position;
        fig.tumbles = true;
        fig.rotation = pose.rotation;
        fig.material = f.material.get();
        fig.pieces = &pieces;
        fig.pieceMask = f.weapon == Weapon::Sword ? 1u : 2u;
        fig.animation = FigureAnimation::None;
        fig.seed = slot;
        out.push_back(fig);
    }
}

}  // namespace lf
