/*
 * Counts heap calls per thread for AllocationCounter by hooking the C allocator for the whole
 * process. Under AddressSanitizer or ThreadSanitizer it registers counting callbacks with the
 * sanitizer runtime. Otherwise it defines malloc, free and their relatives itself, forwards them
 * to glibc's __libc_ entry points, and routes its operator new and delete forms onto those counted
 * functions. Each allocation bumps heapCalls and raises largestOnThread, and each non-null release
 * bumps heapCalls only. Both counters are thread_local, so a thread only ever reads its own calls.
 */
#include "AllocationCounter.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

// A sanitizer replaces the C allocator itself; its allocator hooks see every heap call then.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define CORVANE_SANITIZER_OWNS_MALLOC 1
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        #define CORVANE_SANITIZER_OWNS_MALLOC 1
    #endif
#endif

namespace
{
// Constant-initialised, in the executable's own thread-local block: touching it never
// allocates, so the allocator may count before anything else in the process has started.
thread_local std::size_t heapCalls = 0;
thread_local std::size_t largestOnThread = 0;

// The count is taken before forwarding, so a request counts whether or not the allocation then
// succeeds.
void countRequest (std::size_t bytes) noexcept
{
    ++heapCalls;
    largestOnThread = std::max (largestOnThread, bytes);
}
} // namespace

// Swaps this thread's running maximum. AllocationCounter's constructor swaps in 0 to start its own
// window and keeps the outer value, and its destructor puts back the larger of the two. Nested
// counters therefore each see their own maximum, while the outer one still sees the inner one's
// requests.
std::size_t AllocationCounter::exchangeLargestRequest (std::size_t bytes) noexcept
{
    const std::size_t previous = largestOnThread;
    largestOnThread = bytes;
    return previous;
}

std::size_t AllocationCounter::heapCallsOnThisThread() noexcept
{
    return heapCalls;
}

#ifdef CORVANE_SANITIZER_OWNS_MALLOC

// GCC ships no header for the sanitizers' allocator hooks; the runtime exports the function.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));

namespace
{
void countAllocation (const volatile void*, std::size_t size)
{
    countRequest (size);
}

void countRelease (const volatile void* p)
{
    // Freeing null is not a heap call and is not counted, matching free below.
    if (p != nullptr)
        ++heapCalls;
}

// Runs during static initialisation, so allocations made before that point go uncounted. The
// returned value is never read.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (countAllocation, countRelease);
} // namespace

#else

// glibc's own allocator under its second names. Defining the public names in the executable
// interposes them for every library in the process, glibc's internal callers included.
extern "C"
{
    void* __libc_malloc (std::size_t) noexcept;
    void* __libc_calloc (std::size_t, std::size_t) noexcept;
    void* __libc_realloc (void*, std::size_t) noexcept;
    void __libc_free (void*) noexcept;
    void* __libc_memalign (std::size_t, std::size_t) noexcept;
    void* __libc_valloc (std::size_t) noexcept;
    void* __libc_pvalloc (std::size_t) noexcept;

    void* malloc (std::size_t size) noexcept
    {
        countRequest (size);
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        // An overflowing count * size is recorded as SIZE_MAX rather than as a wrapped small
        // value, so a largest-request check still catches it. glibc's calloc then rejects the
        // call.
        countRequest (size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size);
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size) noexcept
    {
        // realloc counts as one call at its new size, including realloc(p, 0).
        countRequest (size);
        return __libc_realloc (p, size);
    }

    void* reallocarray (void* p, std::size_t count, std::size_t size) noexcept
    {
        countRequest (size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size);
        // On overflow this returns ENOMEM without calling realloc, since the wrapped product would
        // hand realloc a small size.
        if (size != 0 && count > SIZE_MAX / size)
        {
            errno = ENOMEM;
            return nullptr;
        }
        return __libc_realloc (p, count * size);
    }

    void free (void* p) noexcept
    {
        // Only non-null pointers count, so free(nullptr) leaves the count alone.
        if (p != nullptr)
            ++heapCalls;
        __libc_free (p);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        countRequest (size);
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        countRequest (size);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        countRequest (size);
        // The alignment must be a nonzero power of two and a multiple of sizeof(void*). Zero needs
        // its own test because 0 % n and 0 & (0 - 1) are both 0. For example, 24 is a multiple of
        // 8, but 24 & 23 is 16, so it is rejected with EINVAL after already being counted.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
            return EINVAL;
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void* valloc (std::size_t size) noexcept
    {
        countRequest (size);
        return __libc_valloc (size);
    }

    void* pvalloc (std::size_t size) noexcept
    {
        countRequest (size);
        return __libc_pvalloc (size);
    }
}

// The operator new and delete variants, on the counted C allocator above: one count per call,
// whichever the standard library would otherwise have used.
namespace
{
void* allocate (std::size_t size)
{
    // A zero-size new asks for one byte, so each call still returns a distinct non-null pointer. A
    // null from malloc becomes std::bad_alloc.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    void* p = nullptr;
    // posix_memalign above rejects alignments below sizeof(void*), so an alignment of 4 with
    // 8-byte pointers is raised to 8.
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
    if (posix_memalign (&p, align, size == 0 ? 1 : size) == 0)
        return p;
    throw std::bad_alloc();
}

void* allocateNoThrow (std::size_t size) noexcept
{
    // Returns null on failure instead of throwing, as the nothrow forms require.
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateAlignedNoThrow (std::size_t size, std::align_val_t alignment) noexcept
{
    void* p = nullptr;
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
    return posix_memalign (&p, align, size == 0 ? 1 : size) == 0 ? p : nullptr;
}
} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateNoThrow (size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateNoThrow (size);
}
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAlignedNoThrow (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAlignedNoThrow (size, a);
}

void operator delete (void* p) noexcept
{
    // Every delete form ignores size and alignment and goes to the counted free, since each new
    // form above got its memory from malloc or __libc_memalign.
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free (p);
}

#endif
