#include "resources/CabinetIrTable.h"

#include <bit>
#include <cstdint>

// Written by the table generator as an assembler file: the raw table included
// from saffrelCabinetIrData, aligned to 64 bytes, and its byte count.
extern "C" const double saffrelCabinetIrData[];
extern "C" const std::uint64_t saffrelCabinetIrBytes;

// The table is stored little-endian and read in place.
static_assert (std::endian::native == std::endian::little);

const double* CabinetIrTable::data() noexcept
{
    return saffrelCabinetIrData;
}

std::size_t CabinetIrTable::embeddedBytes() noexcept
{
    return (std::size_t) saffrelCabinetIrBytes;
}
