// The names a record does not declare, found at every depth (nested records, lists of records), and the
// quiet read that counts warnings without writing them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/Log.h"

namespace lf {
namespace {

struct Shield {
    float Strength = 1;
    int Hits = 3;
    template <class V>
    void Visit(V& v) {
        v("Strength", Strength);
        v("Hits", Hits);
    }
};

struct Grow {
    float Multiplier = 1.5f;
    std::vector<int> Steps;
    Shield Guard;
    std::vector<Shield> Extra;
    Vector3 Offset;
    template <class V>
    void Visit(V& v) {
        v("Multiplier", Multiplier);
        v("Steps", Steps);
        v("Guard", Guard);
        v("Extra", Extra);
        v("Offset", Offset);
    }
};

Json Doc(const char* text) {
    auto j = Json::Parse(text, "test");
    EXPECT_TRUE(j) << text;
    return j ? *j : Json();
}

TEST(JsonUnknownMembers, NamesEveryUndeclaredMemberWithItsPath) {
    struct Case {
        const char* doc;
        std::vector<std::string> unknown;
    };
    const std::vector<Case> cases = {
        {R"({"Multiplier": 2, "Steps": [1, 2], "Guard": {"Hits": 1}, "Extra": [{}], "Offset": {"x": 1}})",
         {}},
        {R"({"Multiplir": 2})", {"Multiplir"}},
        {R"({"Guard": {"Strenght": 2, "Hits": 1}})", {"Guard.Strenght"}},
        {R"({"Extra": [{"Hits": 1}, {"Hitz": 2}, {"Strength": 1, "x": 0}]})",
         {"Extra[1].Hitz", "Extra[2].x"}},
        {R"({"a": 1, "Guard": {"b": 2}, "c": 3})", {"Guard.b", "a", "c"}},
        // Values of the wrong kind are the reader's business: nothing to look into, nothing reported.
        {R"({"Guard": 5, "Extra": {"Hitz": 1}, "Steps": {"k": 1}})", {}},
        // Vectors and plain lists are leaves: their members are not record fields.
        {R"({"Offset": {"x": 1, "w": 2}, "Steps": [{"q": 1}]})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        EXPECT_EQ(JsonUnknownMembers<Grow>(Doc(c.doc)), c.unknown);
    }
    EXPECT_TRUE(JsonUnknownMembers<Grow>(Json(3)).empty()) << "not an object: nothing to name";
}

TEST(JsonUnknownMembers, FindingThemReadsAndLogsNothing) {
    LogCapture log;
    EXPECT_EQ(JsonUnknownMembers<Grow>(Doc(R"({"Guard": "strong", "Zap": 1})")),
              std::vector<std::string>{"Zap"});
    EXPECT_TRUE(log.Lines().empty());
}

TEST(JsonReadContext, AQuietReadCountsWarningsWithoutWritingThem) {
    LogCapture log;
    Grow g;
    JsonReadContext ctx("quiet.json");
    ctx.SetLogging(false);
    EXPECT_FALSE(JsonReadRecord(Doc(R"({"Multiplier": "big", "Guard": {"Hits": 2.5}})"), g, ctx));
    EXPECT_EQ(ctx.WarningCount(), 2);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FLOAT_EQ(g.Multiplier, 1.5f);
}

}  // namespace
}  // namespace lf
