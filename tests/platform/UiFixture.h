// A fresh world with the UI's test atlas and the null text shaper (fixed metrics), a 1080 x 1920 screen,
// and helpers to build canvases and send pointer events. Shared by the UI toolkit tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/ITextShaper.h"
#include "platform/ui/UiAtlas.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiRect.h"

namespace lf::test {

inline std::unique_ptr<UiAtlas> FixtureAtlas() {
    auto atlas = std::make_unique<UiAtlas>();
    std::string error;
    EXPECT_TRUE(atlas->LoadFile(std::string(LF_TEST_FIXTURES) + "/ui/atlas.json", &error)) << error;
    return atlas;
}

class UiTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        Engine::Reset();
        SetTextShaper(nullptr);
        UiAtlas::SetMain(FixtureAtlas());
        Camera::SetScreenSize({1080, 1920});
    }
    void TearDown() override {
        Engine::Reset();
        UiAtlas::SetMain(FixtureAtlas());
        Camera::SetScreenSize({1080, 1920});
    }

    static void Tick(int frames = 1, double dt = kFrame) {
        for (int i = 0; i < frames; ++i) Engine::Get().Tick(dt);
    }
    static void SetScreen(Vector2 size) { Camera::SetScreenSize(size); }
    // A canvas designed for 1080 x 1920, matching half-way between width and height.
    static Canvas* MakeCanvas(int order = 0, float match = 0.5f) {
        Canvas* c = Canvas::Create("Canvas" + std::to_string(order), order, {1080, 1920});
        CanvasScaler* s = c->rect()->scaler();
        s->screenMatch = CanvasScaler::Match::WidthOrHeight;
        s->matchWidthOrHeight = match;
        return c;
    }
    // Pointer events, delivered at the start of the next frame.
    static void Down(Vector2 p, int finger = 0) {
        Input::Push({PointerEvent::Type::Down, finger, p});
        Tick();
    }
    static void Move(Vector2 p, int finger = 0) {
        Input::Push({PointerEvent::Type::Move, finger, p});
        Tick();
    }
    static void Up(Vector2 p, int finger = 0) {
        Input::Push({PointerEvent::Type::Up, finger, p});
        Tick();
    }
    static void Tap(Vector2 p) {
        Down(p);
        Up(p);
    }
    // The centre of an element on screen (after a layout).
    static Vector2 Centre(UiRect* r) {
        UiEventSystem::Get().EnsureLayout(true);
        return r->localToScreen().Apply(r->rect().center());
    }
};

inline void ExpectRect(const UiRectF& got, const UiRectF& want, float eps = 0.01f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.width, want.width, eps);
    EXPECT_NEAR(got.height, want.height, eps);
}

}  // namespace lf::test
