#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "base/memory.h"

namespace pinwright {

// Sorts items by the 64-bit key `key_of` gives each, stably:
// ties keep the order they came in. Many items go a few bits of the key at
// a time from the lowest, each pass a stable count: a comparison sort's
// guesses at random orders cost it several times that. Only the bits in
// which keys differ take passes; the few that most keys hold (an edge, a
// group's rank, a number in it) are often all there is. The items move
// themselves, so that what reads them next reads them in order; `spare` is
// scratch storage, kept from call to call so that it is taken once, and
// may come back as `items` with the sorted items in it.
template <class T, class KeyOf>
void sort_by_key(large_vector<T>& items, large_vector<T>& spare, KeyOf key_of) {
    const std::span<T> range = items;
    reserve_large(spare, items.size());
    spare.resize(items.size());
    T* in = range.data();
    T* out = spare.data();
    if (range.size() < 1024) {
        // Few items: their keys, each with its place, sorted as pairs, and
        // then the items moved once into that order.
        struct keyed {
            std::uint64_t key;
            std::uint32_t at;
            bool operator<(const keyed& other) const {
                return key != other.key ? key < other.key : at < other.at;
            }
        };
        keyed keys[1024];
        for (std::uint32_t i = 0; i < range.size(); ++i) keys[i] = {key_of(in[i]), i};
        std::sort(keys, keys + range.size());
        for (std::size_t i = 0; i < range.size(); ++i) out[i] = in[keys[i].at];
        std::swap(in, out);
    } else {
        // Counts of each run of 11 bits, the passes only over the runs in
        // which keys differ: the counts of one stay within the first level
        // of cache, and the keys are made once for all of them.
        constexpr unsigned width = 11, runs = (64 + width - 1) / width;
        constexpr std::uint32_t digit = (1u << width) - 1;
        std::uint32_t counts[runs][digit + 1] = {};
        std::uint64_t any = 0, all = ~std::uint64_t{0};
        for (const T& item : range) {
            const std::uint64_t key = key_of(item);
            any |= key, all &= key;
            for (unsigned r = 0; r < runs; ++r) ++counts[r][key >> width * r & digit];
        }
        unsigned shifts[runs];
        std::size_t passes = 0;
        for (unsigned r = 0; r < runs; ++r)
            if (((any ^ all) >> width * r & digit) != 0) {
                if (passes != r) std::copy(counts[r], counts[r] + digit + 1, counts[passes]);
                shifts[passes++] = width * r;
            }
        for (std::size_t p = 0; p < passes; ++p) {
            std::uint32_t sum = 0;
            for (std::uint32_t& c : counts[p]) sum += std::exchange(c, sum);
            for (std::size_t i = 0; i < range.size(); ++i)
                out[counts[p][key_of(in[i]) >> shifts[p] & digit]++] = in[i];
            std::swap(in, out);
        }
    }
    if (in != range.data()) items.swap(spare);
}

}  // namespace pinwright
