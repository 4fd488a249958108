#include "model/Memory.h"

#include <cstdlib> // defines __GLIBC__ with the C library's
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif
#include <cstdint>

namespace {
// Larger blocks get a mapping of their own (keep_freed_memory).
constexpr size_t ownMapping = size_t(32) << 20;
} // namespace

void prefer_huge_pages(void *data, size_t size) {
#if defined(__linux__)
    // A smaller block lies in the heap, in memory used before.
    if (size < ownMapping) return;
    constexpr uintptr_t huge = uintptr_t(2) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(huge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void keep_freed_memory() {
#if defined(__GLIBC__)
    // Holds undo ≤ 200 ms: blocks up to 32 MB come from the heap rather than
    // a mapping of their own, and up to 128 MB freed at its top stay there.
    mallopt(M_MMAP_THRESHOLD, int(ownMapping));
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}
