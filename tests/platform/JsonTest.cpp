// The Json document model: parsing (values, errors with positions), writing, accessors, builders, and
// the record mapping used by tuning records and level files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/Log.h"

namespace lf {
namespace {

// Checks the JSON model from text to value and back: parsing and its error positions, writing,
// typed access, building, then the mapping between documents and plain structs. Tests that need
// valid text go through ParseOk, which fails the test and hands back a default Json when parsing
// fails, so the checks after it still run. The records name their mapped members once, in Visit,
// and reading and writing both walk that list. Where warnings or errors are counted, a LogCapture
// is made before the call that should produce them.
Json ParseOk(std::string_view text) {
    JsonError err;
    std::optional<Json> j = Json::Parse(text, "test.json", &err);
    EXPECT_TRUE(j.has_value()) << err.ToString();
    return j.value_or(Json());
}

TEST(JsonTest, ParsesEveryKindOfValue) {
    const Json doc = ParseOk(R"(  {
        "null": null, "yes": true, "no": false,
        "int": -42, "zero": -0, "big": 9223372036854775807, "huge": 9223372036854775808,
        "float": 1.5, "exp": 1e2, "negexp": -2.5E-3, "wholeFloat": 3.0,
        "text": "tab\t quote\" slash\/ back\\ nl\n \u00e9 \ud83d\ude00",
        "list": [1, [2, []], {}],
        "nested": {"a": {"b": [10, 20]}}
    }  )");
    ASSERT_TRUE(doc.IsObject());
    EXPECT_TRUE(doc["null"].IsNull());
    EXPECT_TRUE(doc["yes"].AsBool());
    EXPECT_FALSE(doc["no"].AsBool(true));
    EXPECT_TRUE(doc["int"].IsInt());
    EXPECT_EQ(doc["int"].AsInt(), -42);
    EXPECT_TRUE(doc["zero"].IsInt());
    EXPECT_EQ(doc["big"].AsInt(), INT64_MAX);
    EXPECT_TRUE(doc["huge"].IsFloat());  // past int64: kept as a float
    EXPECT_TRUE(doc["float"].IsFloat());
    EXPECT_EQ(doc["float"].AsFloat(), 1.5);
    EXPECT_TRUE(doc["exp"].IsFloat());
    EXPECT_EQ(doc["exp"].AsFloat(), 100.0);
    EXPECT_EQ(doc["negexp"].AsFloat(), -0.0025);
    EXPECT_TRUE(doc["wholeFloat"].IsFloat());
    EXPECT_EQ(doc["text"].AsString(), "tab\t quote\" slash/ back\\ nl\n \xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(doc["list"].size(), 3u);
    EXPECT_EQ(doc["list"][1][0].AsInt(), 2);
    EXPECT_TRUE(doc["list"][1][1].IsArray());
    EXPECT_TRUE(doc["list"][2].IsObject());
    EXPECT_EQ(doc["nested"]["a"]["b"][1].AsInt(), 20);
    EXPECT_TRUE(ParseOk("\xEF\xBB\xBF[1]").IsArray());  // a byte order mark from an editor is fine
}

TEST(JsonTest, KeepsMemberOrder) {
    const Json doc = ParseOk(R"({"zeta": 1, "alpha": 2, "mid": 3})");
    std::vector<std::string> keys;
    for (const JsonMember& m : doc.Members()) keys.push_back(m.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid"}));
    EXPECT_EQ(doc.Dump(), R"({"zeta":1,"alpha":2,"mid":3})");
}

struct BadCase {
    const char* text;
    int line, column;
    // A fragment to look for in the message, so the full wording can change without touching the
    // table.
    const char* message;
};

class JsonErrorTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(JsonErrorTest, ReportsFileLineAndColumn) {
    const BadCase& c = GetParam();
    JsonError err;
    EXPECT_FALSE(Json::Parse(c.text, "levels/level_3.json", &err).has_value());
    EXPECT_EQ(err.file, "levels/level_3.json");
    EXPECT_EQ(err.line, c.line) << err.ToString();
    EXPECT_EQ(err.column, c.column) << err.ToString();
    EXPECT_NE(err.message.find(c.message), std::string::npos) << err.ToString();
}

// Lines and columns count from 1. A stray character is reported where it stands: in "[01]" that is
// the 1 at column 3. Text that ends early is reported one past its end, so "[1, 2" gives 6. A
// misspelt literal or an out-of-range number is reported at its start: tru at column 8, 1e999 at
// column 2. In the row with accents, @ is the seventh character of its line but the ninth byte.
const BadCase kBadCases[] = {
    {"", 1, 1, "empty document"},
    {"   \n  ", 2, 3, "empty document"},
    {"{\"a\": 1,}", 1, 9, "member name"},  // trailing comma
    {"{\n  \"a\": tru\n}", 2, 8, "literal"},
    {"[1, 2", 1, 6, "end of input"},
    {"{\"a\" 1}", 1, 6, "':'"},
    {"{\"a\": 1 \"b\": 2}", 1, 9, "',' or '}'"},
    {"[1 2]", 1, 4, "',' or ']'"},
    {"[01]", 1, 3, "leading zero"},
    {"[1.]", 1, 4, "digit after '.'"},
    {"[-]", 1, 3, "expected a digit"},
    {"[1e+]", 1, 5, "exponent"},
    {"\"abc", 1, 5, "inside a string"},
    {"[\"a\nb\"]", 1, 4, "control character"},
    {"[\"\\q\"]", 1, 3, "escape"},
    {"[\"\\u12G4\"]", 1, 7, "hex digits"},
    {"[\"\\ud800x\"]", 1, 3, "surrogate"},
    {"[\"\\udc00\"]", 1, 3, "surrogate"},
    {"[1] x", 1, 5, "after the document"},
    {"{'a': 1}", 1, 2, "double quotes"},
    {"[1e999]", 1, 2, "out of range"},
    {"[\n\"\xC3\xA9\xC3\xA9\", @]", 2, 7, "'@'"},  // columns count characters, not bytes
    {"// comment\n{}", 1, 1, "'/'"},
};

INSTANTIATE_TEST_SUITE_P(Malformed, JsonErrorTest, ::testing::ValuesIn(kBadCases));

TEST(JsonTest, DeepNestingIsAnErrorNotACrash) {
    // The brackets balance, so depth is the one thing wrong. Parsing must end in an error about
    // nesting instead of running out of stack; the limit has to lie above the 200 levels that must
    // still parse and below 100000.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    JsonError err;
    EXPECT_FALSE(Json::Parse(deep, "deep.json", &err));
    EXPECT_NE(err.message.find("nesting"), std::string::npos);
    const std::string ok = std::string(200, '[') + std::string(200, ']');
    EXPECT_TRUE(Json::Parse(ok, "ok.json", &err));
}

TEST(JsonTest, ErrorsWithoutAnErrorRecordAreLogged) {
    LogCapture log;
    EXPECT_FALSE(Json::Parse("{\n\"a\": }", "tuning.json"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "tuning.json:2:6:"))
        << (log.Lines().empty() ? "" : log.Lines()[0].text);

    // A file that cannot be found has no position, so line is 0 and ToString leaves line and
    // column out.
    JsonError err;
    EXPECT_FALSE(Json::ParseFile("/nonexistent/dir/level.json", &err));
    EXPECT_EQ(err.file, "/nonexistent/dir/level.json");
    EXPECT_EQ(err.line, 0);
    EXPECT_EQ(err.ToString(), "/nonexistent/dir/level.json: no such file");
}

TEST(JsonTest, DumpWritesStableTextThatReadsBack) {
    // The values are picked for their text. 0.1f must come out as 0.1, not as its widened double
    // 0.10000000149011612, and 2.0 keeps its ".0" so it reads back as a float. The lowest int64 is
    // spelled as a subtraction because 9223372036854775808 does not fit int64 as a literal.
    Json doc = Json::Object()
                   .Set("name", "Tower \"A\"\n")
                   .Set("count", 3)
                   .Set("ratio", 0.1)
                   .Set("single", 0.1f)
                   .Set("whole", 2.0)
                   .Set("tiny", 1e-300)
                   .Set("neg", int64_t{-9223372036854775807 - 1})
                   .Set("flags", Json::Array().Push(true).Push(Json()).Push(Json::Array()))
                   .Set("empty", Json::Object());
    EXPECT_EQ(doc.Dump(), R"({"name":"Tower \"A\"\n","count":3,"ratio":0.1,"single":0.1,"whole":2.0,)"
                          R"("tiny":1e-300,"neg":-9223372036854775808,"flags":[true,null,[]],"empty":{}})");
    EXPECT_EQ(Json::Object().Set("a", 1).Set("b", Json::Array().Push(2)).Dump(2),
              "{\n  \"a\": 1,\n  \"b\": [\n    2\n  ]\n}");

    for (int indent : {-1, 0, 2, 4}) {
        SCOPED_TRACE(indent);
        std::optional<Json> back = Json::Parse(doc.Dump(indent));
        ASSERT_TRUE(back);
        // This also needs "single" to compare equal to the parsed double 0.1, which a plainly
        // widened 0.1f would not.
        EXPECT_EQ(*back, doc);
        EXPECT_TRUE((*back)["whole"].IsFloat());  // 2.0 stays a float
    }
    // Doubles survive the text exactly; a float written from a float field reads back to the same float.
    for (double d : {0.1, 1.0 / 3.0, 123456789.123456789, 5e-324, 1.7976931348623157e308, -0.0}) {
        std::optional<Json> back = Json::Parse(Json(d).Dump());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->AsFloat(), d);
        // -0.0 == 0.0 holds, so the sign needs its own check. The text must keep its fraction or
        // exponent: a bare -0 would parse as the integer 0 and lose the sign.
        EXPECT_EQ(std::signbit(back->AsFloat()), std::signbit(d));
    }
    for (float f : {0.1f, 1.0f / 3.0f, 16777217.0f, 3.4028235e38f, 1e-45f}) {
        // The text is parsed as a double and narrowed here, so the written digits must be enough
        // to land on the same float. 3.4028235e38 is the largest float and 1e-45 stands for the
        // smallest above zero.
        EXPECT_EQ(static_cast<float>(Json::Parse(Json(f).Dump())->AsFloat()), f);
    }
    EXPECT_EQ(Json(std::nan("")).Dump(), "null");  // JSON has no NaN
    EXPECT_EQ(Json("\x01").Dump(), "\"\\u0001\"");
}

TEST(JsonTest, AccessorsGiveDefaultsForOtherTypes) {
    const Json doc =
        ParseOk(R"({"i": 7, "f": 2.5, "wf": 4.0, "s": "x", "b": true, "a": [1], "o": {"k": 1}})");
    EXPECT_EQ(doc["i"].AsInt(), 7);
    EXPECT_EQ(doc["wf"].AsInt(), 4);    // integral float
    EXPECT_EQ(doc["f"].AsInt(-1), -1);  // not integral
    EXPECT_EQ(doc["s"].AsInt(-1), -1);
    EXPECT_EQ(doc["i"].AsFloat(), 7.0);  // integers read as floats
    EXPECT_EQ(doc["b"].AsFloat(-1), -1);
    EXPECT_EQ(doc["i"].AsBool(true), true);  // numbers are not booleans
    EXPECT_EQ(doc["i"].AsString("d"), "d");
    // A failed lookup can be indexed further, by name or by position, so a long path needs one
    // default at its end and no checks between.
    EXPECT_EQ(doc["missing"]["deeper"][3].AsInt(5), 5);
    EXPECT_EQ(doc["a"][1].AsInt(6), 6);
    EXPECT_EQ(doc["a"][-1].AsInt(6), 6);
    EXPECT_EQ(doc.Find("missing"), nullptr);
    ASSERT_NE(doc.Find("o"), nullptr);
    EXPECT_EQ(doc["o"].size(), 1u);
    EXPECT_EQ(doc["s"].size(), 0u);
    EXPECT_TRUE(doc["s"].Items().empty());
    EXPECT_TRUE(doc["a"].Members().empty());
    int sum = 0;
    for (const Json& item : ParseOk("[1, 2, 3]").Items()) sum += static_cast<int>(item.AsInt());
    EXPECT_EQ(sum, 6);
}

TEST(JsonTest, BuildersReplaceInPlaceAndRefuseWrongTypes) {
    Json o = Json::Object().Set("a", 1).Set("b", 2).Set("c", 3);
    o.Set("b", "two");
    EXPECT_EQ(o.Dump(), R"({"a":1,"b":"two","c":3})");
    EXPECT_TRUE(o.Remove("a"));
    EXPECT_FALSE(o.Remove("a"));
    EXPECT_EQ(o.Dump(), R"({"b":"two","c":3})");

    Json fromNull;
    fromNull.Push(1).Push(2);
    EXPECT_EQ(fromNull.Dump(), "[1,2]");

    LogCapture log;
    Json number = 5;
    // Both calls are refused with one logged error apiece, and Set still returns the object so
    // that Push runs. The number stays 5.
    number.Set("x", 1).Push(2);
    EXPECT_EQ(number, Json(5));
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_NE(Json(1), Json(1.0));  // the integer / float distinction holds in comparisons too
}

// ---- record mapping -------------------------------------------------------------------------------------

enum class Team { NONE = 0, BLUE = 1, RED = 2 };

struct BuildingRecord {
    // Stored as the enum's number, so 2 is RED; the name "RED" is refused as a string.
    Team team = Team::NONE;
    int startScore = 10;
    bool isFlying = false;
    template <class V>
    void Visit(V& v) {
        v("team", team);
        v("startScore", startScore);
        v("isFlying", isFlying);
    }
    friend bool operator==(const BuildingRecord&, const BuildingRecord&) = default;
};

struct LevelRecord {
    std::string name = "untitled";
    float speed = 1.5f;
    double weight = 0.25;
    int64_t seed = 7;
    uint8_t small = 3;
    std::vector<int> steps = {1, 2};
    std::vector<std::string> tags;
    std::vector<BuildingRecord> buildings;
    std::vector<Vector3> positions;
    BuildingRecord golden;
    Color tint{1, 0.5f, 0.25f, 1};
    Json extra;
    // Visit does not pass it to the visitor, so it is not written; it is worked out after a read,
    // yet takes part in ==.
    int fixedUp = 0;

