#include "StartWorld.h"

#include "NotBuiltYet.h"

#include <cstring>

StartWorld::StartWorld()
{
    for (TownRecord& town : m_towns)
    {
        town.fill(0);
        town[0] = town[1] = town[2] = town[3] = 0xFF;
    }
}

const char* StartWorld::FileName(std::uint8_t choice)
{
    switch (choice)
    {
    case 1:
        return "maps\\1600.gmf";
    case 2:
        return "maps\\1630.gmf";
    case 3:
        return "maps\\1660.gmf";
    default:
        return "maps\\1570.gmf";
    }
}

bool StartWorld::Assign(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t HeaderAt = 4;
    constexpr std::size_t CountAt = HeaderAt + HeaderWords * 4;
    constexpr std::size_t TownsAt = CountAt + 1;
    constexpr std::size_t NationByte = 2;
    if (data == nullptr || size < TownsAt)
        return false;
    const std::uint32_t count = data[CountAt];
    if (count > MaxTowns || size < TownsAt + std::size_t(count) * TownRecordSize)
        return false;
    for (std::uint32_t i = 0; i < count; ++i)
        if (data[TownsAt + i * TownRecordSize + NationByte] > 3)
            return false;
    for (std::uint32_t w = 0; w < HeaderWords; ++w)
    {
        const std::uint8_t* at = data + HeaderAt + w * 4;
        m_header[w] = std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
                      std::uint32_t(at[3]) << 24;
    }
    m_townCount = count;
    for (std::uint32_t i = 0; i < count; ++i)
        std::memcpy(m_towns[i].data(), data + TownsAt + i * TownRecordSize, TownRecordSize);
    return true;
}

bool StartWorld::Load()
{
    throw CNotBuiltYet("StartWorld::Load");
}

void SetupNewGame()
{
    throw CNotBuiltYet("SetupNewGame");
}
