#pragma once

#include "dsp/effects/spring/SpringLowpassTables.h"
#include "dsp/effects/spring/TenPoleLowpass.h"

// The anti-alias and anti-image low-pass around the decimated allpass cascade
// of a dispersion stage.
class TrellDownSampleFilter : public TenPoleLowpass
{
public:
    TrellDownSampleFilter() noexcept : TenPoleLowpass (trellDownSampleSets) {}
};
