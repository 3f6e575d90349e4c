#pragma once

#include <cstdint>
#include <vector>

// A 16-bit PCM WAV file of the samples (interleaved by channel), laid out as the format has it: RIFF, "fmt "
// (16 bytes), "data". For the files the build and the tests write.
std::vector<std::uint8_t> PcmWaveFile(const std::vector<std::int16_t>& samples, std::uint16_t channels,
                                      std::uint32_t rate);
