// An event whose listeners each name a phase: raising it calls the listeners phase by phase (in the
// order of the phase enumeration) and, within a phase, in the order they were added. A publisher may
// also raise one phase at a time, interleaving its own steps between phases.
//
// A listener may name an owner object: once the owner is destroyed the listener is skipped (and
// dropped), so a feature that goes away with its scene never hears an event meant for a live one.
// Listeners carry a name, so tests and tools can check that each feature listens in its phase.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Object.h"

namespace lf {

template <class Phase, class... Args>
class PhasedEvent {
public:
    using Listener = std::function<void(Args...)>;
    using Id = int;

    struct Subscription {
        Phase phase;
        std::string name;
    };

    // Adds a listener to a phase. `owner`, when given, ties the listener's life to that object.
    Id Add(Phase phase, std::string name, Listener fn, const Object* owner = nullptr) {
        Entry e;
        const Id id = nextId_++;
        e.id = id;
        e.phase = phase;
        e.name = std::move(name);
        e.fn = std::make_shared<Listener>(std::move(fn));
        e.hasOwner = owner != nullptr;
        if (owner) e.owner = owner->Id();
        // Keep the list sorted by phase, stable within a phase.
        auto it = listeners_.end();
        while (it != listeners_.begin() && static_cast<int>((it - 1)->phase) > static_cast<int>(phase)) --it;
        listeners_.insert(it, std::move(e));
        return id;
    }
    void Remove(Id id) {
        for (auto& e : listeners_)
            if (e.id == id) e.id = 0, e.fn = nullptr;
        if (raising_ == 0) Compact();
    }
    void Clear() {
        for (auto& e : listeners_) e.id = 0, e.fn = nullptr;
        if (raising_ == 0) listeners_.clear();
    }

    // Every phase in order.
    void Invoke(Args... args) { Run(nullptr, args...); }
    // Only the listeners of one phase.
    void InvokePhase(Phase phase, Args... args) { Run(&phase, args...); }

    // The live listeners, in calling order.
    std::vector<Subscription> Subscriptions() const {
        std::vector<Subscription> out;
        for (const auto& e : listeners_)
            if (e.id != 0 && Live(e)) out.push_back({e.phase, e.name});
        return out;
    }

private:
    struct Entry {
        Id id = 0;
        Phase phase{};
        std::string name;
        std::shared_ptr<Listener> fn;
        bool hasOwner = false;
        ObjectId owner{};
    };
    static bool Live(const Entry& e) { return !e.hasOwner || ObjectRegistry::IsAlive(e.owner); }

    void Run(const Phase* only, Args... args) {
        ++raising_;
        // Listeners added while raising wait for the next raise: walk the ids present at the start.
        std::vector<Id> ids;
        ids.reserve(listeners_.size());
        for (const auto& e : listeners_)
            if (e.id != 0 && (!only || e.phase == *only)) ids.push_back(e.id);
        for (Id id : ids) {
            std::shared_ptr<Listener> fn;
            for (auto& e : listeners_) {
                if (e.id != id) continue;
                if (!Live(e)) {
                    e.id = 0, e.fn = nullptr;  // its owner is gone
                } else {
                    fn = e.fn;
                }
                break;
            }
            if (fn) (*fn)(args...);
        }
        if (--raising_ == 0) Compact();
    }
    void Compact() {
        std::erase_if(listeners_, [](const Entry& e) { return e.id == 0; });
    }

    std::vector<Entry> listeners_;
    Id nextId_ = 1;
    int raising_ = 0;
};

}  // namespace lf
