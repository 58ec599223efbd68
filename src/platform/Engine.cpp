#include "platform/Engine.h"

#include <algorithm>

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace lf {
namespace {
Engine* g_engine = nullptr;
}

Engine& Engine::Get() {
    if (!g_engine) g_engine = new Engine();
    return *g_engine;
}

void Engine::Reset() {
    Input::Reset();
    delete g_engine;
    g_engine = nullptr;
    Time::deltaTime_ = 0;
    Time::unscaledDeltaTime_ = 0;
    Time::time_ = 0;
    Time::unscaledTime_ = 0;
    Time::timeScale_ = 1;
    Time::frameCount_ = 0;
    Get();
}

Engine::Engine() {
    objects_.reserve(4096);
    updateList_.reserve(4096);
    lateUpdateList_.reserve(1024);
    pendingStart_.reserve(1024);
}

Engine::~Engine() {
    // Tear down in reverse: routines first (they may refer to objects), then objects, then services.
    routines_.StopAll();
    inFrame_ = false;
    for (size_t i = 0; i < objects_.size(); ++i)
        if (!objects_[i]->transform_.parent()) DestroyNow(objects_[i].get());
    RunDestruction();
    objects_.clear();
    hooks_.clear();
    services_.clear();
}

void Engine::Register(GameObject* go) {
    objects_.emplace_back(go);
}

void Engine::AttachComponent(Component* c, bool updates, bool lateUpdates) {
    if (updates) updateList_.push_back({c, TakeUpdateOrder()});
    if (lateUpdates) lateUpdateList_.push_back(c);
    QueueStart(c);
}

void Engine::QueueStart(Component* c) {
    if (c->started_ || c->inStartList_ || c->destroyed_) return;
    c->inStartList_ = true;
    pendingStart_.push_back(c);
}

void Engine::AddUpdateBatch(UpdateBatch* batch) {
    if (!batch || std::find(batches_.begin(), batches_.end(), batch) != batches_.end()) return;
    batches_.push_back(batch);
    batchNext_.push_back(UpdateBatch::kNoOrder);
}

void Engine::RemoveUpdateBatch(UpdateBatch* batch) {
    for (size_t b = 0; b < batches_.size(); ++b)
        if (batches_[b] == batch) {
            batches_.erase(batches_.begin() + static_cast<long>(b));
            batchNext_.erase(batchNext_.begin() + static_cast<long>(b));
            return;
        }
}

void Engine::RunBatchesUntil(uint64_t limit) {
    // With several batches their members interleave too: always run the one whose next member comes
    // first, up to where another's begins.
    while (true) {
        size_t first = batches_.size();
        uint64_t firstOrder = limit, secondOrder = limit;
        for (size_t b = 0; b < batches_.size(); ++b) {
            const uint64_t next = batchNext_[b];
            if (next < firstOrder) {
                secondOrder = firstOrder;
                firstOrder = next;
                first = b;
            } else if (next < secondOrder) {
                secondOrder = next;
            }
        }
        if (first == batches_.size()) return;
        batchNext_[first] = batches_[first]->UpdateUntil(secondOrder);
    }
}

int Engine::AddPhaseHook(EnginePhase phase, std::function<void()> fn) {
    int id = nextHookId_++;
    hooks_.push_back({id, phase, std::make_shared<std::function<void()>>(std::move(fn))});
    return id;
}

void Engine::RemovePhaseHook(int id) {
    for (auto& h : hooks_)
        if (h.id == id) h.fn = nullptr;
}

void Engine::RunHooks(EnginePhase p) {
    for (size_t i = 0; i < hooks_.size(); ++i)
        if (hooks_[i].phase == p && hooks_[i].fn) {
            // Held by shared pointer: a hook may add hooks, which can move the list.
            std::shared_ptr<std::function<void()>> fn = hooks_[i].fn;
            (*fn)();
        }
}

void Engine::StartPending() {
    // Only components that existed when the frame began start now; later ones wait a frame.
    // Components of inactive objects and disabled components leave the list; enabling or activating
    // them queues them again, so pooled objects and switched-off colliders cost nothing here.
    const size_t n = pendingStart_.size();
    size_t keep = 0;
    for (size_t i = 0; i < n; ++i) {
        Component* c = pendingStart_[i];
        if (c->destroyed_ || c->started_) {
            c->inStartList_ = false;
            continue;
        }
        c->inStartList_ = false;
        if (c->isActiveAndEnabled()) {
            c->started_ = true;
            c->Start();
        }
        // else: it is queued again when it is enabled or its object is activated.
    }
    // Components attached during Start calls were appended after n.
    for (size_t i = n; i < pendingStart_.size(); ++i) pendingStart_[keep++] = pendingStart_[i];
    pendingStart_.resize(keep);
}

void Engine::Tick(double unscaledDt) {
    if (unscaledDt < 0) unscaledDt = 0;
    inFrame_ = true;
    ++frame_;
    Time::frameCount_ = frame_;
    Time::unscaledDeltaTime_ = static_cast<float>(unscaledDt);
    Time::deltaTime_ = static_cast<float>(unscaledDt * Time::timeScale_);
    Time::unscaledTime_ += unscaledDt;
    Time::time_ += unscaledDt * Time::timeScale_;

    Input::Dispatch();
    RunHooks(EnginePhase::Input);

    StartPending();

    {
        // Batches run in the gaps of the list that their members' orders fall into.
        uint64_t nextBatch = UpdateBatch::kNoOrder;
        for (size_t b = 0; b < batches_.size(); ++b) {
            batchNext_[b] = batches_[b]->BeginUpdate();
            nextBatch = std::min(nextBatch, batchNext_[b]);
        }
        const size_t n = updateList_.size();
        for (size_t i = 0; i < n; ++i) {
            // By index: an Update may attach components (appended, so this frame's entries stay put).
            const uint64_t order = updateList_[i].order;
            if (nextBatch < order) {
                RunBatchesUntil(order);
                nextBatch = UpdateBatch::kNoOrder;
                for (uint64_t next : batchNext_) nextBatch = std::min(nextBatch, next);
            }
            Component* c = updateList_[i].c;
            if (c->started_ && c->isActiveAndEnabled()) c->Update();
        }
        if (nextBatch != UpdateBatch::kNoOrder) RunBatchesUntil(UpdateBatch::kNoOrder);
    }

    routines_.ResumeWaiting(frame_, Time::time_, Time::unscaledTime_);

    {
        const size_t n = lateUpdateList_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = lateUpdateList_[i];
            if (c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
        }
    }

    RunHooks(EnginePhase::Physics);
    routines_.ResumeEndOfFrame(frame_);
    RunHooks(EnginePhase::Tweens);

    // Delayed destroys that are due join this frame's destruction.
    if (!delayedDestroy_.empty()) {
        for (auto& d : delayedDestroy_)
            if (d.go && Time::time_ + 1e-9 >= d.at) destroyQueue_.push_back(d.go), d.go.Reset();
        std::erase_if(delayedDestroy_, [](const Delayed& d) { return !d.go; });
    }
    RunDestruction();

    if (!pendingScene_.empty()) {
        std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        LoadSceneNow(name);
    }
    RunHooks(EnginePhase::AfterFrame);
    inFrame_ = false;
}

void Engine::ScheduleDestroy(GameObject* go, float delay) {
    if (!go || go->destroying_) return;
    if (delay > 0) {
        delayedDestroy_.push_back({Ref<GameObject>(go), Time::time_ + delay});
        return;
    }
    destroyQueue_.emplace_back(go);
    if (!inFrame_) RunDestruction();
}

void Engine::ScheduleDestroy(Component* c) {
    if (!c || c->destroyed_) return;
    componentDestroyQueue_.emplace_back(c);
    if (!inFrame_) RunDestruction();
}

void Engine::DestroyNow(GameObject* go) {
    if (go->destroying_) return;
    go->destroying_ = true;
    for (auto* ch : std::vector<Transform*>(go->transform_.children())) DestroyNow(&ch->gameObject());
    for (size_t i = 0; i < go->components_.size(); ++i) DestroyComponentNow(go->components_[i].get());
    listsDirty_ = true;
}

void Engine::DestroyComponentNow(Component* c) {
    if (c->destroyed_) return;
    c->StopAllRoutines();
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
    }
    if (c->awoken_) c->OnDestroy();
    c->destroyed_ = true;
    if (c->owner_) c->owner_->transform_.TouchStructure();
    listsDirty_ = true;
}

