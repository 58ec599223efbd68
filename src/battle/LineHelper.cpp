// Segment tests after Franklin Antonio's "Faster Line Segment Intersection" (Graphics Gems III).
#include "battle/LineHelper.h"

#include <cmath>

namespace lf {

bool LineHelper::FasterDoesIntersect(Vector2 p1, Vector2 p2, Vector2 p3, Vector2 p4) {
    const Vector2 a = p2 - p1;
    const Vector2 b = p3 - p4;
    const Vector2 c = p1 - p3;
    const float f = a.y * b.x - a.x * b.y;
    if (std::fabs(f) < 0.001f) return false;  // parallel (or nearly): never counts as crossing
    const float d = b.y * c.x - b.x * c.y;
    const float e = a.x * c.y - a.y * c.x;
    if (f > 0) return d >= 0 && d <= f && e >= 0 && e <= f;
    return d <= 0 && d >= f && e <= 0 && e >= f;
}

bool LineHelper::DoesIntersect(Vector2 p1, Vector2 p2, Vector2 p3, Vector2 p4, Vector2& intersection) {
    const float ax = p2.x - p1.x, bx = p3.x - p4.x;
    float x1lo, x1hi;
    if (ax < 0)
        x1lo = p2.x, x1hi = p1.x;
    else
        x1hi = p2.x, x1lo = p1.x;
    if (bx > 0) {
        if (x1hi < p4.x || p3.x < x1lo) return false;
    } else if (x1hi < p3.x || p4.x < x1lo) {
        return false;
    }
    const float ay = p2.y - p1.y, by = p3.y - p4.y;
    float y1lo, y1hi;
    if (ay < 0)
        y1lo = p2.y, y1hi = p1.y;
    else
        y1hi = p2.y, y1lo = p1.y;
    if (by > 0) {
        if (y1hi < p4.y || p3.y < y1lo) return false;
    } else if (y1hi < p3.y || p4.y < y1lo) {
        return false;
    }
    const float cx = p1.x - p3.x, cy = p1.y - p3.y;
    const float d = by * cx - bx * cy;  // alpha numerator
    const float f = ay * bx - ax * by;  // both denominator
    if (f > 0) {
        if (d < 0 || d > f) return false;
    } else if (d > 0 || d < f) {
        return false;
    }
    const float e = ax * cy - ay * cx;  // beta numerator
    if (f > 0) {
        if (e < 0 || e > f) return false;
    } else if (e > 0 || e < f) {
        return false;
    }
    if (f == 0) return false;  // collinear
    // The published integer version rounds with a half-denominator offset; in floats the exact
    // quotient is the point.
    const float alpha = d / f;
    intersection.x = p1.x + alpha * ax;
    intersection.y = p1.y + alpha * ay;
    return true;
}

}  // namespace lf
