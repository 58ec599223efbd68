// Segment intersection tests on the ground plane (x, z), used by the swipe cut.
#pragma once

#include "platform/Math.h"

namespace lf {

class LineHelper {
public:
    // Franklin Antonio's faster test: true when segment p1-p2 crosses segment p3-p4. Touching end points
    // count as crossing; near-parallel segments (|f| < 0.001) never cross, even when they overlap.
    static bool FasterDoesIntersect(Vector2 p1, Vector2 p2, Vector2 p3, Vector2 p4);
    // The same published test with bounding-box early outs, also giving the crossing point.
    static bool DoesIntersect(Vector2 p1, Vector2 p2, Vector2 p3, Vector2 p4, Vector2& intersection);
    static bool same_sign(float a, float b) { return a * b >= 0; }
};

}  // namespace lf