void Engine::RunDestruction() {
    // Destruction can make more destruction (OnDestroy destroying others): loop until settled.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        auto comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto& c : comps)
            if (auto* p = c.Get()) DestroyComponentNow(p);
        auto gos = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& g : gos)
            if (auto* p = g.Get()) DestroyNow(p);
    }
    if (!listsDirty_) return;
    listsDirty_ = false;
    auto dead = [](Component* c) { return c->destroyed_; };
    std::erase_if(updateList_, [](const Updating& u) { return u.c->destroyed_; });
    std::erase_if(lateUpdateList_, dead);
    std::erase_if(pendingStart_, dead);
    // Detach destroyed objects from live parents, then free them. Children go with their parent.
    for (auto& go : objects_) {
        if (!go->destroying_) {
            for (size_t i = 0; i < go->components_.size();)
                if (go->components_[i]->destroyed_)
                    go->components_.erase(go->components_.begin() + static_cast<long>(i));
                else
                    ++i;
            continue;
        }
        Transform* p = go->transform_.parent_;
        if (p && !p->owner_->destroying_) std::erase(p->children_, &go->transform_);
    }
    for (auto& go : objects_) {
        if (!go->destroying_) continue;
        // Cut links between dead objects so no destructor walks them.
        go->transform_.parent_ = nullptr;
        go->transform_.children_.clear();
    }
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& g) { return g->destroying_; });
}

void Engine::RegisterScene(const std::string& name, std::function<void()> builder) {
    sceneBuilders_[name] = std::move(builder);
}

bool Engine::HasScene(const std::string& name) const {
    return sceneBuilders_.count(name) != 0;
}

void Engine::LoadScene(const std::string& name) {
    if (!HasScene(name)) {
        Log::Errorf("Scene '{}' couldn't be loaded because it has not been registered", name);
        return;
    }
    if (inFrame_)
        pendingScene_ = name;
    else
        LoadSceneNow(name);
}

void Engine::LoadSceneNow(const std::string& name) {
    // Index loop: an OnDestroy may create objects (they belong to the scene being left... or survive).
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject* go = objects_[i].get();
        if (!go->transform_.parent() && !go->dontDestroyOnLoad_) DestroyNow(go);
    }
    RunDestruction();
    OnSceneLeft.Invoke();
    activeScene_ = name;
    auto it = sceneBuilders_.find(name);
    if (it != sceneBuilders_.end()) {
        auto builder = it->second;
        builder();
    }
    OnSceneLoaded.Invoke(name);
}

void Engine::Quit() {
    if (quit_) return;
    quit_ = true;
    for (auto& go : objects_)
        for (auto& c : go->components_)
            if (!c->destroyed_) c->OnApplicationQuit();
}

}  // namespace lf
