#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/memory.h"

namespace pinwright {
namespace {

constexpr std::size_t mib = std::size_t{1} << 20;

// Each block holds all its bytes and goes back the way it came, on either
// side of each size where its pages change: plain below 1.5 MiB, then huge
// pages, all of them where little goes unused, else with a tail of small
// ones. A mismatch of the two ways is what the sanitizers catch.
TEST(allocate_large, gives_blocks_of_every_size_their_bytes) {
    for (const std::size_t bytes :
         {std::size_t{0}, std::size_t{1}, 3 * mib / 2 - 1, 3 * mib / 2, 2 * mib - 1, 2 * mib,
          2 * mib + 1, 3 * mib, 7 * mib / 2, 5 * mib + 3}) {
        auto* const block = static_cast<unsigned char*>(allocate_large(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
        if (bytes != 0) {
            std::memset(block, 0xA5, bytes);
            EXPECT_EQ(block[bytes - 1], 0xA5) << bytes;
        }
        free_large(block, bytes);
    }
}

// Growing one item at a time moves the items from small blocks to large
// ones, each freed at the size it was taken at.
TEST(large_vector, keeps_its_items_as_it_grows_past_the_huge_page_size) {
    large_vector<std::uint32_t> items;
    const auto count = static_cast<std::uint32_t>(3 * mib / sizeof(std::uint32_t));
    for (std::uint32_t i = 0; i < count; ++i) items.push_back(i);
    for (std::uint32_t i = 0; i < count; i += 4099) ASSERT_EQ(items[i], i);
    EXPECT_EQ(items.back(), count - 1);
    items.shrink_to_fit();
    items.resize(10);
    items.shrink_to_fit();
    EXPECT_EQ(items[9], 9u);
}

}  // namespace
}  // namespace pinwright
