// Value animation ("tweens"): moves, rotations, scales, punches, jumps, shakes, fades, generic values
// and delayed calls, with easing, loops, sequences and completion callbacks.
//
//   DOMove(transform(), target, 0.5f).SetEase(Ease::OutQuad).OnComplete([this] { Arrived(); });
//   auto seq = TweenFacility::Sequence();
//   seq.Append(DOScale(t, 1.2f, 0.1f)).Append(DOScale(t, 1.0f, 0.1f)).AppendCallback([] { ... });
//
// The facility is an engine service stepped once per frame in the tween phase (after LateUpdate and the
// end-of-frame routines, so tweens see the targets the game set this frame). A tween made during a
// frame is first stepped on the next frame, so its elapsed time always equals the game time since it
// was made. Tweens run on scaled time unless SetUpdate(true) is given.
//
// Handles (`Tween`, `Sequence`) are small values checked by generation: once a tween is over or killed
// its handle is inert (every call on it does nothing, IsActive is false), even when its slot has been
// reused. A tween bound to a target (the object of a transform tween, the component of a fade) is
// killed silently, without its OnComplete, once that target is destroyed.
//
// Storage is preallocated in chunks and slots are reused, so stepping makes no heap allocation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Random.h"

namespace lf {

class GameObject;
class Transform;
class Renderer;
class SpriteRenderer;
class TextLabel;
class ValueCurve;

enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InBack,
    OutBack,
    InOutBack,
    InCirc,
    OutCirc,
    InOutCirc,
    InBounce,
    OutBounce,
    InOutBounce,
    Custom,  // set through SetEase(function) or SetEase(ValueCurve)
};

// The eased value of t in [0, 1] (t is clamped). Back and bounce curves leave [0, 1] on the way.
float EaseValue(Ease ease, float t);

enum class LoopType : uint8_t {
    Restart,  // every loop plays from the start value again
    Yoyo,     // every other loop plays backwards
};

// How an Euler-angle rotation travels.
enum class RotateMode : uint8_t {
    Fast,           // the shortest way to the end orientation (quaternion interpolation)
    FastBeyond360,  // the Euler angles themselves are interpolated, so +360 spins a full turn
};

class Tween {
public:
    Tween() = default;

    // Options: call them in the frame the tween is made, before its first step. Tweens ease OutQuad
    // unless told otherwise (sequences and delayed calls run linearly).
    Tween& SetDelay(float seconds);
    // loops = -1 repeats for ever; 1 (the default) plays once.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // true: runs on unscaled time (keeps going while the time scale is 0).
    Tween& SetUpdate(bool unscaledTime);
    Tween& SetEase(Ease ease);
    Tween& SetEase(std::function<float(float)> curve);
    Tween& SetEase(const ValueCurve& curve);  // copied: the curve maps 0..1 to the eased progress
    // Binds the tween to an object: once it is destroyed the tween is killed silently.
    Tween& SetLink(const Object* target);
    Tween& OnComplete(std::function<void()> fn);
    // Called after every step that changed the value.
    Tween& OnUpdate(std::function<void()> fn);

    // Stops the tween; with complete, jumps to its end and fires OnComplete first.
    void Kill(bool complete = false);
    // Jumps to the end (of the last loop; of the current loop for endless loops), fires OnComplete
    // and ends the tween.
    void Complete();
    void Pause();
    void Play();

    bool IsActive() const;   // made and not yet over or killed
    bool IsPlaying() const;  // active and not paused (a tween waiting out its delay is playing)
    // One loop's length in seconds, without the delay.
    float Duration() const;
    // Seconds played so far since the delay ended (all loops).
    float Elapsed() const;

    explicit operator bool() const { return IsActive(); }
    friend bool operator==(const Tween&, const Tween&) = default;

protected:
    friend class TweenFacility;
    friend class Sequence;
    Tween(uint32_t slot, uint32_t serial) : slot_(slot), serial_(serial) {}
    uint32_t slot_ = 0;
    uint32_t serial_ = 0;  // 0 never names a tween
};

// A timeline of tweens and callbacks played as one tween. Items are placed when added: Append at the
// current end, Join at the start of the last placed item, Insert at a given time. A tween joins one
// sequence, before it has started; from then on the sequence plays it (its own delay counts as part of
// its place, its time scale and pause are the sequence's). Callbacks fire when the timeline passes them
// going forwards; a yoyo pass plays the items backwards without callbacks.
class Sequence : public Tween {
public:
    Sequence() = default;
    Sequence& Append(Tween t);
    Sequence& Join(Tween t);
    Sequence& Insert(float atSeconds, Tween t);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(float atSeconds, std::function<void()> fn);

private:
    friend class TweenFacility;
    using Tween::Tween;
};

