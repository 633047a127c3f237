#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "base/key_sort.h"

namespace pinwright {
namespace {

struct item {
    std::uint64_t key;
    std::uint32_t at;  // where it came in
};

// The byte-at-a-time sort of many items against a stable comparison sort,
// on keys that differ in every byte, in a few bytes only (some passes
// skipped, an odd or an even number of them), in none, or in ties that only
// the order they came in settles, on both sides of the size where it takes
// over.
TEST(key_sort, orders_as_a_stable_comparison_sort_does) {
    const std::uint64_t masks[] = {~std::uint64_t{0}, 0xE0000000'0000FF00u, 0xE0000000FF00FF00u,
                                   0xFF00000000000000u, 0x3, 0};
    std::mt19937_64 random(27);
    large_vector<item> spare;
    const auto key_of = [](const item& i) { return i.key; };
    for (const std::uint64_t mask : masks) {
        for (const std::uint32_t size : {0u, 1u, 1023u, 1024u, 5000u}) {
            large_vector<item> items(size);
            for (std::uint32_t i = 0; i < size; ++i) items[i] = {(random() & mask) | 0x00FF0000u, i};
            large_vector<item> expected = items;
            std::stable_sort(expected.begin(), expected.end(),
                             [](const item& a, const item& b) { return a.key < b.key; });
            sort_by_key(items, spare, key_of);
            ASSERT_EQ(items.size(), expected.size());
            for (std::uint32_t i = 0; i < size; ++i) {
                ASSERT_EQ(items[i].key, expected[i].key) << "mask " << mask << ", " << size;
                ASSERT_EQ(items[i].at, expected[i].at) << "mask " << mask << ", " << size;
            }
        }
    }
}

}  // namespace
}  // namespace pinwright
