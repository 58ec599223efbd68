// Evaluation, automatic tangents and JSON mapping of ValueCurve.
#include "platform/ValueCurve.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"

namespace lf {
namespace {

bool ByTime(const Keyframe& a, const Keyframe& b) {
    return a.time < b.time;
}

// Keys at the same time have no defined slope; 0 stands in rather than a division by zero.
float Slope(const Keyframe& a, const Keyframe& b) {
    const float dt = b.time - a.time;
    return dt > 0 ? (b.value - a.value) / dt : 0.0f;
}

// Tangents for keys[i] from its neighbours; `setIn`/`setOut` say which of the two to write.
void AutoTangent(std::vector<Keyframe>& keys, size_t i, ValueCurve::TangentMode mode, bool setIn,
                 bool setOut) {
    const size_t n = keys.size();
    float in = 0, out = 0;
    if (mode == ValueCurve::TangentMode::Linear) {
        // An end key has one neighbour, so its other side copies that slope: for keys (0, 0) and
        // (2, 4) all four tangents are 2. A lone key gets 0 for both.
        const bool hasPrev = i > 0, hasNext = i + 1 < n;
        if (hasPrev) in = Slope(keys[i - 1], keys[i]);
        if (hasNext) out = Slope(keys[i], keys[i + 1]);
        if (!hasPrev) in = out;
        if (!hasNext) out = in;
    } else if (i > 0 && i + 1 < n) {
        const float d0 = Slope(keys[i - 1], keys[i]);
        const float d1 = Slope(keys[i], keys[i + 1]);
        float m = 0;
        // Opposite or zero slopes: the key is a peak, a valley or on a plateau; a flat tangent keeps the
        // curve from overshooting it.
        if (d0 * d1 > 0) {
            const float span = keys[i + 1].time - keys[i - 1].time;
            m = span > 0 ? (keys[i + 1].value - keys[i - 1].value) / span : 0.0f;
            // Within 3x the smaller neighbouring slope a Hermite segment stays monotone (Fritsch-Carlson).
            const float limit = 3.0f * std::min(std::fabs(d0), std::fabs(d1));
            // For keys (0, 0), (1, 1), (2, 10) the middle slopes are 1 and 9; the slope across
            // both is 10 / 2 = 5, and the limit 3 * 1 cuts it to 3.
            m = std::clamp(m, -limit, limit);
        }
        in = out = m;
    }
    if (setIn) keys[i].inTangent = in;
    if (setOut) keys[i].outTangent = out;
}

// A missing mode counts as success and leaves `mode` as the caller set it. An unknown one leaves
// it alone too, so the fallback named in the warning holds only because ReadJson() starts from
// Smooth.
bool ParseMode(const Json& j, ValueCurve::TangentMode& mode, JsonReadContext& ctx) {
    const Json* m = j.Find("mode");
    if (!m) return true;
    JsonReadContext::Scope scope(ctx, "mode");
    const std::string s = m->AsString();
    if (s == "linear") {
        mode = ValueCurve::TangentMode::Linear;
    } else if (s == "smooth") {
        mode = ValueCurve::TangentMode::Smooth;
    } else {
        ctx.Warn("expected \"linear\" or \"smooth\"; using \"smooth\"");
        return false;
    }
    return true;
}

}  // namespace

ValueCurve::ValueCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(), ByTime);
}

ValueCurve ValueCurve::Constant(float value) {
    return ValueCurve({Keyframe{0, value, 0, 0}});
}

ValueCurve ValueCurve::Linear(float t0, float v0, float t1, float v1) {
    const Vector2 points[] = {{t0, v0}, {t1, v1}};
    return FromPoints(points, TangentMode::Linear);
}

// With both tangents 0 only the value terms remain. For t0 < t1 that is v0 + (v1 - v0) * (3s^2 -
// 2s^3), so a quarter of the time covers 0.15625 of the change.
ValueCurve ValueCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return ValueCurve({Keyframe{t0, v0, 0, 0}, Keyframe{t1, v1, 0, 0}});
}

ValueCurve ValueCurve::FromPoints(std::span<const Vector2> points, TangentMode mode) {
    std::vector<Keyframe> keys;
    keys.reserve(points.size());
    for (const Vector2& p : points) keys.push_back(Keyframe{p.x, p.y, 0, 0});
    // The constructor sorts before tangents are chosen, because AutoTangent() takes neighbours by
    // index.
    ValueCurve curve(std::move(keys));
    curve.SetAutoTangents(mode);
    return curve;
}

void ValueCurve::SetAutoTangents(TangentMode mode) {
    for (size_t i = 0; i < keys_.size(); ++i) AutoTangent(keys_, i, mode, true, true);
}

// The new key's tangents are stored as given and its neighbours keep theirs; SetAutoTangents() has
// to be called separately to refit the slopes.
void ValueCurve::AddKey(const Keyframe& key) {
    keys_.insert(std::upper_bound(keys_.begin(), keys_.end(), key, ByTime), key);
}

