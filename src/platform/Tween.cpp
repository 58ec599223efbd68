/*
 * Animates transforms, colours and plain values over time, in reusable slots that handles address
 * by slot number and serial. A tween is made, set up through its handle in the same frame, and
 * advanced from the next frame on by Step, which goes through MoveTo and ApplyLoop to Apply for a
 * value or to PlaceSequence for a timeline of child tweens. User callbacks run along that path and
 * may kill the tween, so these methods resolve the slot again afterwards and return false once it
 * is gone. busy_ counts nested work, and released slots are cleared when it is back at zero.
 */
#include "platform/Tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Presentation.h"
#include "platform/Time.h"
#include "platform/ValueCurve.h"

namespace lf {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Four parabolas of the same steepness. n1 is d1 squared, so the first reaches 1 at t = 1 / 2.75;
// the others dip to 0.75, 0.9375 and 0.984375 at their lowest points. At t = 1 the last one gives
// 7.5625 * 0.04545^2 + 0.984375 = 1.
float OutBounce(float t) {
    constexpr float n1 = 7.5625f, d1 = 2.75f;
    if (t < 1 / d1) return n1 * t * t;
    if (t < 2 / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}

Vector4 ToV4(const Vector3& v) {
    return {v, 0};
}
Vector4 ToV4(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
Vector4 ToV4(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}
Quaternion ToQuat(const Vector4& v) {
    // The quaternion constructor takes w first, while the vector form keeps it last. Passing the
    // fields straight through would give a different rotation.
    return Quaternion(v.w, v.x, v.y, v.z);
}
Color ToColor(const Vector4& v) {
    return {v.x, v.y, v.z, v.w};
}

// Swing of a punch at progress t: vibrato half-swings under a linear decay, the backward ones scaled by
// the elasticity, zero at both ends.
float PunchFactor(float t, int vibrato, float elasticity) {
    if (t <= 0 || t >= 1) return 0;
    // With vibrato 2 and elasticity 0.5, t = 0.25 gives sin(pi / 2) * 0.75 = 0.75 and t = 0.75
    // gives -1 * 0.5 * 0.25 = -0.125.
    float w = std::sin(kPi * static_cast<float>(std::max(1, vibrato)) * t);
    if (w < 0) w *= std::clamp(elasticity, 0.0f, 1.0f);
    return w * (1 - t);
}

// The transform of a transform tween, or null once its object is gone.
Transform* TargetTransform(const TweenFacility::Slot& s) {
    // The transform is a raw pointer that does not notice the object's end, so the owner reference
    // is tested before the pointer is handed out.
    return s.owner ? s.transform : nullptr;
}

}  // namespace

float EaseValue(Ease ease, float t) {
    // Pinning the input also keeps the square roots of the Circ curves real. Results may still
    // leave 0 to 1: OutBack at 0.5 gives about 1.088, so whoever blends with the result must
    // accept an overshoot.
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InBack:
            return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack:
            return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        case Ease::InOutBack:
            return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc:
            return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                            : (std::sqrt(1 - std::pow(-2 * t + 2, 2.0f)) + 1) / 2;
        case Ease::InBounce:
            return 1 - OutBounce(1 - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
        case Ease::Custom:
            // The custom function lives in the tween's slot and cannot be reached from here.
            // ApplyLoop calls it itself, so this plain answer is for other callers.
            return t;
    }
    return t;
}

// --- facility -------------------------------------------------------------------------------------

TweenFacility::TweenFacility() {
    chunks_.reserve(64);
    free_.reserve(kChunkSize * 4);
    released_.reserve(kChunkSize);
    unlisted_.reserve(kChunkSize);
    active_.reserve(kChunkSize * 4);
    current_ = this;
    hookId_ = Engine::Get().AddPhaseHook(EnginePhase::Tweens,
                                         [this] { Step(Time::deltaTime(), Time::unscaledDeltaTime()); });
}

TweenFacility::~TweenFacility() {
    // The engine owns this facility and drops its hooks before its services: nothing to unhook here.
    if (current_ == this) current_ = nullptr;
}

TweenFacility& TweenFacility::Get() {
    if (current_) return *current_;
    return Engine::Get().Service<TweenFacility>();
}

// Takes a freed slot if there is one, else the next unused number, adding a chunk when the
// existing ones are full. Slots live in separately allocated chunks, so a Slot pointer stays at
// its address when a callback makes more tweens and chunks_ grows.
uint32_t TweenFacility::Allocate() {
    if (!free_.empty()) {
        uint32_t slot = free_.back();
        free_.pop_back();
        return slot;
    }
    if (slotCount_ == chunks_.size() * kChunkSize) chunks_.push_back(std::make_unique<Slot[]>(kChunkSize));
    return slotCount_++;
}

Tween TweenFacility::Make(Kind kind, float duration) {
    uint32_t slot = Allocate();
    Slot& s = At(slot);
    uint32_t serial = nextSerial_++;
    // Serial 0 means "no tween" in handles and "callback" in sequence items, so it is skipped when
    // the counter wraps round.
    if (serial == 0) serial = nextSerial_++;
    s.serial = serial;
    s.kind = kind;
    s.alive = true;
    s.local = s.started = s.completeFired = s.paused = s.unscaled = s.inSequence = s.stepped = s.linked =
        false;
    s.ease = kind == Kind::Sequence || kind == Kind::Callback ? Ease::Linear : Ease::OutQuad;
    s.loopType = LoopType::Restart;
    s.loops = 1;
    s.loop = 0;
    s.vibrato = 10;
    // Step passes over a tween in the frame that made it, which leaves the rest of that frame for
    // setting its options.
    s.madeFrame = Engine::Get().frame();
    s.duration = std::max(0.0f, duration);
    s.delay = s.delayLeft = 0;
    s.pos = 0;
    // Lies before any item's time, since those are held at 0 or above. A callback placed at 0
    // therefore counts as passed on the first step.
    s.seqTime = -1;
    s.a = s.b = s.c = s.d = Vector4(0);
    s.link.Reset();
    s.owner.Reset();
    s.transform = nullptr;
    s.lastPlaced = 0;
    active_.push_back(slot);
    return Tween(slot, serial);
}

// A handle fits while the slot is alive and the serials agree. Release zeroes the serial and Make
// gives out a new one, so an old handle to a reused slot finds null and not the newcomer. Fetch
// the pointer again after anything that may run a callback.
TweenFacility::Slot* TweenFacility::Resolve(uint32_t slot, uint32_t serial) {
    if (serial == 0 || slot >= slotCount_) return nullptr;
    Slot& s = At(slot);
    return s.alive && s.serial == serial ? &s : nullptr;
}

const TweenFacility::Slot* TweenFacility::Resolve(uint32_t slot, uint32_t serial) const {
    if (serial == 0 || slot >= slotCount_) return nullptr;
    const Slot& s = At(slot);
    return s.alive && s.serial == serial ? &s : nullptr;
}

// Takes back the counts that SetLink added. A tween linked to a component counts on both the
// component and its game object; one linked to a game object has the same object in both places
// and must be counted down once.
void TweenFacility::Uncount(Slot& s) {
    Object* link = s.link.Get();
    GameObject* owner = s.owner.Get();
    if (link && link->tweenRefs_ > 0) --link->tweenRefs_;
    if (owner && static_cast<Object*>(owner) != link && owner->tweenRefs_ > 0) --owner->tweenRefs_;
}

// First of three stages before a slot is reused: here its handles die, FlushReleased drops its
// functions when nothing runs, and Step returns it to free_ after removing its old entry from
// active_. A second call for the same slot does nothing.
void TweenFacility::Release(uint32_t slot) {
    Slot& s = At(slot);
    if (!s.alive) return;
    Uncount(s);
    s.link.Reset();
    s.owner.Reset();
    s.alive = false;
    s.serial = 0;  // every handle to it is inert from now on
    released_.push_back(slot);
    if (busy_ == 0) FlushReleased();
}

void TweenFacility::FlushReleased() {
    // Callbacks may be running from these slots while a step is under way, so they are cleared only
    // once nothing runs.
    for (uint32_t slot : released_) {
        Slot& s = At(slot);
        s.easeFn = nullptr;
        s.getF = nullptr;
        s.setF = nullptr;
        s.getV = nullptr;
        s.setV = nullptr;
        s.getC = nullptr;
        s.setC = nullptr;
        s.onComplete = nullptr;
        s.onUpdate = nullptr;
        s.items.clear();
        s.kind = Kind::None;
        // Not yet put in free_, because active_ may still hold the slot's old entry. Reusing it
        // now would list the slot twice and step the new tween twice in a frame.
        unlisted_.push_back(slot);
    }
    released_.clear();
}

// Kills a tween without firing its callbacks. For a sequence the children go first, nested
// sequences included, since nothing else would step or release them once their sequence is gone.
void TweenFacility::KillTree(uint32_t slot) {
    Slot& s = At(slot);
    if (!s.alive) return;
    if (s.kind == Kind::Sequence) {
        ++busy_;  // keep the item list intact while walking it
        for (const Item& it : s.items)
            if (it.serial != 0 && Resolve(it.slot, it.serial)) KillTree(it.slot);
        --busy_;
    }
    Release(slot);
}

bool TweenFacility::LinkAlive(const Slot& s) const {
    // A tween that was never linked counts as alive. The separate flag is needed because a
    // reference that reads null could mean either no link or a destroyed target.
    return !s.linked || s.link.Get() != nullptr;
}

// Length of all loops together, without the delay: 3 loops of 0.5 seconds give 1.5. Endless tweens
// give -1, so callers must test the sign before using it as a limit.
double TweenFacility::TotalTime(const Slot& s) const {
    if (s.loops < 0) return -1;
    return static_cast<double>(s.duration) * s.loops;
}

size_t TweenFacility::ActiveCount() const {
    size_t n = 0;
    for (uint32_t slot : active_) {
        const Slot& s = At(slot);
        // active_ keeps finished and adopted tweens until the end of the next step, so both are
        // left out of the count here.
        n += s.alive && !s.inSequence;
    }
    return n;
}

void TweenFacility::Step(float scaledDt, float unscaledDt) {
    ++busy_;
    const uint64_t frame = Engine::Get().frame();
    // Tweens made during this step wait for the next frame: only look at those present now.
    const size_t n = active_.size();
    for (size_t i = 0; i < n; ++i) {
        // Read by index, not by iterator: a callback that makes a tween appends to active_ and may
        // move its storage.
        const uint32_t slot = active_[i];
        Slot* s = &At(slot);
        // Tweens inside a sequence are moved by PlaceSequence instead. Their own paused and
        // unscaled settings are read here alone, so they have no effect on playback within a
        // sequence.
        if (!s->alive || s->inSequence || s->paused || s->madeFrame == frame) continue;
        const uint32_t serial = s->serial;
        if (!LinkAlive(*s)) {
            KillTree(slot);
            continue;
        }
        float dt = s->unscaled ? unscaledDt : scaledDt;
        // Set before the delay is looked at, so options are closed as soon as the delay starts to
        // run, not when the value first moves.
        s->stepped = true;
        if (s->delayLeft > 0) {
            s->delayLeft -= dt;
            if (s->delayLeft > 0) continue;
            // Time left over after the delay goes to the tween: 0.1 seconds of delay and a step of
            // 0.25 start it 0.15 seconds in, so start times do not drift with the frame rate.
            dt = -s->delayLeft;
            s->delayLeft = 0;
        }
        double target = s->pos + dt;
        const double total = TotalTime(*s);
        // Stops a finite tween exactly at its end, so the last value applied is the end value and
        // no time beyond it.
        if (total >= 0 && target > total) target = total;
        if (!MoveTo(slot, serial, target, true)) continue;
        s = Resolve(slot, serial);
        // A finished tween is killed after its completion callback has run. Its handle therefore
        // still resolves inside that callback and is dead afterwards.
        if (s && s->completeFired) KillTree(slot);
    }
    --busy_;
    if (busy_ == 0) FlushReleased();
    // Drop finished tweens and those handed to sequences; keeps creation order, allocates nothing.
    std::erase_if(active_, [this](uint32_t slot) {
        const Slot& s = At(slot);
        return !s.alive || s.inSequence;
    });
    // Their old entries are gone now: the slots may take new tweens.
    free_.insert(free_.end(), unlisted_.begin(), unlisted_.end());
    unlisted_.clear();
}

// Reads the start value on the first move rather than when the tween is made, so a delayed or
// later tween sets out from where its target is by then. MoveTo calls it once, and later loops
// reuse the same start.
void TweenFacility::Capture(Slot& s) {
    Transform* t = TargetTransform(s);
    switch (s.kind) {
        case Kind::Move:
        case Kind::Jump:
            if (t) s.a = ToV4(s.local ? t->localPosition() : t->position());
            break;
        case Kind::MoveAxis:
            if (t) s.a.x = t->position()[static_cast<int>(s.c.x)];
            break;
        case Kind::Rotate:
            if (t) s.a = ToV4(s.local ? t->localRotation() : t->rotation());
            break;
        case Kind::RotateEuler:
            if (t) s.a = ToV4(s.local ? t->localEulerAngles() : t->eulerAngles());
            break;
        case Kind::Scale:
        case Kind::PunchScale:
            if (t) s.a = ToV4(t->localScale());
            break;
        case Kind::PunchPosition:
        case Kind::ShakePosition:
            if (t) s.a = ToV4(t->localPosition());
            break;
        case Kind::PunchRotation:
        case Kind::ShakeRotation:
            if (t) s.a = ToV4(t->localRotation());
            break;
        case Kind::Float:
            // Without a getter the start already in the slot stays, which is how Float begins at
            // its given value.
            if (s.getF) s.a.x = s.getF();
            break;
        case Kind::Vec3:
            if (s.getV) s.a = ToV4(s.getV());
            break;
        case Kind::Col:
            if (s.getC) s.a = ToV4(s.getC());
            break;
        default:
            break;
    }
    if (s.kind == Kind::ShakePosition || s.kind == Kind::ShakeRotation) {
        s.c = Vector4(0);            // offset at the start of the current segment
        s.d = Vector4(0, 0, 0, -1);  // offset at its end; w = segment index
    }
}

// Splits the shake into round(vibrato * duration) segments and moves in a straight line across
// each: 10 * 0.5 gives 5 segments, and progress 0.5 lies halfway through the third. The last
// segment leads back to zero, and progress 1 returns zero outright, so the target ends where it
// began.
Vector3 TweenFacility::ShakeOffset(Slot& s, float raw) {
    if (raw >= 1) return Vector3(0);
    const int segments = std::max(1, static_cast<int>(std::lround(s.vibrato * s.duration)));
    const float x = raw * static_cast<float>(segments);
    const int seg = std::min(segments - 1, static_cast<int>(x));
    // A large step still works through the segments it jumps over, because each new direction is
    // built from the offset before it.
    while (static_cast<int>(s.d.w) < seg) {
        const int next = static_cast<int>(s.d.w) + 1;
        s.c = Vector4(Vector3(s.d), 0);
        Vector3 target(0);
        if (next < segments - 1) {
            // Turn away from the reverse of the last offset by up to `randomness`: 0 swings along one
            // line, 180 may go anywhere.
            Vector3 prev(s.c);
            Vector3 any = random_.OnUnitSphere();
            // The first segment has no earlier offset to turn away from, so it takes the random
            // direction as its base.
            Vector3 base = glm::length(prev) > 1e-6f ? -glm::normalize(prev) : any;
            float k = std::clamp(s.b.w / 180.0f, 0.0f, 1.0f);
            Vector3 dir = base * (1 - k) + any * k;
            // Two opposite directions mixed at k = 0.5 cancel out, and a zero vector cannot be
            // normalized.
            dir = glm::length(dir) > 1e-6f ? glm::normalize(dir) : any;
            // The swing shrinks with each segment: of 5 segments, the ends of the first three
            // reach 1, 0.8 and 0.6 of the strength.
            float decay = 1 - static_cast<float>(next) / static_cast<float>(segments);
            target = dir * Vector3(s.b) * decay;
        }
        s.d = Vector4(target, static_cast<float>(next));
    }
    const float f = std::clamp(x - static_cast<float>(seg), 0.0f, 1.0f);
    return glm::mix(Vector3(s.c), Vector3(s.d), f);
}

// Writes the value for eased progress e. Punches, shakes and the arc of a jump use raw instead, so
// an ease does not bend their swing. A transform whose object is gone is skipped, as is a value
// tween with no setter.
void TweenFacility::Apply(Slot& s, float e, float raw) {
    Transform* t = TargetTransform(s);
    switch (s.kind) {
        case Kind::Move: {
            if (!t) return;
            Vector3 v = glm::mix(Vector3(s.a), Vector3(s.b), e);
            s.local ? t->SetLocalPosition(v) : t->SetPosition(v);
            break;
        }
        case Kind::MoveAxis: {
            if (!t) return;
            // The position is read afresh and one axis replaced, so separate tweens can drive the
            // other axes at the same time.
            Vector3 p = t->position();
            p[static_cast<int>(s.c.x)] = s.a.x + (s.b.x - s.a.x) * e;
            t->SetPosition(p);
            break;
        }
        case Kind::Rotate: {
            if (!t) return;
            // Slerp takes the shorter way round, whatever angles the end rotation was built from.
            // RotateEuler below blends the angles as plain numbers, so it can make full turns.
            Quaternion q = glm::slerp(ToQuat(s.a), ToQuat(s.b), e);
            s.local ? t->SetLocalRotation(q) : t->SetRotation(q);
            break;
        }
        case Kind::RotateEuler: {
            if (!t) return;
            Vector3 v = glm::mix(Vector3(s.a), Vector3(s.b), e);
            s.local ? t->SetLocalEulerAngles(v) : t->SetEulerAngles(v);
            break;
        }
        case Kind::Scale:
            if (t) t->SetLocalScale(glm::mix(Vector3(s.a), Vector3(s.b), e));
            break;
        case Kind::PunchPosition:
            if (t) t->SetLocalPosition(Vector3(s.a) + Vector3(s.b) * PunchFactor(raw, s.vibrato, s.c.x));
            break;
        case Kind::PunchScale:
            if (t) t->SetLocalScale(Vector3(s.a) + Vector3(s.b) * PunchFactor(raw, s.vibrato, s.c.x));
            break;
        case Kind::PunchRotation:
            if (t) {
                Vector3 off = Vector3(s.b) * PunchFactor(raw, s.vibrato, s.c.x);
                t->SetLocalRotation(ToQuat(s.a) * EulerDegrees(off.x, off.y, off.z));
            }
            break;
        case Kind::Jump: {
            if (!t) return;
            Vector3 v = glm::mix(Vector3(s.a), Vector3(s.b), e);
            if (raw > 0 && raw < 1) {
                float phase = raw * s.c.y;
                float f = phase - std::floor(phase);
                // 4 * f * (1 - f) is a parabola from 0 up to 1 and back for each hop. With 2
                // jumps, raw 0.25 gives phase 0.5 and the full jump height.
                v.y += s.c.x * 4 * f * (1 - f);
            }
            s.local ? t->SetLocalPosition(v) : t->SetPosition(v);
            break;
        }
        case Kind::ShakePosition:
            if (t) t->SetLocalPosition(Vector3(s.a) + ShakeOffset(s, raw));
            break;
        case Kind::ShakeRotation:
            if (t) {
                Vector3 off = ShakeOffset(s, raw);
                t->SetLocalRotation(ToQuat(s.a) * EulerDegrees(off.x, off.y, off.z));
            }
            break;
        case Kind::Float:
            if (s.setF) s.setF(s.a.x + (s.b.x - s.a.x) * e);
            break;
        case Kind::Vec3:
            if (s.setV) s.setV(glm::mix(Vector3(s.a), Vector3(s.b), e));
            break;
        case Kind::Col:
            if (s.setC) s.setC(ToColor(glm::mix(s.a, s.b, e)));
            break;
        default:
            break;
    }
}

// Moves a tween to a time measured over all its loops, without delay. It returns false when the
// tween no longer exists, and the caller must then drop its Slot pointer. Step, CompleteNow,
// PlaceSequence and RewindItems all come through here, so start capture and completion are handled
// in one place.
bool TweenFacility::MoveTo(uint32_t slot, uint32_t serial, double pos, bool fireCallbacks) {
    Slot* s = Resolve(slot, serial);
    if (!s) return false;
    // Step checks the link of top-level tweens only. For an item of a sequence this is the check
    // that counts: the item dies alone and the sequence plays on.
    if (!LinkAlive(*s)) {
        KillTree(slot);
        return false;
    }
    if (!s->started) {
        s->started = true;
        s->loop = 0;
        s->pos = 0;
        s->seqTime = -1;
        Capture(*s);
    }
    const double dur = s->duration;
    if (pos >= s->pos) {
        if (dur > 0) {
            // Endless loops fed a huge step skip whole pairs of loops (yoyo parity is kept).
            if (s->loops < 0 && pos > (s->loop + 3) * dur) {
                // With a duration of 1, loop 0 and pos 10.5, skip is 8: loops 8 and 9 are then
                // finished normally and loop 10 ends at 0.5. Sequences do not skip, since their
                // items and callbacks must be passed one by one.
                int skip = static_cast<int>((pos / dur) - s->loop - 2) & ~1;
                if (s->kind != Kind::Sequence && skip > 0) s->loop += skip;
            }
            // The comparison is strict, so a position exactly on a boundary shows the end of the
            // old loop, not the start of the next. The last loop of a finite tween does not roll
            // over.
            while ((s->loops < 0 || s->loop < s->loops - 1) && pos > (s->loop + 1) * dur) {
                // Finish this loop exactly (its callbacks, its end value), then begin the next one.
                if (!ApplyLoop(slot, serial, s->loop, dur, fireCallbacks)) return false;
                s = Resolve(slot, serial);
                if (!s) return false;
                ++s->loop;
                // A restarting sequence has to put its items back before it plays again. With Yoyo
                // the next loop runs backwards from where this one ended, so nothing is rewound.
                if (s->kind == Kind::Sequence && s->loopType == LoopType::Restart) {
                    RewindItems(slot, serial);
                    s = Resolve(slot, serial);
                    if (!s) return false;
                }
            }
        } else {
            // With no duration there is nothing to divide by: the tween goes straight to its last
            // loop, and ApplyLoop treats the progress as 1.
            s->loop = std::max(0, s->loops - 1);
        }
        const double local = std::clamp(pos - s->loop * dur, 0.0, dur);
        if (!ApplyLoop(slot, serial, s->loop, local, fireCallbacks)) return false;
        s = Resolve(slot, serial);
        if (!s) return false;
        s->pos = pos;
        const double total = TotalTime(*s);
        // The small margin absorbs rounding in the summed time. completeFired stays set when a
        // sequence rewinds its items, so an item's completion callback runs in the first pass and
        // not again in later loops.
        if (total >= 0 && pos >= total - 1e-9 && !s->completeFired) {
            s->completeFired = true;
            if (fireCallbacks && s->onComplete) {
                // Fires once: moved out, so the callback may freely set up or kill anything.
                auto fn = std::move(s->onComplete);
                s->onComplete = nullptr;
                ++busy_;
                fn();
                --busy_;
            }
        }
    } else {
        // Backwards: only the items of a looping or rewinding sequence go here; no callbacks.
        int loop = 0;
        if (dur > 0) {
            loop = static_cast<int>(std::floor(pos / dur));
            if (s->loops > 0) loop = std::min(loop, s->loops - 1);
            loop = std::max(0, loop);
        }
        s->loop = loop;
        const double local = std::clamp(pos - loop * dur, 0.0, dur);
        if (!ApplyLoop(slot, serial, loop, local, false)) return false;
        s = Resolve(slot, serial);
        if (!s) return false;
        s->pos = pos;
    }
    return Resolve(slot, serial) != nullptr;
}

// Shows one loop at a local time, then calls onUpdate. Odd Yoyo loops are mirrored: with a
// duration of 2 and local 0.5, a sequence is placed at 1.5 and a value gets progress 0.75. False
// means the tween died on the way.
bool TweenFacility::ApplyLoop(uint32_t slot, uint32_t serial, int loop, double local, bool fireCallbacks) {
    Slot* s = Resolve(slot, serial);
    if (!s) return false;
    const bool backward = s->loopType == LoopType::Yoyo && (loop % 2) == 1;
    const double dur = s->duration;
    if (s->kind == Kind::Sequence) {
        const float time = static_cast<float>(backward ? dur - local : local);
        if (!PlaceSequence(slot, serial, time, !backward, fireCallbacks && !backward)) return false;
    } else if (s->kind != Kind::Callback) {
        float raw = dur > 0 ? static_cast<float>(local / dur) : 1.0f;
        if (backward) raw = 1 - raw;
        float eased = raw;
        if (s->ease == Ease::Custom)
            eased = s->easeFn ? s->easeFn(raw) : raw;
        else
            eased = EaseValue(s->ease, raw);
        Apply(*s, eased, raw);
    }
    s = Resolve(slot, serial);
    if (!s) return false;
    if (s->onUpdate) {
        ++busy_;
        s->onUpdate();
        --busy_;
    }
    return Resolve(slot, serial) != nullptr;
}

// Places the items for one point on the timeline. They are visited in the order they were added,
// not by time, and in reverse when going backwards; where two items drive the same target, the one
// visited last decides its value.
bool TweenFacility::PlaceSequence(uint32_t slot, uint32_t serial, float time, bool forward,
                                  bool fireCallbacks) {
    Slot* s = Resolve(slot, serial);
    if (!s) return false;
    const float prev = s->seqTime;
    const size_t count = s->items.size();
    for (size_t k = 0; k < count; ++k) {
        const size_t i = forward ? k : count - 1 - k;
        const Item it = {s->items[i].slot, s->items[i].serial, s->items[i].at, {}};
        if (it.serial == 0) {
            // A callback fires when the timeline passes its place going forwards.
            if (forward && fireCallbacks && prev < it.at && time >= it.at && s->items[i].callback) {
                ++busy_;
                s->items[i].callback();
                --busy_;
                s = Resolve(slot, serial);
                if (!s) return false;
            }
            continue;
        }
        Slot* child = Resolve(it.slot, it.serial);
        if (!child) continue;
        // An item at 1 with a delay of 0.5 is at its own 0.5 when the sequence is at 2. This uses
        // delay, not delayLeft, because only Step counts the latter down.
        double childPos = static_cast<double>(time) - it.at - child->delay;
        if (!child->started && childPos < 0) continue;  // not reached yet: its start is read later
        const double childTotal = TotalTime(*child);
        childPos = std::clamp(childPos, 0.0, childTotal < 0 ? childPos : childTotal);
        // Skipping here leaves the target free for other items or other code, and a finished item
        // gets no further onUpdate calls.
        if (child->started && childPos == child->pos) continue;  // finished or unchanged
        MoveTo(it.slot, it.serial, childPos, fireCallbacks);
        s = Resolve(slot, serial);
        if (!s) return false;
    }
    s->seqTime = time;
    return true;
}

// Sends started items back to their captured start values without callbacks. They stay marked as
// started, so the next loop repeats the same path instead of reading new start values. Setting
// seqTime back to -1 lets the sequence's own callbacks fire again.
void TweenFacility::RewindItems(uint32_t slot, uint32_t serial) {
    Slot* s = Resolve(slot, serial);
    if (!s) return;
    // Last item first, so the first item's start value is the one left standing.
    for (size_t k = s->items.size(); k-- > 0;) {
        const Item& it = s->items[k];
        if (it.serial == 0) continue;
        Slot* child = Resolve(it.slot, it.serial);
        if (child && child->started) MoveTo(it.slot, it.serial, 0, false);
        s = Resolve(slot, serial);
        if (!s) return;
    }
    s->seqTime = -1;
}

// Jumps to the end, runs the completion callback if asked, and kills the tween. Loops still to
// come are passed through on the way, so their onUpdate calls do happen. busy_ is held throughout,
// so the slot's functions outlive any callback that kills it.
void TweenFacility::CompleteNow(uint32_t slot, uint32_t serial, bool fireCallback) {
    Slot* s = Resolve(slot, serial);
    if (!s) return;
    if (s->inSequence) {
        Log::Warning("Tween.Complete: the tween is played by a sequence; complete the sequence instead");
        return;
    }
    ++busy_;
    const double total = TotalTime(*s);
    // Endless loops end at the end of the current loop.
    const double end = total >= 0 ? total : (s->loop + 1) * static_cast<double>(s->duration);
    s->delayLeft = 0;
    if (MoveTo(slot, serial, end, fireCallback)) {
        s = Resolve(slot, serial);
        // An endless tween has no total, so MoveTo does not mark it complete. Its completion
        // callback is fired here instead.
        if (s && !s->completeFired) {
            s->completeFired = true;
            if (fireCallback && s->onComplete) {
                auto fn = std::move(s->onComplete);
                s->onComplete = nullptr;
                fn();
            }
        }
        if (Resolve(slot, serial)) KillTree(slot);
    }
    --busy_;
    if (busy_ == 0) FlushReleased();
}

// --- static creation and control -------------------------------------------------------------------

Tween TweenFacility::To(std::function<float()> getter, std::function<void(float)> setter, float to,
                        float duration) {
    auto& f = Get();
    Tween t = f.Make(Kind::Float, duration);
    Slot& s = f.At(t.slot_);
    s.getF = std::move(getter);
    s.setF = std::move(setter);
    s.b.x = to;
    return t;
}

Tween TweenFacility::To(std::function<Vector3()> getter, std::function<void(const Vector3&)> setter,
                        const Vector3& to, float duration) {
    auto& f = Get();
    Tween t = f.Make(Kind::Vec3, duration);
    Slot& s = f.At(t.slot_);
    s.getV = std::move(getter);
    s.setV = std::move(setter);
    s.b = ToV4(to);
    return t;
}

Tween TweenFacility::To(std::function<Color()> getter, std::function<void(const Color&)> setter,
                        const Color& to, float duration) {
    auto& f = Get();
    Tween t = f.Make(Kind::Col, duration);
    Slot& s = f.At(t.slot_);
    s.getC = std::move(getter);
    s.setC = std::move(setter);
    s.b = ToV4(to);
    return t;
}

// Starts from a given value, not from a getter, so its first step does not depend on what the
// target holds at that time.
Tween TweenFacility::Float(float from, float to, float duration, std::function<void(float)> onValue) {
    auto& f = Get();
    Tween t = f.Make(Kind::Float, duration);
    Slot& s = f.At(t.slot_);
    s.setF = std::move(onValue);
    s.a.x = from;
    s.b.x = to;
    return t;
}

// The wait is the tween's duration and the function its completion callback. Completing the tween
// early therefore calls the function at once, while a plain kill drops it.
Tween TweenFacility::DelayedCall(float seconds, std::function<void()> fn, bool unscaledTime) {
    auto& f = Get();
    Tween t = f.Make(Kind::Callback, seconds);
    Slot& s = f.At(t.slot_);
    s.onComplete = std::move(fn);
    s.unscaled = unscaledTime;
    return t;
}

Sequence TweenFacility::Sequence() {
    auto& f = Get();
    Tween t = f.Make(Kind::Sequence, 0);
    // The lf:: prefix is needed because this function's own name hides the type inside the class.
    lf::Sequence seq;
    seq.slot_ = t.slot_;
    seq.serial_ = t.serial_;
    return seq;
}

int TweenFacility::KillAll(const Object* target, bool complete) {
    auto* f = Current();
    // The count kept by SetLink and Uncount gives a quick way out for objects without tweens,
    // ahead of a walk over all slots. A link set without counting would make its tween invisible
    // here and in IsTweening.
    if (!f || !target || target->tweenRefs() == 0) return 0;
    int killed = 0;
    ++f->busy_;
    // Walks the slots and not active_, because tweens taken into a sequence are dropped from that
    // list but still have to be found.
    for (uint32_t slot = 0; slot < f->slotCount_; ++slot) {
        Slot& s = f->At(slot);
        if (!s.alive) continue;
        if (s.link.Get() != target && s.owner.Get() != target) continue;
        ++killed;
        // CompleteNow refuses a tween inside a sequence, so such a match is killed on its own
        // without completing, even when completion was asked for.
        if (complete && !s.inSequence)
            f->CompleteNow(slot, s.serial, true);
        else
            f->KillTree(slot);
    }
    --f->busy_;
    if (f->busy_ == 0) f->FlushReleased();
    return killed;
}

bool TweenFacility::IsTweening(const Object* target) {
    auto* f = Current();
    if (!f || !target || target->tweenRefs() == 0) return false;
    for (uint32_t slot = 0; slot < f->slotCount_; ++slot) {
        const Slot& s = f->At(slot);
        if (s.alive && (s.link.Get() == target || s.owner.Get() == target)) return true;
    }
    return false;
}

int TweenFacility::KillAll(Transform& target, bool complete) {
    return KillAll(&target.gameObject(), complete);
}

void TweenFacility::KillAll() {
    auto* f = Current();
    if (!f) return;
    ++f->busy_;
    for (uint32_t slot = 0; slot < f->slotCount_; ++slot)
        if (f->At(slot).alive) f->Release(slot);
    --f->busy_;
    if (f->busy_ == 0) f->FlushReleased();
}

// --- handle -----------------------------------------------------------------------------------------

namespace {
// The slot behind a handle, when it is alive and its options may still change.
TweenFacility::Slot* Editable(uint32_t slot, uint32_t serial, const char* what) {
    auto* f = TweenFacility::Current();
    auto* s = f ? f->Resolve(slot, serial) : nullptr;
    // A dead handle gives null quietly, while a live tween that has been stepped also logs a
    // warning. In both cases the setter leaves the tween as it is.
    if (s && s->stepped) {
        Log::Warningf("Tween.{}: the tween has already started; set options in the frame it is made", what);
        return nullptr;
    }
    return s;
}
}  // namespace

Tween& Tween::SetDelay(float seconds) {
    // Both fields are needed: Step counts delayLeft down, while a sequence keeps using the
    // untouched delay to place the item.
    if (auto* s = Editable(slot_, serial_, "SetDelay")) s->delay = s->delayLeft = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (auto* s = Editable(slot_, serial_, "SetLoops")) {
        // Negative counts all become -1, the endless mark, and 0 becomes 1: a tween plays at least
        // once.
        s->loops = loops < 0 ? -1 : std::max(1, loops);
        s->loopType = type;
    }
    return *this;
}

Tween& Tween::SetUpdate(bool unscaledTime) {
    if (auto* s = Editable(slot_, serial_, "SetUpdate")) s->unscaled = unscaledTime;
    return *this;
}

Tween& Tween::SetEase(Ease ease) {
    if (auto* s = Editable(slot_, serial_, "SetEase")) s->ease = ease;
    return *this;
}

Tween& Tween::SetEase(std::function<float(float)> curve) {
    if (auto* s = Editable(slot_, serial_, "SetEase")) {
        s->easeFn = std::move(curve);
        // An empty function falls back to Linear, so Custom is set here only together with
        // something to call.
        s->ease = s->easeFn ? Ease::Custom : Ease::Linear;
    }
    return *this;
}

Tween& Tween::SetEase(const ValueCurve& curve) {
    // The tween outlives this call, so it needs its own copy of the curve. Sharing it keeps the
    // lambda cheap to copy.
    auto copy = std::make_shared<const ValueCurve>(curve);
    return SetEase([copy](float t) { return copy->Evaluate(t); });
}

// Ties the tween's life to an object and may be called at any time, even after the start. The old
// link's counts are taken back before the references change; afterwards the old objects could no
// longer be reached and would seem to have tweens for good. Null removes the link.
Tween& Tween::SetLink(const Object* target) {
    auto* f = TweenFacility::Current();
    if (auto* s = f ? f->Resolve(slot_, serial_) : nullptr) {
        Object* obj = const_cast<Object*>(target);
        f->Uncount(*s);
        s->owner.Reset();
        s->link = Ref<Object>(obj);
        s->linked = target != nullptr;
        if (auto* go = dynamic_cast<GameObject*>(obj))
            s->owner = Ref<GameObject>(go);
        else if (auto* c = dynamic_cast<Component*>(obj))
            s->owner = Ref<GameObject>(&c->gameObject());
        if (obj) ++obj->tweenRefs_;
        // For a component the game object is counted too, so a KillAll on either one gets past its
        // early exit.
        if (GameObject* owner = s->owner.Get(); owner && static_cast<Object*>(owner) != obj)
            ++owner->tweenRefs_;
    }
    return *this;
}

// Unlike the options above, callbacks may be set after the tween has started, so this does not go
// through Editable.
Tween& Tween::OnComplete(std::function<void()> fn) {
    auto* f = TweenFacility::Current();
    if (auto* s = f ? f->Resolve(slot_, serial_) : nullptr) s->onComplete = std::move(fn);
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
    auto* f = TweenFacility::Current();
    if (auto* s = f ? f->Resolve(slot_, serial_) : nullptr) s->onUpdate = std::move(fn);
    return *this;
}

void Tween::Kill(bool complete) {
    auto* f = TweenFacility::Current();
    if (!f || !f->Resolve(slot_, serial_)) return;
    if (complete)
        f->CompleteNow(slot_, serial_, true);
    else
        f->KillTree(slot_);
}

void Tween::Complete() {
    if (auto* f = TweenFacility::Current()) f->CompleteNow(slot_, serial_, true);
}

void Tween::Pause() {
    auto* f = TweenFacility::Current();
    if (auto* s = f ? f->Resolve(slot_, serial_) : nullptr) s->paused = true;
}

void Tween::Play() {
    auto* f = TweenFacility::Current();
    if (auto* s = f ? f->Resolve(slot_, serial_) : nullptr) s->paused = false;
}

bool Tween::IsActive() const {
    auto* f = TweenFacility::Current();
    return f && f->Resolve(slot_, serial_) != nullptr;
}

bool Tween::IsPlaying() const {
    auto* f = TweenFacility::Current();
    auto* s = f ? f->Resolve(slot_, serial_) : nullptr;
    return s && !s->paused;
}

// Length of a single loop, without delay or repeats. For a sequence it is the timeline built so
// far, and for a dead handle 0.
float Tween::Duration() const {
    auto* f = TweenFacility::Current();
    auto* s = f ? f->Resolve(slot_, serial_) : nullptr;
    return s ? s->duration : 0.0f;
}

// Time played over all loops, not counting the delay: 1.25 means a quarter into the second loop
// when the duration is 1.
float Tween::Elapsed() const {
    auto* f = TweenFacility::Current();
    auto* s = f ? f->Resolve(slot_, serial_) : nullptr;
    return s ? static_cast<float>(s->pos) : 0.0f;
}

// --- sequence ---------------------------------------------------------------------------------------

namespace {
// The sequence behind a handle, when items may still be added.
TweenFacility::Slot* OpenSequence(uint32_t slot, uint32_t serial) {
    auto* s = Editable(slot, serial, "Sequence");
    if (s && s->kind != TweenFacility::Kind::Sequence) return nullptr;
    return s;
}

// Takes a tween into a sequence; returns its span (delay + all loops), or -1 when it cannot join.
float Adopt(TweenFacility& f, uint32_t seqSlot, uint32_t slot, uint32_t serial) {
    auto* child = f.Resolve(slot, serial);
    if (!child) return -1;
    // A stepped tween is refused because it already runs on its own clock, and a sequence cannot
    // contain itself.
    if (child->inSequence || child->stepped || slot == seqSlot) {
        Log::Warning("Sequence: a tween can join one sequence only, before it has started");
        return -1;
    }
    if (child->loops < 0) {
        Log::Warning("Sequence: an endless tween plays one loop inside a sequence");
        child->loops = 1;
    }
    child->inSequence = true;
    // With a delay of 0.5 and two loops of 1 second this gives 2.5. The span is measured once,
    // here, so the child's delay and loops have to be set before it is added.
    return child->delay + child->duration * static_cast<float>(child->loops);
}
}  // namespace

Sequence& Sequence::Insert(float atSeconds, Tween t) {
    auto* f = TweenFacility::Current();
    auto* s = OpenSequence(slot_, serial_);
    if (!f || !s) return *this;
    float span = Adopt(*f, slot_, t.slot_, t.serial_);
    if (span < 0) return *this;
    s = f->Resolve(slot_, serial_);
    atSeconds = std::max(0.0f, atSeconds);
    s->items.push_back({t.slot_, t.serial_, atSeconds, {}});
    // Join reads this. Intervals and callbacks leave it alone, so a Join after them still lines up
    // with the last tween placed.
    s->lastPlaced = atSeconds;
    s->duration = std::max(s->duration, atSeconds + span);
    return *this;
}

// Puts the tween at the current end. Appending 1 second and then 0.5 places the second at 1 and
// ends at 1.5; joining a 2 second tween then starts it at 1 as well and moves the end to 3.
Sequence& Sequence::Append(Tween t) {
    auto* s = OpenSequence(slot_, serial_);
    return s ? Insert(s->duration, t) : *this;
}

Sequence& Sequence::Join(Tween t) {
    auto* s = OpenSequence(slot_, serial_);
    return s ? Insert(s->lastPlaced, t) : *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    // A pause has no item of its own. It moves the end, and the next Append starts from there.
    if (auto* s = OpenSequence(slot_, serial_)) s->duration += std::max(0.0f, seconds);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    auto* s = OpenSequence(slot_, serial_);
    return s ? InsertCallback(s->duration, std::move(fn)) : *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> fn) {
    if (auto* s = OpenSequence(slot_, serial_)) {
        atSeconds = std::max(0.0f, atSeconds);
        // Serial 0 marks the item as a callback. PlaceSequence and RewindItems test for it before
        // they try to resolve a child.
        s->items.push_back({0, 0, atSeconds, std::move(fn)});
        s->duration = std::max(s->duration, atSeconds);
    }
    return *this;
}

// --- transform and presentation tweens --------------------------------------------------------------

namespace {
using Kind = TweenFacility::Kind;

// Common base of the transform tweens. The link to the game object is more than a convenience: it
// sets the owner that TargetTransform checks before the stored pointer is used. The end value is
// kept in b, and the start is read later by Capture.
Tween MakeTransform(Kind kind, Transform& t, const Vector4& end, float duration, bool local) {
    auto& f = TweenFacility::Get();
    Tween tw = f.Make(kind, duration);
    tw.SetLink(&t.gameObject());
    auto* s = f.Find(tw);
    s->transform = &t;
    s->b = end;
    s->local = local;
    return tw;
}

// b holds the size and direction of the punch and not an end value, since the swing returns to the
// start. Elasticity travels in c.x, where Apply reads it.
Tween MakePunch(Kind kind, Transform& t, const Vector3& punch, float duration, int vibrato,
                float elasticity) {
    Tween tw = MakeTransform(kind, t, ToV4(punch), duration, true);
    auto* s = TweenFacility::Get().Find(tw);
    s->vibrato = vibrato;
    s->c.x = elasticity;
    return tw;
}

Tween MakeShake(Kind kind, Transform& t, float duration, const Vector3& strength, int vibrato,
                float randomness) {
    // Strength per axis goes in the first three parts of b and the randomness in degrees in the
    // fourth, as ShakeOffset expects.
    Tween tw = MakeTransform(kind, t, Vector4(strength, randomness), duration, true);
    auto* s = TweenFacility::Get().Find(tw);
    s->vibrato = std::max(1, vibrato);
    return tw;
}

Tween MakeJump(Transform& t, const Vector3& to, float power, int jumps, float duration, bool local) {
    Tween tw = MakeTransform(Kind::Jump, t, ToV4(to), duration, local);
    auto* s = TweenFacility::Get().Find(tw);
    s->c.x = power;
    // At least one hop, because Apply multiplies the progress by this number and 0 would leave a
    // flat slide.
    s->c.y = static_cast<float>(std::max(1, jumps));
    return tw;
}

Tween MakeAxis(Transform& t, int axis, float to, float duration) {
    Tween tw = MakeTransform(Kind::MoveAxis, t, Vector4(to, 0, 0, 0), duration, false);
    // The axis is stored as a float and cast back to an index when used; 0, 1 and 2 survive that
    // exactly.
    TweenFacility::Get().Find(tw)->c.x = static_cast<float>(axis);
    return tw;
}

// FastBeyond360 keeps the angles as numbers, so going from 0 to 720 makes two full turns. Other
// modes turn them into a quaternion, where 720 equals no turn and 270 is reached by going 90 the
// other way.
Tween MakeEuler(Transform& t, const Vector3& euler, float duration, RotateMode mode, bool local) {
    if (mode == RotateMode::FastBeyond360)
        return MakeTransform(Kind::RotateEuler, t, ToV4(euler), duration, local);
    return MakeTransform(Kind::Rotate, t, ToV4(EulerDegrees(euler.x, euler.y, euler.z)), duration, local);
}

// The lambdas hold a raw pointer to c. The link makes that workable: MoveTo checks it before a
// value is read or written, so the tween ends once the object is destroyed. Only alpha is written,
// which leaves the other channels to other code.
template <class C>
Tween FadeOf(C* c, Color C::*field, float toAlpha, float duration) {
    if (!c) return {};
    Tween tw = TweenFacility::To([c, field] { return (c->*field).a; },
                                 [c, field](float a) { (c->*field).a = a; }, toAlpha, duration);
    return tw.SetLink(c);
}

// Blends all four channels, alpha included, so running it together with a fade on the same field
// makes both write alpha.
template <class C>
Tween ColorOf(C* c, Color C::*field, const Color& to, float duration) {
    if (!c) return {};
    Tween tw = TweenFacility::To([c, field] { return c->*field; },
                                 [c, field](const Color& v) { c->*field = v; }, to, duration);
    return tw.SetLink(c);
}
}  // namespace

Tween DOMove(Transform& t, const Vector3& to, float duration) {
    return MakeTransform(Kind::Move, t, ToV4(to), duration, false);
}
Tween DOLocalMove(Transform& t, const Vector3& to, float duration) {
    return MakeTransform(Kind::Move, t, ToV4(to), duration, true);
}
Tween DOMoveX(Transform& t, float to, float duration) {
    return MakeAxis(t, 0, to, duration);
}
Tween DOMoveY(Transform& t, float to, float duration) {
    return MakeAxis(t, 1, to, duration);
}
Tween DOMoveZ(Transform& t, float to, float duration) {
    return MakeAxis(t, 2, to, duration);
}
Tween DORotate(Transform& t, const Vector3& eulerDegrees, float duration, RotateMode mode) {
    return MakeEuler(t, eulerDegrees, duration, mode, false);
}
Tween DOLocalRotate(Transform& t, const Vector3& eulerDegrees, float duration, RotateMode mode) {
    return MakeEuler(t, eulerDegrees, duration, mode, true);
}
Tween DORotateQuaternion(Transform& t, const Quaternion& to, float duration) {
    return MakeTransform(Kind::Rotate, t, ToV4(to), duration, false);
}
Tween DOLocalRotateQuaternion(Transform& t, const Quaternion& to, float duration) {
    return MakeTransform(Kind::Rotate, t, ToV4(to), duration, true);
}
// Works on the local scale, as Capture and Apply do for this kind whatever the local flag says.
Tween DOScale(Transform& t, const Vector3& to, float duration) {
    return MakeTransform(Kind::Scale, t, ToV4(to), duration, true);
}
Tween DOScale(Transform& t, float to, float duration) {
    return DOScale(t, Vector3(to), duration);
}
Tween DOPunchPosition(Transform& t, const Vector3& punch, float duration, int vibrato, float elasticity) {
    return MakePunch(Kind::PunchPosition, t, punch, duration, vibrato, elasticity);
}
Tween DOPunchScale(Transform& t, const Vector3& punch, float duration, int vibrato, float elasticity) {
    return MakePunch(Kind::PunchScale, t, punch, duration, vibrato, elasticity);
}
Tween DOPunchRotation(Transform& t, const Vector3& punchDegrees, float duration, int vibrato,
                      float elasticity) {
    return MakePunch(Kind::PunchRotation, t, punchDegrees, duration, vibrato, elasticity);
}
Tween DOJump(Transform& t, const Vector3& to, float jumpPower, int numJumps, float duration) {
    return MakeJump(t, to, jumpPower, numJumps, duration, false);
}
Tween DOLocalJump(Transform& t, const Vector3& to, float jumpPower, int numJumps, float duration) {
    return MakeJump(t, to, jumpPower, numJumps, duration, true);
}
Tween DOShakePosition(Transform& t, float duration, const Vector3& strength, int vibrato, float randomness) {
    return MakeShake(Kind::ShakePosition, t, duration, strength, vibrato, randomness);
}
Tween DOShakeRotation(Transform& t, float duration, const Vector3& strengthDegrees, int vibrato,
                      float randomness) {
    return MakeShake(Kind::ShakeRotation, t, duration, strengthDegrees, vibrato, randomness);
}

// The material is fetched on each read and write rather than held by the tween. A null renderer
// makes no tween and returns a default handle.
Tween DOFade(Renderer* r, float toAlpha, float duration) {
    if (!r) return {};
    Tween tw = TweenFacility::To([r] { return r->material().color.a; },
                                 [r](float a) { r->material().color.a = a; }, toAlpha, duration);
    return tw.SetLink(r);
}
Tween DOColor(Renderer* r, const Color& to, float duration) {
    if (!r) return {};
    Tween tw = TweenFacility::To([r] { return r->material().color; },
                                 [r](const Color& c) { r->material().color = c; }, to, duration);
    return tw.SetLink(r);
}
Tween DOFade(SpriteRenderer* r, float toAlpha, float duration) {
    return FadeOf(r, &SpriteRenderer::color, toAlpha, duration);
}
Tween DOColor(SpriteRenderer* r, const Color& to, float duration) {
    return ColorOf(r, &SpriteRenderer::color, to, duration);
}
Tween DOFade(TextLabel* label, float toAlpha, float duration) {
    return FadeOf(label, &TextLabel::color, toAlpha, duration);
}
Tween DOColor(TextLabel* label, const Color& to, float duration) {
    return ColorOf(label, &TextLabel::color, to, duration);
}

}  // namespace lf
