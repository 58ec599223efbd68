// The due queue against the plainest model of it: a list of everything pushed, of which a take hands
// out the ones due in the order they were pushed. Delays of the kinds callers use: one fixed delay (the
// runs), two interleaved fixed delays, random delays (the heap), a clock that stands still, and items
// erased while they wait.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/DueQueue.h"

namespace lf {
namespace {

struct Item {
    int id;
    double due;
};

struct Case {
    const char* name;
    std::vector<double> delays;  // each push takes one of these (random choice); empty: random in 0..5
    double clockStep;            // how far the clock moves between pushes
    bool erase;                  // erase every item whose id is a multiple of 7, half-way
};

TEST(DueQueueTest, TakesWhatIsDueInPushOrderWhateverTheDelays) {
    const Case cases[] = {
        {"one fixed delay", {3.0}, 0.016, false},
        {"two fixed delays", {3.0, 2.0}, 0.016, false},
        {"six fixed delays (more than the runs)", {3.0, 2.0, 1.0, 0.5, 4.0, 0.0}, 0.016, false},
        {"random delays", {}, 0.016, false},
        {"a clock standing still", {3.0, 2.0}, 0.0, false},
        {"erased while waiting", {3.0, 2.0}, 0.016, true},
        {"random delays, erased", {}, 0.05, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(42);
        DueQueue<int> q;
        std::vector<Item> model;
        std::vector<int> got;
        double now = 0;
        int next = 0;
        for (int step = 0; step < 4000; ++step) {
            const int pushes = static_cast<int>(rng() % 4);
            for (int i = 0; i < pushes; ++i) {
                const double delay = c.delays.empty() ? std::uniform_real_distribution<double>(0, 5)(rng)
                                                      : c.delays[rng() % c.delays.size()];
                q.Push(next, now + delay);
                model.push_back({next, now + delay});
                ++next;
            }
            if (c.erase && step == 2000) {
                q.EraseIf([](int id) { return id % 7 == 0; });
                std::erase_if(model, [](const Item& it) { return it.id % 7 == 0; });
            }
            now += c.clockStep;
            got.clear();
            q.TakeDue(now, got);
            std::vector<int> want;
            std::erase_if(model, [&](const Item& it) {
                if (it.due > now) return false;
                want.push_back(it.id);
                return true;
            });
            ASSERT_EQ(got, want) << "at step " << step;
            ASSERT_EQ(q.size(), model.size());
            ASSERT_EQ(q.empty(), model.empty());
        }
        q.Clear();
        EXPECT_TRUE(q.empty());
        got.clear();
        q.TakeDue(1e9, got);
        EXPECT_TRUE(got.empty());
    }
}

}  // namespace
}  // namespace lf
