// The look shared by every screen: the palette and the type scale of data/ui/palette.json (the art is
// drawn in the same colours) and small builders for the common pieces (a popup backdrop and panel, a
// localized label, a button with a localized caption or an icon).
#pragma once

#include <string>
#include <string_view>

#include "platform/Math.h"
#include "progression/RegionsManager.h"
#include "util/GameTypes.h"

namespace lf {

class UiButton;
class UiImage;
class UiLabel;
class UiRect;

namespace UiStyle {

// A localization key written where a text is placed: Loc("Pause.Title"). The table checker (loccheck)
// finds keys written this way, so every key a screen shows is checked against the table.
struct LocKey {
    std::string_view key;
};
constexpr LocKey Loc(std::string_view key) {
    return LocKey{key};
}

Color Hex(unsigned rgb, float alpha = 1);

// Palette.
inline const Color kWhite = Hex(0xFFFFFF);
inline const Color kCloud = Hex(0xE4EAF6);
inline const Color kInk = Hex(0x1F2A44);
inline const Color kInkSoft = Hex(0x5A6785);
inline const Color kNight = Hex(0x2A3563);
inline const Color kAbyss = Hex(0x121833);
inline const Color kGold = Hex(0xFFC21A);
inline const Color kGoldDeep = Hex(0xA85E00);
inline const Color kLeaf = Hex(0x3DBE4C);
inline const Color kCoral = Hex(0xEC4A3E);
inline const Color kSky = Hex(0x2F8CEB);

// The colour of a region of the world map (its progress bar, its badges).
Color RegionTint(RegionsManager::VisualRegion region);

// The light colour of a team's buildings (the share bar, chips and charts use it).
Color TeamColor(BuildingTeam team);

// Type scale (canvas units on the 1080 x 1920 reference).
inline constexpr float kTitle = 72;
inline constexpr float kHeading = 56;
inline constexpr float kButton = 52;
inline constexpr float kBody = 40;
inline constexpr float kCaption = 32;
inline constexpr float kDisplay = 112;
inline constexpr float kBadge = 26;

// A label whose text is the localized text of key, in the current language's font.
UiLabel* LocLabel(UiRect* parent, std::string name, LocKey key, float size, Color color);
// The same with a text already made (Format, numbers).
UiLabel* TextLabel(UiRect* parent, std::string name, std::string_view text, float size, Color color);
// A wide button (sprite "button_primary", "button_secondary", "button_danger" …) with a localized caption.
UiButton* TextButton(UiRect* parent, std::string id, std::string sprite, LocKey key);
// A round icon button ("button_round" with the white icon "icon_<name>").
UiButton* IconButton(UiRect* parent, std::string id, std::string icon, std::string sprite = "button_round");
// A dark see-through backdrop over the whole screen that catches presses (nothing behind is touched).
UiImage* Backdrop(UiRect* parent);
// A centred panel of a size (canvas units).
UiImage* Panel(UiRect* parent, Vector2 size, bool dark = false);

}  // namespace UiStyle

}  // namespace lf
