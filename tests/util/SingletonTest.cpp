// Plain singletons of the publisher bridge: creation through the private constructor, lazy instances,
// disposal, platform implementations made by AssemblyCreate, and the bounded queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "util/FixedSizedQueue.h"
#include "util/Singleton.h"
#include "util/SingletonInterface.h"
#include "util/TypeName.h"

namespace lf {

// Kinds of would-be singletons, by how they can be constructed.
class ProbePrivateCtor : public Singleton<ProbePrivateCtor> {
public:
    // Counts constructions across all tests of the process and is never reset, so tests remember
    // the value at their start and compare differences.
    static inline int created = 0;
    int initCalls = 0;
    void OnSingletonInit() override { ++initCalls; }

private:
    // The constructor is private, so SingletonCreator can reach it only through this friendship.
    friend class SingletonCreator;
    ProbePrivateCtor() { ++created; }
};

// Refused by the creator: its parameterless constructor is public, so anyone could make a second
// object.
class ProbePublicCtor : public ISingleton {
public:
    ProbePublicCtor() = default;
    void OnSingletonInit() override {}
};

// Refused as well, for the other reason: its constructor is private and open to the creator, but
// it can't be called without an argument.
class ProbeNoDefaultCtor : public ISingleton {
    friend class SingletonCreator;
    explicit ProbeNoDefaultCtor(int) {}

public:
    void OnSingletonInit() override {}
};

// Calls Instance() from its own init hook, while the outer Instance() call is still creating the
// object.
class ProbeAsksForItself : public Singleton<ProbeAsksForItself> {
public:
    // Tells a hook that never ran from one that ran and got null, since seenInside is null in both
    // cases.
    static inline bool askedInside = false;
    static inline ProbeAsksForItself* seenInside = nullptr;
    void OnSingletonInit() override {
        askedInside = true;
        seenInside = Instance();
    }

private:
    friend class SingletonCreator;
    ProbeAsksForItself() = default;
};

// The sleep in the constructor keeps creation open for 20 ms, long enough for other threads to
// arrive and make a second object if nothing holds them back.
class ProbeSlowToCreate : public Singleton<ProbeSlowToCreate> {
public:
    // Atomic because, if the locking failed, several constructors would run at the same time and a
    // plain int could lose counts.
    static inline std::atomic<int> created{0};

private:
    friend class SingletonCreator;
    ProbeSlowToCreate() {
        ++created;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
};

// A bridge module with its platform side.
class IProbeAdsBridge : public SingletonInterface<IProbeAdsBridge> {
public:
    virtual std::string Platform() const = 0;
};
class ProbeAdsAndroid : public IProbeAdsBridge {
public:
    // Static, so that the test can zero it before the object exists and read it without knowing
    // the concrete type behind the interface pointer.
    static inline int initCalls = 0;
    void init() override { ++initCalls; }
    std::string Platform() const override { return "android"; }
};
// Adds nothing to its base; it exists as a second interface for which no implementation is
// registered.
class IProbeShareBridge : public SingletonInterface<IProbeShareBridge> {};

// An ordinary class rather than a singleton. It carries the two static members that the name and
// path lookups read from a type.
class ProbeAdsManager {
public:
    // Differs from the class name on purpose of the checks: finding this text in a log or result
    // proves that the constant was used.
    static constexpr const char* kTypeName = "ZUAdsManager";
    static inline const SingletonPath kSingletonPath{"ZUManagers/Ads"};
};

namespace {

// Goes to the creator directly, past Instance(), so the object made here doesn't become the shared
// instance. The init hook must have run exactly once by the time the creator returns.
TEST(SingletonCreator, BuildsThroughThePrivateConstructorAndInitialises) {
    const int before = ProbePrivateCtor::created;
    LogCapture log;
    auto made = SingletonCreator::CreateSingleton<ProbePrivateCtor>();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->initCalls, 1);
    EXPECT_EQ(ProbePrivateCtor::created, before + 1);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(SingletonCreator, TypesWithoutAPrivateParameterlessConstructorGiveNone) {
    struct Case {
        // Wrapping the call hides the type argument, which lets one table hold calls for different
        // types.
        std::function<bool()> create;  // true when something was made
        std::string log;
    };
    const Case cases[] = {
        {[] { return SingletonCreator::CreateSingleton<ProbePublicCtor>() != nullptr; },
         "Non-Public Constructor() not found! in ProbePublicCtor"},
        {[] { return SingletonCreator::CreateSingleton<ProbeNoDefaultCtor>() != nullptr; },
         "Non-Public Constructor() not found! in ProbeNoDefaultCtor"},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so that the count of one line covers this case alone.
        LogCapture log;
        EXPECT_FALSE(c.create());
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
        EXPECT_EQ(log.Lines()[0].text, c.log);
    }
}

// Follows the creation count: first brings it to before + 1, stray to before + 2, and second, made
// after first is disposed, to before + 3. The count is the proof of a new object, because the
// second pointer could equal the first if the memory were used again.
TEST(Singleton, InstanceIsCreatedOnceUntilDisposed) {
    const int before = ProbePrivateCtor::created;
    ProbePrivateCtor* first = ProbePrivateCtor::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ProbePrivateCtor::Instance(), first);
    EXPECT_EQ(ProbePrivateCtor::created, before + 1);
    EXPECT_EQ(first->initCalls, 1);

