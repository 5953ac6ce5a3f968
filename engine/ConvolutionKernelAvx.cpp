// Compiled with -mavx (not AVX2: float multiplies and adds need only AVX, and no FMA).
#include "ConvolutionKernelImpl.h"

namespace ConvolutionKernel
{
    typedef float Float8 __attribute__ ((vector_size (32)));

    const Variant avxVariant = Kernels<VectorOps<Float8>>::variant ("avx");
}