float ValueCurve::Evaluate(float t) const {
    if (keys_.empty()) return 0;
    const Keyframe& first = keys_.front();
    const Keyframe& last = keys_.back();
    if (!(t > first.time)) return first.value;  // also NaN
    if (t >= last.time) return last.value;

    // keys_[i] is the first key after t, so keys_[i - 1].time <= t < keys_[i].time and dt > 0.
    const auto it = std::upper_bound(keys_.begin(), keys_.end(), t,
                                     [](float time, const Keyframe& k) { return time < k.time; });
    // Where two inner keys share a time, t just below it ends at the earlier key and t equal to it
    // starts from the later one, so the curve jumps there.
    const Keyframe& k0 = *(it - 1);
    const Keyframe& k1 = *it;
    // An infinite tangent times a zero basis weight would give NaN, so a step is handled apart:
    // the segment holds k0's value until t reaches k1.time.
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;

    const float dt = k1.time - k0.time;
    const float s = (t - k0.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    // Tangents are slopes per unit of time while s runs from 0 to 1, so they are scaled by dt. For
    // (0, 0) to (2, 4) with both tangents 2, t = 1 gives s = 0.5 and 0.125 * 2 * 2 + 0.5 * 4 -
    // 0.125 * 2 * 2 = 2.
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

// False means something was wrong, not that nothing was read: after skipped keys or a bad mode the
// curve is still replaced by what could be used. An empty list, or one whose keys were all
// skipped, leaves a curve with no keys.
bool ValueCurve::ReadJson(const Json& j, JsonReadContext& ctx) {
    if (!j.IsObject()) {
        ctx.WarnType("an object with \"keys\"", j);
        return false;
    }
    const Json* keysJson = j.Find("keys");
    if (!keysJson || !keysJson->IsArray()) {
        JsonReadContext::Scope scope(ctx, "keys");
        ctx.Warn(keysJson ? fmt::format("expected an array, found {}; the curve is unchanged",
                                        Json::TypeName(keysJson->type()))
                          : std::string("missing; the curve is unchanged"));
        return false;
    }
    TangentMode mode = TangentMode::Smooth;
    bool ok = ParseMode(j, mode, ctx);

    // Keys read from the file, with a note of which tangents still have to be chosen.
    struct Pending {
        Keyframe key;
        bool autoIn, autoOut;
    };
    std::vector<Pending> pending;
    pending.reserve(keysJson->size());
    JsonReadContext::Scope keysScope(ctx, "keys");
    size_t index = 0;
    for (const Json& k : keysJson->Items()) {
        // The index also counts skipped keys, so it stays the key's position in the document.
        JsonReadContext::Scope scope(ctx, index++);
        if (k.IsArray()) {
            const size_t n = k.size();
            bool numbers = n == 2 || n == 4;
            for (const Json& x : k.Items()) numbers = numbers && x.IsNumber();
            if (!numbers) {
                ctx.Warn("a key must be [time, value] or [time, value, inTangent, outTangent]; key skipped");
                ok = false;
                continue;
            }
            Pending p{{static_cast<float>(k[0].AsFloat()), static_cast<float>(k[1].AsFloat()), 0, 0},
                      n == 2,
                      n == 2};
            if (n == 4) {
                p.key.inTangent = static_cast<float>(k[2].AsFloat());
                p.key.outTangent = static_cast<float>(k[3].AsFloat());
            }
            pending.push_back(p);
        } else if (k.IsObject()) {
            const Json* time = k.Find("time");
            const Json* value = k.Find("value");
            if (!time || !time->IsNumber() || !value || !value->IsNumber()) {
                ctx.Warn("a key needs the numbers \"time\" and \"value\"; key skipped");
                ok = false;
                continue;
            }
            Pending p{{static_cast<float>(time->AsFloat()), static_cast<float>(value->AsFloat()), 0, 0},
                      true,
                      true};
            p.autoIn = !k.Contains("inTangent");
            p.autoOut = !k.Contains("outTangent");
            // JsonRead comes before `ok` in the &&, so the tangent is still read after an earlier
            // failure.
            if (!p.autoIn) ok = JsonRead(k, "inTangent", p.key.inTangent, &ctx) && ok;
            if (!p.autoOut) ok = JsonRead(k, "outTangent", p.key.outTangent, &ctx) && ok;
            pending.push_back(p);
        } else {
            ctx.WarnType("a key ([time, value] or an object)", k);
            ok = false;
        }
    }

    // Sorting the pending records rather than bare keys keeps each key's auto flags beside it, so
    // pending[i] and keys[i] match below.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Pending& a, const Pending& b) { return a.key.time < b.key.time; });
    std::vector<Keyframe> keys;
    keys.reserve(pending.size());
    for (const Pending& p : pending) keys.push_back(p.key);
    // Runs once all keys are in order, since the slopes need both neighbours. A tangent given in
    // the document is kept; only the missing side is written.
    for (size_t i = 0; i < keys.size(); ++i)
        if (pending[i].autoIn || pending[i].autoOut)
            AutoTangent(keys, i, mode, pending[i].autoIn, pending[i].autoOut);
    keys_ = std::move(keys);
    return ok;
}

// No mode is written: with both tangents present on each key, reading has none left to choose.
Json ValueCurve::ToJson() const {
    Json keys = Json::Array();
    for (const Keyframe& k : keys_) {
        keys.Push(Json::Object()
                      .Set("time", k.time)
                      .Set("value", k.value)
                      .Set("inTangent", k.inTangent)
                      .Set("outTangent", k.outTangent));
    }
    return Json::Object().Set("keys", std::move(keys));
}

}  // namespace lf