// --- creating tweens ------------------------------------------------------------------------------
// Transform tweens are bound to the transform's object. Move, rotate and scale capture their start
// value when they start (after the delay).
Tween DOMove(Transform& t, const Vector3& to, float duration);
Tween DOLocalMove(Transform& t, const Vector3& to, float duration);
Tween DOMoveX(Transform& t, float to, float duration);
Tween DOMoveY(Transform& t, float to, float duration);
Tween DOMoveZ(Transform& t, float to, float duration);
Tween DORotate(Transform& t, const Vector3& eulerDegrees, float duration, RotateMode mode = RotateMode::Fast);
Tween DOLocalRotate(Transform& t, const Vector3& eulerDegrees, float duration,
                    RotateMode mode = RotateMode::Fast);
Tween DORotateQuaternion(Transform& t, const Quaternion& to, float duration);
Tween DOLocalRotateQuaternion(Transform& t, const Quaternion& to, float duration);
Tween DOScale(Transform& t, const Vector3& to, float duration);  // local scale
Tween DOScale(Transform& t, float to, float duration);
// Punches swing the local value towards start + punch and back, `vibrato` half-swings over the
// duration with a linear decay, ending exactly at the start. elasticity 0..1: how far the swings
// go back past the start (0 = never past it, 1 = as far as forwards).
Tween DOPunchPosition(Transform& t, const Vector3& punch, float duration, int vibrato = 10,
                      float elasticity = 1);
Tween DOPunchScale(Transform& t, const Vector3& punch, float duration, int vibrato = 10,
                   float elasticity = 1);
Tween DOPunchRotation(Transform& t, const Vector3& punchDegrees, float duration, int vibrato = 10,
                      float elasticity = 1);
// Moves to `to` (the ease acts on the horizontal travel) while hopping numJumps times, each hop
// peaking jumpPower above the straight path.
Tween DOJump(Transform& t, const Vector3& to, float jumpPower, int numJumps, float duration);
Tween DOLocalJump(Transform& t, const Vector3& to, float jumpPower, int numJumps, float duration);
// Shakes the local position / local Euler angles around the start with a decaying strength:
// `vibrato` new random offsets per second, each turned at most `randomness` degrees away from the
// reverse of the previous one. Ends at the start value.
Tween DOShakePosition(Transform& t, float duration, const Vector3& strength, int vibrato = 10,
                      float randomness = 90);
Tween DOShakeRotation(Transform& t, float duration, const Vector3& strengthDegrees, int vibrato = 10,
                      float randomness = 90);
// Colour and alpha of presentation components (bound to the component). A renderer's own material
// is changed (see Renderer::material()).
Tween DOFade(Renderer* r, float toAlpha, float duration);
Tween DOColor(Renderer* r, const Color& to, float duration);
Tween DOFade(SpriteRenderer* r, float toAlpha, float duration);
Tween DOColor(SpriteRenderer* r, const Color& to, float duration);
Tween DOFade(TextLabel* label, float toAlpha, float duration);
Tween DOColor(TextLabel* label, const Color& to, float duration);

class TweenFacility {
public:
    TweenFacility();
    ~TweenFacility();
    TweenFacility(const TweenFacility&) = delete;
    TweenFacility& operator=(const TweenFacility&) = delete;
    friend class Tween;
    friend class lf::Sequence;

    // The engine's facility (made on first use; a fresh engine gets a fresh one).
    static TweenFacility& Get();
    // The facility if one exists, else null (handles use this, so a stale handle makes nothing).
    static TweenFacility* Current() { return current_; }

    // Generic tweens of a value read by getter and written by setter. The start is read when the
    // tween starts. Bind them to their owner with SetLink.
    static Tween To(std::function<float()> getter, std::function<void(float)> setter, float to,
                    float duration);
    static Tween To(std::function<Vector3()> getter, std::function<void(const Vector3&)> setter,
                    const Vector3& to, float duration);
    static Tween To(std::function<Color()> getter, std::function<void(const Color&)> setter, const Color& to,
                    float duration);
    // A value animated from `from` to `to`, handed to onValue at every step.
    static Tween Float(float from, float to, float duration, std::function<void(float)> onValue);
    // Calls fn after `seconds` (scaled unless SetUpdate(true)); a tween like any other.
    static Tween DelayedCall(float seconds, std::function<void()> fn, bool unscaledTime = false);
    static lf::Sequence Sequence();

    // Kills every tween bound to target (the object itself, or one of its components when target is
    // a game object). Returns how many were killed.
    static int KillAll(const Object* target, bool complete = false);
    static int KillAll(Transform& target, bool complete = false);
    // Kills everything.
    static void KillAll();
    // True while a tween bound to target (or to one of its components) runs.
    static bool IsTweening(const Object* target);

    // Running tweens (top level, sequences count as one).
    size_t ActiveCount() const;

