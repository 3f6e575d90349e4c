/*
 * Checks a PNG file and turns it into a B, G, R, A picture. Read walks the chunks, testing each
 * one's length and CRC before using its data, takes the size and channel count from the header,
 * and joins the picture data. After the end chunk it unpacks the data with zlib, has Unfilter
 * restore the rows, and reorders the channels. The caller's picture is assigned only once
 * everything has succeeded; failures before that set a reason and return false.
 */
#include "PngReader.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace
{
// PNG numbers have their highest byte first. The bytes are widened before shifting because a byte
// of 0x80 or more shifted by 24 would overflow an int.
std::uint32_t Get32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Picks whichever of left, above and upper-left is nearest to a + b - c; ties go to a, then b. For
// 10, 20 and 15 the estimate is 15, so c is taken.
std::uint8_t Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Undoes the row filters in place; false for an unknown filter.
bool Unfilter(std::vector<std::uint8_t>& raw, int width, int height, int channels)
{
    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    for (int y = 0; y < height; ++y)
    {
        // Each row has a filter byte ahead of its stride bytes, so rows lie stride + 1 apart.
        std::uint8_t* row = &raw[y * (stride + 1)];
        const std::uint8_t filter = row[0];
        std::uint8_t* line = row + 1;
        // The row above is already restored, which is why rows are handled from the top down.
        const std::uint8_t* above = y > 0 ? line - (stride + 1) : nullptr;
        for (std::size_t i = 0; i < stride; ++i)
        {
            const int a = i >= static_cast<std::size_t>(channels) ? line[i - channels] : 0;
            const int b = above ? above[i] : 0;
            const int c = above && i >= static_cast<std::size_t>(channels) ? above[i - channels] : 0;
            int add = 0;
            switch (filter)
            {
            case 0:
                break;
            case 1:
                add = a;
                break;
            case 2:
                add = b;
                break;
            case 3:
                // The sum is an int, so 200 and 100 give 150 and do not wrap at 256 first.
                add = (a + b) / 2;
                break;
            case 4:
                add = Paeth(a, b, c);
                break;
            default:
                return false;
            }
            // Addition is modulo 256: 250 + 10 gives 4.
            line[i] = static_cast<std::uint8_t>(line[i] + add);
        }
    }
    return true;
}
} // namespace

bool NPngReader::Read(const std::string& path, SPicture& picture, std::string& reason)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        reason = "cannot be opened";
        return false;
    }
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(kSignature, kSignature + 8, file.begin()))
    {
        reason = "no PNG signature";
        return false;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> packed;
    bool ended = false;
    for (std::size_t at = 8; !ended;)
    {
        // An empty chunk takes 12 bytes: length, type and CRC. A file without an end chunk runs
        // out here.
        if (file.size() - at < 12)
        {
            reason = "cut short";
            return false;
        }
        const std::uint32_t length = Get32(&file[at]);
        // Compared by subtraction, since adding 12 to a length near 2^32 would wrap.
        if (length > file.size() - at - 12)
        {
            reason = "a chunk runs past the end";
            return false;
        }
        const std::uint8_t* type = &file[at + 4];
        const std::uint8_t* data = type + 4;
        // The CRC covers the type and the data, not the length.
        if (crc32(0, type, length + 4) != Get32(data + length))
        {
            reason = "a chunk's CRC does not match";
            return false;
        }
        const std::string name(type, type + 4);
        if (name == "IHDR")
        {
            if (length != 13 || data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[10] != 0 || data[11] != 0 ||
                data[12] != 0)
            {
                reason = "not 8-bit RGB or RGBA without interlacing";
                return false;
            }
            width = static_cast<int>(Get32(data));
            height = static_cast<int>(Get32(data + 4));
            channels = data[9] == 6 ? 4 : 3;
            // A size of 2^31 or more has turned negative in the cast and is caught here too.
            if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
            {
                reason = "a size out of range";
                return false;
            }
        }
        else if (name == "IDAT")
            packed.insert(packed.end(), data, data + length);
        else if (name == "IEND")
            ended = true;
        at += 12 + length;
    }
    if (channels == 0)
    {
        reason = "no header";
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    // A 2 by 2 RGB picture needs (6 + 1) * 2 = 14 bytes.
    std::vector<std::uint8_t> raw((stride + 1) * height);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size())
    {
        reason = "the picture data do not unpack to the size";
        return false;
    }
    if (!Unfilter(raw, width, height, channels))
    {
        reason = "an unknown row filter";
        return false;
    }
    SPicture read;
    read.width = width;
    read.height = height;
    read.bgra.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const std::uint8_t* p = &raw[y * (stride + 1) + 1 + static_cast<std::size_t>(x) * channels];
            std::uint8_t* q = &read.bgra[(static_cast<std::size_t>(y) * width + x) * 4];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            q[3] = channels == 4 ? p[3] : 255;
        }
    picture = std::move(read);
    return true;
}
