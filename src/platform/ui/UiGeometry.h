// Plain 2D value types of the UI toolkit: an axis-aligned rectangle, a 2D affine transform, and the nine
// alignments that labels and layout groups share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/Math.h"

namespace lf {

struct UiRectF {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: the bottom-left corner

    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    bool Empty() const { return width <= 0 || height <= 0; }
    bool Overlaps(const UiRectF& o) const {
        return x < o.xMax() && o.x < xMax() && y < o.yMax() && o.y < yMax();
    }
    static UiRectF FromMinMax(Vector2 mn, Vector2 mx) { return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y}; }
    UiRectF Intersect(const UiRectF& o) const {
        float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        float x1 = std::min(xMax(), o.xMax()), y1 = std::min(yMax(), o.yMax());
        return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    friend bool operator==(const UiRectF&, const UiRectF&) = default;
};

// p' = (a * x + c * y + tx, b * x + d * y + ty): the columns (a, b) and (c, d) are the images of the
// local x and y axes.
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vector2 ApplyVector(Vector2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    float Determinant() const { return a * d - b * c; }
    // The inverse; a degenerate transform (zero scale) maps everything to the origin.
    Affine2 Inverse() const {
        float det = Determinant();
        if (std::abs(det) < 1e-12f) return {0, 0, 0, 0, 0, 0};
        float id = 1.0f / det;
        Affine2 r{d * id, -b * id, -c * id, a * id, 0, 0};
        r.tx = -(r.a * tx + r.c * ty);
        r.ty = -(r.b * tx + r.d * ty);
        return r;
    }
    // No rotation or shear, positive scales: rectangles stay rectangles (text can snap to pixels).
    bool AxisAligned() const { return std::abs(b) < 1e-6f && std::abs(c) < 1e-6f && a > 0 && d > 0; }
    static Affine2 Translate(Vector2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine2 Scale(Vector2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    static Affine2 Rotate(float radians) {
        float cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }
    // The bounding box of a rectangle after the transform.
    UiRectF Bounds(const UiRectF& r) const {
        Vector2 p[4] = {Apply({r.x, r.y}), Apply({r.xMax(), r.y}), Apply({r.xMax(), r.yMax()}),
                        Apply({r.x, r.yMax()})};
        Vector2 mn = p[0], mx = p[0];
        for (const Vector2& q : p) mn = glm::min(mn, q), mx = glm::max(mx, q);
        return UiRectF::FromMinMax(mn, mx);
    }
};

// Where content sits in its box: rows top, middle, bottom; columns left, centre, right.
enum class UiAlign : uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// 0 left, 0.5 centre, 1 right.
inline float HorizontalFactor(UiAlign a) {
    return static_cast<float>(static_cast<int>(a) % 3) * 0.5f;
}
// 0 bottom, 0.5 middle, 1 top.
inline float VerticalFactor(UiAlign a) {
    return 1.0f - static_cast<float>(static_cast<int>(a) / 3) * 0.5f;
}

}  // namespace lf
