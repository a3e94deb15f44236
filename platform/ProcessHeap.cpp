#include "platform/ProcessHeap.h"

// Any header of the C library says which library it is: without one,
// __GLIBC__ is not yet defined below and every call here does nothing.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void LimitHeaps()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
#endif
}

void ReturnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
