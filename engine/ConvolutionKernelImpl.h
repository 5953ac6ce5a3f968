#pragma once

// The body of every convolution variant, instantiated once per instruction set by
// a source file compiled for that set. Everything here has internal linkage: an
// inline function with external linkage, compiled once with AVX and once without,
// could be merged by the linker into the AVX copy and then run on a processor
// without AVX. For the same reason this header includes no standard headers.
//
// These sources are compiled with -ffp-contract=off: a multiply followed by an add
// must never become a fused multiply-add, or the bits would differ from the
// reference loop's.

#include "ConvolutionKernelVariants.h"

namespace ConvolutionKernel
{
namespace
{
    //==============================================================================
    /** A vector register as a GCC/Clang vector type; arithmetic on it is lane-wise
        IEEE single precision, exactly like the scalar operators, and a scalar
        operand is broadcast to every lane. */
    template <typename Register>
    struct VectorOps
    {
        using Reg = Register;
        static constexpr int width = (int) (sizeof (Reg) / sizeof (float));

        static Reg load (const float* p) noexcept           { Reg r; __builtin_memcpy (&r, p, sizeof (Reg)); return r; }
        static void store (float* p, Reg r) noexcept         { __builtin_memcpy (p, &r, sizeof (Reg)); }
    };

    struct ScalarOps
    {
        using Reg = float;
        static constexpr int width = 1;

        static Reg load (const float* p) noexcept           { return *p; }
        static void store (float* p, Reg r) noexcept         { *p = r; }
    };

    typedef float Float4 __attribute__ ((vector_size (16)));
    using Vector4Ops = VectorOps<Float4>;

    //==============================================================================
    /** The impulse responses rendered together over one input line, and their outputs. */
    template <int NumIrs>
    struct Job
    {
        const float* irs[NumIrs];
        float* outputs[NumIrs];
        int irLength;
        const float* newest;    // history + irLength - 1: input sample k is newest[k]
    };

    /** Renders NumVectors vectors of outputs for every response of the job, keeping
        the NumIrs x NumVectors running sums in registers across all taps. Vector j
        starts at output `first + j * width`, except the last, which starts at
        `lastStart` (it may overlap the one before; both compute the same bits). */
    template <typename Ops, int NumIrs, int NumVectors>
    inline void renderBlock (const Job<NumIrs>& job, int first, int lastStart) noexcept
    {
        using Reg = typename Ops::Reg;

        int starts[NumVectors];

        for (int j = 0; j < NumVectors; ++j)
            starts[j] = first + j * Ops::width;

        starts[NumVectors - 1] = lastStart;

        Reg sums[NumIrs][NumVectors] = {};

        for (int tap = 0; tap < job.irLength; ++tap)
        {
            const float* x = job.newest - tap;
            Reg in[NumVectors];

            for (int j = 0; j < NumVectors; ++j)
                in[j] = Ops::load (x + starts[j]);

           #if defined (__x86_64__) || defined (__i386__)
            // Left alone, the compiler folds each load into both multiplies that use
            // it, doubling the unaligned (mostly cache-line-splitting) loads, which
            // then bound the speed. Pinning the input in a register loads it once.
            if constexpr (NumIrs > 1 && Ops::width > 1)
                for (int j = 0; j < NumVectors; ++j)
                    asm ("" : "+v" (in[j]));
           #endif

            for (int r = 0; r < NumIrs; ++r)
            {
                const float h = job.irs[r][tap];

                for (int j = 0; j < NumVectors; ++j)
                    sums[r][j] = sums[r][j] + h * in[j];
            }
        }

        for (int r = 0; r < NumIrs; ++r)
            for (int j = 0; j < NumVectors; ++j)
                Ops::store (job.outputs[r] + starts[j], sums[r][j]);
    }

    /** Picks the instantiation of renderBlock for a run-time vector count of 1 to MaxVectors. */
    template <typename Ops, int NumIrs, int MaxVectors>
    inline void renderShortBlock (const Job<NumIrs>& job, int numVectors, int first, int lastStart) noexcept
    {
        if constexpr (MaxVectors > 0)
        {
            if (numVectors == MaxVectors)
                renderBlock<Ops, NumIrs, MaxVectors> (job, first, lastStart);
            else
                renderShortBlock<Ops, NumIrs, MaxVectors - 1> (job, numVectors, first, lastStart);
        }
    }

