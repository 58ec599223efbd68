// List operations: results, the exact log texts of refused calls, random picks and both shuffles.
#include "util/ExtensionMethodsList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Random.h"

namespace lf {
namespace {
using namespace ExtensionMethodsList;
using List = std::vector<int>;

// Checks the list helpers with two tables of calls and a set of single tests. A table row holds a
// starting list, a call wrapped in a lambda and the expected outcome; the parameterized bodies
// copy the list, start a log capture, run the call and compare list and log. The random helpers
// draw from one shared generator, so their tests seed it first, and some compare its state before
// and after to prove that nothing was drawn. kFive is the usual starting list, whose distinct
// values show where each element went.
const List kFive = {1, 2, 3, 4, 5};

// Calls that succeed: the list afterwards, and not a line in the log.
struct ResultCase {
    // Becomes the last part of the test's name through the lambda that ends the table, so it must
    // be unique there and hold only letters, digits and underscores, as GoogleTest requires.
    const char* name;
    List before;
    std::function<void(List&)> op;
    List after;
};

class ListResultTest : public ::testing::TestWithParam<ResultCase> {};

// The list is copied because the parameter is const and op changes its argument in place. The
// capture starts before op runs, so a line logged by the call can't slip past the check.
TEST_P(ListResultTest, GivesTheListAndLogsNothing) {
    List list = GetParam().before;
    LogCapture log;
    GetParam().op(list);
    EXPECT_EQ(list, GetParam().after);
    // front() runs only when the check fails, since the assertion evaluates streamed text just on
    // failure; on an empty log it would be undefined behavior.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
}

// Shift moves the element at i to (i + offset) modulo the count: by 2 in kFive, value 4 goes from
// index 3 to (3 + 2) % 5 = 0. A negative offset turns the other way, so -2 equals a right shift by
// 3. SwapRange takes inclusive first and last indexes of two blocks: 0..0 and 2..4 put {3, 4, 5}
// first, 2 in the middle and 1 last. Two identical ranges are accepted and change nothing, though
// ranges that overlap in part are refused in the next table.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListResultTest,
    ::testing::Values(
        ResultCase{"swap_ends", kFive, [](List& l) { Swap(l, 0, 4); }, {5, 2, 3, 4, 1}},
        ResultCase{"swap_same_index", kFive, [](List& l) { Swap(l, 2, 2); }, kFive},
        ResultCase{"shift_right_2", kFive, [](List& l) { Shift(l, 2); }, {4, 5, 1, 2, 3}},
        ResultCase{"shift_left_2", kFive, [](List& l) { Shift(l, -2); }, {3, 4, 5, 1, 2}},
        ResultCase{"shift_right_4", kFive, [](List& l) { Shift(l, 4); }, {2, 3, 4, 5, 1}},
        ResultCase{"shift_left_4", kFive, [](List& l) { Shift(l, -4); }, {5, 1, 2, 3, 4}},
        ResultCase{"shift_0", kFive, [](List& l) { Shift(l, 0); }, kFive},
        ResultCase{"shift_single_by_0", {9}, [](List& l) { Shift(l, 0); }, {9}},
        // Blocks trade places, each keeping its order; what lies between stays in the middle.
        ResultCase{
            "swap_range_equal_lengths", kFive, [](List& l) { SwapRange(l, 0, 1, 3, 4); }, {4, 5, 3, 1, 2}},
        ResultCase{
            "swap_range_shorter_first", kFive, [](List& l) { SwapRange(l, 0, 0, 2, 4); }, {3, 4, 5, 2, 1}},
        ResultCase{
            "swap_range_later_base", kFive, [](List& l) { SwapRange(l, 3, 4, 0, 0); }, {4, 5, 2, 3, 1}},
        ResultCase{"swap_range_adjacent", kFive, [](List& l) { SwapRange(l, 0, 1, 2, 2); }, {3, 1, 2, 4, 5}},
        ResultCase{
            "swap_range_single_elements", kFive, [](List& l) { SwapRange(l, 1, 1, 3, 3); }, {1, 4, 3, 2, 5}},
        ResultCase{"swap_range_with_itself", kFive, [](List& l) { SwapRange(l, 1, 2, 1, 2); }, kFive}),
    [](const auto& info) { return std::string(info.param.name); });

// Refused calls: the exact log line, and the list left as it was.
struct RefusalCase {
    const char* name;
    List before;
    std::function<void(List*)> op;  // gets null for the "missing list" cases
    // True hands op a null pointer instead of the local list. The final comparison then says
    // nothing about op, which never sees that list.
    bool nullList;
    const char* log;
};

class ListRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// A call must give exactly one Error line, so a helper that logged once per bad index would fail
// too. The size check is an ASSERT because the lines after it read element 0.
TEST_P(ListRefusalTest, LogsTheTextAndLeavesTheList) {
    const auto& c = GetParam();
    List list = c.before;
    LogCapture log;
    c.op(c.nullList ? nullptr : &list);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.Lines()[0].text, c.log);
    EXPECT_EQ(list, c.before);
}

