#pragma once

// The compiled implementations of ConvolutionKernel, one per instruction set. Each
// lives in a source file of its own, built for that set; nothing here may be called
// unless the running processor supports the set (ConvolutionKernel.cpp checks).
// Deliberately free of standard headers, as those source files must be.

namespace ConvolutionKernel
{
    /** One compiled implementation, for tests and benchmarks. */
    struct Variant
    {
        const char* name;
        void (*convolve) (const float*, int, const float*, float*, int) noexcept;
        void (*convolvePair) (const float*, const float*, int, const float*, float*, float*, int) noexcept;
        void (*crossfade) (const float*, const float*, float*, float*, int) noexcept;
    };

    /** Four-lane vectors: SSE2 on any x86-64, NEON or whatever the target has elsewhere. */
    extern const Variant portableVariant;

   #if PELNA_X86_KERNELS
    extern const Variant avxVariant;      // eight lanes
    extern const Variant avx512Variant;   // sixteen lanes
   #endif
}
