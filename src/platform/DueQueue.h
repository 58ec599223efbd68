// Things that fall due at a time of a clock: a heap by due time, so a frame looks only at those that
// are due; the due ones are handed out in the order they were queued, whatever their due times.
// Steady use allocates nothing (both lists keep their room).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace lf {

template <class T>
class DueQueue {
public:
    void Push(T item, double due) {
        heap_.push_back({std::move(item), due, nextSeq_++});
        std::push_heap(heap_.begin(), heap_.end(), Later{});
    }
    // Appends to `out` every item due at `now` or before, in the order they were pushed.
    void TakeDue(double now, std::vector<T>& out) {
        while (!heap_.empty() && heap_.front().due <= now) {
            std::pop_heap(heap_.begin(), heap_.end(), Later{});
            due_.push_back(std::move(heap_.back()));
            heap_.pop_back();
        }
        if (due_.empty()) return;
        std::sort(due_.begin(), due_.end(), [](const Entry& a, const Entry& b) { return a.seq < b.seq; });
        for (Entry& e : due_) out.push_back(std::move(e.item));
        due_.clear();
    }
    template <class Pred>
    void EraseIf(Pred pred) {
        std::erase_if(heap_, [&](const Entry& e) { return pred(e.item); });
        std::make_heap(heap_.begin(), heap_.end(), Later{});
    }
    void Clear() { heap_.clear(); }
    void Reserve(size_t n) { heap_.reserve(n), due_.reserve(n); }
    size_t size() const { return heap_.size(); }
    bool empty() const { return heap_.empty(); }

private:
    struct Entry {
        T item;
        double due;
        uint64_t seq;  // the order pushed
    };
    // Heap order: the earliest due on top, ties in the order pushed.
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const {
            return a.due != b.due ? a.due > b.due : a.seq > b.seq;
        }
    };
    std::vector<Entry> heap_;
    std::vector<Entry> due_;
    uint64_t nextSeq_ = 0;
};

}  // namespace lf
