// Compiled with -mavx512f (and no FMA).
#include "ConvolutionKernelImpl.h"

namespace ConvolutionKernel
{
    typedef float Float16 __attribute__ ((vector_size (64)));

    const Variant avx512Variant = Kernels<VectorOps<Float16>>::variant ("avx512");
}
