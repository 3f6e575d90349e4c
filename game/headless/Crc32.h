#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of zip files and PNG images (reflected polynomial 0xEDB88320, start and final xor 0xFFFFFFFF). A
// running value continues over several pieces: pass the previous result as the start.
std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t previous = 0);
