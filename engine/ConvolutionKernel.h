#pragma once

#include "ConvolutionKernelVariants.h"

#include <vector>

//==============================================================================
/**
    Direct-form FIR convolution over an input line, as the renderer needs it.

    The line `history` holds irLength - 1 + numSamples floats: the irLength - 1
    input samples before the chunk, oldest first, followed by the chunk itself.
    Output sample k is

        0.0f + h[0] * x[k] + h[1] * x[k - 1] + ... + h[irLength - 1] * x[k - irLength + 1]

    with x[k] = history[irLength - 1 + k], summed strictly left to right with a
    separate multiply and add for every tap. Every variant here produces exactly
    the bits of convolveReference(), the plain tap-major loop; the fast ones only
    keep the running sums in registers across all taps instead of in memory, and
    use the widest vector unit the processor offers.

    The output must not overlap the history. None of these functions allocates,
    locks or makes a system call; the variant is chosen once, when the library is
    loaded.
*/
namespace ConvolutionKernel
{
    /** Two impulse responses of the same length over the same line (the two ears
        of one direction): the same bits as convolving each alone, with the input
        loaded once for both. */
    void convolvePair (const float* irA, const float* irB, int irLength, const float* history,
                       float* outputA, float* outputB, int numSamples) noexcept;

    /** The linear crossfade of a chunk from the old pair's outputs to the new
        pair's, in place on the new ones: with w = float (k + 1) / float (numSamples),
        one division per sample, output[k] = (output[k] - old[k]) * w + old[k]. */
    void crossfade (const float* oldLeft, const float* oldRight,
                    float* left, float* right, int numSamples) noexcept;

    /** The plain tap-major loop that defines the result, kept as the yardstick for
        tests and benchmarks. */
    void convolveReference (const float* ir, int irLength, const float* history,
                            float* output, int numSamples) noexcept;

    //==============================================================================
    /** The variants compiled in that this processor can run, narrowest first. */
    std::vector<Variant> supportedVariants();

    /** The variant that convolvePair() and crossfade() use: the widest
        one this processor supports. */
    const Variant& activeVariant() noexcept;
}
