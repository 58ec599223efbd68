// The UI atlas packer: random sprite sets never overlap, keep their padding inside the page, land on
// power-of-two pages within the limit, and pack the same way every time; impossible sets are refused.
#include <random>

#include <gtest/gtest.h>

#include "AtlasPacker.h"

namespace lf::uiatlas {
namespace {

// Builds sets of rectangles from fixed seeds, packs them with PackSprites and checks the geometry
// of the result, then packs the same input again and compares. The result keeps the input order,
// so rects[i] belongs to items[i]. A rect covers the sprite alone, and its padding lies outside
// it. Separate tests cover sets that must be refused.
struct RandomSet {
    const char* what;
    unsigned seed;
    int count;
    int minSide, maxSide;
    int padding;
    int maxSize;
};

// A fixed seed makes a failing set repeatable. The braces evaluate left to right, so the width is
// drawn before the height; swapping the draws would change the sets.
std::vector<PackInput> Generate(const RandomSet& set) {
    std::mt19937 rng(set.seed);
    std::uniform_int_distribution<int> side(set.minSide, set.maxSide);
    std::vector<PackInput> items;
    for (int i = 0; i < set.count; ++i) items.push_back({side(rng), side(rng), set.padding});
    return items;
}

bool PowerOfTwo(int v) {
    // Clearing the lowest set bit leaves zero for a power of two: 64 & 63 is 0, but 96 & 95 is 64.
    // Zero would pass that test too, hence the check for v > 0.
    return v > 0 && (v & (v - 1)) == 0;
}

class UiAtlasPackerTest : public ::testing::TestWithParam<RandomSet> {};

TEST_P(UiAtlasPackerTest, PlacesEverySpriteApartWithItsPadding) {
    const std::vector<PackInput> items = Generate(GetParam());
    const PackResult r = PackSprites(items, GetParam().maxSize);
    ASSERT_TRUE(r.ok) << r.error;
    // Must stop the test on a mismatch, since the loop below indexes rects by the items'
    // positions.
    ASSERT_EQ(r.rects.size(), items.size());
    EXPECT_TRUE(PowerOfTwo(r.width) && PowerOfTwo(r.height)) << r.width << "x" << r.height;
    EXPECT_LE(r.width, GetParam().maxSize);
    EXPECT_LE(r.height, GetParam().maxSize);

    for (size_t i = 0; i < items.size(); ++i) {
        const PackRect& a = r.rects[i];
        const int p = items[i].padding;
        EXPECT_EQ(a.width, items[i].width);
        EXPECT_EQ(a.height, items[i].height);
        EXPECT_GE(a.x - p, 0) << "sprite " << i;
        EXPECT_GE(a.y - p, 0) << "sprite " << i;
        EXPECT_LE(a.x + a.width + p, r.width) << "sprite " << i;
        EXPECT_LE(a.y + a.height + p, r.height) << "sprite " << i;
        for (size_t j = i + 1; j < items.size(); ++j) {
            // Padded boxes may touch but not overlap: each sprite owns its own padding ring.
            const PackRect& b = r.rects[j];
            const int q = items[j].padding;
            // Two boxes are apart if a gap or shared border exists along at least one axis. With
            // padding 2, a sprite 10 wide at x = 2 ends at 14 with its ring, so a neighbour at x =
            // 16 just passes (14 <= 14) and one at x = 15 needs to be clear vertically.
            const bool apart = a.x + a.width + p <= b.x - q || b.x + b.width + q <= a.x - p ||
                               a.y + a.height + p <= b.y - q || b.y + b.height + q <= a.y - p;
            EXPECT_TRUE(apart) << "sprites " << i << " and " << j << " overlap";
        }
    }

    const PackResult again = PackSprites(items, GetParam().maxSize);
    EXPECT_EQ(again.width, r.width);
    EXPECT_EQ(again.height, r.height);
    EXPECT_EQ(again.rects, r.rects);
}

// Whether a set fits can depend on its seed: twelve panels of 700 px with padding 4 would need
// about 6.0 million pixels, while a 2048 page has about 4.2 million. Changing a seed or range may
// therefore turn a row into an impossible set.
INSTANTIATE_TEST_SUITE_P(RandomSets, UiAtlasPackerTest,
                         ::testing::Values(RandomSet{"one_sprite", 1, 1, 10, 10, 2, 2048},
                                           RandomSet{"ui_mix", 7, 40, 8, 200, 2, 2048},
                                           RandomSet{"many_small_icons", 11, 200, 4, 64, 2, 2048},
                                           RandomSet{"few_large_panels", 23, 12, 300, 700, 4, 2048},
                                           RandomSet{"no_padding", 42, 300, 1, 40, 0, 1024},
                                           RandomSet{"widest_padding", 99, 60, 50, 120, 16, 2048},
                                           RandomSet{"single_pixels", 5, 30, 1, 1, 2, 64}),
                         [](const ::testing::TestParamInfo<RandomSet>& info) {
                             return std::string(info.param.what);
                         });

TEST(UiAtlasPackerLimits, ASpriteSetThatCannotFitIsRefused) {
    // Five 1000 px squares need more than 2048 x 2048 once padded.
    const std::vector<PackInput> items(5, PackInput{1000, 1000, 2});
    // Each padded square is 1004 px a side, so two fit along a side (2008) and the page holds
    // four.
    const PackResult r = PackSprites(items, 2048);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("do not fit a 2048x2048 atlas"), std::string::npos) << r.error;
}

TEST(UiAtlasPackerLimits, ASpriteWiderThanThePageIsRefused) {
    // The second sprite needs 2046 + 2 + 2 = 2050 px, so it is the padding that pushes it over the
    // limit.
    const PackResult r = PackSprites({{100, 10, 2}, {2046, 10, 2}}, 2048);
    EXPECT_FALSE(r.ok);
}

TEST(UiAtlasPackerLimits, ASpriteWithoutAreaIsNamed) {
    const PackResult r = PackSprites({{10, 10, 2}, {0, 10, 2}}, 2048);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "sprite 1 has no area");
}

}  // namespace
}  // namespace lf::uiatlas
