// Shared builders of the screens' pieces.
#include "ui/UiStyle.h"

#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"
#include "services/LocManager.h"

namespace lf::UiStyle {

// Shifts each byte of 0xRRGGBB down, masks it and divides it by 255, so 0x3DBE4C gives 61, 190 and
// 76, about 0.239, 0.745 and 0.298. Bits above the low 24 are ignored, and alpha is passed on
// unchanged.
Color Hex(unsigned rgb, float alpha) {
    return Color(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f,
                 alpha);
}

Color RegionTint(RegionsManager::VisualRegion region) {
    switch (region) {
        case RegionsManager::VisualRegion::FOREST:
            return Hex(0x3DBE4C);
        case RegionsManager::VisualRegion::BEACH:
            return Hex(0x2F8CEB);
        case RegionsManager::VisualRegion::ICE:
            return Hex(0x6CC3FF);
        case RegionsManager::VisualRegion::LAVA:
            return Hex(0xEC4A3E);
        case RegionsManager::VisualRegion::DESERT:
            return Hex(0xE58E00);
        // COUNT is no region to paint, so it leaves the switch and ends in white, as would a
        // number outside the enum. With no default here, a compiler that checks enum switches can
        // point out a region that has no colour.
        case RegionsManager::VisualRegion::COUNT:
            break;
    }
    return kWhite;
}

Color TeamColor(BuildingTeam team) {
    switch (team) {
        case BuildingTeam::BLUE:
            return Hex(0x408CF2);
        case BuildingTeam::RED:
            return Hex(0xEB4740);
        case BuildingTeam::GREEN:
            return Hex(0x59CC59);
        case BuildingTeam::YELLOW:
            return Hex(0xFAD133);
        // A team without a case of its own gets this light grey.
        default:
            return Hex(0xC7C7C2);
    }
}

UiLabel* TextLabel(UiRect* parent, std::string name, std::string_view text, float size, Color color) {
    UiLabel* label = UiLabel::Create(parent, std::move(name), text, size, color);
    // The font is chosen once, when the label is made; nothing here follows a later change of
    // language.
    label->SetFont(LocManager::UpdateLabelFont());
    return label;
}

UiLabel* LocLabel(UiRect* parent, std::string name, LocKey key, float size, Color color) {
    return TextLabel(parent, std::move(name), LocManager::Get(key.key), size, color);
}

UiButton* TextButton(UiRect* parent, std::string id, std::string sprite, LocKey key) {
    UiButton* button =
        UiButton::Create(parent, std::move(id), std::move(sprite), LocManager::Get(key.key), kButton);
    // A button may come back without a caption. Translations differ in length, so the caption
    // shrinks to fit the button.
    if (UiLabel* caption = button->caption()) {
        caption->SetFont(LocManager::UpdateLabelFont());
        caption->SetOverflow(TextOverflow::ShrinkToFit);
    }
    return button;
}

UiButton* IconButton(UiRect* parent, std::string id, std::string icon, std::string sprite) {
    UiButton* button = UiButton::Create(parent, std::move(id), std::move(sprite), "", kButton);
    UiImage* glyph = UiImage::Create(button->rect(), "Icon", "icon_" + icon, kWhite);
    // The glyph lies on top of the button, so it must not take the press meant for it.
    glyph->raycastTarget = false;
    glyph->rect()->Place({0.5f, 0.5f}, {0, 6}, {84, 84});
    return button;
}

UiImage* Backdrop(UiRect* parent) {
    UiImage* shade = UiImage::Create(parent, "Backdrop", "", Hex(0x121833, 0.55f));
    shade->rect()->Stretch();
    return shade;
}

UiImage* Panel(UiRect* parent, Vector2 size, bool dark) {
    UiImage* panel = UiImage::Create(parent, "Panel", dark ? "panel_dark" : "panel_light");
    panel->type = UiImage::Type::Sliced;
    panel->rect()->Place({0.5f, 0.5f}, {0, 0}, size);
    return panel;
}

}  // namespace lf::UiStyle
