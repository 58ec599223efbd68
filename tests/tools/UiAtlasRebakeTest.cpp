// Baking the UI atlas again from its sources gives the committed atlas (so an edited SVG without a
// re-bake fails here), gives the same bytes every time, keeps every sprite's padding ring equal to its
// edge, and names the sprite whose source is missing.
#if LF_HAVE_UIATLAS_RASTER

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "AtlasBaker.h"

namespace lf::uiatlas {
namespace {

// Bakes the real UI sources with BakeAtlas and examines the result in three ways: against the
// committed atlas, against a second bake, and pixel by pixel in memory. A parameterised test then
// bakes small manifests written on the spot, whose one sprite has an unusable source. The fixture
// gives each test a temporary folder for output, so the committed files are just read.
const std::filesystem::path kUiDir = std::filesystem::path(LF_SOURCE_DATA_DIR) / "ui";

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an empty
// string rather than an error, so the caller has to check for that.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class UiAtlasRebake : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep parallel runs out of each other's folder. A
        // parameterised test's name contains a slash, which adds a folder level, so
        // create_directories is needed rather than create_directory.
        dir = std::filesystem::temp_directory_path() /
              ("lf_uiatlas_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything an earlier run under the same process id left behind, so that stale
        // files are not read as fresh output.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A failed bake records a failure but does not end the test, since ASSERT cannot be used in a
    // function that returns a value. The caller then gets an empty atlas.
    BakedAtlas Bake() {
        BakeSources sources;
        sources.manifest = kUiDir / "atlas_manifest.json";
        std::string error;
        auto atlas = BakeAtlas(sources, &error);
        EXPECT_TRUE(atlas) << error;
        return atlas ? std::move(*atlas) : BakedAtlas{};
    }

    std::filesystem::path dir;
};

TEST_F(UiAtlasRebake, MatchesTheCommittedAtlas) {
    const BakedAtlas fresh = Bake();
    // Stops here after a failed bake instead of writing and comparing an empty atlas.
    ASSERT_FALSE(fresh.sprites.empty());
    std::string error;
    // The fresh atlas goes to disk and back, so both sides of the comparison have come through
    // ReadAtlas.
    ASSERT_TRUE(WriteAtlas(fresh, dir, &error)) << error;
    auto baked = ReadAtlas(dir, &error);
    ASSERT_TRUE(baked) << error;
    auto committed = ReadAtlas(kUiDir, &error);
    ASSERT_TRUE(committed) << error;

    EXPECT_LE(committed->image.Width(), kMaxAtlasSide);
    EXPECT_LE(committed->image.Height(), kMaxAtlasSide);
    const auto diffs = AtlasDifferences(*committed, *baked, 2);
    for (const auto& d : diffs) ADD_FAILURE() << d;
    if (!diffs.empty())
        ADD_FAILURE() << "re-bake: build/dev/tools/uiatlas --manifest data/ui/atlas_manifest.json "
                         "--sheet docs/ui_atlas.png";
}

TEST_F(UiAtlasRebake, GivesTheSameBytesEveryTime) {
    std::string error;
    const std::filesystem::path a = dir / "a", b = dir / "b";
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    ASSERT_TRUE(WriteAtlas(Bake(), a, &error)) << error;
    ASSERT_TRUE(WriteAtlas(Bake(), b, &error)) << error;
    for (const char* file : {"atlas.png", "atlas.json"}) {
        const std::string first = ReadBytes(a / file);
        // Two unreadable files would compare equal as empty strings, so emptiness is ruled out
        // first.
        EXPECT_FALSE(first.empty()) << file;
        // A plain == inside EXPECT_TRUE keeps a mismatch from printing both files' raw bytes.
        EXPECT_TRUE(first == ReadBytes(b / file)) << file << " differs between two bakes";
    }
}

// Bilinear sampling at a sprite's edge reads one texel beyond it: that texel must repeat the edge.
TEST_F(UiAtlasRebake, PaddingRepeatsEachSpritesEdgeAndIconsAreWhite) {
    const BakedAtlas atlas = Bake();
    const RgbaImage& img = atlas.image;
    auto same = [&](int x0, int y0, int x1, int y1) {
        const uint8_t* p = img.Pixel(x0, y0);
        const uint8_t* q = img.Pixel(x1, y1);
        return p[0] == q[0] && p[1] == q[1] && p[2] == q[2] && p[3] == q[3];
    };
    for (const BakedSprite& s : atlas.sprites) {
        const PackRect& r = s.rect;
        // Mismatches are counted so that a wrong ring gives one failure for the sprite instead of
        // one for each pixel.
        int bad = 0;
        // Looks two pixels out from every side, so it relies on sprites having a padding of at
        // least 2. For x = 10 and width 4 the last column is 13, and columns 14 and 15 must repeat
        // it.
        for (int d = 1; d <= 2; ++d) {
            for (int y = r.y; y < r.y + r.height; ++y) {
                bad += !same(r.x - d, y, r.x, y);
                bad += !same(r.x + r.width - 1 + d, y, r.x + r.width - 1, y);
            }
            for (int x = r.x; x < r.x + r.width; ++x) {
                bad += !same(x, r.y - d, x, r.y);
                bad += !same(x, r.y + r.height - 1 + d, x, r.y + r.height - 1);
            }
            // The side loops stop at the sprite's own rows and columns, so the ring's corners need
            // their own check. It follows the diagonal at the top left and bottom right.
            bad += !same(r.x - d, r.y - d, r.x, r.y);
            bad +=
                !same(r.x + r.width - 1 + d, r.y + r.height - 1 + d, r.x + r.width - 1, r.y + r.height - 1);
        }
        EXPECT_EQ(bad, 0) << s.name << ": padding pixels differ from the edge";

        if (!s.icon) continue;
        int coloured = 0, covered = 0;
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) {
                const uint8_t* p = img.Pixel(x, y);
                // Transparent pixels count as well: filtering blends a covered pixel with its
                // clear neighbour, and a dark colour there would tint the icon's edge.
                coloured += p[0] != 255 || p[1] != 255 || p[2] != 255;
                covered += p[3] > 128;
            }
        }
        EXPECT_EQ(coloured, 0) << s.name << " is not white";
        // More than a twentieth of the area must be over half opaque. For a 96x96 icon that is
        // 9216 / 20 = 460, so at least 461 pixels.
        EXPECT_GT(covered, r.width * r.height / 20) << s.name << " is (nearly) empty";
    }
}

