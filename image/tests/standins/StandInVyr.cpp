// A stand-in for the older image library, built by the tests: it "decodes" files that begin with "LEGACY"
// and two digits of a record format, followed by the picture's width and height (one byte each) and then
// the pixel or block bytes, which the record points at.

#include "LegacyRecord.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
std::vector<std::uint8_t> s_file;

int Decode(VYR_IMAGE* record, const std::uint8_t* data, std::int32_t size)
{
    if (size < 10 || std::memcmp(data, "LEGACY", 6) != 0)
        return 0;
    record->format = std::uint32_t((data[6] - '0') * 10 + (data[7] - '0'));
    record->width = data[8];
    record->height = data[9];
    record->pitch = std::int32_t(record->width * 4);
    record->pixels = const_cast<std::uint8_t*>(data + 10);
    return 1;
}
} // namespace

extern "C"
{
    __attribute__((visibility("default"))) void _3FVYR_INIT_40_40YAXPAUVYR_IMAGE_40_40_40Z(VYR_IMAGE* record)
    {
        std::memset(record, 0, sizeof *record);
    }

    __attribute__((visibility("default"))) void _3FVYR_FREE_40_40YAXPAUVYR_IMAGE_40_40_40Z(VYR_IMAGE* record)
    {
        record->pixels = nullptr;
    }

    // Fills the destination with a ramp: blue x, green y, red 7, alpha 255.
    __attribute__((visibility("default"))) int _3FVYR_CONVERT_RAW_40_40YAHPAUVYR_IMAGE_40_40_40Z(VYR_IMAGE* record)
    {
        if (record->destination == nullptr || record->destination60 != 4 || record->destination64 != 4)
            return 0;
        auto* out = static_cast<std::uint8_t*>(record->destination);
        for (std::uint32_t y = 0; y < record->destinationHeight; ++y)
            for (std::uint32_t x = 0; x < record->destinationWidth; ++x)
            {
                std::uint8_t* p = out + y * std::uint32_t(record->destinationPitch) + x * 4;
                p[0] = std::uint8_t(x), p[1] = std::uint8_t(y), p[2] = 7, p[3] = 255;
            }
        return 1;
    }

    __attribute__((visibility("default"))) int
    _3FVYR_CONVERT_MEMFILE_40_40YAHPAUVYR_IMAGE_40_40PBDPAEJ_40Z(VYR_IMAGE* record, const char*, std::uint8_t* data,
                                                                 std::int32_t size)
    {
        return Decode(record, data, size);
    }

    __attribute__((visibility("default"))) int _3FVYR_CONVERT_FILE_40_40YAHPAUVYR_IMAGE_40_40PBD_40Z(VYR_IMAGE* record,
                                                                                                     const char* name)
    {
        std::FILE* file = std::fopen(name, "rb");
        if (file == nullptr)
            return 0;
        s_file.assign(1 << 16, 0);
        const std::size_t got = std::fread(s_file.data(), 1, s_file.size(), file);
        std::fclose(file);
        return Decode(record, s_file.data(), std::int32_t(got));
    }
}
