// The team colours the game draws with, and the colour-blind scheme of the settings.
//
// The standard scheme is the art's (the building materials, data/ui/palette.json). The colour-blind scheme
// swaps in colours told apart under the three common colour-vision deficiencies (protanopia,
// deuteranopia, tritanopia) and puts a mark on every building's roof whose shape says the team without
// colour: a disc for the player, an arrow for red, a box for green, a ring for yellow, none for neutral.
// Everything that wears the team colours reads them here (the level's materials, so buildings, units
// and links; the home towers and the world map; the HUD's team bar can take Colors too), and a change
// of scheme recolours the live materials at once.
#pragma once

#include <array>
#include <string>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "util/GameTypes.h"

namespace lf {

class Transform;

namespace TeamPalette {

enum class Scheme { Standard, ColorBlind };

struct TeamColors {
    Color light;     // roofs, floors, units, links
    Color dark;      // windows and the lower floors
    Color selector;  // selection markers
};

// The scheme in use: the saved setting ("ColorBlindPalette") unless one was set for this run.
Scheme Current();
// Saves the choice and recolours every live team material (Changed is raised).
void SetScheme(Scheme scheme);
// Raised after a change of scheme.
Event<Scheme>& Changed();

const TeamColors& Colors(BuildingTeam team, Scheme scheme);
inline const TeamColors& Colors(BuildingTeam team) {
    return Colors(team, Current());
}

// The roof mark of a team in the colour-blind scheme (a mesh name), or empty for none.
const char* MarkMesh(BuildingTeam team);
// Shows, changes or hides the team mark on a roof (a pyramid `roofHeight` tall and `roofHalfWidth` wide
// from its centre, its base at `baseY` in the roof's space): a child "TeamMark" lying on the slope that
// faces the camera, below the score label. Nothing is made while the standard scheme is in use.
void ApplyMark(Transform& roof, BuildingTeam team, float roofHeight, float roofHalfWidth, float baseY = 0);

}  // namespace TeamPalette

// Keeps the team mark of a roof that is not a building's (the home's towers, the map's nodes) in step
// with the scheme: put it on the roof's object.
class TeamMarkHolder : public Component {
public:
    BuildingTeam team = BuildingTeam::NONE;
    float roofHeight = 0.8f;
    float roofHalfWidth = 0.9f;
    float baseY = 0;
    void SetTeam(BuildingTeam t);
    void Start() override;
    void OnDestroy() override;

private:
    int _listener = 0;
};

}  // namespace lf
