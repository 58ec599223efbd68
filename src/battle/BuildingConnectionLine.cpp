/*
 * Places the points of the line drawn from one building to another. UpdateLine picks the shape by
 * whether the source flies and the length by whether the link is mutual, then passes both to
 * SetLinearPos or SetArchPos. A missing LineRenderer leaves nothing to draw.
 */
#include "battle/BuildingConnectionLine.h"

#include "battle/Building.h"
#include "platform/GameObject.h"
#include "platform/Presentation.h"

namespace lf {

void BuildingConnectionLine::Awake() {
    if (!lr) lr = GetComponent<LineRenderer>();
}

float BuildingConnectionLine::Arch(float d) const {
    if (curvedPath) return curvedPath(d);
    return 4.0f * d * (1.0f - d);  // 0 at both ends, 1 in the middle
}

void BuildingConnectionLine::UpdateLine(Building* from, Building* to) {
    _fromBuilding = from;
    _toBuilding = to;
    if (!from || !to) return;
    Vector3 a = from->position();
    Vector3 b = to->position();
    a.y = b.y = kLineHeight;
    // Each side halves its line only when both draw the same shape; a mutual link between a flying
    // and a ground building gets two full lines.
    const bool mutual = to->IsConnectedTo(from);
    if (from->IsFlying())
        SetArchPos(a, b, mutual && to->IsFlying() ? 0.5f : 1.0f);
    else
        SetLinearPos(a, b, mutual && !to->IsFlying() ? 0.5f : 1.0f);
}

void BuildingConnectionLine::SetLinearPos(Vector3 from, Vector3 to, float t) {
    LineRenderer* line = lr.Get();
    if (!line) return;
    if (line->positionCount() != 2) line->SetPositionCount(2);
    line->SetPosition(0, from);
    line->SetPosition(1, from + (to - from) * t);
}

void BuildingConnectionLine::SetArchPos(Vector3 from, Vector3 to, float t) {
    LineRenderer* line = lr.Get();
    if (!line) return;
    const int n = static_cast<int>(t * 10);
    if (line->positionCount() != n) line->SetPositionCount(n);
    const Vector3 end = from + (to - from) * t;
    for (int i = 0; i < n; ++i) {
        const float d = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        Vector3 p = from + (end - from) * d;
        // Scaling d by t makes a half line climb only to the middle of the curve: with t = 0.5 the
        // last of 5 points has Arch(0.5) = 1, so y = 2, where the opposite half also ends.
        p.y = 2.0f * Arch(d * t);
        line->SetPosition(i, p);
    }
}

}  // namespace lf