// Range errors name the offending index and the count: with 5 elements the last valid index is 4,
// so 5 is already refused as "5 > 5". Of several indexes that are too large the largest is named,
// 9 rather than 6; a negative one is named itself, as -2 beside a valid 4. Shift needs an offset
// whose magnitude is below the count, so 5 and -5 fail on five elements, and 0 fails on an empty
// list though it passes on a single element. INT_MIN has its own row because negating it overflows
// an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListRefusalTest,
    ::testing::Values(
        RefusalCase{
            "swap_null", {}, [](List* l) { Swap(l, 0, 1); }, true, "Can't swap indexes, the list is null"},
        RefusalCase{"swap_past_end", kFive, [](List* l) { Swap(l, 0, 7); }, false,
                    "Can't swap indexes, the list is out of range : 7 > 5"},
        RefusalCase{"swap_first_past_end", kFive, [](List* l) { Swap(l, 5, 1); }, false,
                    "Can't swap indexes, the list is out of range : 5 > 5"},
        RefusalCase{"swap_negative", kFive, [](List* l) { Swap(l, -1, 2); }, false,
                    "Can't swap indexes, the list is out of range : -1 > 5"},
        RefusalCase{"swap_on_empty",
                    {},
                    [](List* l) { Swap(l, 0, 0); },
                    false,
                    "Can't swap indexes, the list is out of range : 0 > 0"},
        RefusalCase{"shuffle_null", {}, [](List* l) { Shuffle(l); }, true, "Can't shuffle, the list is null"},
        RefusalCase{"shift_null", {}, [](List* l) { Shift(l, 1); }, true, "Can't shift, the list is null"},
        RefusalCase{"shift_by_count", kFive, [](List* l) { Shift(l, 5); }, false,
                    "Can't shift, the list does not have enough elements"},
        RefusalCase{"shift_by_minus_count", kFive, [](List* l) { Shift(l, -5); }, false,
                    "Can't shift, the list does not have enough elements"},
        RefusalCase{"shift_by_int_min", kFive, [](List* l) { Shift(l, INT_MIN); }, false,
                    "Can't shift, the list does not have enough elements"},
        RefusalCase{"shift_empty_by_0",
                    {},
                    [](List* l) { Shift(l, 0); },
                    false,
                    "Can't shift, the list does not have enough elements"},
        RefusalCase{"swap_range_null",
                    {},
                    [](List* l) { SwapRange(l, 0, 0, 1, 1); },
                    true,
                    "Can't swap index range, the list is null"},
        RefusalCase{"swap_range_past_end", kFive, [](List* l) { SwapRange(l, 0, 1, 3, 5); }, false,
                    "Can't swap index range, the list is out of range : 5 > 5"},
        RefusalCase{"swap_range_names_largest", kFive, [](List* l) { SwapRange(l, 9, 1, 3, 6); }, false,
                    "Can't swap index range, the list is out of range : 9 > 5"},
        RefusalCase{"swap_range_negative", kFive, [](List* l) { SwapRange(l, -2, 1, 3, 4); }, false,
                    "Can't swap index range, the list is out of range : -2 > 5"},
        RefusalCase{
            "swap_range_base_backwards", kFive, [](List* l) { SwapRange(l, 2, 1, 3, 4); }, false,
            "Can't swap index range, baseFirstIndex < baseSecondIndex OR destFirstIndex < destSecondIndex"},
        RefusalCase{
            "swap_range_dest_backwards", kFive, [](List* l) { SwapRange(l, 0, 1, 4, 3); }, false,
            "Can't swap index range, baseFirstIndex < baseSecondIndex OR destFirstIndex < destSecondIndex"},
        RefusalCase{"swap_range_overlap", kFive, [](List* l) { SwapRange(l, 0, 2, 2, 3); }, false,
                    "Can't swap index range, the ranges overlap"}),
    [](const auto& info) { return std::string(info.param.name); });

