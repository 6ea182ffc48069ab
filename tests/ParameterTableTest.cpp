/*
 * Spot-checks the processor's parameter table: 45 entries, the keys at both ends, and the 0.185
 * default at index 11.
 */
#include "processor/CorvantaSaffrelAudioProcessor.h"

#include <gtest/gtest.h>

TEST (ParameterTable, KeysAndDefaults)
{
    CorvantaSaffrelAudioProcessor processor;
    EXPECT_EQ (processor.getNumParameters(), 45);
    EXPECT_EQ (processor.getParameterName (0), "bypass");
    EXPECT_EQ (processor.getParameterName (44), "autoResample");
    EXPECT_FLOAT_EQ (processor.getParameterDefaultValue (11), 0.185f);
}