    template <class V>
    void Visit(V& v) {
        v("name", name);
        v("speed", speed);
        v("weight", weight);
        v("seed", seed);
        v("small", small);
        v("steps", steps);
        v("tags", tags);
        v("buildings", buildings);
        v("buildings_pos", positions);
        v("golden", golden);
        v("tint", tint);
        v("extra", extra);
        // Placed after "buildings" so the size is the one just read. When writing, the branch is
        // compiled out and fixedUp is left alone.
        if constexpr (V::IsReading) fixedUp = static_cast<int>(buildings.size());
    }
    friend bool operator==(const LevelRecord&, const LevelRecord&) = default;
};

TEST(JsonRecordTest, MissingMembersKeepDefaultsAndUnknownOnesAreIgnored) {
    LogCapture log;
    LevelRecord r;
    EXPECT_TRUE(
        JsonReadRecord(ParseOk(R"({"speed": 3, "unknown": [1, 2], "golden": {"startScore": 50, "x": 1}})"), r,
                       "level.json"));
    EXPECT_EQ(r.speed, 3.0f);  // an integer into a float field
    EXPECT_EQ(r.name, "untitled");
    EXPECT_EQ(r.weight, 0.25);
    EXPECT_EQ(r.steps, (std::vector<int>{1, 2}));
    EXPECT_EQ(r.golden.startScore, 50);
    EXPECT_EQ(r.golden.team, Team::NONE);
    EXPECT_EQ(r.tint, Color(1, 0.5f, 0.25f, 1));
    EXPECT_TRUE(r.extra.IsNull());
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST(JsonRecordTest, WrongTypesWarnWithThePathAndKeepDefaults) {
    LogCapture log;
    LevelRecord r;
    const Json doc = ParseOk(R"({
        "name": 12, "speed": "fast", "seed": 2.5, "small": 300, "steps": {"a": 1},
        "tags": ["a", 2, "c"],
        "buildings": [{"team": 1, "startScore": 5}, {"team": "RED", "isFlying": 1}, 7],
        "buildings_pos": [{"x": 1, "y": 2, "z": 3}, {"x": "left"}, {"z": 9}],
        "golden": [], "tint": {"g": 1}
    })");
    // False means that something was refused, not that the read stopped: the good members around
    // the bad ones are still taken.
    EXPECT_FALSE(JsonReadRecord(doc, r, "levels/level_9.json"));
    EXPECT_EQ(r.name, "untitled");
    EXPECT_EQ(r.speed, 1.5f);
    EXPECT_EQ(r.seed, 7);
    EXPECT_EQ(r.small, 3);  // out of range for uint8_t
    EXPECT_EQ(r.steps, (std::vector<int>{1, 2}));
    // Lists keep one entry per element, bad elements default-constructed, so indices line up.
    EXPECT_EQ(r.tags, (std::vector<std::string>{"a", "", "c"}));
    ASSERT_EQ(r.buildings.size(), 3u);
    EXPECT_EQ(r.buildings[0], (BuildingRecord{Team::BLUE, 5, false}));
    // Both values are refused, "RED" for not being an integer and 1 for not being a boolean, and
    // startScore is absent, so the element equals a default one.
    EXPECT_EQ(r.buildings[1], (BuildingRecord{Team::NONE, 10, false}));
    EXPECT_EQ(r.buildings[2], BuildingRecord{});
    ASSERT_EQ(r.positions.size(), 3u);
    EXPECT_EQ(r.positions[0], Vector3(1, 2, 3));
    EXPECT_EQ(r.positions[1], Vector3(0, 0, 0));
    EXPECT_EQ(r.positions[2], Vector3(0, 0, 9));
    EXPECT_EQ(r.golden, BuildingRecord{});
    EXPECT_EQ(r.tint, Color(1, 1, 0.25f, 1));
    // The step at the end of Visit ran despite the warnings, and it counts the refused third
    // element too.
    EXPECT_EQ(r.fixedUp, 3);

    const char* expected[] = {
        R"(levels/level_9.json: "name": expected a string, found an integer)",
        R"("speed": expected a number, found a string)",
        R"("seed": expected an integer, found a float)",
        R"("small": integer out of range)",
        R"("steps": expected an array, found an object)",
        R"("tags[1]": expected a string)",
        R"("buildings[1].team": expected an integer, found a string)",
        R"("buildings[1].isFlying": expected a boolean, found an integer)",
        R"("buildings[2]": expected an object, found an integer)",
        R"("buildings_pos[1].x": expected a number)",
        R"("golden": expected an object, found an array)",
    };
    for (const char* text : expected) EXPECT_TRUE(log.Contains(LogLevel::Warning, text)) << text;
    // The exact count catches warnings that the list does not name, such as a second one for the
    // same member.
    EXPECT_EQ(log.Count(LogLevel::Warning), static_cast<int>(std::size(expected)));
}

TEST(JsonRecordTest, WriteThenReadGivesTheSameRecord) {
    LevelRecord r;
    r.name = "Ridge";
    r.speed = 0.1f;
    r.weight = 1.0 / 3.0;
    r.seed = -5;
    r.small = 255;
    // Empty against a default of {1, 2}: the writer has to put out an empty array, or the reader
    // would keep the default.
    r.steps = {};
    r.tags = {"x", "y"};
    r.buildings = {{Team::RED, 20, true}, {Team::BLUE, 0, false}};
    r.positions = {{1.5f, 0, -2.25f}};
    r.golden.startScore = 99;
    r.tint = Color(0.2f, 0.4f, 0.6f, 0.8f);
    r.extra = ParseOk(R"({"free": [1, "form"]})");
    const Json written = JsonWriteRecord(r);
    EXPECT_EQ(written["buildings"][0]["team"].AsInt(), 2);
    EXPECT_EQ(written["buildings_pos"][0].Dump(), R"({"x":1.5,"y":0.0,"z":-2.25})");
    EXPECT_EQ(written["speed"].Dump(), "0.1");

    for (int indent : {-1, 2}) {
        LevelRecord back;
        // A leftover entry shows that reading replaces a list, even by an empty one, rather than
        // adding to it.
        back.steps = {9};
        EXPECT_TRUE(JsonReadRecord(ParseOk(written.Dump(indent)), back));
        // The read set fixedUp to 2, the number of buildings, while r was filled by hand and has
        // 0.
        back.fixedUp = r.fixedUp;
        EXPECT_EQ(back, r);
    }
}

TEST(JsonRecordTest, SingleMembersReadWithTheSameRules) {
    const Json doc = ParseOk(R"({"n": 4.0, "s": "x", "v": [1, 2]})");
    int n = 0;
    std::string s = "d";
    std::vector<float> v;
    double missing = 8;
    EXPECT_TRUE(JsonRead(doc, "n", n));
    EXPECT_EQ(n, 4);
    LogCapture log;
    EXPECT_FALSE(JsonRead(doc, "v", s));
    EXPECT_EQ(s, "d");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"v\": expected a string, found an array"));
    EXPECT_TRUE(JsonRead(doc, "v", v));
    EXPECT_EQ(v, (std::vector<float>{1, 2}));
    // An absent member gives false here, while a whole-record read returns true with members
    // missing: this result says whether the target was set.
    EXPECT_FALSE(JsonRead(doc, "missing", missing));
    EXPECT_EQ(missing, 8);
}

}  // namespace
}  // namespace lf
