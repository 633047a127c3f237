#pragma once

#include <cstdint>

#include "base/memory.h"

namespace pinwright {

// A number to sort by and the index of the item it stands for.
struct sort_key {
    std::uint64_t key;
    std::uint32_t at;
};

// Sorts keys by key, then by `at`, given with `at` ascending: moving these
// small keys and then the items once costs far less than sorting the items.
// `spare` is scratch storage, kept from call to call so that it is taken
// once.
void sort_keys(large_vector<sort_key>& keys, large_vector<sort_key>& spare);

}  // namespace pinwright
