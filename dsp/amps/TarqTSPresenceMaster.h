#pragma once

#include "dsp/amps/AnalogStage.h"
#include "dsp/filters/SZBaseForm.h"

// The Tarq tone stack (treble, bass and mid pots around three capacitors), loaded
// by the master pot with the presence capacitor across its upper leg. The
// polynomials are the network's voltage transfer function from the source to the
// master's wiper.
class TarqTSPresenceMaster : public AnalogStage<SZBase4x, TarqTSPresenceMaster>
{
public:
    static constexpr double trebleCapacitanceFarads = 1.5e-10;     // C1
    static constexpr double bassCapacitanceFarads = 8.2e-8;        // C2
    static constexpr double midCapacitanceFarads = 4.7e-8;         // C3
    static constexpr double presenceCapacitanceFarads = 4.7e-10;   // C4
    static constexpr double slopeResistanceOhms = 100000.0;        // R1
    static constexpr double bassSeriesResistanceOhms = 1000.0;
    static constexpr float tonePotOhms = 250000.0f;
    static constexpr float midPotOhms = 10000.0f;
    static constexpr float masterPotOhms = 1000000.0f;
    static constexpr float masterSeriesResistanceOhms = 100000.0f;
    static constexpr float presencePotOhms = 1000000.0f;

    Polynomials polynomials() const noexcept;

    float low = 0.5f;
    float mid = 0.5f;
    float high = 0.5f;
    float presence = 0.5f;
    float master = 0.5f;
};
