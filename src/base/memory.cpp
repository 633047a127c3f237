#include "base/memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace pinwright {

void fault_in_large([[maybe_unused]] const void* data, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    constexpr std::size_t huge_page = std::size_t{2} << 20;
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

}  // namespace pinwright
