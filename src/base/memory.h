#pragma once

#include <cstddef>
#include <vector>

namespace pinwright {

// Faults a large block that is about to be filled in at once, backed by
// huge pages where it can be: a table of a million pins otherwise spends
// much of its time taking its memory a 4 KiB fault at a time, each of which
// costs more than clearing the page. A small block is left as it is, as is
// any block on a system without these.
void fault_in_large(const void* data, std::size_t bytes);

// reserve() of a block that is about to be filled, faulted in when large.
template <class T>
void reserve_large(std::vector<T>& items, std::size_t count) {
    items.reserve(count);
    fault_in_large(items.data(), count * sizeof(T));
}

}  // namespace pinwright
