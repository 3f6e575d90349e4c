#pragma once

// Writes the keyframe animator's key data files field by field, for tests, fuzz seeds and scene fixtures: a head
// of 8 bytes, the track count and the tracks, each a record of 28 bytes and its keys laid out by its flags, all
// little-endian.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace NKeyWriter
{
using Bytes = std::vector<std::uint8_t>;

// The parts of a key and the flag that puts each in the file, in file order; a flag left out leaves its part out.
enum EKeyFlag : std::uint32_t
{
    KEY_TIME_VALUE = 0x1,
    KEY_UNUSED = 0x2,
    KEY_IN_TYPE = 0x10,
    KEY_IN_TANGENT = 0x20,
    KEY_OUT_TYPE = 0x100,
    KEY_OUT_TANGENT = 0x200,
};

struct SKey
{
    float time = 0;
    float value = 0;
    std::uint32_t unused = 0;
    // 4 stands for the track's default type.
    std::uint32_t inType = 4;
    float inX = 0, inY = 0;
    std::uint32_t outType = 4;
    float outX = 0, outY = 0;
};

struct STrack
{
    std::uint32_t head = 0;
    // The first character in the highest byte: Code("RotX").
    std::uint32_t code = 0;
    std::uint32_t flags = KEY_TIME_VALUE;
    std::uint32_t preInfinity = 0;
    std::uint32_t postInfinity = 0;
    std::uint16_t stepped = 0;
    std::uint16_t defaultType = 0;
    std::vector<SKey> keys;
    // A count other than that of the keys, for files that claim more or fewer.
    std::optional<std::uint32_t> keyCount;
};

struct SKeyFile
{
    std::array<std::uint8_t, 8> head{};
    std::vector<STrack> tracks;
    // A count other than that of the tracks.
    std::optional<std::uint32_t> trackCount;
};

// The channel code of four characters, the first in the highest byte.
std::uint32_t Code(const std::string& text);
// The bytes of one key of a track with these flags.
unsigned KeySize(std::uint32_t flags);
Bytes Write(const SKeyFile& file);

// A file of three tracks of different flags and key counts: "RotX" of two keys of 12 bytes, "Visi" of none of 4
// bytes and "TnlY" of three keys of all 36.
SKeyFile SampleKeyFile();

// Reads a text description (see Usage) into a file; false with the reason and its line when it is not one.
bool ParseDescription(const std::string& text, SKeyFile& file, std::string& error);
// The description language, for the program's usage text.
const char* Usage();
} // namespace NKeyWriter
