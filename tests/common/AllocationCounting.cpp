/*
 * Replaces malloc, its relatives and every global operator new and delete with versions that
 * forward to glibc's own __libc_* entry points and, while an AllocationCount is alive, tally the
 * calls made on the thread that created it. The four atomics below are the only shared state: the
 * constructor records the thread and zeroes both totals before it raises the flag, and the
 * destructor only lowers the flag. Allocating entries bump allocationCount; releases of a non-null
 * pointer bump releaseCount.
 */
#include "AllocationCounting.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <new>

// The glibc entry points that the replacements forward to; calling malloc or free here instead
// would re-enter the replacements below and recurse.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
    std::atomic<bool> counting { false };
    std::atomic<pthread_t> countingThread {};
    std::atomic<int> allocationCount { 0 };
    std::atomic<int> releaseCount { 0 };

    // Both conditions must hold: calls from any other thread, or made while no count is alive, go
    // uncounted.
    bool isCounted() noexcept
    {
        return counting.load (std::memory_order_relaxed) && pthread_equal (pthread_self(), countingThread.load (std::memory_order_relaxed));
    }

    void countAllocation() noexcept
    {
        if (isCounted())
            ++allocationCount;
    }

    // An alignment of 0 stands for a plain malloc; any other value goes to memalign with that
    // alignment. The call is counted before it is made, so a failed allocation still counts.
    void* allocate (size_t size, size_t alignment = 0) noexcept
    {
        countAllocation();
        return alignment == 0 ? __libc_malloc (size) : __libc_memalign (alignment, size);
    }

    // Releasing null is still forwarded but never counted, which is what releases() reports.
    void release (void* pointer) noexcept
    {
        if (pointer != nullptr && isCounted())
            ++releaseCount;

        __libc_free (pointer);
    }

    // Zero-byte requests are raised to one byte, so operator new hands back a usable non-null
    // pointer; a null result becomes std::bad_alloc.
    void* allocateOrThrow (size_t size, size_t alignment = 0)
    {
        if (auto* pointer = allocate (size == 0 ? 1 : size, alignment))
            return pointer;

        throw std::bad_alloc();
    }
}

// The thread and the zeroed totals are stored before the flag is raised, so the first counted call
// starts from zero.
AllocationCount::AllocationCount() noexcept
{
    countingThread = pthread_self();
    allocationCount = 0;
    releaseCount = 0;
    counting = true;
}

// Lowering the flag leaves both totals untouched, which keeps them readable after the count ends.
AllocationCount::~AllocationCount() noexcept    { counting = false; }
int AllocationCount::allocations() noexcept     { return allocationCount; }
int AllocationCount::releases() noexcept        { return releaseCount; }

extern "C"
{
    void* malloc (size_t size)                     { return allocate (size); }
    // calloc and realloc count directly because they forward to their own glibc functions; a
    // realloc counts as one allocation whatever pointer it is given, and never as a release.
    void* calloc (size_t count, size_t size)       { countAllocation(); return __libc_calloc (count, size); }
    void* realloc (void* pointer, size_t size)     { countAllocation(); return __libc_realloc (pointer, size); }
    void* memalign (size_t alignment, size_t size)        { return allocate (size, alignment); }
    void* aligned_alloc (size_t alignment, size_t size)   { return allocate (size, alignment); }
    // Writes the result even when it is null, and reports that case as ENOMEM, otherwise 0.
    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        *result = allocate (size, alignment);
        return *result != nullptr ? 0 : ENOMEM;
    }
    void free (void* pointer)                      { release (pointer); }
}

void* operator new (size_t size)                                             { return allocateOrThrow (size); }
void* operator new[] (size_t size)                                           { return allocateOrThrow (size); }
void* operator new (size_t size, std::align_val_t a)                         { return allocateOrThrow (size, (size_t) a); }
void* operator new[] (size_t size, std::align_val_t a)                       { return allocateOrThrow (size, (size_t) a); }
// The nothrow forms also raise zero to one byte, but return null on failure instead of throwing.
void* operator new (size_t size, const std::nothrow_t&) noexcept             { return allocate (size == 0 ? 1 : size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept           { return allocate (size == 0 ? 1 : size); }
void* operator new (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept   { return allocate (size == 0 ? 1 : size, (size_t) a); }
void* operator new[] (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (size == 0 ? 1 : size, (size_t) a); }

// Every delete form, sized, aligned or nothrow, ignores its extra arguments and goes through
// release.
void operator delete (void* p) noexcept                                      { release (p); }
void operator delete[] (void* p) noexcept                                    { release (p); }
void operator delete (void* p, size_t) noexcept                              { release (p); }
void operator delete[] (void* p, size_t) noexcept                            { release (p); }
void operator delete (void* p, std::align_val_t) noexcept                    { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                  { release (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept            { release (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept          { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept               { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept             { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept   { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
