// Per-frame cost of the UI on a full screen: 200 elements (40 rows of a panel, an icon, a button and two
// labels) with 2,000 glyphs, laid out and built into draw data each frame, on the reference 1080 x 1920
// screen and a 540 x 960 phone, with the null text shaper (headless; glyph counts match a real font's).
//   - steady: nothing changes, labels keep their glyphs;
//   - one counter: one label changes its number every frame (a score, a timer);
//   - every value: the 40 values change every frame (each of those labels shaped again);
//   - engine frame: a whole engine frame with the UI on it (its layout before Update, the buttons' looks)
//     plus the build, as the game spends it.
// Each reports "allocs" (calls to operator new per frame, counted by the replaced global operator new
// below), "quads", "glyphs" and "drawCalls" (the batches the renderer draws).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/ITextShaper.h"
#include "platform/ui/UiAtlas.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiLinearLayout.h"
#include "render/common/UiDrawList.h"
#include "support/Allocations.h"

namespace {

using namespace lf;

constexpr int kRows = 40;

struct Screen {
    std::vector<UiLabel*> titles;
    std::vector<UiLabel*> values;
};

// 40 rows of 48 units: a sliced panel, an icon, a 40-letter title, a 7-digit value on a button. Two
// elements for the canvas and its background make 202, and the labels hold 40 x 47 = 1,880 glyphs plus
// a 120-glyph footer: 2,000.
Screen BuildScreen() {
    Screen s;
    auto atlas = std::make_unique<UiAtlas>();
    atlas->LoadText(R"({"size": [256, 64], "sprites": {
        "panel": {"rect": [0, 0, 64, 64], "border": [20, 20, 20, 20]},
        "button": {"rect": [68, 0, 48, 48], "border": [14, 14, 14, 14]},
        "coin": {"rect": [120, 0, 32, 32]}}})",
                    "bench atlas");
    UiAtlas::SetMain(std::move(atlas));
    Canvas* canvas = Canvas::Create("Canvas");
    UiImage* bg = UiImage::Create(canvas->rect(), "background", "", {0.1f, 0.1f, 0.2f, 1});
    bg->rect()->Stretch();
    auto* column = bg->gameObject().AddComponent<UiColumnLayout>();
    column->controlChildWidth = column->childForceExpandWidth = true;
    for (int i = 0; i < kRows; ++i) {
        UiImage* row = UiImage::Create(bg->rect(), "row", "panel");
        row->type = UiImage::Type::Sliced;
        row->rect()->sizeDelta = {0, 46};
        UiImage* icon = UiImage::Create(row->rect(), "icon", "coin");
        icon->rect()->Place({0, 0.5f}, {8, 0}, {40, 40});
        // 40 letters, digits and marks in words, as a list's titles are.
        std::string text = "Chest " + std::to_string(100 + i) + " of the winter season with gold crowns!";
        UiLabel* title = UiLabel::Create(row->rect(), "title", text, 26, Color::White(), UiAlign::MiddleLeft);
        title->rect()->Stretch(60, 0, 300, 0);
        UiButton* b = UiButton::Create(row->rect(), "claim" + std::to_string(i), "button", "");
        b->rect()->Place({1, 0.5f}, {-8, 0}, {280, 40});
        UiLabel* value = UiLabel::Create(b->rect(), "value", "<sprite=0>1234567", 26);
        value->rect()->Stretch();
        value->SetWrap(false);
        s.titles.push_back(title);
        s.values.push_back(value);
    }
    // The footer brings the glyphs to 2,000: 120 more letters, over a row.
    UiLabel* footer = UiLabel::Create(bg->rect(), "footer", std::string(120, 'x'), 18);
    footer->rect()->sizeDelta = {0, 30};
    footer->SetWrap(false);
    return s;
}

void Report(benchmark::State& state, const UiDrawList& list, uint64_t news) {
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(news), benchmark::Counter::kAvgIterations);
    state.counters["quads"] = static_cast<double>(list.stats.quads);
    state.counters["glyphs"] = static_cast<double>(list.stats.glyphs);
    state.counters["drawCalls"] = static_cast<double>(list.stats.batches);
}

void Run(benchmark::State& state, int mode) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Engine::Reset();
    SetTextShaper(nullptr);
    Camera::SetScreenSize({static_cast<float>(w), static_cast<float>(h)});
    Screen s = BuildScreen();
    UiDrawListBuilder builder;
    // Warm up: buffers grow to size, labels lay out once (and the changing ones see their longest text).
    for (int i = 0; i < 3; ++i) {
        Engine::Get().Tick(1.0 / 60);
        for (UiLabel* v : s.values) v->SetText("<sprite=0>" + std::to_string(1000000 + i));
        builder.Build(w, h);
    }
    std::vector<std::string> numbers;
    for (int i = 0; i < 100; ++i) numbers.push_back("<sprite=0>" + std::to_string(1000000 + i * 7));
    size_t n = 0;
    uint64_t before = lf::bench::Allocations();
    for (auto _ : state) {
        const std::string& text = numbers[n++ % numbers.size()];
        if (mode == 1) s.values[0]->SetText(text);
        if (mode == 2)
            for (UiLabel* v : s.values) v->SetText(text);
        if (mode == 3) Engine::Get().Tick(1.0 / 60);
        const UiDrawList& list = builder.Build(w, h);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    Report(state, builder.list(), lf::bench::Allocations() - before);
    Engine::Reset();
}

void BM_UiSteady(benchmark::State& state) {
    Run(state, 0);
}
void BM_UiOneCounter(benchmark::State& state) {
    Run(state, 1);
}
void BM_UiEveryValueChanges(benchmark::State& state) {
    Run(state, 2);
}
void BM_UiEngineFrame(benchmark::State& state) {
    Run(state, 3);
}

BENCHMARK(BM_UiSteady)->Args({1080, 1920})->Args({540, 960})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiOneCounter)->Args({1080, 1920})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiEveryValueChanges)->Args({1080, 1920})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiEngineFrame)->Args({1080, 1920})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
