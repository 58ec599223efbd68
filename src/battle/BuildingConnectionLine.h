// The drawn line of one link: straight on the ground, or an arch for a flying building's link. Two
// ground buildings linked both ways each draw half the distance, so the halves meet in the middle.
#pragma once

#include <functional>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lf {

class Building;
class LineRenderer;

class BuildingConnectionLine : public Component {
public:
    static constexpr float kLineHeight = 0.055f;  // both ends lie this high above the ground

    Ref<LineRenderer> lr;
    // Arch height along the line, t in [0, 1] (set up with the line template). Empty: a parabola
    // peaking at 1 in the middle.
    std::function<float(float)> curvedPath;

    Building* FromBuilding() const { return _fromBuilding.Get(); }
    Building* ToBuilding() const { return _toBuilding.Get(); }

    // Redraws the line from `from` toward `to` (see the rules above).
    void UpdateLine(Building* from, Building* to);
    void SetLinearPos(Vector3 from, Vector3 to, float t);
    void SetArchPos(Vector3 from, Vector3 to, float t);

    void Awake() override;

private:
    float Arch(float d) const;
    Ref<Building> _fromBuilding;
    Ref<Building> _toBuilding;
};

}  // namespace lf
