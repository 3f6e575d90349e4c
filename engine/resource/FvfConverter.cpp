/*
 * Works out where each component sits in a vertex from the bits of a format word, then uses those
 * offsets to copy vertices between two arrays of different formats. ComputeLayout must have run on
 * both the source and the target before Convert, which trusts their offsets and strides.
 * Components the target has but the source lacks get defaults, and components only the source has
 * are dropped. BoundingBox reads positions back from the array that Convert writes.
 */
#include "FvfConverter.h"

#include "ErrorId.h"
#include "GenericException.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const char* const kFvfConverterSource = "Resource\\FvfConverter";

constexpr std::uint32_t kPositionBytes[8] = {0, 12, 16, 16, 20, 24, 28, 32};
// Indexed by a two-bit code that does not follow the size: code 0 means two floats and code 3
// means one.
constexpr std::uint32_t kTextureFloats[4] = {2, 3, 4, 1};
constexpr std::uint32_t kGroup = 32;

unsigned TextureSetCount(std::uint32_t fvf)
{
    return (fvf >> 8) & 0xF;
}

// Sets 8 and up have no size bits in the word, which reads as their bits being 0: two floats.
unsigned TextureSetFloats(std::uint32_t fvf, unsigned set)
{
    // Each set has two bits from bit 16 up, so set 8 would need a shift by 32, which is undefined
    // on a 32-bit word.
    return kTextureFloats[set < 8 ? (fvf >> (16 + 2 * set)) & 3 : 0];
}

// Throws a pointer to a heap object, so a handler has to catch a pointer, not a reference.
[[noreturn]] void RefuseLayout(unsigned id, const std::string& reason)
{
    auto* error = new CGenericException(id, kFvfConverterSource, __LINE__);
    error->InfoStream() << reason << '\n';
    throw error;
}

float FloatAt(const std::uint8_t* at)
{
    // Copying the bytes avoids reading a float through a pointer that may be misaligned for it, as
    // a caller's stride can be any number.
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void StoreFloat(std::uint8_t* at, float value)
{
    std::memcpy(at, &value, sizeof value);
}

void ZeroBytes(std::uint8_t* at, std::size_t bytes)
{
    std::memset(at, 0, bytes);
}
} // namespace

std::uint32_t CFvfConverter::VertexSize(std::uint32_t fvf)
{
    // For format 0x112 the position bits give index 1 and 12 bytes, the normal adds 12 and one
    // texture set of two floats adds 8, so 32 in all.
    std::uint32_t size = kPositionBytes[(fvf & 0x0E) >> 1];
    if (fvf & 0x10)
        size += 12;
    if (fvf & 0x40)
        size += 4;
    if (fvf & 0x80)
        size += 4;
    for (unsigned set = 0; set < TextureSetCount(fvf); ++set)
        size += 4 * TextureSetFloats(fvf, set);
    return size;
}

void CFvfConverter::ComputeLayout()
{
    // VertexSize does not count a point size, so every component after it would get a wrong
    // offset.
    if (fvf & 0x20)
        RefuseLayout(NGantrova::INVALID_FORMAT, "Vertex format " + std::to_string(fvf) + " has a point size");
    // textureSets has four entries, and the loop at the end writes one for each set in the format.
    if (TextureSetCount(fvf) > 4)
        RefuseLayout(NGantrova::INVALID_FORMAT, "Vertex format " + std::to_string(fvf) + " has " +
                                                    std::to_string(TextureSetCount(fvf)) + " texture sets");
    const std::uint32_t size = VertexSize(fvf);
    // A stride above the size is kept, and the extra bytes of each vertex are neither read nor
    // written by Convert.
    if (stride == 0)
        stride = size;
    else if (stride < size)
        RefuseLayout(NGantrova::INVALIDPARAM, "A stride of " + std::to_string(stride) + " bytes is below the " +
                                                  std::to_string(size) + " bytes of vertex format " +
                                                  std::to_string(fvf));
    // The position is at offset 0 and the rest follow in the order of the blocks below. Format
    // 0x152 puts the normal at 12, diffuse at 24 and the texture set at 28, with 36 bytes in all.
    // Absent components are not touched here, which is why their offsets must be -1 beforehand.
    int offset = static_cast<int>(kPositionBytes[(fvf & 0x0E) >> 1]);
    positionFloats = static_cast<unsigned>(offset) / 4;
    if (fvf & 0x10)
    {
        normalOffset = offset;
        offset += 12;
    }
    if (fvf & 0x40)
    {
        diffuseOffset = offset;
        offset += 4;
    }
    if (fvf & 0x80)
    {
        specularOffset = offset;
        offset += 4;
    }
    for (unsigned set = 0; set < TextureSetCount(fvf); ++set)
    {
        textureSets[set] = {offset, TextureSetFloats(fvf, set)};
        offset += static_cast<int>(4 * textureSets[set].floats);
    }
}

