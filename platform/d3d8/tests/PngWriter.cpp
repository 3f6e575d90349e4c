/*
 * Builds a PNG in memory and writes it in one go. Write turns the B, G, R, A rows into R, G, B, A,
 * packs them with zlib, and has Chunk frame the header, data and end in that order; Put32 writes
 * the numbers highest byte first. It returns false if packing, opening, writing or closing fails.
 */
#include "PngWriter.h"

#include <zlib.h>

#include <cstdio>

namespace
{
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void Chunk(std::vector<std::uint8_t>& file, const char* type, const std::vector<std::uint8_t>& data)
{
    // The length counts the data alone, while the CRC below covers type and data.
    Put32(file, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    file.insert(file.end(), body.begin(), body.end());
    Put32(file, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}
} // namespace

bool NPngWriter::Write(const std::string& path, int width, int height, const std::vector<std::uint8_t>& bgra)
{
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (width * 4 + 1));
    for (int y = 0; y < height; ++y)
    {
        // Filter 0: the row is stored as it is.
        raw.push_back(0);
        for (int x = 0; x < width; ++x)
        {
            const std::uint8_t* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
            raw.insert(raw.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::vector<std::uint8_t> header;
    Put32(header, static_cast<std::uint32_t>(width));
    Put32(header, static_cast<std::uint32_t>(height));
    // 8 bits a channel, colour type 6 (RGBA), no interlacing.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Chunk(file, "IHDR", header);
    Chunk(file, "IDAT", packed);
    Chunk(file, "IEND", {});
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    // Buffered bytes may fail only at the close, so its result counts too.
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}
