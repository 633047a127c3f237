#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "base/key_sort.h"

namespace pinwright {
namespace {

// The byte-at-a-time sort of many keys against a comparison sort, on keys
// that differ in every byte, in a few bytes only (some passes skipped), in
// none, or in ties that only `at` settles, on both sides of the size where
// it takes over.
TEST(key_sort, orders_as_a_comparison_sort_does) {
    const std::uint64_t masks[] = {~std::uint64_t{0}, 0xE0000000'0000FF00u, 0xFF00000000000000u,
                                   0x3, 0};
    std::mt19937_64 random(27);
    large_vector<sort_key> spare;
    for (const std::uint64_t mask : masks) {
        for (const std::uint32_t size : {0u, 1u, 1023u, 1024u, 5000u}) {
            large_vector<sort_key> keys(size);
            for (std::uint32_t i = 0; i < size; ++i) keys[i] = {(random() & mask) | 0x00FF0000u, i};
            large_vector<sort_key> expected = keys;
            std::sort(expected.begin(), expected.end(), [](const sort_key& a, const sort_key& b) {
                return a.key != b.key ? a.key < b.key : a.at < b.at;
            });
            sort_keys(keys, spare);
            ASSERT_EQ(keys.size(), expected.size());
            for (std::uint32_t i = 0; i < size; ++i) {
                ASSERT_EQ(keys[i].key, expected[i].key) << "mask " << mask << ", " << size << " keys";
                ASSERT_EQ(keys[i].at, expected[i].at) << "mask " << mask << ", " << size << " keys";
            }
        }
    }
}

}  // namespace
}  // namespace pinwright
