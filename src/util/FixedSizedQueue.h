// A queue that keeps only its newest `Limit` entries (the advertising SDK's exception log keeps its last
// 100 this way). Safe to fill from several threads.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace lf {

template <class T>
class FixedSizedQueue {
public:
    FixedSizedQueue() = default;
    explicit FixedSizedQueue(int limit) : limit_(limit) {}

    // The largest number of entries kept; a lower limit takes effect at the next Enqueue.
    int Limit() const {
        std::lock_guard lock(_lockObject);
        return limit_;
    }
    void SetLimit(int limit) {
        std::lock_guard lock(_lockObject);
        limit_ = limit;
    }

    // Appends `obj`, then drops the oldest entries while there are more than Limit.
    void Enqueue(T obj) {
        std::lock_guard lock(_lockObject);
        q.push_back(std::move(obj));
        while (!q.empty() && static_cast<long long>(q.size()) > limit_) q.pop_front();
    }

    // A copy of the entries, oldest first: a stable view even while other threads keep adding.
    std::vector<T> GetList() const {
        std::lock_guard lock(_lockObject);
        return std::vector<T>(q.begin(), q.end());
    }

    std::size_t Count() const {
        std::lock_guard lock(_lockObject);
        return q.size();
    }

private:
    // One lock covers appending and trimming: simpler than a lock-free append, and the count then never
    // exceeds the limit, even for a moment.
    mutable std::mutex _lockObject;
    std::deque<T> q;
    int limit_ = 0;
};

}  // namespace lf
