// The procedural meshes and the rich-text parser: checks that need no graphics context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/common/MeshLibrary.h"
#include "render/common/RichText.h"

namespace lf {
namespace {

// Every mesh stays inside the unit box the renderer stretches to a renderer's bounds, has valid
// indices and unit normals, and its faces point outwards (the GL backend culls back faces, so an
// inward face would vanish).
TEST(MeshLibrary, EveryMeshFillsTheUnitBoxWithOutwardFaces) {
    for (const std::string& name : KnownMeshNames()) {
        SCOPED_TRACE(name);
        MeshData m = BuildMesh(name);
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
        Bounds b = m.ComputeBounds();
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(b.min()[axis], -0.5f - 1e-3f);
            EXPECT_LE(b.max()[axis], 0.5f + 1e-3f);
        }
        // The mesh should use most of its box, or it would look smaller than its collider.
        EXPECT_GT(std::max({b.size().x, b.size().y, b.size().z}), 0.9f);
        int outward = 0, total = 0;
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            const MeshVertex& a = m.vertices[m.indices[t]];
            const MeshVertex& v1 = m.vertices[m.indices[t + 1]];
            const MeshVertex& v2 = m.vertices[m.indices[t + 2]];
            EXPECT_NEAR(glm::length(a.normal), 1.0f, 1e-3f);
            Vector3 geometric = glm::cross(v1.position - a.position, v2.position - a.position);
            // The stored normal agrees with the winding the backend's culling relies on.
            EXPECT_GT(glm::dot(geometric, a.normal), 0.0f);
            Vector3 centroid = (a.position + v1.position + v2.position) / 3.0f;
            outward += glm::dot(a.normal, centroid - b.center) > 0 ? 1 : 0;
            ++total;
        }
        EXPECT_GT(outward, total / 2) << "most faces of a closed model face away from its centre";
    }
}

TEST(MeshLibrary, NamesTheTemplatesUseAndUnknownNames) {
    struct Case {
        const char* name;
        const char* drawnAs;
    };
    const Case cases[] = {
        {"tower_base", "tower_base"},        {"floor", "floor"},          {"roof", "roof"},
        {"unit_wings", "unit_wings"},        {"tower_windows", "window"}, {"selection_ring", "ring"},
        {"selection_arrow", "arrow"},        {"circle", "disc"},          {"wall", "obstacle"},
        {"tower_base_golden", "tower_base"}, {"no_such_mesh", "cube"},    {"", "cube"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CanonicalMeshName(c.name), c.drawnAs);
        EXPECT_EQ(BuildMesh(c.name).TriangleCount(), BuildMesh(c.drawnAs).TriangleCount());
    }
    EXPECT_FALSE(IsKnownMesh("no_such_mesh"));
    EXPECT_TRUE(IsKnownMesh("tower_windows"));
}

TEST(RichText, TagsSplitTheTextIntoRuns) {
    struct Run {
        std::string text;
        float scale;
        int sprite;
    };
    struct Case {
        std::string input;
        std::vector<Run> runs;
    };
    const std::vector<Case> cases = {
        {"25", {{"25", 1.0f, -1}}},
        {"<size=65%>MAX", {{"MAX", 0.65f, -1}}},
        {"<size=150%>?", {{"?", 1.5f, -1}}},
        {"12<sprite=0>", {{"12", 1.0f, -1}, {"", 1.0f, 0}}},
        {"<sprite=1> x3", {{"", 1.0f, 1}, {" x3", 1.0f, -1}}},
        {"a<size=50%>b</size>c", {{"a", 1.0f, -1}, {"b", 0.5f, -1}, {"c", 1.0f, -1}}},
        // Tags that are not ours, or malformed, stay visible as text.
        {"<b>bold</b>", {{"<b>bold</b>", 1.0f, -1}}},
        {"<size=big>x", {{"<size=big>x", 1.0f, -1}}},
        {"1 < 2", {{"1 < 2", 1.0f, -1}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::vector<TextRun> runs = ParseRichText(c.input);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text);
            EXPECT_FLOAT_EQ(runs[i].scale, c.runs[i].scale);
            EXPECT_EQ(runs[i].sprite, c.runs[i].sprite);
        }
    }
}

TEST(RichText, ColourTagsAndUtf8) {
    std::vector<TextRun> runs = ParseRichText("<color=#FF8000>hot</color>cold");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[0].hasColor);
    EXPECT_NEAR(runs[0].color.r, 1.0f, 1e-3f);
    EXPECT_NEAR(runs[0].color.g, 128.0f / 255.0f, 1e-3f);
    EXPECT_NEAR(runs[0].color.b, 0.0f, 1e-3f);
    EXPECT_FALSE(runs[1].hasColor);

    // "胜利" (victory) is two three-byte code points; a stray continuation byte decodes as U+FFFD.
    std::string text = "\xE8\x83\x9C\xE5\x88\xA9\x80";
    size_t i = 0;
    EXPECT_EQ(NextCodePoint(text, i), U'\u80DC');
    EXPECT_EQ(NextCodePoint(text, i), U'\u5229');
    EXPECT_EQ(NextCodePoint(text, i), U'\uFFFD');
    EXPECT_EQ(i, text.size());
    // A sequence cut short at the end does not read past the string.
    std::string cut = "\xE8\x83";
    i = 0;
    EXPECT_EQ(NextCodePoint(cut, i), U'\uFFFD');
    EXPECT_LE(i, cut.size());
}

}  // namespace
}  // namespace lf
