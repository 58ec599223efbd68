// Evaluation of ValueCurve (Hermite segments, ends, steps, automatic tangents) and its JSON forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/ValueCurve.h"

namespace lf {
namespace {

struct Sample {
    float t, expected;
};

void ExpectSamples(const ValueCurve& curve, const std::vector<Sample>& samples) {
    for (const Sample& s : samples) EXPECT_NEAR(curve.Evaluate(s.t), s.expected, 1e-5f) << "at t = " << s.t;
}

TEST(ValueCurveTest, EvaluatesHermiteSegmentsAndHoldsTheEnds) {
    ExpectSamples(ValueCurve(), {{-1, 0}, {0, 0}, {3, 0}});
    ExpectSamples(ValueCurve::Constant(2.5f), {{-10, 2.5f}, {0, 2.5f}, {10, 2.5f}});
    ExpectSamples(ValueCurve::Linear(0, 0, 2, 10), {{-1, 0}, {0, 0}, {0.5f, 2.5f}, {1, 5}, {2, 10}, {9, 10}});
    // Flat tangents: the smoothstep shape, 3s^2 - 2s^3.
    ExpectSamples(ValueCurve::EaseInOut(0, 0, 1, 1), {{0.25f, 0.15625f}, {0.5f, 0.5f}, {0.75f, 0.84375f}});
    // Explicit tangents over a segment of length 2: at the middle h10 = 1/8 and h11 = -1/8, so the value
    // is 1/8 * 2 * 1 + (-1/8) * 2 * (-1) = 0.5.
    ValueCurve bump({Keyframe{0, 0, 0, 1}, Keyframe{2, 0, -1, 0}});
    ExpectSamples(bump, {{1, 0.5f}, {0, 0}, {2, 0}});
    // Keys given out of order are sorted; the curve passes through every key.
    ValueCurve shuffled({Keyframe{2, 4, 0, 0}, Keyframe{0, 1, 0, 0}, Keyframe{1, -2, 0, 0}});
    ExpectSamples(shuffled, {{0, 1}, {1, -2}, {2, 4}, {-5, 1}, {5, 4}, {0.5f, -0.5f}});
    EXPECT_NEAR(shuffled(std::numeric_limits<float>::quiet_NaN()), 1, 0);  // NaN holds the first key
}

TEST(ValueCurveTest, InfiniteTangentMakesAStep) {
    const float inf = std::numeric_limits<float>::infinity();
    ValueCurve step({Keyframe{0, 1, 0, inf}, Keyframe{1, 5, 0, 0}});
    ExpectSamples(step, {{0, 1}, {0.5f, 1}, {0.999f, 1}, {1, 5}});
}

TEST(ValueCurveTest, KeysAtTheSameTimeMakeAJump) {
    ValueCurve jump = ValueCurve::FromPoints(std::vector<Vector2>{{0, 0}, {1, 1}, {1, 3}, {2, 3}},
                                             ValueCurve::TangentMode::Linear);
    ExpectSamples(jump, {{0.5f, 0.5f}, {0.999f, 0.999f}, {1, 3}, {1.5f, 3}});
    ValueCurve added;
    added.AddKey({1, 10, 0, 0});
    added.AddKey({0, 0, 0, 0});
    added.AddKey({1, 20, 0, 0});  // after the key of the same time
    ASSERT_EQ(added.Keys().size(), 3u);
    EXPECT_EQ(added.Keys()[1].value, 10);
    EXPECT_EQ(added.Keys()[2].value, 20);
}

TEST(ValueCurveTest, SmoothTangentsNeverOvershoot) {
    // A peak: flat at the top, so nothing rises above it.
    const std::vector<Vector2> peak = {{0, 0}, {1, 1}, {2, 0}};
    ValueCurve p = ValueCurve::FromPoints(peak, ValueCurve::TangentMode::Smooth);
    EXPECT_EQ(p.Keys()[1].inTangent, 0);
    // Rising points with a steep step in the middle: the curve rises all the way and stays between keys.
    const std::vector<Vector2> rising = {{0, 0}, {1, 0.1f}, {2, 5}, {3, 5.1f}, {4, 9}};
    ValueCurve r = ValueCurve::FromPoints(rising, ValueCurve::TangentMode::Smooth);
    float previous = -1;
    for (float t = 0; t <= 4.0f; t += 0.01f) {
        const float v = r.Evaluate(t);
        ASSERT_GE(v, previous - 1e-6f) << "falls at t = " << t;
        const int k = std::min(3, static_cast<int>(t));
        ASSERT_GE(v, rising[k].y - 1e-5f) << "below its keys at t = " << t;
        ASSERT_LE(v, rising[k + 1].y + 1e-5f) << "above its keys at t = " << t;
        previous = v;
    }
    for (const Vector2& key : rising) EXPECT_NEAR(r.Evaluate(key.x), key.y, 1e-6f);
    // The interior key of evenly spaced straight-line points keeps the line's slope.
    ValueCurve line =
        ValueCurve::FromPoints(std::vector<Vector2>{{0, 0}, {1, 2}, {2, 4}}, ValueCurve::TangentMode::Smooth);
    EXPECT_FLOAT_EQ(line.Keys()[1].outTangent, 2);
}

ValueCurve ReadCurve(const std::string& text, bool expectClean = true) {
    std::optional<Json> j = Json::Parse(text, "curve.json");
    EXPECT_TRUE(j.has_value()) << text;
    ValueCurve curve = ValueCurve::Constant(-99);  // a read that fails leaves this in place
    JsonReadContext ctx("curve.json");
    EXPECT_EQ(curve.ReadJson(j.value_or(Json()), ctx), expectClean) << text;
    return curve;
}

TEST(ValueCurveTest, ReadsTheJsonForms) {
    struct Case {
        const char* text;
        std::vector<Sample> samples;
    };
    const Case cases[] = {
        {R"({"keys": [[0, 0], [1, 10], [2, 10]], "mode": "linear"})", {{0.5f, 5}, {1.5f, 10}, {3, 10}}},
        // Default mode is smooth: flat ends, so the middle of a two-key curve is halfway and eased.
        {R"({"keys": [[0, 0], [1, 1]]})", {{0.5f, 0.5f}, {0.25f, 0.15625f}}},
        {R"({"keys": [[0, 0, 0, 1], [2, 0, -1, 0]]})", {{1, 0.5f}}},
        {R"({"keys": [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 1},
                      {"time": 2, "value": 0, "inTangent": -1, "outTangent": 0}]})",
         {{1, 0.5f}}},
        // Object keys without tangents get them from the mode.
        {R"({"mode": "linear", "keys": [{"time": 1, "value": 4}, {"time": 0, "value": 2}]})", {{0.5f, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectSamples(ReadCurve(c.text), c.samples);
    }
}

TEST(ValueCurveTest, BadJsonIsReportedAndSkipped) {
    LogCapture log;
    // A bad key is skipped; the others make the curve.
    ValueCurve partial =
        ReadCurve(R"({"keys": [[0, 0], "x", [1], [1, 2, 3], [2, 4]], "mode": "linear"})", false);
    EXPECT_EQ(partial.Keys().size(), 2u);
    ExpectSamples(partial, {{1, 2}});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "curve.json: \"keys[1]\""));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "keys[3]"));

    // Without a usable list the curve stays as it was.
    for (const char* text : {R"({"mode": "linear"})", R"({"keys": 3})", R"([[0, 1]])"}) {
        SCOPED_TRACE(text);
        ExpectSamples(ReadCurve(text, false), {{0, -99}});
    }
    log.Clear();
    ValueCurve unknownMode = ReadCurve(R"({"keys": [[0, 0], [1, 1]], "mode": "cubic"})", false);
    ExpectSamples(unknownMode, {{0.5f, 0.5f}, {0.25f, 0.15625f}});  // falls back to smooth
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"mode\""));
}

struct CurveRecord {
    float scale = 1;
    ValueCurve weight = ValueCurve::Linear(0, 0, 1, 1);
    template <class V>
    void Visit(V& v) {
        v("scale", scale);
        v("weight", weight);
    }
};

TEST(ValueCurveTest, WorksAsARecordFieldAndRoundTrips) {
    CurveRecord r;
    std::optional<Json> j = Json::Parse(R"({"weight": {"keys": [[0, 1], [0.5, 3], [1, 0]]}})");
    ASSERT_TRUE(j);
    EXPECT_TRUE(JsonReadRecord(*j, r));
    EXPECT_EQ(r.weight.Keys().size(), 3u);

    CurveRecord missing;
    EXPECT_TRUE(JsonReadRecord(*Json::Parse("{}"), missing));
    ExpectSamples(missing.weight, {{0.5f, 0.5f}});  // default curve kept

    std::optional<Json> back = Json::Parse(JsonWriteRecord(r).Dump(2));
    ASSERT_TRUE(back);
    CurveRecord again;
    EXPECT_TRUE(JsonReadRecord(*back, again));
    EXPECT_EQ(again.weight, r.weight);
}

}  // namespace
}  // namespace lf
