#pragma once

/** Counts the calls to the heap made on one thread.

    The program that links AllocationCounting.cpp replaces malloc, its relatives and every
    global operator new and delete with counting versions that forward to glibc's allocator.
    They count only the calls made on the thread that created an AllocationCount, while it
    lives. A plug-in module loaded into the program allocates through these same functions,
    provided the program exports them (CMake's ENABLE_EXPORTS).
*/
class AllocationCount
{
public:
    /** Starts counting, from zero, on the calling thread. */
    AllocationCount() noexcept;

    /** Stops counting; the totals stay readable until the next count starts. */
    ~AllocationCount() noexcept;

    /** Calls to malloc, calloc, realloc, the aligned allocators and every operator new. */
    static int allocations() noexcept;

    /** Calls to free and every operator delete with a pointer that is not null. */
    static int releases() noexcept;
};
