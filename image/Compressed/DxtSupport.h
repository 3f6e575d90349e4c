#pragma once

#include <array>
#include <cstdint>

class IDirectDraw;
class IDirectDraw4;

// What every DXT image of the library shares: the one DirectDraw 4 interface that encodes them, made on first
// demand and kept until the library unloads, and the table of thirds that the block decoder reads.
class CDxtSupport
{
public:
    static CDxtSupport& Library();

    // The shared interface; the caller holds no reference of its own. Code 8 when it cannot be had, and the
    // next call tries again.
    static IDirectDraw4* GetDirectDraw4();

    // Entry i is i / 3 rounded down: (a + 2b) / 3 of two 8-bit channels without a division.
    const std::array<std::uint8_t, 768>& Thirds() const { return m_thirds; }

    virtual ~CDxtSupport();

private:
    CDxtSupport();

    IDirectDraw* m_directDraw = nullptr;
    IDirectDraw4* m_directDraw4 = nullptr;
    std::array<std::uint8_t, 768> m_thirds{};
};