    // Disposing an object that is not the instance leaves the instance alone.
    auto stray = SingletonCreator::CreateSingleton<ProbePrivateCtor>();
    stray->Dispose();
    EXPECT_EQ(ProbePrivateCtor::Instance(), first);

    first->Dispose();
    ProbePrivateCtor* second = ProbePrivateCtor::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->initCalls, 1);
    EXPECT_EQ(ProbePrivateCtor::created, before + 3);  // first, stray, second
    // Leaves no instance behind, so a test that runs later starts with creation again.
    second->Dispose();
}

// The nested request gets null and one Error line, while the outer request still completes. The
// later Instance() call returns the same object, so the refusal lasts only while creation is under
// way.
TEST(Singleton, AskingForItselfDuringCreationIsRefusedNotEndless) {
    ProbeAsksForItself::askedInside = false;
    ProbeAsksForItself::seenInside = nullptr;
    LogCapture log;
    ProbeAsksForItself* made = ProbeAsksForItself::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(ProbeAsksForItself::askedInside);
    EXPECT_EQ(ProbeAsksForItself::seenInside, nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(ProbeAsksForItself::Instance(), made);
    made->Dispose();
}

TEST(Singleton, FirstAccessFromManyThreadsMakesOneInstance) {
#if defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "the browser build runs one thread";
#endif
    ProbeSlowToCreate::created = 0;
    std::vector<std::thread> threads;
    // Sized before the threads start: each thread writes its own slot, so no lock is needed, and
    // the vector must not reallocate meanwhile. i is captured by value because the loop goes on
    // changing it.
    std::vector<ProbeSlowToCreate*> seen(8);
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = ProbeSlowToCreate::Instance(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(ProbeSlowToCreate::created, 1);
    // A set drops equal pointers, so eight answers for one object leave a size of 1.
    EXPECT_EQ(std::set<ProbeSlowToCreate*>(seen.begin(), seen.end()).size(), 1u);
    seen[0]->Dispose();
}

// The registered name is built around the tag: "Ads" is looked up as "Zu.AdsAndroid".
// AssemblyCreate fills the pointer passed in and runs init() once. The registry outlives the test,
// so the entry is removed at the end.
TEST(AssemblyCreate, MakesTheAndroidImplementationOfTheTag) {
    PlatformImplementations<IProbeAdsBridge>::Register("Zu.AdsAndroid",
                                                       [] { return std::make_unique<ProbeAdsAndroid>(); });
    ProbeAdsAndroid::initCalls = 0;
    ProbeAdsManager manager;
    std::unique_ptr<IProbeAdsBridge> impl;
    LogCapture log;
    SingletonInterfaceExtend::AssemblyCreate(&manager, "Ads", impl);
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->Platform(), "android");
    EXPECT_EQ(ProbeAdsAndroid::initCalls, 1);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Info);
    EXPECT_EQ(log.Lines()[0].text, "AssemblyCreate platform=ANDROID");
    PlatformImplementations<IProbeAdsBridge>::Unregister("Zu.AdsAndroid");
}

// Implementations are kept per interface, so the same name under IProbeAdsBridge isn't found for
// IProbeShareBridge. The platform line is still logged, and the error names both the type looked
// for and the manager, the latter by its kTypeName.
TEST(AssemblyCreate, UnknownImplementationIsLoggedAndGivesNone) {
    // Registered, but for another interface: not an implementation of this one.
    PlatformImplementations<IProbeAdsBridge>::Register("Zu.ShareAndroid",
                                                       [] { return std::make_unique<ProbeAdsAndroid>(); });
    ProbeAdsManager manager;
    std::unique_ptr<IProbeShareBridge> impl;
    LogCapture log;
    SingletonInterfaceExtend::AssemblyCreate(&manager, "Share", impl);
    EXPECT_EQ(impl, nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "AssemblyCreate platform=ANDROID"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Zu.ShareAndroid"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "ZUAdsManager"));
    PlatformImplementations<IProbeAdsBridge>::Unregister("Zu.ShareAndroid");
}

// A type without kSingletonPath gives a null pointer instead of failing to compile.
TEST(SingletonPath, IsReadFromTheTypeWhenItCarriesOne) {
    const SingletonPath* path = SingletonPathOf<ProbeAdsManager>();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->PathInHierarchy(), "ZUManagers/Ads");
    EXPECT_EQ(SingletonPathOf<ProbePublicCtor>(), nullptr);
}

// Only the leading namespace is removed; inside template arguments it stays, as in
// FixedSizedQueue<lf::ProbePublicCtor>. For std::string just the absence of lf:: is checked,
// because its full spelling differs between standard libraries.
TEST(TypeName, NamesTheTypeWithoutTheGamesNamespace) {
    EXPECT_EQ(TypeName<ProbePublicCtor>(), "ProbePublicCtor");
    EXPECT_EQ(TypeName<ProbeAdsManager>(), "ZUAdsManager");  // its own kTypeName
    EXPECT_EQ(TypeName<std::string>().find("lf::"), std::string::npos);
    EXPECT_EQ(TypeName<FixedSizedQueue<ProbePublicCtor>>(), "FixedSizedQueue<lf::ProbePublicCtor>");
}

// With limit 3, adding 4 to {1, 2, 3} pushes out 1, the oldest. With limit 0 or below, the entry
// just added goes as well.
TEST(FixedSizedQueue, KeepsTheNewestEntriesOldestFirst) {
    struct Case {
        int limit;
        std::vector<int> input, kept;
    };
    const Case cases[] = {
        {3, {1, 2, 3, 4}, {2, 3, 4}},
        {3, {1, 2}, {1, 2}},
        {1, {1, 2, 3}, {3}},
        {0, {1, 2}, {}},
        {-2, {1, 2}, {}},  // a negative limit keeps nothing rather than looping
    };
    for (const auto& c : cases) {
        FixedSizedQueue<int> q(c.limit);
        for (int v : c.input) q.Enqueue(v);
        EXPECT_EQ(q.GetList(), c.kept) << "limit " << c.limit;
    }
}

// SetLimit itself removes nothing, so five entries remain under a limit of 2. The next Enqueue
// makes six and must drop four, 1 to 4, which removing a single entry per call would not do.
TEST(FixedSizedQueue, LoweredLimitAppliesAtTheNextEnqueue) {
    FixedSizedQueue<int> q(5);
    for (int v = 1; v <= 5; ++v) q.Enqueue(v);
    q.SetLimit(2);
    EXPECT_EQ(q.Limit(), 2);
    EXPECT_EQ(q.Count(), 5u);
    q.Enqueue(6);
    EXPECT_EQ(q.GetList(), (std::vector<int>{5, 6}));
}

// Eight writers add 16000 entries in all while a reader keeps taking copies. A copy with 101
// entries would show that adding and trimming are not one step under the lock.
TEST(FixedSizedQueue, FilledFromManyThreadsStaysWithinItsLimit) {
#if defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "the browser build runs one thread";
#endif
    FixedSizedQueue<std::string> q(100);
    std::atomic<bool> done{false};
    // Only the reader thread stores to it, so the separate load and store can't lose a larger
    // value.
    std::atomic<size_t> largestSeen{0};
    std::thread reader([&] {
        while (!done) largestSeen = std::max(largestSeen.load(), q.GetList().size());
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t)
        writers.emplace_back([&q, t] {
            // An entry such as "3:17" names the writer and its running number, which the check at
            // the end takes apart again.
            for (int i = 0; i < 2000; ++i) q.Enqueue(std::to_string(t) + ":" + std::to_string(i));
        });
    for (auto& w : writers) w.join();
    // Set after the writers have finished, so the reader watches the whole filling; without it the
    // reader would never end.
    done = true;
    reader.join();
    EXPECT_EQ(q.Count(), 100u);
    EXPECT_LE(largestSeen.load(), 100u);
    // Each writer's entries that survived are still in the order it wrote them.
    std::map<std::string, int> lastOf;
    for (const auto& e : q.GetList()) {
        const auto colon = e.find(':');
        const std::string writer = e.substr(0, colon);
        const int n = std::stoi(e.substr(colon + 1));
        // A writer's first surviving entry has nothing to be compared with. Reading lastOf
        // directly would create a 0, and a first entry numbered 0 would then fail the greater-than
        // check.
        if (lastOf.count(writer)) {
            EXPECT_GT(n, lastOf[writer]);
        }
        lastOf[writer] = n;
    }
}

}  // namespace
}  // namespace lf
