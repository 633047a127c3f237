#include "base/memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace pinwright {

void prefer_huge_pages([[maybe_unused]] const void* data, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
    constexpr std::uintptr_t page = 4096;
    if (bytes < huge_page) return;
    // Only whole pages of the block, which malloc gave this program alone.
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    // Advice only: a kernel that cannot take it changes nothing.
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

}  // namespace pinwright
