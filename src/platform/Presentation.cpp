/*
 * Keeps presentation state up to date for whoever draws it. Component constructors and destructors
 * maintain one shared list, which All() exposes for walking. Trails age and extend in LateUpdate,
 * while particle effects record only start times and counts, from which isPlaying() is worked out
 * on demand. Animator setters go through Param, which creates missing slots, and getters through
 * Get, which never does; both rely on one name table shared by all animators.
 */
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
    // Removal takes constant time: with three entries, destroying index 0 moves entry 2 there and
    // rewrites its index. If this is the last entry, the writes change nothing and the pop removes
    // it.
    PresentationComponent* last = all.back();
    all[registryIndex_] = last;
    last->registryIndex_ = registryIndex_;
    all.pop_back();
}

const std::vector<PresentationComponent*>& PresentationComponent::All() {
    return Registry();
}

Bounds Renderer::bounds() const {
    const Transform& t = transform();
    Vector3 lo(1e30f), hi(-1e30f);
    Vector3 mn = localBounds.min(), mx = localBounds.max();
    for (int i = 0; i < 8; ++i) {
        // Each bit of i picks min or max on one axis, so 5 gives max x, min y, max z. All eight
        // corners are needed because rotation can make any of them the extreme.
        Vector3 c((i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z);
        Vector3 w = t.TransformPoint(c);
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void TrailRenderer::LateUpdate() {
    double now = Time::unscaledTime();
    // Expiry precedes the emitting check, so a trail switched off still fades out.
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
    // playing_ stays true after the duration runs out, so a later Emit makes a played effect count
    // as playing again.
    return playing_ && (looping || Time::time() - lastPlay_ < duration);
}

namespace {
std::vector<std::string>& AnimatorNames() {
    static std::vector<std::string> names;
    return names;
}
}  // namespace

uint16_t Animator::Find(std::string_view name) {
    const auto& names = AnimatorNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<uint16_t>(i + 1);
    // Ids start at 1 because 0 marks a free slot.
    return 0;
}

uint16_t Animator::Intern(std::string_view name) {
    if (uint16_t id = Find(name)) return id;
    auto& names = AnimatorNames();
    names.emplace_back(name);
    return static_cast<uint16_t>(names.size());
}

Animator::Slot& Animator::Param(std::string_view name, Kind kind) {
    const uint16_t id = Intern(name);
    Slot* free = nullptr;
    for (Slot& s : inline_) {
        if (s.name == id && s.kind == kind) return s;
        if (!free && s.name == 0) free = &s;
    }
    for (Slot& s : more_)
        if (s.name == id && s.kind == kind) return s;
    // Growing more_ may move its slots, so use the returned reference before the next Param call.
    if (!free) free = &more_.emplace_back();
    free->name = id;
    free->kind = kind;
    free->value = 0;
    return *free;
}

const Animator::Slot* Animator::Get(std::string_view name, Kind kind) const {
    const uint16_t id = Find(name);
    if (!id) return nullptr;
    for (const Slot& s : inline_)
        if (s.name == id && s.kind == kind) return &s;
    for (const Slot& s : more_)
        if (s.name == id && s.kind == kind) return &s;
    return nullptr;
}

void Animator::SetTrigger(std::string_view name) {
    lastTrigger = name;
    Param(name, Kind::Trigger).value += 1;
}

bool Animator::GetBool(std::string_view name) const {
    const Slot* s = Get(name, Kind::Bool);
    return s && s->value != 0;
}

float Animator::GetFloat(std::string_view name) const {
    const Slot* s = Get(name, Kind::Float);
    return s ? s->value : 0.0f;
}

int Animator::GetInteger(std::string_view name) const {
    const Slot* s = Get(name, Kind::Int);
    return s ? static_cast<int>(s->value) : 0;
}

int Animator::TriggerCount(std::string_view name) const {
    const Slot* s = Get(name, Kind::Trigger);
    return s ? static_cast<int>(s->value) : 0;
}

}  // namespace lf