// The caller keeps both vertex ranges inside their arrays, since count is not consulted. A source
// without a read base is allowed: the chosen components are then filled with defaults.
void CFvfConverter::Convert(const CFvfConverter& source, std::uint32_t first, std::uint32_t target, std::uint32_t n,
                            const CMatrix4x4* transform, unsigned mask) const
{
    if (!writeBase)
        return;
    for (std::uint32_t done = 0; done < n; done += kGroup)
    {
        // The last group takes what is left: 70 vertices go as 32, 32 and 6.
        const std::uint32_t group = std::min(kGroup, n - done);
        std::uint8_t* to = writeBase + std::size_t(target + done) * stride;
        const std::uint8_t* from =
            source.readBase ? source.readBase + std::size_t(first + done) * source.stride : nullptr;

        if ((mask & MASK_POSITION) && positionFloats > 0)
        {
            if (source.positionFloats > 0 && from)
            {
                // Going from three floats to four zeroes the fourth; going from four to three
                // drops it.
                const unsigned copied = std::min(source.positionFloats, positionFloats);
                for (std::uint32_t v = 0; v < group; ++v)
                {
                    std::uint8_t* out = to + std::size_t(v) * stride;
                    ZeroBytes(out + 4 * copied, 4 * (positionFloats - copied));
                    std::memcpy(out, from + std::size_t(v) * source.stride, 4 * copied);
                }
                if (transform)
                {
                    // Vectors are rows, so the translation is in row 3 of the matrix. The position
                    // was already copied and is moved in place, so x, y and z are all read before
                    // the first store. Floats after the third are not transformed.
                    const auto& m = transform->m;
                    for (std::uint32_t v = 0; v < group; ++v)
                    {
                        std::uint8_t* out = to + std::size_t(v) * stride;
                        const float x = FloatAt(out), y = FloatAt(out + 4), z = FloatAt(out + 8);
                        StoreFloat(out, x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]);
                        StoreFloat(out + 4, x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]);
                        StoreFloat(out + 8, x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]);
                    }
                }
            }
            else
            {
                for (std::uint32_t v = 0; v < group; ++v)
                    ZeroBytes(to + std::size_t(v) * stride, 4 * positionFloats);
            }
        }

        if ((mask & MASK_NORMAL) && normalOffset >= 0)
        {
            for (std::uint32_t v = 0; v < group; ++v)
            {
                std::uint8_t* out = to + std::size_t(v) * stride + normalOffset;
                if (source.normalOffset < 0 || !from)
                {
                    ZeroBytes(out, 12);
                    continue;
                }
                const std::uint8_t* in = from + std::size_t(v) * source.stride + source.normalOffset;
                if (!transform)
                {
                    std::memcpy(out, in, 12);
                    continue;
                }
                const auto& m = transform->m;
                const float nx = FloatAt(in), ny = FloatAt(in + 4), nz = FloatAt(in + 8);
                float moved[4];
                // Row 3 is left out because a direction must not be shifted by the translation.
                for (int c = 0; c < 4; ++c)
                    moved[c] = nx * m[0][c] + ny * m[1][c] + nz * m[2][c];
                const float length =
                    std::sqrt(moved[0] * moved[0] + moved[1] * moved[1] + moved[2] * moved[2] + moved[3] * moved[3]);
                // A normal the matrix flattens to nothing stays nothing rather than becoming not-a-number.
                for (int c = 0; c < 3; ++c)
                    StoreFloat(out + 4 * c, length > 0.0f ? moved[c] / length : 0.0f);
            }
        }

        // A colour missing from the source becomes four 0xFF bytes, opaque white, where the other
        // components default to zero.
        const auto copyColour = [&](unsigned bit, int targetOffset, int sourceOffset)
        {
            if (!(mask & bit) || targetOffset < 0)
                return;
            for (std::uint32_t v = 0; v < group; ++v)
            {
                std::uint8_t* out = to + std::size_t(v) * stride + targetOffset;
                if (sourceOffset >= 0 && from)
                    std::memcpy(out, from + std::size_t(v) * source.stride + sourceOffset, 4);
                else
                    std::memset(out, 0xFF, 4);
            }
        };
        copyColour(MASK_DIFFUSE, diffuseOffset, source.diffuseOffset);
        copyColour(MASK_SPECULAR, specularOffset, source.specularOffset);

        for (unsigned set = 0; set < 4; ++set)
        {
            const STextureSet& mine = textureSets[set];
            // The mask bits for sets 0 to 3 are 0x10, 0x20, 0x40 and 0x80.
            if (!(mask & (MASK_TEXTURE0 << set)) || mine.offset < 0)
                continue;
            const STextureSet& theirs = source.textureSets[set];
            // Sets are copied only when their float counts match; a two-float set is not widened
            // to three, and the target set is zeroed instead.
            const bool same = from && theirs.offset >= 0 && theirs.floats == mine.floats;
            for (std::uint32_t v = 0; v < group; ++v)
            {
                std::uint8_t* out = to + std::size_t(v) * stride + mine.offset;
                if (same)
                    std::memcpy(out, from + std::size_t(v) * source.stride + theirs.offset, 4 * mine.floats);
                else
                    ZeroBytes(out, 4 * mine.floats);
            }
        }
    }
}

void CFvfConverter::BoundingBox(float* centre, float* halfExtents) const
{
    if (positionFloats == 0 || !writeBase || count == 0)
        return;
    float low[3], high[3];
    // Starting from vertex 0 needs no artificial limits, and the loop can begin at vertex 1. This
    // is why an empty array has to return earlier.
    for (int c = 0; c < 3; ++c)
        low[c] = high[c] = FloatAt(writeBase + 4 * c);
    for (std::uint32_t v = 1; v < count; ++v)
        for (int c = 0; c < 3; ++c)
        {
            const float value = FloatAt(writeBase + std::size_t(v) * stride + 4 * c);
            low[c] = std::min(low[c], value);
            high[c] = std::max(high[c], value);
        }
    for (int c = 0; c < 3; ++c)
    {
        // With low 2 and high 10 the half extent is 4 and the centre 6. Both outputs need room for
        // four floats.
        halfExtents[c] = (high[c] - low[c]) / 2;
        centre[c] = low[c] + halfExtents[c];
    }
    halfExtents[3] = 0.0f;
    centre[3] = 1.0f;
}
