#include "resources/CabinetIrTable.h"

#include <cmath>
#include <vector>

// Stand-in responses until the measured-style table is generated at build time:
// every response is a distinct decaying tone with its peak near tap 35.
const double* CabinetIrTable::data() noexcept
{
    static const std::vector<double> table = []
    {
        std::vector<double> values (numValues);
        for (int r = 0; r < numSets * responsesPerSet; ++r)
            for (int t = 0; t < tapsPerResponse; ++t)
            {
                const double age = std::abs (t - 35);
                values[(std::size_t) r * tapsPerResponse + (std::size_t) t]
                    = 0.89 * std::exp (-age / (60.0 + r % 17)) * std::cos (0.002 * (r + 1) * (t - 35));
            }
        return values;
    }();
    return table.data();
}
