// The root of a screen of UI: a Canvas on an object with a UiRect covers the whole screen (its box is the
// screen divided by the scale of its CanvasScaler, centred) and lays out and orders everything below it.
// Canvases draw in order of sortOrder (higher on top; equal orders in the order they were enabled), and
// input looks for what is under the pointer from the top canvas down.
//
// A layout walks the tree once, depth first in child order (which is also the drawing order, later on
// top): it sizes boxes from their anchors, lets layout groups place their children and fitters size their
// boxes, multiplies canvas-group alpha down, narrows the clip rectangle under clipping boxes, and records
// each element in a flat list of nodes that drawing and hit-testing read. Objects under the canvas
// without a UiRect are left out with their subtrees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/UiBehaviour.h"
#include "platform/ui/UiGeometry.h"
#include "platform/ui/UiRect.h"  // every UI component is reached through its box

namespace lf {

class UiRect;

class Canvas : public UiBehaviour {
public:
    int sortOrder = 0;

    // A root object with a UiRect, a Canvas and a CanvasScaler that scales the reference resolution to fit
    // the screen (CanvasScaler::Match::Expand).
    static Canvas* Create(std::string name, int sortOrder = 0, Vector2 referenceResolution = {1080, 1920});

    // Active root canvases in drawing order (bottom first). The list is rebuilt by each call.
    static const std::vector<Canvas*>& Roots();
    // Lays out every active root canvas for a screen of this size (pixels).
    static void LayoutAll(Vector2 screenSize);
    // How many layouts have run (each canvas layout takes a new number).
    static uint64_t LayoutCount();

    void Layout(Vector2 screenSize);

    // From the last layout.
    float scaleFactor() const { return scale_; }  // screen pixels per canvas unit
    Vector2 screenSize() const { return screen_; }
    Vector2 size() const;  // canvas units
    uint64_t layoutStamp() const { return stamp_; }
    // Screen pixels to canvas units relative to the canvas centre, and back.
    Vector2 ScreenToCanvas(Vector2 screen) const;
    Vector2 CanvasToScreen(Vector2 canvasPoint) const;

    struct Node {
        UiRect* rect = nullptr;
        int clip = -1;        // index into clips(), -1: not clipped
        bool culled = false;  // entirely outside its clip rectangle
        bool raycast =
            false;           // can be hit by the pointer (a graphic that is a raycast target, a scroll list)
        bool drawn = false;  // has a visible graphic
    };
    // Every laid-out element in drawing order (valid until objects are destroyed at the end of a frame;
    // lay out again before reading it in a later phase).
    const std::vector<Node>& nodes() const { return nodes_; }
    // Clip rectangles in screen pixels.
    const std::vector<UiRectF>& clips() const { return clips_; }

    bool IsRoot() const;

protected:
    Slot slot() const override { return Slot::Canvas; }
    void OnEnable() override;
    void OnDisable() override;

private:
    struct State {
        float alpha;
        bool interactable;
        bool blocks;
        int clip;
    };
    void Visit(UiRect& r, const UiRectF& parentRect, const Affine2& parentToScreen, State state);
    void Finish(UiRect& r, State state);

    std::vector<Node> nodes_;
    std::vector<UiRectF> clips_;
    Vector2 screen_{0};
    float scale_ = 1;
    uint64_t stamp_ = 0;
    uint64_t order_ = 0;  // when it was enabled, for equal sort orders
};

}  // namespace lf
