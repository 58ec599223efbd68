// A game object: a name, an active flag, a layer, a Transform and a list of components.
// Objects are owned by the engine's world and die with their scene unless marked to survive scene
// loads. Destroy is deferred to the end of the frame; handles (Ref<T>) read as empty from then on.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Component.h"
#include "platform/Transform.h"

namespace lf {

class GameObject : public Object {
public:
    // Creates an active object in the world (as a child of parent when given). Its components get
    // Awake and OnEnable as they are added, and Start on the next frame.
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    // Deferred to the end of the frame (or the end of the frame after delay seconds of scaled time).
    static void Destroy(GameObject* go, float delay = 0);
    static void Destroy(Component* c);
    static void DontDestroyOnLoad(GameObject* go);

    ~GameObject() override;

    // Game objects come from chunks of their own, in the order they are made: the thousands of units
    // a battle builds in a row lie side by side, so a frame that moves them all writes to neighbouring
    // memory. (Under AddressSanitizer they come from the ordinary heap, so it still sees every use.)
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    int layer() const { return layer_; }
    void SetLayer(int l) { layer_ = l; }
    const std::string& tag() const { return *tag_; }
    void SetTag(std::string t) { tag_ = &InternTag(std::move(t)); }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    bool IsDestroying() const { return destroying_; }
    bool survivesSceneLoad() const { return dontDestroyOnLoad_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    template <class T, class... A>
    T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        constexpr bool updates = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
        constexpr bool lateUpdates = !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
        Attach(std::move(c), updates, lateUpdates);
        return raw;
    }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its children depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* ch : transform_.children())
            if (auto* t = ch->gameObject().template GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto* ch : transform_.children())
            ch->gameObject().template GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->gameObject().template GetComponent<T>()) return c;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Every live component of type T in the world, on active objects unless includeInactive.
    template <class T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false);
    template <class T>
    static T* FindObjectOfType(bool includeInactive = false) {
        auto all = FindObjectsOfType<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }
    static GameObject* Find(std::string_view name);  // first active object with that name

private:
    friend class Engine;
    friend class Transform;
    friend class ObjectPool;
    explicit GameObject(std::string name);
    void Attach(std::unique_ptr<Component> c, bool updates, bool lateUpdates);
    void RefreshActiveInHierarchy(bool parentActive);
    static void ForEachComponent(const std::function<void(Component*)>& fn, bool includeInactive);

    std::string name_;
    // Tags are a handful of names shared by many objects: each object points at the one copy.
    static const std::string& InternTag(std::string tag);
    const std::string* tag_ = &InternTag({});
    Transform transform_{this};
    // Declared before the components, so it outlives them when the object goes.
    Component* poolItem_ = nullptr;  // the pool's PooledObject on this object, if it made it
    std::vector<std::unique_ptr<Component>> components_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroying_ = false;
    bool dontDestroyOnLoad_ = false;
};

template <class T>
std::vector<T*> GameObject::FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    ForEachComponent(
        [&](Component* c) {
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        },
        includeInactive);
    return out;
}

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

// Shorthands in the spirit of the game code.
inline void Destroy(GameObject* go, float delay = 0) {
    GameObject::Destroy(go, delay);
}

}  // namespace lf
