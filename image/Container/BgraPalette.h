#pragma once

#include "BufferChunk.h"
#include "Pooled.h"

#include <cstdint>

// The colour table of a palettised picture: 4-byte entries blue, green, red, alpha. Palettes share their
// entry buffer by reference, so a change made through one is seen by all.
// Not final: the engine binds the library at run time and reaches these operations only through the
// vtable.
class CBgraPalette : public CBufferChunk
{
    VYR_POOLED
public:
    // The grey ramp, entry i = (i, i, i, 255): one library-wide table, wrapped without copying.
    CBgraPalette();
    // count entries copied from 4-byte B, G, R, A entries; every alpha becomes 255 unless keepAlpha.
    CBgraPalette(const void* entries, std::uint32_t count, int keepAlpha);
    // count entries from 3-byte B, G, R triples, alpha 255.
    CBgraPalette(const void* triples, std::uint32_t count);
    // Shares the entry buffer (code 14 for none).
    explicit CBgraPalette(CBuffer* entries);

    virtual const std::uint8_t* Entries() const;
    virtual std::uint32_t EntryCount() const;

    // n entries: the palette's first ones, then opaque white.
    void CopyToBgra(void* destination, std::uint32_t n) const;
    void CopyToBgr(void* destination, std::uint32_t n) const;

    // This palette now shares the other's entries.
    void ShareEntries(const CBgraPalette& other) { m_data = other.m_data; }
    void SetEntries(CBuffer* entries);
};
