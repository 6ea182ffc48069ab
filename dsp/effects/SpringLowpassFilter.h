#pragma once

#include "dsp/effects/SpringLowpassTables.h"
#include "dsp/effects/TenPoleLowpass.h"

// The steep 5 kHz low-pass at the end of the spring's wet path.
class SpringLowpassFilter : public TenPoleLowpass
{
public:
    SpringLowpassFilter() noexcept : TenPoleLowpass (springLowpassSets) {}
};
