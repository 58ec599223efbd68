/*
 * Walks the laid-out canvases and appends their images and text as quads to one vertex list, split
 * into batches by scissor. For each drawn node BuildOnce first calls SetScissor, which makes sure
 * a batch is open, and then EmitImage or EmitLabel, whose output ends in Quad and is counted in
 * the last batch. That order matters, because Quad does not open a batch itself. Build wraps the
 * pass and repeats it if shaping the labels reset the glyph atlas.
 */
#include "render/common/UiDrawList.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/ITextShaper.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"

namespace lf {
namespace {

uint32_t Pack(Color c, float alpha) {
    // Both alphas are multiplied before the colour is scaled. White at 0.5 under a hierarchy alpha
    // of 0.5 gives 0.25, so all four bytes become 64.
    float a = std::clamp(c.a * alpha, 0.0f, 1.0f);
    auto byte = [](float v) {
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    // Premultiplied: the GL pass blends with (ONE, ONE_MINUS_SRC_ALPHA).
    return byte(c.r * a) | (byte(c.g * a) << 8) | (byte(c.b * a) << 16) | (byte(a) << 24);
}

// Takes the bytes in the order Pack lays them down, red lowest. Shifts make this independent of
// the machine's byte order.
void SetColor(UiVertex& v, uint32_t c, UiTexture t) {
    v.r = static_cast<uint8_t>(c & 0xff);
    v.g = static_cast<uint8_t>((c >> 8) & 0xff);
    v.b = static_cast<uint8_t>((c >> 16) & 0xff);
    v.a = static_cast<uint8_t>(c >> 24);
    v.texture = static_cast<uint8_t>(t);
}

// A point on the edge of the [-1, 1] square in the direction of an angle.
Vector2 SquareEdge(float radians) {
    float cs = std::cos(radians), sn = std::sin(radians);
    // Dividing by the larger component pushes the point from the circle out to the square: 45
    // degrees gives (1, 1). That component is at least about 0.7, so it is never zero.
    float m = std::max(std::abs(cs), std::abs(sn));
    return {cs / m, sn / m};
}

constexpr float kPi = 3.14159265358979f;

// Rounds half away from zero without a library call (glyph corners are snapped thousands of times a frame).
float RoundPixel(float v) {
    // The cast truncates towards zero, hence the half with the value's own sign: -2.6 becomes
    // -3.1, then -3. The value must fit an int.
    return static_cast<float>(static_cast<int>(v >= 0 ? v + 0.5f : v - 0.5f));
}

}  // namespace

void UiDrawListBuilder::Quad(const Affine2& m, const Vector2 (&p)[4], const Vector2 (&uv)[4], uint32_t color,
                             UiTexture t) {
    // Thousands of these a frame: the transform is read once into locals and the four vertices are
    // written in place after one capacity check.
    const Affine2 k = m;
    std::vector<UiVertex>& out = list_.vertices;
    const size_t n = out.size();
    // Doubles the capacity, starting at 1024 vertices (256 quads), so that growth stays rare. The
    // vertices are cleared between builds but their storage is kept.
    if (out.capacity() < n + 4) out.reserve(std::max<size_t>(1024, out.capacity() * 2));
    out.resize(n + 4);
    UiVertex* v = out.data() + n;
    for (int i = 0; i < 4; ++i) {
        v[i].x = k.a * p[i].x + k.c * p[i].y + k.tx;
        v[i].y = k.b * p[i].x + k.d * p[i].y + k.ty;
        v[i].u = uv[i].x, v[i].v = uv[i].y;
        SetColor(v[i], color, t);
    }
    ++list_.batches.back().quadCount;
}

void UiDrawListBuilder::Rect(const Affine2& m, float x0, float y0, float x1, float y1, float u0, float vTop,
                             float u1, float vBottom, uint32_t color, UiTexture t) {
    // Empty or inverted boxes add nothing, so callers can pass zero-width borders without
    // checking.
    if (x1 <= x0 || y1 <= y0) return;
    const Vector2 p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    // Screen y runs up while v runs down, so the bottom corners take vBottom.
    const Vector2 uv[4] = {{u0, vBottom}, {u1, vBottom}, {u1, vTop}, {u0, vTop}};
    Quad(m, p, uv, color, t);
}

void UiDrawListBuilder::SetScissor(const Canvas& c, int clip) {
    UiScissor s;
    // A negative clip index means no clipping and leaves the scissor disabled.
    if (clip >= 0) {
        const UiRectF& r = c.clips()[static_cast<size_t>(clip)];
        s.enabled = true;
        // Rounded outwards so that partly covered pixels are kept: a clip from 10.4 to 20.2
        // becomes x = 10, width = 11.
        s.x = static_cast<int>(std::floor(r.x));
        s.y = static_cast<int>(std::floor(r.y));
        s.width = std::max(0, static_cast<int>(std::ceil(r.xMax())) - s.x);
        s.height = std::max(0, static_cast<int>(std::ceil(r.yMax())) - s.y);
    }
    // An unchanged scissor continues the open batch and saves a draw call. haveBatch_ is tested
    // too, because scissor_ still holds the value from the previous build.
    if (haveBatch_ && s == scissor_) return;
    // An empty batch is reused rather than left behind.
    if (haveBatch_ && list_.batches.back().quadCount == 0) {
        list_.batches.back().scissor = s;
    } else {
        UiBatch b;
        b.firstQuad = static_cast<uint32_t>(list_.QuadCount());
        b.scissor = s;
        list_.batches.push_back(b);
    }
    scissor_ = s;
    haveBatch_ = true;
}

void UiDrawListBuilder::EmitImage(const UiImage& img, const UiRect& r, float alpha) {
    const UiSprite* sprite = img.ResolvedSprite();
    // Without a sprite the image is a plain coloured box, and its texture coordinates stay at 0 to
    // 1.
    const UiTexture tex = sprite ? UiTexture::Atlas : UiTexture::White;
    const uint32_t color = Pack(img.EffectiveColor(), alpha);
    const Affine2& m = r.localToScreen();
    UiRectF box = r.rect();
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (sprite) u0 = sprite->u0, v0 = sprite->v0, u1 = sprite->u1, v1 = sprite->v1;
    ++list_.stats.images;

    if (img.preserveAspect && sprite && sprite->height > 0 && box.height > 0 &&
        img.type != UiImage::Type::Sliced) {
        // Shrinks the longer side and keeps the centre. A square sprite in a 100 x 50 box gets a
        // width of 50 and starts 25 further right.
        float want = sprite->width / sprite->height;
        Vector2 c = box.center();
        if (box.width / box.height > want)
            box.width = box.height * want;
        else
            box.height = box.width / want;
        box.x = c.x - box.width * 0.5f;
        box.y = c.y - box.height * 0.5f;
    }

    if (img.type == UiImage::Type::Sliced && sprite && sprite->HasBorder()) {
        // A larger multiplier gives thinner borders: 16 at a multiplier of 2 is drawn 8 wide.
        const float k = img.pixelsPerUnitMultiplier > 0 ? 1.0f / img.pixelsPerUnitMultiplier : 1.0f;
        float l = sprite->borderLeft * k, rt = sprite->borderRight * k;
        float b = sprite->borderBottom * k, t = sprite->borderTop * k;
        // Borders larger than the box shrink together, keeping their proportions.
        if (l + rt > box.width && l + rt > 0) {
            // Borders of 30 and 10 in a box 20 wide become 15 and 5. The middle column is then
            // empty and Rect drops it.
            float s = box.width / (l + rt);
            l *= s, rt *= s;
        }
        if (b + t > box.height && b + t > 0) {
            float s = box.height / (b + t);
            b *= s, t *= s;
        }
        const float xs[4] = {box.x, box.x + l, box.xMax() - rt, box.xMax()};
        const float ys[4] = {box.y, box.y + b, box.yMax() - t, box.yMax()};
        const float du = (u1 - u0) / sprite->width, dv = (v1 - v0) / sprite->height;
        // The texture cuts use the unscaled borders, so a border drawn thinner still shows all of
        // its art.
        const float us[4] = {u0, u0 + sprite->borderLeft * du, u1 - sprite->borderRight * du, u1};
        // v runs down the image: the box's bottom row is the sprite's last.
        const float vs[4] = {v1, v1 - sprite->borderBottom * dv, v0 + sprite->borderTop * dv, v0};
        for (int yi = 0; yi < 3; ++yi)
            for (int xi = 0; xi < 3; ++xi) {
                // Leaving out the middle cell makes a hollow frame.
                if (xi == 1 && yi == 1 && !img.fillCenter) continue;
                Rect(m, xs[xi], ys[yi], xs[xi + 1], ys[yi + 1], us[xi], vs[yi + 1], us[xi + 1], vs[yi], color,
                     tex);
            }
        return;
    }

    if (img.type == UiImage::Type::Filled) {
        const float a = std::clamp(img.fillAmount, 0.0f, 1.0f);
        if (a <= 0) return;
        if (img.fillMethod == UiImage::FillMethod::Horizontal) {
            float x0 = box.x, x1 = box.xMax(), fu0 = u0, fu1 = u1;
            // The texture range is cut by the same fraction as the box, so the image is uncovered
            // and not squeezed. With origin 1 the right edge stays: at 0.25, a box from 0 to 100
            // draws from 75 to 100 and reads the last quarter of u.
            if (img.fillOrigin == 1)
                x0 = x1 - box.width * a, fu0 = u1 - (u1 - u0) * a;
            else
                x1 = x0 + box.width * a, fu1 = u0 + (u1 - u0) * a;
            Rect(m, x0, box.y, x1, box.yMax(), fu0, v0, fu1, v1, color, tex);
            return;
        }
        if (img.fillMethod == UiImage::FillMethod::Vertical) {
            float y0 = box.y, y1 = box.yMax(), fv0 = v0, fv1 = v1;
            // Origin 1 keeps the top edge and fills downwards; any other value fills up from the
            // bottom.
            if (img.fillOrigin == 1)
                y0 = y1 - box.height * a, fv1 = v0 + (v1 - v0) * a;
            else
                y1 = y0 + box.height * a, fv0 = v1 - (v1 - v0) * a;
            Rect(m, box.x, y0, box.xMax(), y1, u0, fv0, u1, fv1, color, tex);
            return;
        }
        // A full radial fill needs no triangles and falls through to the plain quad at the end.
        if (a < 1) {
            // Radial: triangles from the centre to the edge, one per stretch of edge between corners, each
            // a quad with its last corner doubled.
            static const float kStart[4] = {1.5f * kPi, 0, 0.5f * kPi, kPi};  // bottom, right, top, left
            // Angles grow anticlockwise because y runs up, so a clockwise sweep subtracts.
            const float dir = img.fillClockwise ? -1.0f : 1.0f;
            float angle = kStart[std::clamp(img.fillOrigin, 0, 3)];
            float left = 2 * kPi * a;
            auto toLocal = [&](Vector2 n) {
                return Vector2(box.x + (n.x + 1) * 0.5f * box.width, box.y + (n.y + 1) * 0.5f * box.height);
            };
            auto toUv = [&](Vector2 n) {
                return Vector2(u0 + (n.x + 1) * 0.5f * (u1 - u0), v1 - (n.y + 1) * 0.5f * (v1 - v0));
            };
            const Vector2 centre{0, 0};
            // Each pass draws up to the next corner or to the end of the sweep. A quarter
            // clockwise from the top goes from 90 to 45 degrees, then from 45 to 0, giving two
            // triangles. The small tolerance stops rounding residue from adding a sliver.
            while (left > 1e-5f) {
                // The next corner (at 45 degrees plus a multiple of 90) in the direction of the sweep.
                float q = (angle - 0.25f * kPi) / (0.5f * kPi);
                // When the angle already sits on a corner, rounding could pick that same corner
                // and give a step of almost zero. The 1e-4 nudge moves on to the next one.
                float k = dir > 0 ? std::floor(q + 1e-4f) + 1 : std::ceil(q - 1e-4f) - 1;
                float corner = 0.25f * kPi + k * 0.5f * kPi;
                float step = std::min(left, std::abs(corner - angle));
                float next = angle + dir * step;
                Vector2 a0 = SquareEdge(angle), a1 = SquareEdge(next);
                const Vector2 p[4] = {toLocal(centre), toLocal(a0), toLocal(a1), toLocal(a1)};
                const Vector2 uv[4] = {toUv(centre), toUv(a0), toUv(a1), toUv(a1)};
                Quad(m, p, uv, color, tex);
                angle = next;
                left -= step;
            }
            return;
        }
    }
    Rect(m, box.x, box.y, box.xMax(), box.yMax(), u0, v0, u1, v1, color, tex);
}

void UiDrawListBuilder::EmitLabel(const UiLabel& label, const UiRect& r, float alpha, float ppu, int clip,
                                  const Canvas& c) {
    const UiRectF box = r.rect();
    const UiTextResult& text = label.LayoutFor(box.size(), ppu);
    if (text.quads.empty()) return;
    ++list_.stats.labels;
    const Color base = label.EffectiveColor();
    const uint32_t color = Pack(base, alpha);
    // Inline sprites keep their own colours and take only the label's alpha.
    const uint32_t white = Pack({1, 1, 1, base.a}, alpha);
    const Affine2& m = r.localToScreen();
    // Text drawn at the canvas's own scale lands each glyph on whole pixels, one texel per pixel.
    const bool snap =
        m.AxisAligned() && std::abs(m.a - ppu) < ppu * 1e-4f && std::abs(m.d - ppu) < ppu * 1e-4f;
    const bool clipped = clip >= 0;
    const UiRectF clipRect = clipped ? c.clips()[static_cast<size_t>(clip)] : UiRectF{};
    for (const UiTextQuad& q : text.quads) {
        uint32_t qc = q.sprite ? white : color;
        // A colour set on the quad itself replaces either default, but still fades with the label.
        if (q.hasColor) qc = Pack(q.color, alpha * base.a);
        UiTexture t = q.sprite ? (q.plain ? UiTexture::White : UiTexture::Atlas) : UiTexture::Glyphs;
        float x0 = box.x + q.x0, y0 = box.y + q.y0, x1 = box.x + q.x1, y1 = box.y + q.y1;
        if (snap) {
            Vector2 s0 = m.Apply({x0, y0});
            // The size is rounded separately from the position, so a glyph has the same pixel size
            // wherever it lands. A width of 7.4 at x = 0.3 stays 7, whereas rounding both edges
            // would give 8.
            float w = RoundPixel((x1 - x0) * ppu), h = RoundPixel((y1 - y0) * ppu);
            float sx = RoundPixel(s0.x), sy = RoundPixel(s0.y);
            // Skips quads wholly outside the clip; those that cross its edge are left to the
            // scissor.
            if (clipped && (sx >= clipRect.xMax() || sy >= clipRect.yMax() || sx + w <= clipRect.x ||
                            sy + h <= clipRect.y))
                continue;
            const Vector2 p[4] = {{sx, sy}, {sx + w, sy}, {sx + w, sy + h}, {sx, sy + h}};
            const Vector2 uv[4] = {{q.u0, q.v1}, {q.u1, q.v1}, {q.u1, q.v0}, {q.u0, q.v0}};
            // The corners are already in screen pixels, so the label's transform must not be
            // applied again.
            Quad(Affine2{}, p, uv, qc, t);
        } else {
            Rect(m, x0, y0, x1, y1, q.u0, q.v0, q.u1, q.v1, qc, t);
        }
        if (!q.sprite) ++list_.stats.glyphs;
    }
}

void UiDrawListBuilder::BuildOnce(int width, int height) {
    list_.vertices.clear();
    list_.batches.clear();
    list_.stats = {};
    list_.width = width;
    list_.height = height;
    // Makes the first SetScissor open a new batch, since the old ones were just cleared.
    haveBatch_ = false;
    const Vector2 screen{static_cast<float>(width), static_cast<float>(height)};
    for (Canvas* c : Canvas::Roots()) {
        // Comes before the scale, nodes and clips are read, so that they match this target size.
        c->Layout(screen);
        ++list_.stats.canvases;
        const float ppu = c->scaleFactor();
        for (const Canvas::Node& n : c->nodes()) {
            if (!n.drawn) continue;
            const UiGraphic* g = n.rect->graphic();
            SetScissor(*c, n.clip);
            const float alpha = n.rect->alphaInHierarchy();
            // Anything that is not an image is cast to a label, so a new graphic kind needs its
            // own branch here.
            if (g->kind() == UiGraphic::Kind::Image)
                EmitImage(static_cast<const UiImage&>(*g), *n.rect, alpha);
            else
                EmitLabel(static_cast<const UiLabel&>(*g), *n.rect, alpha, ppu, n.clip, *c);
        }
    }
    // The last element may have emitted nothing. Only the final batch can be empty, because
    // SetScissor reuses an empty one.
    if (haveBatch_ && list_.batches.back().quadCount == 0) list_.batches.pop_back();
    list_.stats.quads = static_cast<int>(list_.QuadCount());
    list_.stats.batches = static_cast<int>(list_.batches.size());
}

// Returns the builder's own list, which the next Build overwrites. BuildOnce starts by clearing
// it, so a second pass replaces the first and does not add to it.
const UiDrawList& UiDrawListBuilder::Build(int width, int height) {
    ITextShaper& shaper = CurrentTextShaper();
    // Read before any label is shaped, so that a reset during the pass shows as a changed number.
    const uint32_t generation = shaper.generation();
    BuildOnce(width, height);
    // The glyph atlas filled up and was cleared while labels were shaped: glyphs placed before that point
    // refer to pixels that are gone. Once more, and every label is laid out against the fresh atlas.
    if (shaper.generation() != generation) BuildOnce(width, height);
    return list_;
}

}  // namespace lf
