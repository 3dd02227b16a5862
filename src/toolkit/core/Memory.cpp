/*
 * Raises glibc's mmap and trim thresholds so freed memory stays in the heap.
 */
#include "toolkit/core/Memory.h"

#include <malloc.h>

namespace brl {

void keepFreedMemoryForReuse() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

} // namespace brl
