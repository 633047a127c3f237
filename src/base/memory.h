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

// Storage for the blocks that grow with the pins. A large one starts on a
// huge page's bound, as the kernel gives huge pages only to whole aligned
// spans of them, and is backed by them where they waste little: a huge page
// takes one fault where 4 KiB pages take 512. A small one, or any on a
// system without huge pages, is plain operator new.
void* allocate_large(std::size_t bytes);
void free_large(void* block, std::size_t bytes) noexcept;

template <class T>
struct large_allocator {
    using value_type = T;

    large_allocator() = default;
    template <class U>
    explicit large_allocator(const large_allocator<U>&) {}

    T* allocate(std::size_t count) { return static_cast<T*>(allocate_large(count * sizeof(T))); }
    void deallocate(T* items, std::size_t count) noexcept { free_large(items, count * sizeof(T)); }

    template <class U>
    bool operator==(const large_allocator<U>&) const {
        return true;
    }
};

// A vector of one item a pin, argument or table line.
template <class T>
using large_vector = std::vector<T, large_allocator<T>>;

// reserve() of a block that is about to be filled, faulted in when large.
template <class T, class Allocator>
void reserve_large(std::vector<T, Allocator>& items, std::size_t count) {
    items.reserve(count);
    fault_in_large(items.data(), count * sizeof(T));
}

}  // namespace pinwright
