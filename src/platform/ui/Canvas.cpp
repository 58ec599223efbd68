/*
 * Keeps the list of enabled canvases and turns the tree of boxes under each root into screen
 * geometry. Layout() fixes the scale and the root box, then Finish() records a box and calls
 * Visit() for its children, which places each one and hands it back to Finish(), so the two
 * recurse together. State is passed down by value, so a group's alpha or a clip reaches its
 * subtree but not its siblings. The results stay in nodes_ and clips_ until the next Layout(), and
 * the coordinate conversions use the screen size and scale it stored.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/UiContentSizeFitter.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiGraphic.h"
#include "platform/ui/UiLayoutGroup.h"
#include "platform/ui/UiPointerHandler.h"
#include "platform/ui/UiRect.h"

namespace lf {
namespace {

std::vector<Canvas*>& Enabled() {
    static std::vector<Canvas*> list;
    return list;
}
uint64_t g_enableCount = 0;
uint64_t g_layoutCount = 0;

}  // namespace

Canvas* Canvas::Create(std::string name, int sortOrder, Vector2 reference) {
    UiRect* r = UiRect::Create(std::move(name));
    auto* scaler = r->gameObject().AddComponent<CanvasScaler>();
    scaler->referenceResolution = reference;
    auto* c = r->gameObject().AddComponent<Canvas>();
    c->sortOrder = sortOrder;
    return c;
}

void Canvas::OnEnable() {
    // A canvas enabled again takes a new number and moves above others of equal sortOrder.
    order_ = ++g_enableCount;
    Enabled().push_back(this);
    // Input reaches the UI through the event system: the first canvas brings it up.
    UiEventSystem::Get();
}

void Canvas::OnDisable() {
    std::erase(Enabled(), this);
}

bool Canvas::IsRoot() const {
    for (Transform* p = transform().parent(); p; p = p->parent())
        if (UiRect* r = p->gameObject().GetComponent<UiRect>())
            if (r->ownCanvas()) return false;
    return true;
}

const std::vector<Canvas*>& Canvas::Roots() {
    // One list is shared by all callers: the next call changes what an earlier returned reference
    // shows.
    static std::vector<Canvas*> roots;
    roots.clear();
    for (Canvas* c : Enabled())
        if (c->isActiveAndEnabled() && c->IsRoot()) roots.push_back(c);
    // Insertion sort: a handful of canvases, stable, and no scratch allocation.
    for (size_t i = 1; i < roots.size(); ++i) {
        Canvas* c = roots[i];
        size_t j = i;
        while (j > 0 && (roots[j - 1]->sortOrder > c->sortOrder ||
                         (roots[j - 1]->sortOrder == c->sortOrder && roots[j - 1]->order_ > c->order_))) {
            roots[j] = roots[j - 1];
            --j;
        }
        roots[j] = c;
    }
    return roots;
}

void Canvas::LayoutAll(Vector2 screenSize) {
    // The loop walks that shared list, so nothing run by Layout() may call Roots().
    for (Canvas* c : Roots()) c->Layout(screenSize);
}

uint64_t Canvas::LayoutCount() {
    return g_layoutCount;
}

Vector2 Canvas::size() const {
    return screen_ / scale_;
}

Vector2 Canvas::ScreenToCanvas(Vector2 screen) const {
    return (screen - screen_ * 0.5f) / scale_;
}

Vector2 Canvas::CanvasToScreen(Vector2 p) const {
    return p * scale_ + screen_ * 0.5f;
}

void Canvas::Layout(Vector2 screenSize) {
    stamp_ = ++g_layoutCount;
    screen_ = screenSize;
    CanvasScaler* scaler = rect()->scaler();
    scale_ = scaler && scaler->enabled() ? scaler->ScaleFor(screenSize) : 1.0f;
    // The negated test also catches NaN; a zero scale would break the divisions here and in
    // size().
    if (!(scale_ > 0)) scale_ = 1;
    nodes_.clear();
    clips_.clear();

    UiRect& root = *rect();
    // The root covers the screen, its pivot at the centre (canvas points are measured from there).
    Vector2 size = screenSize / scale_;
    root.rect_ = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    root.toScreen_ = Affine2::Translate(screenSize * 0.5f) * Affine2::Scale({scale_, scale_});
    root.localPivot_ = Vector2(0);
    // The root has no parent box, so it skips Visit() and its anchors are not used.
    Finish(root, {1, true, true, -1});
}

void Canvas::Visit(UiRect& r, const UiRectF& parentRect, const Affine2& parentToScreen, State state) {
    // The fitter goes first, as the lines below read the size it may set.
    if (UiContentSizeFitter* f = r.fitter(); f && f->isActiveAndEnabled())
        f->Fit(r, parentRect.size(), scale_);
    Vector2 p = parentRect.size();
    Vector2 aMin = parentRect.min() + r.anchorMin * p;
    Vector2 aMax = parentRect.min() + r.anchorMax * p;
    Vector2 size = (r.anchorMax - r.anchorMin) * p + r.sizeDelta;
    Vector2 pivotPos = aMin + (aMax - aMin) * r.pivot + r.anchoredPosition;
    // With a parent 400 wide, anchors 0 to 1, pivot 0.5 and sizeDelta -20, the box is 380 wide and
    // spans -190 to 190 around its pivot.
    r.rect_ = {-r.pivot.x * size.x, -r.pivot.y * size.y, size.x, size.y};
    r.localPivot_ = pivotPos;

    Affine2 local = Affine2::Translate(pivotPos);
    const Transform& t = r.transform();
    const Quaternion& q = t.localRotation();
    const Vector3& s = t.localScale();
    if (q.w < 0.9999999f || q.w > 1.0000001f) {
        // The rotation's image of the x and y axes, seen in the screen plane (a z rotation exactly).
        Matrix4 m = glm::mat4_cast(q);
        local = local * Affine2{m[0][0], m[0][1], m[1][0], m[1][1], 0, 0};
    }
    // Scaling and rotation act about the pivot, which is the origin of rect_.
    if (s.x != 1 || s.y != 1) local = local * Affine2::Scale({s.x, s.y});
    r.toScreen_ = parentToScreen * local;
    Finish(r, state);
}

void Canvas::Finish(UiRect& r, State state) {
    if (CanvasGroup* g = r.group(); g && g->isActiveAndEnabled()) {
        state.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
        state.interactable = state.interactable && g->interactable;
        state.blocks = state.blocks && g->blocksRaycasts;
    }
    r.alpha_ = state.alpha;
    r.interactable_ = state.interactable;
    r.blocksRaycasts_ = state.blocks;
    r.layoutStamp_ = stamp_;
    r.canvas_ = this;

    UiRectF bounds = r.toScreen_.Bounds(r.rect_);
    Node node;
    node.rect = &r;
    node.clip = state.clip;
    // Tested against the ancestors' clip; this box's own clip is added later and affects only its
    // descendants.
    node.culled = state.clip >= 0 && !bounds.Overlaps(clips_[static_cast<size_t>(state.clip)]);
    UiGraphic* g = r.graphic();
    bool graphicOn = g && g->isActiveAndEnabled();
    UiPointerHandler* h = r.handler();
    // Alpha and culling are not considered here: a fully transparent graphic can still be a
    // raycast target.
    node.raycast = state.blocks && ((graphicOn && g->raycastTarget) ||
                                    (h && h->isActiveAndEnabled() && h->RaycastsOwnRect()));
    node.drawn = graphicOn && state.alpha > 0 && !node.culled;
    nodes_.push_back(node);

    // Runs before the children are visited, because Visit() reads the placement they are given
    // here.
    if (UiLayoutGroup* lg = r.layoutGroup(); lg && lg->isActiveAndEnabled()) lg->Arrange(r, scale_);

    if (r.clipChildren) {
        UiRectF clip = state.clip >= 0 ? bounds.Intersect(clips_[static_cast<size_t>(state.clip)]) : bounds;
        clips_.push_back(clip);
        state.clip = static_cast<int>(clips_.size()) - 1;
    }
    // Copies of the box values: the vector of nodes may move while children are visited.
    const UiRectF box = r.rect_;
    const Affine2 toScreen = r.toScreen_;
    for (Transform* child : r.transform().children()) {
        GameObject& go = child->gameObject();
        if (!go.activeInHierarchy() || go.IsDestroying()) continue;
        UiRect* cr = go.GetComponent<UiRect>();
        if (!cr || !cr->enabled()) continue;
        // Children are visited even when this box is culled, since they may reach outside it and
        // into the clip rectangle.
        Visit(*cr, box, toScreen, state);
    }
}

}  // namespace lf
