/*
 * Builds palettes as chunks over one byte buffer, four bytes to an entry, and gives their colours
 * out in 4-byte or 3-byte form. The constructors wrap the static grey ramp, fill a fresh buffer
 * from NewEntries, or share a buffer given by the caller. Readers go through Entries and
 * EntryCount, which ask the buffer each time, so there is no separate count that could drift from
 * it.
 */
#include "BgraPalette.h"

#include "ImageException.h"

#include <algorithm>
#include <array>
#include <cstring>

VYR_DEFINE_POOL(CBgraPalette)

namespace
{
const std::array<std::uint8_t, 1024>& GreyRamp()
{
    static const auto ramp = []
    {
        std::array<std::uint8_t, 1024> table{};
        for (int i = 0; i < 256; ++i)
        {
            table[i * 4 + 0] = table[i * 4 + 1] = table[i * 4 + 2] = std::uint8_t(i);
            table[i * 4 + 3] = 255;
        }
        return table;
    }();
    return ramp;
}

CBuffer* NewEntries(std::uint32_t count)
{
    // The byte size is a 32-bit product: 1073741823 entries give 4294967292 bytes, and one more
    // would wrap to 0.
    if (count > UINT32_MAX / 4)
        NVyr::ThrowImageError(NVyr::kErrorOverflow);
    return new CDynamicBuffer(count * 4);
}
} // namespace

// The shared ramp is read-only through its palettes, so no caller can change every grey palette at once.
CBgraPalette::CBgraPalette()
    : CBufferChunk(NVyr::kTagPalette,
                   CRef<CBuffer>::Adopt(new CStaticBuffer(static_cast<const void*>(GreyRamp().data()), 1024)).Get())
{
}

CBgraPalette::CBgraPalette(const void* entries, std::uint32_t count, int keepAlpha)
    : CBufferChunk(NVyr::kTagPalette, CRef<CBuffer>::Adopt(NewEntries(count)).Get())
{
    // A null pointer is accepted for an empty palette. A throw here destroys the base that was
    // already constructed.
    if (count != 0 && entries == nullptr)
        NVyr::ThrowImageError(NVyr::kErrorNullPointer);
    std::uint8_t* out = m_data->WritableData();
    if (count != 0)
        std::memcpy(out, entries, std::size_t(count) * 4);
    if (!keepAlpha)
        for (std::uint32_t i = 0; i < count; ++i)
            out[i * 4 + 3] = 255;
}

CBgraPalette::CBgraPalette(const void* triples, std::uint32_t count)
    : CBufferChunk(NVyr::kTagPalette, CRef<CBuffer>::Adopt(NewEntries(count)).Get())
{
    if (count != 0 && triples == nullptr)
        NVyr::ThrowImageError(NVyr::kErrorNullPointer);
    const auto* in = static_cast<const std::uint8_t*>(triples);
    std::uint8_t* out = m_data->WritableData();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // Source and target step differently: entry 2 is read from bytes 6 to 8 and written to
        // bytes 8 to 10, with its alpha at 11.
        std::memcpy(out + i * 4, in + i * 3, 3);
        out[i * 4 + 3] = 255;
    }
}

CBgraPalette::CBgraPalette(CBuffer* entries) : CBufferChunk(NVyr::kTagPalette, entries)
{
    if (entries == nullptr)
        NVyr::ThrowImageError(NVyr::kErrorNullPointer);
}

void CBgraPalette::SetEntries(CBuffer* entries)
{
    if (entries == nullptr)
        NVyr::ThrowImageError(NVyr::kErrorNullPointer);
    m_data = entries;
}

const std::uint8_t* CBgraPalette::Entries() const
{
    return m_data ? m_data->Data() : nullptr;
}

std::uint32_t CBgraPalette::EntryCount() const
{
    // Bytes beyond the last whole entry do not count: 1023 bytes are 255 entries.
    return m_data ? m_data->Size() / 4 : 0;
}

void CBgraPalette::CopyToBgra(void* destination, std::uint32_t n) const
{
    auto* out = static_cast<std::uint8_t*>(destination);
    const std::uint32_t own = std::min(n, EntryCount());
    if (own != 0)
        std::memcpy(out, Entries(), std::size_t(own) * 4);
    // A fill with 255 gives white and full alpha at once. For n = 256, a 16-entry palette copies
    // 64 bytes and fills 960, so the destination must hold n × 4 bytes.
    std::memset(out + std::size_t(own) * 4, 255, std::size_t(n - own) * 4);
}

void CBgraPalette::CopyToBgr(void* destination, std::uint32_t n) const
{
    auto* out = static_cast<std::uint8_t*>(destination);
    const std::uint32_t own = std::min(n, EntryCount());
    for (std::uint32_t i = 0; i < own; ++i)
        std::memcpy(out + i * 3, Entries() + i * 4, 3);
    std::memset(out + std::size_t(own) * 3, 255, std::size_t(n - own) * 3);
}
