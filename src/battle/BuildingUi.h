// The label above a building: its score counter and one pip per possible link, filled in the team
// colour for each link the building holds.
#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Presentation.h"
#include "util/GameTypes.h"

namespace lf {

class BuildingUi : public Component {
public:
    static constexpr int kMaxPips = 3;

    Ref<TextLabel> counter;
    Ref<GameObject> connectionsContainer;
    std::vector<Ref<SpriteRenderer>> connectionFills;  // one per possible link
    Ref<GameObject> tapFinger;
    Color color = Color::White();  // the team colour (the light material's)
    std::string RegularSprite = "pip_regular";
    std::string AttackSprite = "pip_attack";
    std::string DefenseSprite = "pip_defense";
    std::string AttackDefenseSprite = "pip_attack_defense";

    // Pip i is shown iff i <= total - 1; the first `connected` take `color`, the rest white.
    void UpdateConnections(int total, int connected);
    // The pips take the sprite of the building's type (building skins).
    void UpdateConnectionVisual(BuildingType type);
    void SetText(const std::string& text);
    const std::string& Text() const;

    int VisiblePips() const;  // number of pips shown (tests, simulator)
};

}  // namespace lf
