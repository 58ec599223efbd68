// Skyline packer for the UI atlas: the skyline is the page's filled profile seen from below, as a list of
// horizontal segments; each sprite goes where its bottom edge ends highest up (lowest y), leftmost on ties.
#include "AtlasPacker.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace lf::uiatlas {
namespace {

struct Segment {
    int x, y, width;
};

int NextPowerOfTwo(int v) {
    int p = 1;
    while (p < v) p *= 2;
    return p;
}

// Places padded boxes (in `order`) on a page `pageWidth` wide. Returns the used height, or -1 when a
// box is wider than the page. Fills boxes[i] with the padded box's top-left corner.
int Skyline(const std::vector<PackInput>& items, const std::vector<size_t>& order, int pageWidth,
            std::vector<PackRect>& boxes) {
    std::vector<Segment> sky{{0, 0, pageWidth}};
    int used = 0;
    for (size_t idx : order) {
        const int w = items[idx].width + 2 * items[idx].padding;
        const int h = items[idx].height + 2 * items[idx].padding;
        if (w > pageWidth) return -1;
        int bestTop = std::numeric_limits<int>::max(), bestX = 0, bestSeg = -1, bestBottom = 0;
        for (size_t s = 0; s < sky.size(); ++s) {
            const int x = sky[s].x;
            if (x + w > pageWidth) break;
            // The box rests on the highest segment under its span.
            int top = 0, covered = 0;
            for (size_t t = s; t < sky.size() && covered < w; ++t) {
                top = std::max(top, sky[t].y);
                covered = sky[t].x + sky[t].width - x;
            }
            const int bottom = top + h;
            if (bottom < bestBottom || bestSeg < 0 || (bottom == bestBottom && x < bestX)) {
                bestBottom = bottom;
                bestTop = top;
                bestX = x;
                bestSeg = static_cast<int>(s);
            }
        }
        boxes[idx] = {bestX, bestTop, w, h};
        used = std::max(used, bestBottom);

        // Raise the skyline under the box: insert its segment and cut what it covers.
        sky.insert(sky.begin() + bestSeg, Segment{bestX, bestBottom, w});
        for (size_t t = static_cast<size_t>(bestSeg) + 1; t < sky.size();) {
            const int end = bestX + w;
            if (sky[t].x >= end) break;
            const int cut = end - sky[t].x;
            if (cut >= sky[t].width) {
                sky.erase(sky.begin() + static_cast<long>(t));
                continue;
            }
            sky[t].x += cut;
            sky[t].width -= cut;
            break;
        }
        // Merge neighbours of equal height so later searches see wide flat runs.
        for (size_t t = 0; t + 1 < sky.size();) {
            if (sky[t].y == sky[t + 1].y) {
                sky[t].width += sky[t + 1].width;
                sky.erase(sky.begin() + static_cast<long>(t) + 1);
            } else {
                ++t;
            }
        }
    }
    return used;
}

}  // namespace

PackResult PackSprites(const std::vector<PackInput>& items, int maxSize) {
    PackResult result;
    int widest = 1;
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& it = items[i];
        if (it.width <= 0 || it.height <= 0 || it.padding < 0) {
            result.error = "sprite " + std::to_string(i) + " has no area";
            return result;
        }
        widest = std::max(widest, it.width + 2 * it.padding);
    }

    // Tallest first packs tightest on a skyline; the index breaks ties so the order is total.
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int ha = items[a].height + 2 * items[a].padding, hb = items[b].height + 2 * items[b].padding;
        if (ha != hb) return ha > hb;
        const int wa = items[a].width + 2 * items[a].padding, wb = items[b].width + 2 * items[b].padding;
        if (wa != wb) return wa > wb;
        return a < b;
    });

    long bestArea = std::numeric_limits<long>::max();
    std::vector<PackRect> boxes(items.size()), bestBoxes;
    for (int pageWidth = NextPowerOfTwo(widest); pageWidth <= maxSize; pageWidth *= 2) {
        const int used = Skyline(items, order, pageWidth, boxes);
        if (used < 0) continue;
        const int pageHeight = NextPowerOfTwo(std::max(used, 1));
        if (pageHeight > maxSize) continue;
        const long area = static_cast<long>(pageWidth) * pageHeight;
        const bool better =
            area < bestArea ||
            (area == bestArea && std::max(pageWidth, pageHeight) < std::max(result.width, result.height));
        if (better) {
            bestArea = area;
            result.width = pageWidth;
            result.height = pageHeight;
            bestBoxes = boxes;
        }
    }
    if (bestBoxes.empty() && !items.empty()) {
        result.error =
            "the sprites do not fit a " + std::to_string(maxSize) + "x" + std::to_string(maxSize) + " atlas";
        return result;
    }
    result.rects.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const int p = items[i].padding;
        result.rects[i] = {bestBoxes[i].x + p, bestBoxes[i].y + p, items[i].width, items[i].height};
    }
    if (items.empty()) result.width = result.height = 1;
    result.ok = true;
    return result;
}

}  // namespace lf::uiatlas