    // Steps every tween by this frame's time. The engine calls it from the tween phase.
    void Step(float scaledDt, float unscaledDt);

public:
    // Implementation types, public so the free creation functions in Tween.cpp can fill them.
    enum class Kind : uint8_t {
        None,
        Move,         // a = start, b = end; world or local
        MoveAxis,     // one axis (param.x) of the world position
        Rotate,       // quaternion slerp; a, b hold quaternions as (x, y, z, w)
        RotateEuler,  // Euler angles interpolated
        Scale,
        PunchPosition,
        PunchScale,
        PunchRotation,
        Jump,
        ShakePosition,
        ShakeRotation,
        Float,
        Vec3,
        Col,
        Callback,  // a delayed call: nothing to animate
        Sequence,
    };
    struct Item {
        uint32_t slot = 0;
        uint32_t serial = 0;  // 0: a callback item
        float at = 0;
        std::function<void()> callback;
    };
    struct Slot {
        uint32_t serial = 0;
        Kind kind = Kind::None;
        bool alive = false;
        bool local = false;
        bool started = false;  // start value captured
        bool completeFired = false;
        bool paused = false;
        bool unscaled = false;
        bool inSequence = false;  // stepped by its sequence, not by the facility
        bool stepped = false;     // has had a step (options are locked)
        bool linked = false;      // link must stay alive
        Ease ease = Ease::OutQuad;
        LoopType loopType = LoopType::Restart;
        int loops = 1;
        int loop = 0;  // current loop index
        int vibrato = 10;
        uint64_t madeFrame = 0;
        float duration = 0;
        float delay = 0;
        float delayLeft = 0;
        double pos = 0;                  // seconds played since the delay ended
        float seqTime = -1;              // sequences: time reached inside the current loop
        Vector4 a{0}, b{0}, c{0}, d{0};  // start, end, parameters, shake state
        Ref<Object> link;
        Ref<GameObject> owner;           // for KillAll(gameObject)
        Transform* transform = nullptr;  // valid while owner lives
        std::function<float(float)> easeFn;
        std::function<float()> getF;
        std::function<void(float)> setF;
        std::function<Vector3()> getV;
        std::function<void(const Vector3&)> setV;
        std::function<Color()> getC;
        std::function<void(const Color&)> setC;
        std::function<void()> onComplete;
        std::function<void()> onUpdate;
        std::vector<Item> items;  // sequences
        float lastPlaced = 0;     // sequences: start of the last placed item (for Join)
    };

    // Used by the creation functions: a fresh slot for a tween of this kind.
    Tween Make(Kind kind, float duration);
    Slot* Find(const Tween& t) { return Resolve(t.slot_, t.serial_); }
    Slot* Resolve(uint32_t slot, uint32_t serial);
    const Slot* Resolve(uint32_t slot, uint32_t serial) const;
    Slot& At(uint32_t slot) { return chunks_[slot >> kChunkBits][slot & (kChunkSize - 1)]; }
    const Slot& At(uint32_t slot) const { return chunks_[slot >> kChunkBits][slot & (kChunkSize - 1)]; }

private:
    static constexpr uint32_t kChunkBits = 8;
    static constexpr uint32_t kChunkSize = 1u << kChunkBits;

    uint32_t Allocate();
    void Release(uint32_t slot);  // ends the tween now; the slot is recycled when no step is running
    void Uncount(Slot& s);        // drops the slot from its target's and owner's tween counts
    void FlushReleased();
    bool LinkAlive(const Slot& s) const;
    double TotalTime(const Slot& s) const;  // -1: endless
    // Moves a tween (and, for sequences, its items) to `pos` seconds after its delay.
    // Returns false when the tween died on the way (a callback killed it or its target is gone).
    bool MoveTo(uint32_t slot, uint32_t serial, double pos, bool fireCallbacks);
    bool ApplyLoop(uint32_t slot, uint32_t serial, int loop, double local, bool fireCallbacks);
    void Capture(Slot& s);
    void Apply(Slot& s, float eased, float raw);
    bool PlaceSequence(uint32_t slot, uint32_t serial, float time, bool forward, bool fireCallbacks);
    void RewindItems(uint32_t slot, uint32_t serial);
    void CompleteNow(uint32_t slot, uint32_t serial, bool fireCallback);
    void KillTree(uint32_t slot);
    Vector3 ShakeOffset(Slot& s, float raw);

    std::vector<std::unique_ptr<Slot[]>> chunks_;
    std::vector<uint32_t> free_;
    std::vector<uint32_t> released_;
    // Released slots whose entry in active_ may still stand: reused only after the next step has
    // dropped it, or the tween made in the slot would be stepped at both places, twice a frame.
    std::vector<uint32_t> unlisted_;
    std::vector<uint32_t> active_;  // top-level tweens in creation order
    uint32_t slotCount_ = 0;
    int busy_ = 0;  // > 0 while stepping or firing callbacks: released slots wait
    int hookId_ = 0;
    RandomGenerator random_;
    static inline TweenFacility* current_ = nullptr;
    static inline uint32_t nextSerial_ = 1;  // process-wide, so a handle never matches a later engine's tween
};

}  // namespace lf
