/*
 * Builds images and looks up their sprite by name on demand, keeping the result until the name or
 * the atlas generation changes.
 */
#include "platform/ui/UiImage.h"

#include "platform/GameObject.h"
#include "platform/ui/UiRect.h"

namespace lf {

UiImage* UiImage::Create(UiRect* parent, std::string name, std::string sprite, Color color) {
    UiRect* r = UiRect::Create(std::move(name), parent);
    auto* img = r->gameObject().AddComponent<UiImage>();
    img->SetSprite(std::move(sprite));
    img->color = color;
    return img;
}

void UiImage::SetSprite(std::string name) {
    if (name == sprite_) return;
    sprite_ = std::move(name);
    // Zero marks the kept sprite as stale, so the next ResolvedSprite looks it up again.
    resolvedFor_ = 0;
}

const UiSprite* UiImage::ResolvedSprite() const {
    uint32_t gen = UiAtlas::MainGeneration();
    // While the generation is 0 nothing counts as kept, and each call resolves anew.
    if (resolvedFor_ != gen || gen == 0) {
        // Main() may load the atlas, which moves the generation on: read it after.
        const UiAtlas& atlas = UiAtlas::Main();
        resolved_ = sprite_.empty() ? nullptr : atlas.Resolve(sprite_);
        resolvedFor_ = UiAtlas::MainGeneration();
    }
    return resolved_;
}

// Leaves the size alone when no sprite resolves.
void UiImage::SetNativeSize() {
    const UiSprite* s = ResolvedSprite();
    if (!s) return;
    if (UiRect* r = rect()) r->sizeDelta = {s->width, s->height};
}

}  // namespace lf
