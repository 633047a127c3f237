#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "base/memory.h"

namespace pinwright {

// Sorts items[from, end) by the 64-bit key `key_of` gives each, stably:
// ties keep the order they came in. Many items go a byte of the key at a
// time from the lowest, each pass a stable count: a comparison sort's
// guesses at random orders cost it several times that. Only the bytes in
// which keys differ take a pass; the few that most keys hold (an edge, a
// group's rank, a number in it) are often all there is. The items move
// themselves, so that what reads them next reads them in order; `spare` is
// scratch storage, kept from call to call so that it is taken once, and
// may come back as `items` with the sorted items in it.
template <class T, class KeyOf>
void sort_by_key(large_vector<T>& items, std::size_t from, large_vector<T>& spare, KeyOf key_of) {
    const std::span<T> range = std::span<T>(items).subspan(from);
    reserve_large(spare, items.size());
    spare.resize(items.size());
    T* in = range.data();
    T* out = spare.data() + from;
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
        std::uint64_t any = 0, all = ~std::uint64_t{0};
        std::array<std::array<std::uint32_t, 256>, 8> counts{};
        for (const T& item : range) {
            const std::uint64_t key = key_of(item);
            any |= key, all &= key;
            for (unsigned b = 0; b < 8; ++b) ++counts[b][key >> 8 * b & 0xFFu];
        }
        for (unsigned b = 0; b < 8; ++b) {
            if (((any ^ all) >> 8 * b & 0xFFu) == 0) continue;
            std::uint32_t sum = 0;
            for (std::uint32_t& c : counts[b]) sum += std::exchange(c, sum);
            for (std::size_t i = 0; i < range.size(); ++i)
                out[counts[b][key_of(in[i]) >> 8 * b & 0xFFu]++] = in[i];
            std::swap(in, out);
        }
    }
    if (in == range.data()) return;
    if (from == 0) {
        items.swap(spare);
        return;
    }
    std::copy(in, in + range.size(), range.data());
}

}  // namespace pinwright
