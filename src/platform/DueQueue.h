// Things that fall due at a time of a clock, so a frame looks only at those that are due; the due ones
// are handed out in the order they were queued, whatever their due times. Steady use allocates nothing
// (every list keeps its room).
//
// Most callers queue with one or two fixed delays on a clock that only goes forward, so their due
// times come in order: those wait in a few first-in-first-out runs (each in due order, taken from its
// front). Only an item that no run can take in order goes to a heap.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace lf {

template <class T>
class DueQueue {
public:
    void Push(T item, double due) {
        Entry e{std::move(item), due, nextSeq_++};
        for (Run& r : runs_)
            if (r.head == r.items.size() || r.items.back().due <= due) {
                r.items.push_back(std::move(e));
                return;
            }
        heap_.push_back(std::move(e));
        std::push_heap(heap_.begin(), heap_.end(), Later{});
    }
    // Appends to `out` every item due at `now` or before, in the order they were pushed.
    void TakeDue(double now, std::vector<T>& out) {
        for (Run& r : runs_) {
            while (r.head < r.items.size() && r.items[r.head].due <= now)
                due_.push_back(std::move(r.items[r.head++]));
            r.Tidy();
        }
        while (!heap_.empty() && heap_.front().due <= now) {
            std::pop_heap(heap_.begin(), heap_.end(), Later{});
            due_.push_back(std::move(heap_.back()));
            heap_.pop_back();
        }
        if (due_.empty()) return;
        auto bySeq = [](const Entry& a, const Entry& b) { return a.seq < b.seq; };
        if (!std::is_sorted(due_.begin(), due_.end(), bySeq)) std::sort(due_.begin(), due_.end(), bySeq);
        for (Entry& e : due_) out.push_back(std::move(e.item));
        due_.clear();
    }
    template <class Pred>
    void EraseIf(Pred pred) {
        for (Run& r : runs_) {
            r.items.erase(std::remove_if(r.items.begin() + static_cast<long>(r.head), r.items.end(),
                                         [&](const Entry& e) { return pred(e.item); }),
                          r.items.end());
            r.Tidy();
        }
        std::erase_if(heap_, [&](const Entry& e) { return pred(e.item); });
        std::make_heap(heap_.begin(), heap_.end(), Later{});
    }
    void Clear() {
        for (Run& r : runs_) r.items.clear(), r.head = 0;
        heap_.clear();
    }
    void Reserve(size_t n) { runs_[0].items.reserve(n), heap_.reserve(n), due_.reserve(n); }
    size_t size() const {
        size_t n = heap_.size();
        for (const Run& r : runs_) n += r.items.size() - r.head;
        return n;
    }
    bool empty() const { return size() == 0; }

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
    // Items in due order; those before `head` are taken.
    struct Run {
        std::vector<Entry> items;
        size_t head = 0;
        // An emptied run starts again at its front; a long-lived one drops its taken part now and then.
        void Tidy() {
            if (head == items.size()) {
                items.clear();
                head = 0;
            } else if (head >= 1024 && head * 2 >= items.size()) {
                items.erase(items.begin(), items.begin() + static_cast<long>(head));
                head = 0;
            }
        }
    };
    static constexpr size_t kRuns = 4;
    std::array<Run, kRuns> runs_;
    std::vector<Entry> heap_;
    std::vector<Entry> due_;
    uint64_t nextSeq_ = 0;
};

}  // namespace lf
