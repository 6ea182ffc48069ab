#pragma once

#include "dsp/effects/spring/SpringLowpassTables.h"
#include "dsp/effects/spring/TenPoleLowpass.h"

// The steep 5 kHz low-pass at the end of the spring's wet path.
class SpringLowpassFilter : public TenPoleLowpass
{
public:
    SpringLowpassFilter() noexcept : TenPoleLowpass (springLowpassSets) {}
};
