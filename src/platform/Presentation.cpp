#include "platform/Presentation.h"

#include <algorithm>

#include "platform/Time.h"

namespace lf {
namespace {
std::vector<PresentationComponent*>& Registry() {
    static std::vector<PresentationComponent*> all = [] {
        std::vector<PresentationComponent*> v;
        v.reserve(4096);
        return v;
    }();
    return all;
}
}  // namespace

PresentationComponent::PresentationComponent() {
    auto& all = Registry();
    registryIndex_ = all.size();
    all.push_back(this);
}

PresentationComponent::~PresentationComponent() {
    // Swap the last entry into this one's place.
    auto& all = Registry();
    PresentationComponent* last = all.back();
    all[registryIndex_] = last;
    last->registryIndex_ = registryIndex_;
    all.pop_back();
}

const std::vector<PresentationComponent*>& PresentationComponent::All() { return Registry(); }

Bounds Renderer::bounds() const {
    const Transform& t = transform();
    Vector3 lo(1e30f), hi(-1e30f);
    Vector3 mn = localBounds.min(), mx = localBounds.max();
    for (int i = 0; i < 8; ++i) {
        Vector3 c((i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z);
        Vector3 w = t.TransformPoint(c);
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void TrailRenderer::LateUpdate() {
    double now = Time::unscaledTime();
    std::erase_if(points_, [&](const Point& p) { return now - p.born > time; });
    if (!emitting) return;
    Vector3 p = transform().position();
    if (points_.empty() || glm::distance(points_.back().position, p) > 0.01f) points_.push_back({p, now});
}

void ParticleEffect::Play() {
    playing_ = true;
    lastPlay_ = Time::time();
    ++emitted_;
}

void ParticleEffect::Emit(int count) {
    lastPlay_ = Time::time();
    emitted_ += count;
}

bool ParticleEffect::isPlaying() const {
    return playing_ && (looping || Time::time() - lastPlay_ < duration);
}

}  // namespace lf
