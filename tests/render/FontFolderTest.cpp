// The font folder (the browser build's fonts/fonts.json, read in place of fontconfig): each pattern the
// text renderer asks for finds the face fontconfig would give on a desktop with the same fonts.
#include <gtest/gtest.h>

#if LF_HAVE_GL
#include <string>
#include <vector>

#include "platform/Json.h"
#include "render/gl/FontAtlas.h"

namespace lf {
namespace {

// The index scripts/web-fonts writes.
constexpr const char* kIndex = R"({"faces": [
  {"file": "NotoSans-Regular.ttf", "index": 0, "families": ["sans-serif", "Noto Sans"], "languages": [], "bold": false},
  {"file": "NotoSans-Bold.ttf", "index": 0, "families": ["sans-serif", "Noto Sans"], "languages": [], "bold": true},
  {"file": "LiberationSans-Regular.ttf", "index": 0, "families": ["Liberation Sans"], "languages": [], "bold": false},
  {"file": "NotoSansCJK-JP.otf", "index": 0, "families": ["Noto Sans CJK JP"], "languages": ["ja"], "bold": false},
  {"file": "NotoSansCJK-KR.otf", "index": 0, "families": ["Noto Sans CJK KR"], "languages": ["ko"], "bold": false},
  {"file": "NotoSansCJK-SC.otf", "index": 0, "families": ["Noto Sans CJK SC"], "languages": ["zh-cn", "zh"], "bold": false},
  {"file": "NotoSansCJK-TC.otf", "index": 0, "families": ["Noto Sans CJK TC"], "languages": ["zh-tw"], "bold": false}
]})";

TEST(FontFolder, EachPatternFindsTheFaceFontconfigWould) {
    const Json index = Json::Parse(kIndex).value_or(Json());
    ASSERT_TRUE(index.IsObject());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"sans-serif", "NotoSans-Regular.ttf"},
        {"sans-serif:bold", "NotoSans-Bold.ttf"},
        {"Noto Sans", "NotoSans-Regular.ttf"},
        {"Noto Sans:lang=ru", "NotoSans-Regular.ttf"},
        {"Liberation Sans", "LiberationSans-Regular.ttf"},
        {"liberation sans:lang=fr", "LiberationSans-Regular.ttf"},
        // The localization table's CJK fonts name their family; the fallbacks ask by language.
        {"Noto Sans CJK JP:lang=ja", "NotoSansCJK-JP.otf"},
        {"Noto Sans CJK TC:lang=zh-tw", "NotoSansCJK-TC.otf"},
        {"sans-serif:lang=zh-cn", "NotoSansCJK-SC.otf"},
        {"sans-serif:lang=ko", "NotoSansCJK-KR.otf"},
        {"sans-serif:bold:lang=ja", "NotoSansCJK-JP.otf"},
        // A family the folder lacks is drawn with the sans-serif face of the weight asked.
        {"Comic Something", "NotoSans-Regular.ttf"},
        {"Comic Something:bold", "NotoSans-Bold.ttf"},
        {"", "NotoSans-Regular.ttf"},
    };
    for (const auto& [pattern, file] : cases) {
        const FontFile f = FontAtlas::FindInFolder(pattern, index, "/fonts");
        EXPECT_EQ(f.path, "/fonts/" + file) << pattern;
        EXPECT_EQ(f.index, 0) << pattern;
        // Each file holds one face: the face number a font choice forces (fontconfig's, inside the
        // system's CJK collection) must not be applied to it.
        EXPECT_TRUE(f.exact) << pattern;
    }
}

TEST(FontFolder, AnEmptyIndexFindsNothing) {
    const FontFile f =
        FontAtlas::FindInFolder("sans-serif", Json::Parse(R"({"faces": []})").value_or(Json()), "/f");
    EXPECT_TRUE(f.path.empty());
}

}  // namespace
}  // namespace lf
#endif