    /** Renders all numSamples outputs (at least Ops::width) in blocks of BlockVectors
        vectors; the last, shorter block ends exactly at numSamples. */
    template <typename Ops, int NumIrs, int BlockVectors>
    inline void renderAll (const Job<NumIrs>& job, int numSamples) noexcept
    {
        constexpr int width = Ops::width;
        constexpr int blockSamples = BlockVectors * width;

        int first = 0;

        for (; first + blockSamples <= numSamples; first += blockSamples)
            renderBlock<Ops, NumIrs, BlockVectors> (job, first, first + blockSamples - width);

        if (const int remaining = numSamples - first; remaining > 0)
            renderShortBlock<Ops, NumIrs, BlockVectors> (job, (remaining + width - 1) / width,
                                                         first, numSamples - width);
    }

    //==============================================================================
    /** The kernels of one instruction set: Wide is its widest vector, and chunks
        shorter than one of those fall back to four lanes and then to scalars. */
    template <typename Wide>
    struct Kernels
    {
        // Eight running sums (of one response, or four of each of two) keep enough
        // independent additions in flight to hide their latency, and fit in sixteen
        // registers with the inputs. Measured with 16 lanes on 32 registers, longer
        // blocks were no faster; 64-sample pair blocks also divide the usual chunks.
        static constexpr int singleBlockVectors = 8;
        static constexpr int pairBlockVectors = 4;

        template <int NumIrs, int BlockVectors>
        static void render (const Job<NumIrs>& job, int numSamples) noexcept
        {
            if (numSamples >= Wide::width)
                renderAll<Wide, NumIrs, BlockVectors> (job, numSamples);
            else if (numSamples >= Vector4Ops::width)
                renderAll<Vector4Ops, NumIrs, 4> (job, numSamples);
            else if (numSamples > 0)
                renderAll<ScalarOps, NumIrs, 4> (job, numSamples);
        }

        static void convolve (const float* ir, int irLength, const float* history,
                              float* output, int numSamples) noexcept
        {
            const Job<1> job { { ir }, { output }, irLength, history + irLength - 1 };
            render<1, singleBlockVectors> (job, numSamples);
        }

        static void convolvePair (const float* irA, const float* irB, int irLength, const float* history,
                                  float* outputA, float* outputB, int numSamples) noexcept
        {
            const Job<2> job { { irA, irB }, { outputA, outputB }, irLength, history + irLength - 1 };
            render<2, pairBlockVectors> (job, numSamples);
        }

        static void crossfade (const float* oldLeft, const float* oldRight,
                               float* left, float* right, int numSamples) noexcept
        {
            using Reg = typename Wide::Reg;
            using IntReg = decltype (Reg {} < Reg {});
            constexpr int width = Wide::width;

            IntReg counts;   // k + 1 for every lane of the current vector

            for (int lane = 0; lane < width; ++lane)
                counts[lane] = lane + 1;

            const float length = (float) numSamples;
            int k = 0;

            for (; k + width <= numSamples; k += width, counts += width)
            {
                const Reg w = __builtin_convertvector (counts, Reg) / length;
                const Reg oldL = Wide::load (oldLeft + k);
                const Reg oldR = Wide::load (oldRight + k);

                Wide::store (left + k,  (Wide::load (left + k)  - oldL) * w + oldL);
                Wide::store (right + k, (Wide::load (right + k) - oldR) * w + oldR);
            }

            for (; k < numSamples; ++k)
            {
                const float w = (float) (k + 1) / (float) numSamples;
                left[k]  = (left[k]  - oldLeft[k])  * w + oldLeft[k];
                right[k] = (right[k] - oldRight[k]) * w + oldRight[k];
            }
        }

        static constexpr Variant variant (const char* name) noexcept
        {
            return { name, &convolve, &convolvePair, &crossfade };
        }
    };
}
}
