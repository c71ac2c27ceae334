#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstdlib>

#if defined(__SANITIZE_THREAD__)
 #define ZEV4_THREAD_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define ZEV4_THREAD_SANITIZER 1
 #endif
#endif

#if ZEV4_THREAD_SANITIZER || defined(__SANITIZE_ADDRESS__)
 #define ZEV4_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define ZEV4_SANITIZER_ALLOCATOR 1
 #endif
#endif

#if ZEV4_SANITIZER_ALLOCATOR
// Exported by the ASan and TSan runtimes; GCC ships no header declaring it.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                         void (*freeHook) (const volatile void*));
#endif

// The counter has to stay opaque to the optimiser. GCC takes the allocation
// functions for functions that touch no program memory, so once link-time
// optimisation lets it see the counter's code, it keeps a count read before
// an allocation as the count after it, or moves the increment away from the
// allocation. Hence: the state is volatile (every read and write really
// happens, in order), and each function that reads or writes it, or hands an
// allocation on, is one that callers can neither inline nor analyse.
#if defined(__clang__)
 #define ZEV4_OPAQUE __attribute__ ((noinline))
#else
 #define ZEV4_OPAQUE __attribute__ ((noinline, noipa))
#endif

namespace
{
    // Thread-locals with constant initialisers: reading them never
    // allocates, so the allocation functions below can use them.
    thread_local volatile bool counting = false;
    thread_local volatile std::size_t allocations = 0;

    ZEV4_OPAQUE void noteAllocation() noexcept
    {
        if (counting)
            ++allocations;
    }

#if ZEV4_SANITIZER_ALLOCATOR
    // The sanitizer's allocator calls these for every allocation it makes for
    // the program, operator new included.
    void onSanitizerMalloc (const volatile void*, std::size_t) { noteAllocation(); }
    void onSanitizerFree (const volatile void*) {}

    void installHooks()
    {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree) != 0;
        (void) installed;
    }
#else
    void installHooks() {}
#endif
}

ZEV4_OPAQUE ScopedAllocationCounter::ScopedAllocationCounter() : wasCounting (counting), start (allocations)
{
    installHooks();
    counting = true;
}

ZEV4_OPAQUE ScopedAllocationCounter::~ScopedAllocationCounter() { counting = wasCounting; }
ZEV4_OPAQUE std::size_t ScopedAllocationCounter::count() const { return allocations - start; }

#if ZEV4_THREAD_SANITIZER
// ThreadSanitizer runs its allocation hook for malloc, calloc, realloc and
// operator new, but not for the aligned C functions: those are wrapped here,
// forwarding to its own versions.
extern "C"
{
    void* __interceptor_memalign (std::size_t, std::size_t);
    void* __interceptor_aligned_alloc (std::size_t, std::size_t);
    int __interceptor_posix_memalign (void**, std::size_t, std::size_t);

    ZEV4_OPAQUE void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __interceptor_memalign (alignment, size);
    }

    ZEV4_OPAQUE void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __interceptor_aligned_alloc (alignment, size);
    }

    ZEV4_OPAQUE int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __interceptor_posix_memalign (result, alignment, size);
    }
}
#endif

#if ! ZEV4_SANITIZER_ALLOCATOR
// The C allocation functions, interposed for the whole program (libstdc++'s
// operator new, JUCE and a loaded plug-in all reach them), forwarding to
// glibc's own allocator. free stays glibc's: every block still comes from it.
extern "C"
{
    void* __libc_malloc (std::size_t) noexcept;
    void* __libc_calloc (std::size_t, std::size_t) noexcept;
    void* __libc_realloc (void*, std::size_t) noexcept;
    void* __libc_memalign (std::size_t, std::size_t) noexcept;

    ZEV4_OPAQUE void* malloc (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    ZEV4_OPAQUE void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    ZEV4_OPAQUE void* realloc (void* block, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc (block, size);
    }

    ZEV4_OPAQUE void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    ZEV4_OPAQUE void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    ZEV4_OPAQUE int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();

        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        void* block = __libc_memalign (alignment, size);
        if (block == nullptr)
            return ENOMEM;

        *result = block;
        return 0;
    }
}
#endif
