#include "base/memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace pinwright {

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

// The huge pages that back a block of `bytes`, from its start: all it
// needs where that leaves at most a quarter of a huge page unused, else
// the ones it fills, its tail on 4 KiB pages, so that no block costs more
// than 512 KiB of resident memory it does not use. None for a block under
// 1.5 MiB.
[[maybe_unused]] std::size_t huge_part(std::size_t bytes) {
    const std::size_t filled = bytes & ~(huge_page - 1);
    const std::size_t whole = filled == bytes ? bytes : filled + huge_page;
    return whole - bytes <= huge_page / 4 ? whole : filled;
}

}  // namespace

void fault_in_large([[maybe_unused]] const void* data, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    constexpr std::uintptr_t page = 4096;
    // Below this a block's faults cost less than the calls.
    constexpr std::size_t large = std::size_t{256} << 10;
    if (bytes < large) return;
    // Only whole pages of the block, which malloc gave this program alone.
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end <= start) return;
    // Advice only: a kernel that cannot take it changes nothing.
    void* const whole = reinterpret_cast<void*>(start);
    if (bytes >= huge_page) ::madvise(whole, end - start, MADV_HUGEPAGE);
    ::madvise(whole, end - start, MADV_POPULATE_WRITE);
#endif
}

#ifdef MADV_HUGEPAGE
void* allocate_large(std::size_t bytes) {
    const std::size_t huge = huge_part(bytes);
    if (huge == 0) return ::operator new(bytes);
    void* const block = ::operator new (std::max(bytes, huge), std::align_val_t{huge_page});
    ::madvise(block, huge, MADV_HUGEPAGE);  // advice only, as above
    return block;
}

void free_large(void* block, std::size_t bytes) noexcept {
    if (huge_part(bytes) == 0)
        ::operator delete(block);
    else
        ::operator delete (block, std::align_val_t{huge_page});
}
#else
void* allocate_large(std::size_t bytes) { return ::operator new(bytes); }

void free_large(void* block, std::size_t) noexcept { ::operator delete(block); }
#endif

}  // namespace pinwright