// The helpers need indexing rather than contiguous memory. The second call works on the result of
// the first: {c, a, b} with indexes 0 and 2 exchanged is {b, a, c}.
TEST(ListOperations, WorkOnOtherIndexableLists) {
    std::deque<std::string> names = {"a", "b", "c"};
    Shift(names, 1);
    // The extra parentheses keep the preprocessor from taking the commas inside the braces as
    // separators of macro arguments.
    EXPECT_EQ(names, (std::deque<std::string>{"c", "a", "b"}));
    Swap(names, 0, 2);
    EXPECT_EQ(names, (std::deque<std::string>{"b", "a", "c"}));
}

TEST(ContainsAll, EveryValueNeedsOneOccurrence) {
    struct Case {
        // The order matters: source is searched for each of values, so {1} against {} is true
        // while {} against {1} is false.
        List source, values;
        bool expected;
    };
    const Case cases[] = {
        {{1, 2, 3}, {2, 2}, true},  // a repeated value needs one occurrence only
        {{1, 2}, {3}, false},
        {{1, 2, 3}, {3, 1}, true},
        {{1, 2, 3}, {1, 4}, false},
        {{1}, {}, true},  // nothing asked: true
        {{}, {}, true},
        {{}, {1}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ContainsAll(c.source, c.values), c.expected);
}

// The seed only gives a known state to compare with; a draw on the way to an empty answer would
// make the last check fail.
TEST(GetRandomValue, EmptyListGivesNoneWithoutErrorOrDraw) {
    Random::InitState(5);
    const RandomState before = Random::GetState();
    LogCapture log;
    EXPECT_EQ(GetRandomValue(List{}), std::nullopt);
    const std::vector<const int*> pointers;
    EXPECT_EQ(GetRandomValue(pointers), nullptr);  // pointer lists give a null pointer, not an optional
    // Strings convert from a null pointer too, but that is no empty string: they get the optional.
    EXPECT_EQ(GetRandomValue(std::vector<std::string>{}), std::nullopt);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(Random::GetState(), before) << "an empty pick must not shift a replay's draws";
}

// Recomputes each pick independently: the shared state saved before the call is loaded into a
// second generator, whose draw must select the same element. A helper that drew a number for
// something else first would pick from a later draw and soon disagree.
TEST(GetRandomValue, PicksUniformlyWithOneSharedDraw) {
    const List list = {10, 20, 30};
    Random::InitState(11);
    std::map<int, int> counts;
    for (int i = 0; i < 6000; ++i) {
        const RandomState before = Random::GetState();
        const std::optional<int> v = GetRandomValue(list);
        // Fatal, because dereferencing an empty optional further down is undefined.
        ASSERT_TRUE(v);
        // The pick is the element at the shared generator's next draw of [0, count).
        RandomGenerator replay;
        replay.SetState(before);
        EXPECT_EQ(*v, list[replay.Range(0, 3)]);
        ++counts[*v];
    }
    ASSERT_EQ(counts.size(), 3u);
    // 6000 picks over three values give 2000 each. The standard deviation is about 37, the root of
    // 6000 * 1/3 * 2/3, so 200 is a wide margin, and the fixed seed makes the counts repeat from
    // run to run.
    for (const auto& [value, n] : counts) EXPECT_NEAR(n, 2000, 200) << value;
}

// Counts each order of {1, 2, 3} over many shuffles from a fixed seed.
template <class ShuffleFn>
std::map<List, int> OrderCounts(ShuffleFn shuffle, int trials) {
    // Reseeding here gives each caller the same starting state, whatever tests ran before.
    Random::InitState(1234);
    std::map<List, int> counts;
    for (int t = 0; t < trials; ++t) {
        // A new list each round: shuffling the previous result again would mix the rounds, and a
        // bias toward certain orders would level out.
        List l = {1, 2, 3};
        shuffle(l);
        // The entry is created at 0 when an order first shows up, so an order that never came up
        // is missing from the map rather than present with 0.
        ++counts[l];
    }
    return counts;
}

TEST(Shuffle, IsTheGamesOwnBiasedShuffle) {
    // Swapping every element with one drawn from the whole list gives 27 equally likely draw paths over 6
    // orders: three orders come up 5 times in 27, three only 4 times. An unbiased shuffle would give 1/6
    // each, which this test tells apart by many standard deviations.
    const int trials = 27000;
    // The lambda is needed because Shuffle takes a reference here and a pointer in the refusal
    // cases, so its bare name can't be deduced as ShuffleFn.
    const auto counts = OrderCounts([](List& l) { Shuffle(l); }, trials);
    const std::map<List, int> paths = {{{1, 2, 3}, 4}, {{1, 3, 2}, 5}, {{2, 1, 3}, 5},
                                       {{2, 3, 1}, 5}, {{3, 1, 2}, 4}, {{3, 2, 1}, 4}};
    for (const auto& [order, n] : paths) {
        const auto it = counts.find(order);
        ASSERT_NE(it, counts.end());
        // The shares come to 27000 * 4 / 27 = 4000 and 27000 * 5 / 27 = 5000. An unbiased shuffle
        // would give 4500, which is 500 from either and so outside the 250 allowed.
        EXPECT_NEAR(it->second, trials * n / 27, 250) << ::testing::PrintToString(order);
    }
}

// run seeds, fills and shuffles from scratch, so two calls differ only if Shuffle takes randomness
// from somewhere other than the shared generator. The values 0 to 19 are distinct, hence the
// sorted copy reveals an element that was lost or doubled.
TEST(Shuffle, SameSeedSameOrder) {
    auto run = [] {
        Random::InitState(77);
        List l(20);
        for (int i = 0; i < 20; ++i) l[i] = i;
        Shuffle(l);
        return l;
    };
    const List a = run();
    EXPECT_EQ(a, run());
    List sorted = a;
    std::sort(sorted.begin(), sorted.end());
    List expected(20);
    for (int i = 0; i < 20; ++i) expected[i] = i;
    EXPECT_EQ(sorted, expected) << "a shuffle is a permutation";
}

// Each of the 6 orders is expected 27000 / 6 = 4500 times, give or take 250, so the 4000 and 5000
// of the biased Shuffle would fail here.
TEST(ShuffleListUnbiased, EveryOrderEquallyLikely) {
    const int trials = 27000;
    const auto counts = OrderCounts([](List& l) { ShuffleListUnbiased(l); }, trials);
    // Needed besides the loop, which sees only orders that came up at least once.
    ASSERT_EQ(counts.size(), 6u);
    for (const auto& [order, n] : counts) EXPECT_NEAR(n, trials / 6, 250) << ::testing::PrintToString(order);
}

// With zero or one element there is nothing to reorder, so the generator must stay as it was; a
// needless draw would change the random numbers that follow.
TEST(ShuffleListUnbiased, ShortListsComeBackUnchangedWithoutDraws) {
    Random::InitState(3);
    const RandomState before = Random::GetState();
    List empty, one = {42};
    EXPECT_EQ(&ShuffleListUnbiased(empty), &empty) << "returns the list it was given";
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(ShuffleListUnbiased(one), List{42});
    EXPECT_EQ(Random::GetState(), before);
}

}  // namespace
}  // namespace lf
