#include "model/Memory.h"

#include <cstdlib> // defines __GLIBC__ with the C library's
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keep_freed_memory() {
#if defined(__GLIBC__)
    // Holds undo ≤ 200 ms: blocks up to 32 MB come from the heap rather than
    // a mapping of their own, and up to 128 MB freed at its top stay there.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}
