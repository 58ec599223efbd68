// Multicast events: listeners are added and removed by id; raising calls every listener in order.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace lf {

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;
    using Id = int;

    Id Add(Listener l) {
        Id id = nextId_++;
        listeners_.push_back({id, std::make_shared<Listener>(std::move(l))});
        return id;
    }
    Id operator+=(Listener l) { return Add(std::move(l)); }
    void Remove(Id id) {
        for (auto& e : listeners_)
            if (e.id == id) e.id = 0, e.fn = nullptr;
        if (raising_ == 0) Compact();
    }
    void operator-=(Id id) { Remove(id); }
    void Clear() {
        for (auto& e : listeners_) e.id = 0, e.fn = nullptr;
        if (raising_ == 0) listeners_.clear();
    }
    bool Empty() const {
        for (auto& e : listeners_)
            if (e.id != 0) return false;
        return true;
    }
    size_t Count() const {
        size_t n = 0;
        for (auto& e : listeners_) n += e.id != 0;
        return n;
    }

    // Calls every listener present when raising started; listeners added meanwhile wait for the next raise,
    // and removed ones are skipped.
    void Invoke(Args... args) {
        ++raising_;
        const size_t n = listeners_.size();
        for (size_t i = 0; i < n; ++i) {
            if (listeners_[i].id == 0) continue;
            // Hold the listener: it may remove itself or add others (which can move the list).
            std::shared_ptr<Listener> fn = listeners_[i].fn;
            (*fn)(args...);
        }
        if (--raising_ == 0) Compact();
    }
    void operator()(Args... args) { Invoke(args...); }

private:
    struct Entry {
        Id id;
        std::shared_ptr<Listener> fn;
    };
    void Compact() {
        std::erase_if(listeners_, [](const Entry& e) { return e.id == 0; });
    }
    std::vector<Entry> listeners_;
    Id nextId_ = 1;
    int raising_ = 0;
};

}  // namespace lf
