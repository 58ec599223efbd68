// List operations shared by the game: swap, shuffle, shift, random pick, containment and range exchange.
//
// They work on any indexable list (std::vector, std::deque, std::array, …). The operations that the game
// may call on a missing list (Swap, Shuffle, Shift, SwapRange) also take a pointer, and a null one is
// logged instead of crashing. Every random draw goes through the shared generator, so a seeded level
// replays the same picks.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/Log.h"
#include "platform/Random.h"

namespace lf {

template <class L>
concept IndexableList = requires(L& list, std::size_t i) {
    typename L::value_type;
    { list.size() } -> std::convertible_to<std::size_t>;
    list[i];
    std::begin(list);
    std::end(list);
};

namespace ExtensionMethodsList {

namespace detail {
template <class L>
int64_t Count(const L& list) {
    return static_cast<int64_t>(list.size());
}
// Indices are ints; a negative one is as wrong as one past the end.
inline bool InRange(int64_t index, int64_t count) {
    return index >= 0 && index < count;
}
// The index an out-of-range message names: the largest when it passes the end, else the negative one.
template <class... I>
int64_t OffendingIndex(int64_t count, I... indices) {
    const int64_t largest = std::max({static_cast<int64_t>(indices)...});
    return largest >= count ? largest : std::min({static_cast<int64_t>(indices)...});
}
}  // namespace detail

// Exchanges the elements at `first` and `second`.
template <IndexableList L>
void Swap(L* list, int first, int second) {
    if (!list) {
        Log::Error("Can't swap indexes, the list is null");
        return;
    }
    const int64_t count = detail::Count(*list);
    if (!detail::InRange(first, count) || !detail::InRange(second, count)) {
        Log::Errorf("Can't swap indexes, the list is out of range : {} > {}",
                    detail::OffendingIndex(count, first, second), count);
        return;
    }
    using std::swap;
    swap((*list)[first], (*list)[second]);
}
template <IndexableList L>
void Swap(L& list, int first, int second) {
    Swap(&list, first, second);
}

// The game's own shuffle: every element i, in order, swaps with an element drawn from the whole list.
// This is not an unbiased shuffle (some orders come up more often than others), and it is kept as it is
// because levels and bots replay the exact draws. Use ShuffleListUnbiased where fairness matters.
template <IndexableList L>
void Shuffle(L* list) {
    if (!list) {
        Log::Error("Can't shuffle, the list is null");
        return;
    }
    const int count = static_cast<int>(list->size());
    using std::swap;
    for (int i = 0; i < count; ++i) swap((*list)[i], (*list)[Random::Range(0, count)]);
}
template <IndexableList L>
void Shuffle(L& list) {
    Shuffle(&list);
}

// Rotates the list: a positive offset moves the last `offset` elements to the front, a negative one moves
// the first |offset| elements to the end, both keeping their order. |offset| must be below the count
// (so an empty list always refuses).
template <IndexableList L>
void Shift(L* list, int offset) {
    if (!list) {
        Log::Error("Can't shift, the list is null");
        return;
    }
    const int64_t count = detail::Count(*list);
    const int64_t magnitude = offset < 0 ? -static_cast<int64_t>(offset) : offset;
    if (magnitude >= count) {
        Log::Error("Can't shift, the list does not have enough elements");
        return;
    }
    auto begin = std::begin(*list);
    auto end = std::end(*list);
    if (offset > 0)
        std::rotate(begin, end - magnitude, end);
    else
        std::rotate(begin, begin + magnitude, end);
}
template <IndexableList L>
void Shift(L& list, int offset) {
    Shift(&list, offset);
}

// What GetRandomValue gives: the element itself when its type has an empty value of its own (pointers,
// handles: empty means none), else an optional that is empty for an empty list.
// Strings are constructible from nullptr through const char*, which is not an empty value: they get the
// optional.
template <class T>
inline constexpr bool kHasEmptyValue =
    std::is_constructible_v<T, std::nullptr_t> && !std::is_constructible_v<T, const char*>;

template <class T>
using RandomPick = std::conditional_t<kHasEmptyValue<T>, T, std::optional<T>>;

// A uniformly chosen element, or none for an empty list (no error, and no draw is used).
template <IndexableList L>
RandomPick<typename L::value_type> GetRandomValue(const L& list) {
    if (list.size() == 0) {
        if constexpr (kHasEmptyValue<typename L::value_type>)
            return typename L::value_type(nullptr);
        else
            return std::nullopt;
    }
    return list[Random::Range(0, static_cast<int>(list.size()))];
}

// True when every element of `values` occurs in `source` (a repeated value needs one occurrence only);
// an empty `values` gives true.
template <class Source, class Values>
bool ContainsAll(const Source& source, const Values& values) {
    return std::all_of(std::begin(values), std::end(values), [&](const auto& v) {
        return std::find(std::begin(source), std::end(source), v) != std::end(source);
    });
}

// Exchanges two blocks of the list: the inclusive ranges baseFirstIndex..baseSecondIndex and
// destFirstIndex..destSecondIndex trade places, each keeping its order; the blocks may differ in length
// (what lies between them moves up or down to make room). Each range must run forward (first <= second);
// overlapping ranges cannot trade places and are refused, except that a range exchanged with itself is
// left as it is.
template <IndexableList L>
void SwapRange(L* list, int baseFirstIndex, int baseSecondIndex, int destFirstIndex, int destSecondIndex) {
    if (!list) {
        Log::Error("Can't swap index range, the list is null");
        return;
    }
    const int64_t count = detail::Count(*list);
    if (!detail::InRange(baseFirstIndex, count) || !detail::InRange(baseSecondIndex, count) ||
        !detail::InRange(destFirstIndex, count) || !detail::InRange(destSecondIndex, count)) {
        Log::Errorf(
            "Can't swap index range, the list is out of range : {} > {}",
            detail::OffendingIndex(count, baseFirstIndex, baseSecondIndex, destFirstIndex, destSecondIndex),
            count);
        return;
    }
    if (baseFirstIndex > baseSecondIndex || destFirstIndex > destSecondIndex) {
        Log::Error(
            "Can't swap index range, baseFirstIndex < baseSecondIndex OR destFirstIndex < destSecondIndex");
        return;
    }
    if (baseFirstIndex == destFirstIndex && baseSecondIndex == destSecondIndex) return;
    if (baseFirstIndex <= destSecondIndex && destFirstIndex <= baseSecondIndex) {
        Log::Error("Can't swap index range, the ranges overlap");
        return;
    }
    // Name the earlier block A and the later one B: [A][M][B] becomes [B][M][A] in two rotations.
    int64_t aFirst = baseFirstIndex, aLast = baseSecondIndex, bFirst = destFirstIndex,
            bLast = destSecondIndex;
    if (aFirst > bFirst) std::swap(aFirst, bFirst), std::swap(aLast, bLast);
    const int64_t lengthA = aLast - aFirst + 1;
    const int64_t lengthB = bLast - bFirst + 1;
    auto begin = std::begin(*list);
    std::rotate(begin + aFirst, begin + bFirst, begin + bLast + 1);  // [B][A][M]
    std::rotate(begin + aFirst + lengthB, begin + aFirst + lengthB + lengthA,
                begin + bLast + 1);  // [B][M][A]
}
template <IndexableList L>
void SwapRange(L& list, int baseFirstIndex, int baseSecondIndex, int destFirstIndex, int destSecondIndex) {
    SwapRange(&list, baseFirstIndex, baseSecondIndex, destFirstIndex, destSecondIndex);
}

}  // namespace ExtensionMethodsList

// The prize wheel's shuffle (an unbiased Fisher–Yates): for i from 1 to n − 1 the element at i − 1 trades
// places with one drawn from i − 1 to n − 1. Lists of 0 or 1 element come back unchanged (no draw).
// Shuffles in place and returns the list.
template <IndexableList L>
L& ShuffleListUnbiased(L& ts) {
    const int count = static_cast<int>(ts.size());
    using std::swap;
    for (int i = 1; i < count; ++i) swap(ts[i - 1], ts[Random::Range(i - 1, count)]);
    return ts;
}

}  // namespace lf
