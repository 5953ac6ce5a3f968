/*
 * Instantiates the convolution kernels over four-lane vector operations and exports them as the
 * variant named "portable".
 */
#include "ConvolutionKernelImpl.h"

const ConvolutionKernel::Variant ConvolutionKernel::portableVariant
    = ConvolutionKernel::Kernels<ConvolutionKernel::Vector4Ops>::variant ("portable");
