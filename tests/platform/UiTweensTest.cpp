// UI tween shorthands: each animates its value over its duration, ends exactly on the target, and dies
// quietly with the component it animates.
#include <gtest/gtest.h>

#include <functional>

#include "UiFixture.h"
#include "platform/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiTweens.h"

namespace lf {
namespace {

// Drives tweens by hand through Tick(frames, step) on a fresh canvas and compares the animated
// fields with worked-out values. One test runs a table of shorthands through start, midpoint and
// end; the other destroys the target partway and checks that the tween handle goes inactive
// without completing.
class UiTweensTest : public test::UiTest {};

TEST_F(UiTweensTest, ShorthandsAnimateTheirValueToTheEnd) {
    Canvas* canvas = MakeCanvas();
    UiImage* img = UiImage::Create(canvas->rect(), "img", "disc");
    UiLabel* label = UiLabel::Create(canvas->rect(), "label", "hi");
    auto* group = img->gameObject().AddComponent<CanvasGroup>();
    struct Case {
        const char* name;
        std::function<Tween()> make;
        std::function<float()> read;
        float from, to;
    };
    // The cases share one image and label and run in order, so a row may start from what an
    // earlier one left. The tweens are built by lambdas so that each starts only when its row is
    // reached.
    const std::vector<Case> cases = {
        {"group fade", [&] { return DOFade(group, 0.0f, 1.0f); }, [&] { return group->alpha; }, 1, 0},
        {"image fade", [&] { return DOFade(img, 0.25f, 1.0f); }, [&] { return img->color.a; }, 1, 0.25f},
        {"label colour red", [&] { return DOColor(label, Color(0.2f, 0, 0, 1), 1.0f); },
         [&] { return label->color.r; }, 1, 0.2f},
        {"anchored move",
         [&] {
             // Only x is checked here, but the y of -200 is the starting value the next row
             // expects.
             return DOAnchorPos(img->rect(), {300, -200}, 1.0f);
         },
         [&] { return img->rect()->anchoredPosition.x; }, 0, 300},
        {"anchored move y", [&] { return DOAnchorPosY(img->rect(), 70, 1.0f); },
         [&] { return img->rect()->anchoredPosition.y; }, -200, 70},
        {"size",
         [&] {
             return DOSizeDelta(img->rect(), {50, 60}, 1.0f);
         },
         [&] { return img->rect()->sizeDelta.y; }, 100, 60},
        {"fill", [&] { return DOFillAmount(img, 0.0f, 1.0f); }, [&] { return img->fillAmount; }, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tween t = c.make();
        // The halfway check needs a linear ease: for -200 to 70 it expects -65.
        t.SetEase(Ease::Linear);
        Tick(1, 0.0);  // made this frame, first stepped on the next
        EXPECT_NEAR(c.read(), c.from, 1e-4f);
        Tick(1, 0.5);
        EXPECT_NEAR(c.read(), (c.from + c.to) * 0.5f, 1e-4f);
        Tick(1, 0.5);
        EXPECT_NEAR(c.read(), c.to, 1e-4f);
        EXPECT_FALSE(t.IsActive());
    }
}

TEST_F(UiTweensTest, ATweenDiesWithItsComponent) {
    Canvas* canvas = MakeCanvas();
    UiImage* img = UiImage::Create(canvas->rect(), "img", "disc");
    bool completed = false;
    Tween t = DOFade(img, 0.0f, 1.0f).OnComplete([&] { completed = true; });
    Tick(1, 0.25);
    GameObject::Destroy(&img->gameObject());
    Tick(1, 0.25);
    // With the tick before, 2.75 in steps after the destruction, well beyond the duration of 1, so
    // a surviving tween would have completed.
    Tick(10, 0.25);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(completed);
    // The cast picks the CanvasGroup overload, which a bare nullptr could not; a null target
    // yields an inactive tween.
    EXPECT_FALSE(DOFade(static_cast<CanvasGroup*>(nullptr), 0.0f, 1.0f).IsActive());
}

}  // namespace
}  // namespace lf
