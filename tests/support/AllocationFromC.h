#pragma once

#include <stddef.h>

// Heap calls made from C code, so the allocation counter's tests can show that they are seen
// as well as C++'s.
#ifdef __cplusplus
extern "C"
{
#endif

    void* corvaneAllocateFromC (size_t size);
    void corvaneReleaseFromC (void* p);

#ifdef __cplusplus
}
#endif
