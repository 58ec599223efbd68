// ValueCurve: the designer-edited curve that maps a float to a float (tuning records use it for weights
// over a ratio, fade-outs and the like). Keys are evaluated with cubic Hermite segments, as designers
// know them from curve editors; before the first key and after the last the curve holds their value.
#pragma once

#include <span>
#include <vector>

#include "platform/Json.h"
#include "platform/Math.h"

namespace lf {

// One key: at `time` the curve passes through `value`; the tangents are slopes (value per unit of time)
// arriving at the key and leaving it. An infinite tangent makes the segment on that side a step.
struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

class ValueCurve {
public:
    // How tangents are chosen for keys given only by (time, value).
    //   Linear: straight segments between keys.
    //   Smooth: Catmull-Rom slopes limited so the curve never overshoots its keys (a key that is a local
    //           peak or valley, and the first and last keys, get flat tangents).
    enum class TangentMode { Linear, Smooth };

    ValueCurve() = default;                           // no keys: evaluates to 0 everywhere
    explicit ValueCurve(std::vector<Keyframe> keys);  // keys are put in time order (stable)

    static ValueCurve Constant(float value);
    static ValueCurve Linear(float t0, float v0, float t1, float v1);
    static ValueCurve EaseInOut(float t0, float v0, float t1, float v1);  // flat at both ends
    // Keys through the (time, value) points, in time order, with tangents by `mode`.
    static ValueCurve FromPoints(std::span<const Vector2> points, TangentMode mode);

    float Evaluate(float t) const;
    float operator()(float t) const { return Evaluate(t); }

    void AddKey(const Keyframe& key);  // keeps time order; after keys of the same time
    const std::vector<Keyframe>& Keys() const { return keys_; }
    bool Empty() const { return keys_.empty(); }

    // Recomputes the tangents of every key from the key values.
    void SetAutoTangents(TangentMode mode);

    // JSON forms (member "keys" is required):
    //   {"keys": [[t, v], …], "mode": "smooth"|"linear"}   tangents by mode (default "smooth");
    //                                                      [t, v, inTangent, outTangent] gives them.
    //   {"keys": [{"time": t, "value": v, "inTangent": a, "outTangent": b}, …]}
    //                                                      missing tangents are chosen by "mode" too.
    // A malformed key is skipped with a warning; a document without a usable "keys" list leaves the
    // curve unchanged. Write produces the object form with all four members.
    bool ReadJson(const Json& j, JsonReadContext& ctx);
    Json ToJson() const;

    friend bool operator==(const ValueCurve&, const ValueCurve&) = default;

private:
    std::vector<Keyframe> keys_;
};

template <>
struct JsonTraits<ValueCurve> {
    static bool Read(const Json& j, ValueCurve& out, JsonReadContext& ctx) { return out.ReadJson(j, ctx); }
    static Json Write(const ValueCurve& v) { return v.ToJson(); }
};

}  // namespace lf