struct BadSource {
    const char* what;
    const char* sprite;   // the manifest entry
    const char* name;     // the sprite the error must start with
    const char* message;  // and what it must say about it
};

// The base fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class UiAtlasBadSource : public UiAtlasRebake, public ::testing::WithParamInterface<BadSource> {};

TEST_P(UiAtlasBadSource, NamesTheSprite) {
    const std::string manifest = std::string(R"({"sprites": [)") + GetParam().sprite + "]}";
    // The temporary stream closes at the end of the statement, so the file is complete before
    // BakeAtlas opens it.
    std::ofstream(dir / "m.json") << manifest;
    std::ofstream(dir / "wide.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100"><rect width="200" height="100"/></svg>)";
    // The tag is cut off before its closing bracket, so the document cannot be parsed.
    std::ofstream(dir / "broken.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\"";
    BakeSources sources;
    sources.manifest = dir / "m.json";
    std::string error;
    EXPECT_FALSE(BakeAtlas(sources, &error));
    EXPECT_EQ(error.rfind("sprite \"" + std::string(GetParam().name) + "\": ", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// The gone.svg of the first row is never written, which is its fault. The broken_svg row pins the
// file name but not the wording that follows it.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiAtlasBadSource,
    ::testing::Values(BadSource{"missing_svg", R"({"name": "gone", "svg": "gone.svg", "size": [8, 8]})",
                                "gone", "gone.svg: cannot read the file"},
                      BadSource{"squashed_svg", R"({"name": "wide", "svg": "wide.svg", "size": [100, 100]})",
                                "wide", "wide.svg: the document is 200x100 but the sprite is 100x100"},
                      BadSource{"broken_svg", R"({"name": "broken", "svg": "broken.svg", "size": [10, 10]})",
                                "broken", "broken.svg: "},
                      BadSource{"unknown_icon",
                                R"({"name": "icon_x", "icon": "no_such_icon_name", "size": [96, 96]})",
                                "icon_x", "icon \"no_such_icon_name\": no such name in the codepoint table"}),
    [](const ::testing::TestParamInfo<BadSource>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace lf::uiatlas

#endif  // LF_HAVE_UIATLAS_RASTER
