// The region progress bar.
#include "ui/MainMenuRegionProgress.h"

#include <cmath>
#include <string>

#include "platform/GameObject.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTweens.h"
#include "progression/GameManager.h"
#include "progression/RegionsManager.h"
#include "ui/UiStyle.h"

namespace lf {

using namespace UiStyle;

namespace {
// Builds a bar with four milestones and a region icon, and shows how far a level has come within
// its region. Create leaves it without progress or numbers, so Refresh has to follow; it sets the
// icon, the milestone numbers and, through SetT, the fill and each milestone's locked look.
// AnimateBetweenLevels starts from the same Refresh and then feeds SetT from a tween, so
// milestones light up as the fill passes them.
constexpr int kMilestones = 4;
constexpr float kBarWidth = 640;

// May return null when neither manager exists; callers then assume 15 levels per region.
RegionsManager* Regions() {
    if (RegionsManager* r = RegionsManager::Instance()) return r;
    GameManager* gm = GameManager::Instance();
    return gm ? gm->Regions() : nullptr;
}

// The progress inside the current region: 37 levels at 15 per region give 2.467, hence 0.467. A
// whole number gives 0, which AnimateBetweenLevels has to treat separately.
float Fraction(double v) {
    return static_cast<float>(v - std::floor(v));
}
}  // namespace

// Colours come from the node's four fields, which must be filled in first.
void RegionProgressNodeUi::SetLocked(bool locked) {
    _locked = locked;
    if (UiImage* f = frame.Get()) f->color = locked ? offFrameColor : onFrameColor;
    if (UiImage* f = fill.Get()) f->color = locked ? offFillColor : onFillColor;
}

void RegionProgressNodeUi::SetNumber(int n) {
    if (UiLabel* l = numberText.Get()) l->SetText(std::to_string(n));
}

RegionProgressUi* RegionProgressUi::Create(UiRect* parent) {
    UiRect* box = UiRect::Create("RegionProgress", parent);
    box->sizeDelta = {kBarWidth + 160, 150};
    auto* ui = box->gameObject().AddComponent<RegionProgressUi>();
    UiImage* frame = UiImage::Create(box, "Frame", "bar_frame", kWhite);
    frame->type = UiImage::Type::Sliced;
    frame->rect()->Place({0.5f, 0.5f}, {-60, 0}, {kBarWidth, 60});
    UiImage* fill = UiImage::Create(frame->rect(), "Fill", "bar_fill", Hex(0xFFC21A));
    fill->type = UiImage::Type::Filled;
    fill->fillMethod = UiImage::FillMethod::Horizontal;
    fill->rect()->Stretch(6, 6, 6, 6);
    ui->fill = fill;
    for (int i = 0; i < kMilestones; ++i) {
        // Splits the bar into five equal parts with no mark at either end: t is 0.2, 0.4, 0.6 and
        // 0.8, at x = 128, 256, 384 and 512.
        const float t = static_cast<float>(i + 1) / (kMilestones + 1);
        UiRect* mark = UiRect::Create("Milestone", frame->rect());
        mark->Place({0, 0.5f}, {t * kBarWidth, 0}, {64, 64});
        auto* node = mark->gameObject().AddComponent<RegionProgressNodeUi>();
        node->t = t;
        UiImage* f = UiImage::Create(mark, "Frame", "badge_dot", kWhite);
        f->rect()->Stretch();
        UiImage* in = UiImage::Create(mark, "Fill", "badge_dot", kWhite);
        in->rect()->Stretch(10, 10, 10, 10);
        UiLabel* number = UiStyle::TextLabel(mark, "Number", "", 26, kInk);
        number->rect()->Place({0.5f, 0.0f}, {0, -26}, {120, 40});
        number->SetOverflow(TextOverflow::ShrinkToFit);
        node->frame = f;
        node->fill = in;
        node->numberText = number;
        node->onFrameColor = Hex(0xFFFFFF);
        node->onFillColor = Hex(0xFFC21A);
        node->offFrameColor = Hex(0xD3DAE8);
        node->offFillColor = Hex(0x7B86A0);
        ui->nodes.push_back(node);
    }
    UiImage* badge = UiImage::Create(box, "IconBadge", "button_round_light", kWhite);
    badge->rect()->Place({0.5f, 0.5f}, {kBarWidth * 0.5f + 10, 4}, {132, 138});
    UiImage* icon = UiImage::Create(badge->rect(), "Icon", "icon_map", kWhite);
    icon->rect()->Place({0.5f, 0.5f}, {0, 4}, {80, 80});
    ui->icon = icon;
    return ui;
}

void RegionProgressUi::Refresh(int level) {
    RegionsManager* regions = Regions();
    // At least 1, since per is a divisor below.
    const int per = regions ? std::max(1, regions->LEVELS_PER_REGION) : 15;
    if (regions) {
        // The icon shows the region the player is heading for, not the one the level lies in.
        const auto approaching =
            RegionsManager::GetNextVisualRegion(regions->CalculateCurrentRegionByLevel(level));
        if (UiImage* i = icon.Get()) {
            i->SetSprite(regions->GetRegionIcon(approaching));
            i->color = RegionTint(approaching);
        }
        SetT(regions->GetCompletionT(level));
    } else {
        SetT(Fraction(static_cast<double>(std::max(0, level)) / per));
    }
    const int lv = std::max(0, level);
    // The first level number of the region. For level 37 and 15 per region it is 37 - 7 + 1 = 31,
    // and the milestones read 31, 34, 37 and 40. It is a double because the step may be
    // fractional: 12 per region steps by 2.4 and shows 1, 3, 5 and 8.
    double x = lv - (lv % per) + 1;
    for (const Ref<RegionProgressNodeUi>& ref : nodes) {
        if (RegionProgressNodeUi* node = ref.Get()) node->SetNumber(static_cast<int>(x));
        // Advances even past a destroyed node, so the remaining ones keep their numbers.
        x += static_cast<double>(per) / (static_cast<double>(nodes.size()) + 1);
    }
}

// Sets fill and milestones together so they can't disagree. A milestone exactly at t stays locked
// until the fill goes beyond it.
void RegionProgressUi::SetT(float t) {
    _t = t;
    if (UiImage* f = fill.Get()) f->fillAmount = t;
    for (const Ref<RegionProgressNodeUi>& ref : nodes)
        if (RegionProgressNodeUi* node = ref.Get()) node->SetLocked(t <= node->t);
}

// Animates one level's worth of progress and returns at once, telling whether that step completes
// the region. Numbers and icon stay those of earlyLevel until the next Refresh.
bool RegionProgressUi::AnimateBetweenLevels(int earlyLevel) {
    Refresh(earlyLevel);
    RegionsManager* regions = Regions();
    const int per = regions ? std::max(1, regions->LEVELS_PER_REGION) : 15;
    const int early = std::max(0, earlyLevel);
    float end = Fraction(static_cast<double>(early + 1) / per);
    // From level 44 at 15 per region the end is 45 / 15 = 3, whose fraction is 0. Without this the
    // bar would run backwards from 0.933 to empty instead of filling up; the small tolerance
    // absorbs rounding.
    if (end <= 0.001f) end = 1;  // the region is completed
    const float start = Fraction(static_cast<double>(early) / per);
    _anim.Kill();
    Ref<RegionProgressUi> self = this;
    _anim = TweenFacility::Float(start, end, 1.0f,
                                 [self](float v) {
                                     if (RegionProgressUi* s = self.Get()) s->SetT(v);
                                 })
                .SetEase(Ease::Linear)
                .SetUpdate(true)
                .SetLink(&gameObject());
    const bool completed = end >= 1;
    if (completed)
        if (UiImage* i = icon.Get()) {
            // Finishes a running punch first, so the icon is back at its resting scale and
            // repeated punches don't add up.
            _punch.Kill(true);
            _punch = DOPunchScale(i->transform(), Vector3(0.5f), 0.75f, 10, 1).SetUpdate(true);
        }
    return completed;
}

void RegionProgressUi::OnDestroy() {
    _anim.Kill();
    _punch.Kill();
}

}  // namespace lf
