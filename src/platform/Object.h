// Identity of engine objects (game objects and components) and the weak handles that refer to them.
// Every object takes a slot in the registry; destroying it bumps the slot's generation, so a handle
// taken before reads as empty afterwards and never points at a later occupant of the same slot.
#pragma once

#include <cstdint>
#include <vector>

namespace lf {

struct ObjectId {
    uint32_t slot = 0;
    uint32_t generation = 0;  // 0 never names a live object
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

class ObjectRegistry {
public:
    static ObjectId Allocate();
    static void Release(ObjectId id);
    // Every handle check comes here (hundreds of thousands a frame): a plain view of the table, kept
    // up to date by Allocate, instead of a call into the table's owner.
    static bool IsAlive(ObjectId id) {
        return id.generation != 0 && id.slot < s_count && s_generations[id.slot] == id.generation;
    }

private:
    static std::vector<uint32_t>& Generations();
    static inline const uint32_t* s_generations = nullptr;  // constant-initialised: safe at any time
    static inline uint32_t s_count = 0;
};

// Base of everything that lives in a scene and can be referred to by handle.
class Object {
public:
    Object() : id_(ObjectRegistry::Allocate()) {}
    virtual ~Object() { ObjectRegistry::Release(id_); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId Id() const { return id_; }

    // How many live tweens name this object as their target or owner (kept by the tween facility, so
    // that killing an object's tweens costs nothing when it has none).
    uint32_t tweenRefs() const { return tweenRefs_; }

private:
    friend class TweenFacility;
    friend class Tween;
    ObjectId id_;
    uint32_t tweenRefs_ = 0;
};

// Weak handle: reads as empty once its object is destroyed ("destroyed counts as absent").
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p), id_(p ? static_cast<const Object*>(p)->Id() : ObjectId{}) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : Ref(o.Get()) {}

    T* Get() const { return ObjectRegistry::IsAlive(id_) ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsAlive() const { return Get() != nullptr; }
    void Reset() { ptr_ = nullptr, id_ = {}; }

    // Two handles are equal when they name the same live object, or are both empty.
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    T* ptr_ = nullptr;
    ObjectId id_{};
};

}  // namespace lf
