// Proves that processBlock and processBlockBypassed neither allocate nor free memory. This
// executable replaces malloc, its relatives and every global operator new and delete with
// counting versions that forward to glibc's allocator; only calls made on the counting
// thread while counting is switched on are counted.

#include "../plugin/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <limits>
#include <new>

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
    std::atomic<int> allocations { 0 };
    std::atomic<int> releases { 0 };

    bool isCounted() noexcept
    {
        return counting.load (std::memory_order_relaxed) && pthread_equal (pthread_self(), countingThread.load (std::memory_order_relaxed));
    }

    void* allocate (size_t size, size_t alignment = 0) noexcept
    {
        if (isCounted())
            ++allocations;

        return alignment == 0 ? __libc_malloc (size) : __libc_memalign (alignment, size);
    }

    void release (void* pointer) noexcept
    {
        if (pointer != nullptr && isCounted())
            ++releases;

        __libc_free (pointer);
    }

    void* allocateOrThrow (size_t size, size_t alignment = 0)
    {
        if (auto* pointer = allocate (size == 0 ? 1 : size, alignment))
            return pointer;

        throw std::bad_alloc();
    }

    /** Counts the allocations and releases made on this thread while it lives. */
    struct AllocationCount
    {
        AllocationCount() noexcept
        {
            countingThread = pthread_self();
            allocations = 0;
            releases = 0;
            counting = true;
        }

        ~AllocationCount() noexcept  { counting = false; }
    };
}

extern "C"
{
    void* malloc (size_t size)                     { return allocate (size); }
    void* calloc (size_t count, size_t size)
    {
        if (isCounted())
            ++allocations;

        return __libc_calloc (count, size);
    }
    void* realloc (void* pointer, size_t size)
    {
        if (isCounted())
            ++allocations;

        return __libc_realloc (pointer, size);
    }
    void* memalign (size_t alignment, size_t size)        { return allocate (size, alignment); }
    void* aligned_alloc (size_t alignment, size_t size)   { return allocate (size, alignment); }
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
void* operator new (size_t size, const std::nothrow_t&) noexcept             { return allocate (size == 0 ? 1 : size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept           { return allocate (size == 0 ? 1 : size); }
void* operator new (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept   { return allocate (size == 0 ? 1 : size, (size_t) a); }
void* operator new[] (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (size == 0 ? 1 : size, (size_t) a); }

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

//==============================================================================
using namespace ProcessorTestHelpers;

namespace
{
    volatile void* volatile escaped = nullptr;
}

TEST (AllocationCounting, SeesEveryKindOfAllocation)
{
    {
        AllocationCount count;
        escaped = malloc (16);
        free ((void*) escaped);
        escaped = new int (1);
        delete (int*) escaped;
        escaped = new float[8];
        delete[] (float*) escaped;
        std::vector<double> vector;
        vector.resize (100);
        escaped = vector.data();
    }

    // The vector's storage is freed inside the counted scope too.
    EXPECT_EQ (allocations, 4);
    EXPECT_EQ (releases, 4);
}

struct RealtimeCase
{
    Layout layout;
    const char* name;
};

void PrintTo (const RealtimeCase& c, std::ostream* stream)  { *stream << c.name; }

class ProcessBlockAllocation : public ::testing::TestWithParam<RealtimeCase> {};

TEST_P (ProcessBlockAllocation, NeverAllocatesOrFrees)
{
    constexpr double sampleRate = 48000.0;
    constexpr int preparedBlock = 256;

    PelnaAudioProcessor processor;
    ASSERT_TRUE (setLayout (processor, GetParam().layout));
    processor.prepareToPlay (sampleRate, preparedBlock);

    if (processor.getTotalNumOutputChannels() == 2)
    {
        ASSERT_TRUE (PelnaAudioProcessorTestAccess::engineReady (processor)) << "the engine path must be part of the proof";
    }

    const auto numChannels = processor.getTotalNumOutputChannels();
    juce::MidiBuffer midi;
    int block = 0;

    for (const auto automated : { false, true })
    {
        for (const auto hostBlock : { preparedBlock, 1, 100, 33, 1000, 4096 })
        {
            SCOPED_TRACE (testing::Message() << (automated ? "automated" : "steady") << ", blocks of " << hostBlock);
            auto buffer = noise (numChannels, hostBlock, (unsigned int) hostBlock);
            int allocated = 0, released = 0;
            bool finite = true;

            for (int i = 0; i < 40; ++i, ++block)
            {
                // Setting a parameter may allocate inside the framework: not our audio thread's business.
                if (automated)
                {
                    const auto phase = (float) (block % 17) / 16.0f;
                    setParameter (processor, "x", phase);
                    setParameter (processor, "y", 1.0f - phase);
                    setParameter (processor, "distance", block % 5 == 4 ? std::numeric_limits<float>::quiet_NaN()
                                                                        : (float) (block % 5) / 4.0f);
                }

                // Every block carries a sample the input check silences, or one large enough to
                // overflow the renderer or the low-pass, which the filter check then clears.
                buffer.setSample (0, (block * 7) % hostBlock, block % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : 3.0e38f);
                const auto bypassed = block % 8 == 7;

                {
                    AllocationCount count;

                    if (bypassed)
                        processor.processBlockBypassed (buffer, midi);
                    else
                        processor.processBlock (buffer, midi);
                }

                allocated += allocations;
                released += releases;

                // Bypassed, the input passes as it came.
                for (int channel = 0; channel < (bypassed ? 0 : numChannels); ++channel)
                    for (int sample = 0; sample < hostBlock; ++sample)
                        finite = finite && std::isfinite (buffer.getSample (channel, sample));
            }

            EXPECT_EQ (allocated, 0);
            EXPECT_EQ (released, 0);
            EXPECT_TRUE (finite);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Layouts, ProcessBlockAllocation,
                          ::testing::Values (RealtimeCase { Layout::monoToStereo, "MonoToStereo" },
                                             RealtimeCase { Layout::stereoToStereo, "StereoToStereo" },
                                             RealtimeCase { Layout::monoToMono, "MonoToMono" }),
                          [] (const auto& info) { return std::string (info.param.name); });
