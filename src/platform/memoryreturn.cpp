#include "platform/memoryreturn.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void returnLargeBuffersToSystem()
{
#if defined(__GLIBC__)
    // glibc serves a block of at least the mmap threshold with a mapping of its own, unmapped when
    // freed. By default the threshold starts at 128 KiB and rises to the size of every such block
    // freed (up to 32 MiB), so after the first few steps a scene's megabytes of text come from the
    // heap and linger there, fragmented, once freed: the footprint creeps up step by step. A fixed
    // threshold of 1 MiB keeps every block that large in its own mapping (a few page faults per step
    // against a step of many milliseconds) while the many small nodes and records still come from
    // the heap. Free space above 2 MiB at the heap's top goes back too, as glibc's own adjustment
    // would set it for that threshold.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 2 * 1024 * 1024);
#endif
}
