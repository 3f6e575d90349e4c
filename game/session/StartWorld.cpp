/*
 * Loads the chosen start world and queues the commands that begin a new game. Load maps the era's
 * file, unpacks it into a buffer and passes that to Assign, which finishes its checks before it
 * writes a member, so a refused file leaves the object as it was. SetupNewGame uses no StartWorld
 * object: it draws random numbers and queues the new game first, then its pirate islands.
 */
#include "StartWorld.h"

#include "Application.h"
#include "Archiver.h"
#include "CommandRecord.h"
#include "GameSetup.h"
#include "LibraryGlobals.h"
#include "LzBlockPacker.h"
#include "NetGame.h"
#include "Rand.h"
#include "Verstecke.h"

#include <cstring>
#include <vector>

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
    // The first four bytes are not read. The town count is the byte at 4 + 50 * 4 = 204 and the
    // records follow at 205, so 64 towns need 205 + 64 * 62 = 4173 bytes. Bytes after the last
    // record are ignored.
    constexpr std::size_t HeaderAt = 4;
    constexpr std::size_t CountAt = HeaderAt + HeaderWords * 4;
    constexpr std::size_t TownsAt = CountAt + 1;
    constexpr std::size_t NationByte = 2;
    if (data == nullptr || size < TownsAt)
        return false;
    const std::uint32_t count = data[CountAt];
    if (count > MaxTowns || size < TownsAt + std::size_t(count) * TownRecordSize)
        return false;
    // Generate hands this byte to World::CreateTown without another check, so a value above 3 has
    // to be refused here.
    for (std::uint32_t i = 0; i < count; ++i)
        if (data[TownsAt + i * TownRecordSize + NationByte] > 3)
            return false;
    for (std::uint32_t w = 0; w < HeaderWords; ++w)
    {
        // Low byte first, whatever the machine's own order or the alignment: 34 12 00 00 in hex
        // gives 0x1234.
        const std::uint8_t* at = data + HeaderAt + w * 4;
        m_header[w] =
            std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
    }
    m_townCount = count;
    for (std::uint32_t i = 0; i < count; ++i)
        std::memcpy(m_towns[i].data(), data + TownsAt + i * TownRecordSize, TownRecordSize);
    return true;
}

bool StartWorld::Load()
{
    const char* name = FileName(GameSetupTable::Chosen().era);
    ArcContainer* container = NK2dLib::g_pApplication != nullptr ? NK2dLib::g_pApplication->GetArchive() : nullptr;
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = container != nullptr ? arc_CreateMemMapped(container, name, &data, &size) : nullptr;
    if (mapped == nullptr)
    {
        // The release below must name the container the mapping came from, so the second try, made
        // without one, clears it.
        container = nullptr;
        mapped = arc_CreateMemMapped(nullptr, name, &data, &size);
    }
    if (mapped == nullptr)
        return false;
    // The header word is the file's own claim: a size beyond any start world, a block that ends before it,
    // or an allocation that fails refuses the file, as does data that Assign will not take.
    std::vector<std::uint8_t> unpacked;
    // The result is kept instead of returned at once, so the mapping is released on success and
    // failure alike.
    const bool taken =
        LzBlockPacker().UnpackAll(data, size, unpacked, MaxFileSize) && Assign(unpacked.data(), unpacked.size());
    arc_ReleaseMemMapped(container, mapped);
    return taken;
}

void SetupNewGame()
{
    NetGame& session = GetNetGame();
    g_Verstecke.ResetUsed();
    // One record for every command: each island's command carries its own hideout and value.
    CommandRecord record;
    record.Reset();
    record.type = CmdNewGame;
    record.a1 = static_cast<std::uint32_t>(NWin32::Rand());
    session.EnqueueCommand(record);
    // The low three bits plus 8 give 8 to 15 islands: a draw of 21 leaves 5 and makes 13.
    const std::uint32_t islands = (static_cast<std::uint32_t>(NWin32::Rand()) & 7) + 8;
    g_Verstecke.Load();
    record.type = CmdAddPirateIsland;
    for (std::uint32_t i = 0; i < islands; ++i)
    {
        record.SetU8(9, g_Verstecke.TakeFree(static_cast<std::uint32_t>(NWin32::Rand())));
        record.SetU8(8, 0);
        record.a1 = static_cast<std::uint32_t>(NWin32::Rand());
        session.EnqueueCommand(record);
    }
}
