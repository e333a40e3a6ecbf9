/*
 * Two plain C wrappers around malloc and free.
 */
#include "AllocationFromC.h"

#include <stdlib.h>

void* corvaneAllocateFromC (size_t size)
{
    return malloc (size);
}

void corvaneReleaseFromC (void* p)
{
    free (p);
}
