#include "base/key_sort.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "base/memory.h"

namespace pinwright {

namespace {

unsigned byte_of(const sort_key& k, unsigned byte) {
    return static_cast<unsigned>(k.key >> 8 * byte & 0xFFu);
}

}  // namespace

// Many keys go a byte at a time from the lowest, each pass a stable count,
// so that ties keep the ascending `at` they came in: a comparison sort's
// guesses at random orders cost it several times that. Only the bytes in
// which keys differ take a pass; the few that most keys hold (an edge, a
// group's rank, a number in it) are often all there is.
void sort_keys(large_vector<sort_key>& keys, large_vector<sort_key>& spare) {
    if (keys.size() < 1024) {
        std::sort(keys.begin(), keys.end(), [](const sort_key& a, const sort_key& b) {
            return a.key != b.key ? a.key < b.key : a.at < b.at;
        });
        return;
    }
    std::uint64_t any = 0, all = ~std::uint64_t{0};
    for (const sort_key& k : keys) any |= k.key, all &= k.key;
    std::array<unsigned, 8> passes{};
    std::size_t count_of_passes = 0;
    for (unsigned b = 0; b < 8; ++b)
        if ((any ^ all) >> 8 * b & 0xFFu) passes[count_of_passes++] = b;
    std::array<std::array<std::uint32_t, 256>, 8> counts{};
    for (const sort_key& k : keys)
        for (std::size_t p = 0; p < count_of_passes; ++p) ++counts[p][byte_of(k, passes[p])];
    reserve_large(spare, keys.size());
    spare.resize(keys.size());
    for (std::size_t p = 0; p < count_of_passes; ++p) {
        std::uint32_t sum = 0;
        for (std::uint32_t& c : counts[p]) sum += std::exchange(c, sum);
        for (const sort_key& k : keys) spare[counts[p][byte_of(k, passes[p])]++] = k;
        keys.swap(spare);
    }
}

}  // namespace pinwright
