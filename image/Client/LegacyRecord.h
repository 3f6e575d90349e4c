#pragma once

#include <cstdint>

// The image record of the older image library ("vyr.dll"), in the order of its fields; the addresses are
// pointer-sized in this build. The older library fills it from a file and converts into the destination.
struct VYR_IMAGE
{
    void* pixels;
    void* palette; // format 1: 256 entries of blue, green, red, alpha
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t reserved16;
    std::uint32_t format;
    std::int32_t pitch;
    std::uint32_t reserved28[4];
    void* destination;
    std::uint32_t reserved48;
    std::uint32_t destinationWidth;
    std::uint32_t destinationHeight;
    std::uint32_t destination60; // 4
    std::uint32_t destination64; // 4
    std::int32_t destinationPitch;
    std::uint32_t reserved72[5];
};

namespace NVyrLegacy
{
// The older library's decorated export names, with their calling forms.
constexpr char kInit[] = "?VYR_INIT@@YAXPAUVYR_IMAGE@@@Z";
constexpr char kFree[] = "?VYR_FREE@@YAXPAUVYR_IMAGE@@@Z";
constexpr char kConvertRaw[] = "?VYR_CONVERT_RAW@@YAHPAUVYR_IMAGE@@@Z";
constexpr char kConvertMemFile[] = "?VYR_CONVERT_MEMFILE@@YAHPAUVYR_IMAGE@@PBDPAEJ@Z";
constexpr char kConvertFile[] = "?VYR_CONVERT_FILE@@YAHPAUVYR_IMAGE@@PBD@Z";

using FInit = void (*)(VYR_IMAGE*);
using FFree = void (*)(VYR_IMAGE*);
using FConvertRaw = int (*)(VYR_IMAGE*);
using FConvertMemFile = int (*)(VYR_IMAGE*, const char*, std::uint8_t*, std::int32_t);
using FConvertFile = int (*)(VYR_IMAGE*, const char*);
} // namespace NVyrLegacy
