#include "ConvolutionKernel.h"

#include <atomic>

namespace ConvolutionKernel
{
namespace
{
   #if PELNA_X86_KERNELS
    bool supportsAvx() noexcept
    {
        __builtin_cpu_init();   // may run before libgcc's own constructor
        return __builtin_cpu_supports ("avx");
    }

    bool supportsAvx512() noexcept
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx512f");
    }
   #endif

    const Variant& widestSupportedVariant() noexcept
    {
       #if PELNA_X86_KERNELS
        // libgcc reports AVX and AVX-512 only when the operating system saves their registers.
        if (supportsAvx512())
            return avx512Variant;

        if (supportsAvx())
            return avxVariant;
       #endif

        return portableVariant;
    }

    // Constant-initialised, so that a call made before this file's dynamic
    // initialisation still finds a valid (null) state and resolves it itself.
    std::atomic<const Variant*> resolvedVariant { nullptr };

    // Resolves while the library loads, so that the audio thread never does.
    [[maybe_unused]] const Variant& variantAtLoad = activeVariant();
}

const Variant& activeVariant() noexcept
{
    auto* variant = resolvedVariant.load (std::memory_order_relaxed);

    if (variant == nullptr)
    {
        // Every thread that gets here resolves the same constant object.
        variant = &widestSupportedVariant();
        resolvedVariant.store (variant, std::memory_order_relaxed);
    }

    return *variant;
}

std::vector<Variant> supportedVariants()
{
    std::vector<Variant> variants { portableVariant };

   #if PELNA_X86_KERNELS
    if (supportsAvx())
        variants.push_back (avxVariant);

    if (supportsAvx512())
        variants.push_back (avx512Variant);
   #endif

    return variants;
}

//==============================================================================
void convolvePair (const float* irA, const float* irB, int irLength, const float* history,
                   float* outputA, float* outputB, int numSamples) noexcept
{
    activeVariant().convolvePair (irA, irB, irLength, history, outputA, outputB, numSamples);
}

void crossfade (const float* oldLeft, const float* oldRight,
                float* left, float* right, int numSamples) noexcept
{
    activeVariant().crossfade (oldLeft, oldRight, left, right, numSamples);
}

void convolveReference (const float* ir, int irLength, const float* history,
                        float* output, int numSamples) noexcept
{
    for (int k = 0; k < numSamples; ++k)
        output[k] = 0.0f;

    for (int tap = 0; tap < irLength; ++tap)
    {
        const float h = ir[tap];
        const float* x = history + irLength - 1 - tap;

        for (int k = 0; k < numSamples; ++k)
            output[k] = output[k] + h * x[k];
    }
}
}
