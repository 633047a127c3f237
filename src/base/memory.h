#pragma once

#include <cstddef>
#include <vector>

namespace pinwright {

// Asks the kernel to back a large block with huge pages where it can: a
// table of a million pins otherwise spends much of its time faulting its
// memory in 4 KiB at a time. A block smaller than a huge page is left as it
// is, as is any block on a system without them.
void prefer_huge_pages(const void* data, std::size_t bytes);

// reserve(), and huge pages for a large reservation.
template <class T>
void reserve_large(std::vector<T>& items, std::size_t count) {
    items.reserve(count);
    prefer_huge_pages(items.data(), count * sizeof(T));
}

}  // namespace pinwright
