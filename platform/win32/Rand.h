#pragma once

#include <cstdint>

// The C library generator of the system's original platform, in place of the host's own rand (whose
// sequence differs): state = state * 214013 + 2531011, output bits 16 to 30. Each thread starts at seed 1,
// as that library keeps its state per thread.
namespace NWin32
{
constexpr int RandMax = 0x7FFF;

int Rand();
void SRand(std::uint32_t seed);
} // namespace NWin32
