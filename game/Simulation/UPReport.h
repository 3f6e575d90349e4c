#pragma once

#include <array>
#include <cstdint>

class CByteReader;
class CByteWriter;

// A unique-pirate report record: the named pirate's convoy and town, the reward on its head and the trader
// credited with it. Saved as its 20-byte image inside the world's header.
class CUPReport
{
public:
    static constexpr std::uint32_t SaveSize = 20;
    static constexpr std::uint8_t EmptyState = 255;
    // The largest reward a sound record holds.
    static constexpr std::uint32_t MaxReward = 92500;

    void Empty()
    {
        state = EmptyState;
        reserved1 = 0;
        konvoi = 65535;
        firstLevel = 0;
        secondLevel = 0;
        town = 255;
        reserved7 = 0;
        reward = 0;
        secondValue = 0;
        trader = 255;
        reserved17.fill(0);
    }
    bool IsEmpty() const { return state == EmptyState && konvoi == 65535 && town == 255; }

    void Save(CByteWriter& out) const;
    // Reads the 20 bytes as they stand; the caller's reader bounds them.
    void Load(CByteReader& in);

    std::uint8_t state = EmptyState;
    std::uint8_t reserved1 = 0;
    std::uint16_t konvoi = 65535;
    std::uint8_t firstLevel = 0;
    std::uint8_t secondLevel = 0;
    std::uint8_t town = 255;
    std::uint8_t reserved7 = 0;
    std::uint32_t reward = 0;
    std::uint32_t secondValue = 0;
    std::uint8_t trader = 255;
    std::array<std::uint8_t, 3> reserved17{};
};
