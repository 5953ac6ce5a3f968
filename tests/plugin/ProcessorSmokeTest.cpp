/*
 * Checks that a new processor has three parameters and has not yet readied its engine.
 */
#include "PelnaAudioProcessorTestAccess.h"

#include <gtest/gtest.h>

TEST (PelnaAudioProcessorConstruction, HasThreeParameters)
{
    PelnaAudioProcessor processor;
    EXPECT_EQ (processor.getParameters().size(), 3);
    EXPECT_FALSE (PelnaAudioProcessorTestAccess::engineReady (processor));
}
