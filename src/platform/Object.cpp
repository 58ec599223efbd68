/*
 * Hands out object ids from a table of generations: Allocate reuses a freed slot or appends one,
 * and Release bumps the slot's generation so that older ids no longer match.
 */
#include "platform/Object.h"

namespace lf {
namespace {
std::vector<uint32_t> g_freeSlots;
}

std::vector<uint32_t>& ObjectRegistry::Generations() {
    static std::vector<uint32_t> gens = [] {
        std::vector<uint32_t> v;
        v.reserve(1 << 14);
        v.push_back(0);  // slot 0 is never used, so a zeroed id is always dead
        return v;
    }();
    return gens;
}

ObjectId ObjectRegistry::Allocate() {
    auto& g = Generations();
    if (!g_freeSlots.empty()) {
        uint32_t slot = g_freeSlots.back();
        g_freeSlots.pop_back();
        return {slot, g[slot]};
    }
    g.push_back(1);
    // Growing the vector may move its storage, so the pointer that IsAlive reads is refreshed
    // here.
    s_generations = g.data();
    s_count = static_cast<uint32_t>(g.size());
    return {static_cast<uint32_t>(g.size() - 1), 1};
}

void ObjectRegistry::Release(ObjectId id) {
    auto& g = Generations();
    if (!IsAlive(id)) return;
    uint32_t next = g[id.slot] + 1;
    if (next == 0) next = 1;
    g[id.slot] = next;
    g_freeSlots.push_back(id.slot);
}

}  // namespace lf
