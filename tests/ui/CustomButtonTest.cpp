// The two-layer button: the top slides onto the bottom under the finger and back when lifted, only while
// the button is interactible, and a button switched off mid-press comes back with its top at rest.
#include "ui/CustomButton.h"

#include <gtest/gtest.h>

#include <vector>

#include "WidgetFixture.h"
#include "platform/GameObject.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiRect.h"

namespace lf {
namespace {

// Presses a CustomButton both by calling its Down and Up and by a simulated finger, then lets
// frames pass and compares the top layer's anchored position with these two places. The top starts
// at kRest and the bottom lies at kSunk, which is where a pressed top must arrive.
const Vector2 kRest{0, 12};
const Vector2 kSunk{0, -12};

class CustomButtonTest : public test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        Canvas* canvas = MakeCanvas();
        button_ = UiButton::Create(canvas->rect(), "shop.buy", "button", "");
        button_->rect()->Place({0.5f, 0.5f}, {0, 0}, {400, 160});
        bottom_ = UiRect::Create("Bottom", button_->rect());
        top_ = UiRect::Create("Top", button_->rect());
        custom_ = button_->gameObject().AddComponent<CustomButton>();
        custom_->top = top_;
        custom_->bottom = bottom_;
        // Both places are set before the Tick, so the component starts with its layers already in
        // position.
        top_->anchoredPosition = kRest;
        bottom_->anchoredPosition = kSunk;
        Tick();
    }
    // Long enough for a move of 0.15 s.
    static void Settle() { Tick(12); }

    UiButton* button_ = nullptr;
    UiRect* top_ = nullptr;
    UiRect* bottom_ = nullptr;
    CustomButton* custom_ = nullptr;
};

TEST_F(CustomButtonTest, TheTopSinksWhilePressedOnlyWhenInteractible) {
    struct Case {
        const char* name;
        bool interactible;
        Vector2 whileDown;
    };
    const std::vector<Case> cases = {
        {"interactible", true, kSunk},
        {"not interactible", false, kRest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        custom_->Interactible = c.interactible;
        custom_->Down();
        Settle();
        EXPECT_EQ(top_->anchoredPosition, c.whileDown);
        custom_->Up();
        Settle();
        EXPECT_EQ(top_->anchoredPosition, kRest);
    }
}

TEST_F(CustomButtonTest, TheMoveTakesAFractionOfASecond) {
    custom_->Down();
    Tick(4);  // 1/15 s of 0.15 s
    EXPECT_LT(top_->anchoredPosition.y, kRest.y);
    EXPECT_GT(top_->anchoredPosition.y, kSunk.y);
    // Ten frames in all are about 0.167 s, just past the end of the move.
    Tick(6);
    EXPECT_EQ(top_->anchoredPosition, kSunk);
}

TEST_F(CustomButtonTest, AFingerOnTheButtonDrivesIt) {
    const Vector2 at = Centre(button_->rect());
    Down(at);
    Settle();
    EXPECT_EQ(top_->anchoredPosition, kSunk);
    Up(at);
    Settle();
    EXPECT_EQ(top_->anchoredPosition, kRest);
    EXPECT_EQ(custom_->RestPosition(), kRest);
}

TEST_F(CustomButtonTest, SwitchedOffMidPressItComesBackAtRest) {
    custom_->Down();
    // Five frames are about 0.083 s, so the top is switched off roughly half-way down.
    Tick(5);
    button_->gameObject().SetActive(false);
    Tick();
    button_->gameObject().SetActive(true);
    // Checked before another Tick, so the top must already be at rest when the button reappears,
    // not slide back afterwards.
    EXPECT_EQ(top_->anchoredPosition, kRest);
    Settle();
    EXPECT_EQ(top_->anchoredPosition, kRest) << "the interrupted move does not carry on";
    EXPECT_EQ(custom_->RestPosition(), kRest);
}

}  // namespace
}  // namespace lf
