#include "AllocationCounter.h"
#include "AllocationFromC.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#if CORVANE_USE_FFTW
    #include <fftw3.h>
#endif

#include <malloc.h>

namespace
{
// Where the tests leave their pointers, so that the compiler cannot drop a malloc and its free.
void* volatile escaped = nullptr;

void* keep (void* p)
{
    escaped = p;
    return p;
}
} // namespace

TEST (AllocationCounter, CountsOnlyThisThreadsAllocationsInsideItsScope)
{
    auto before = std::make_unique<int> (1);

    AllocationCounter allocations;
    EXPECT_EQ (allocations.count(), 0u);

    std::thread ([] { std::vector<int> elsewhere (100); }).join();
    const auto afterThread = allocations.count();
    // The thread's start-up record and glibc's block for its thread-locals; not the other
    // thread's vector.
    EXPECT_LE (afterThread, 2u);

    std::vector<int> v (10);
    auto p = std::make_unique<double[]> (4);
    EXPECT_EQ (allocations.count(), afterThread + 2);
}

// Every way into the heap is seen: the C allocator's entry points, from C++ and from C code,
// allocations glibc and other libraries make on their own, and operator new and delete.
TEST (AllocationCounter, SeesEveryHeapCallFromAnyLibrary)
{
    struct Case
    {
        const char* name;
        std::function<void()> heapCall;
    };
    const Case cases[] = {
        { "malloc", [] { keep (std::malloc (24)); } },
        { "free", [] { std::free (escaped); } },
        { "calloc", [] { keep (std::calloc (3, 8)); } },
        { "realloc", [] { keep (std::realloc (escaped, 4096)); } },
        { "free after realloc", [] { std::free (escaped); } },
        { "posix_memalign",
          [] {
              void* p = nullptr;
              ASSERT_EQ (posix_memalign (&p, 64, 256), 0);
              std::free (keep (p));
          } },
        { "aligned_alloc", [] { std::free (keep (std::aligned_alloc (64, 256))); } },
        { "memalign", [] { std::free (keep (memalign (32, 100))); } },
        { "malloc from C code", [] { keep (corvaneAllocateFromC (40)); } },
        { "free from C code", [] { corvaneReleaseFromC (escaped); } },
        { "glibc's own strdup", [] { std::free (keep (strdup ("a string glibc copies"))); } },
        { "operator new", [] { delete static_cast<int*> (keep (new int (3))); } },
        { "operator new[]", [] { delete[] static_cast<float*> (keep (new float[64])); } },
        { "aligned operator new",
          [] {
              struct alignas (128) Wide
              {
                  float x[32];
              };
              delete static_cast<Wide*> (keep (new Wide()));
          } },
        { "a growing std::string",
          [] {
              std::string s (100, 'x');
              keep (s.data());
          } },
#if CORVANE_USE_FFTW
        { "FFTW's allocator", [] { fftwf_free (keep (fftwf_malloc (1024))); } },
#endif
    };

    for (const auto& c : cases)
    {
        AllocationCounter allocations;
        c.heapCall();
        EXPECT_GE (allocations.count(), 1u) << c.name;
    }

    AllocationCounter nothing;
    keep (nullptr);
    std::free (nullptr);
    EXPECT_EQ (nothing.count(), 0u);
}
