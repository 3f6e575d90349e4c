/*
 * Holds the fixed table of game set-ups and answers which of them the running game uses. Make
 * builds each record at compile time and picks its two texts from the nation. Chosen goes from the
 * index byte in g_SaveGameInfo through Get, which bounds it, to the record; the table itself is
 * never written.
 */
#include "GameSetup.h"
#include "TextIds.h"

#include "SaveGameInfo.h"

namespace
{
constexpr std::uint8_t England = 0, Frankreich = 1, Holland = 2, Spanien = 3;

constexpr GameSetup Make(std::uint8_t era, std::uint8_t nation, std::uint8_t town, std::uint8_t target,
                         std::uint8_t years, std::uint8_t difficulty)
{
    // The two texts of the selection screens follow the nation alone.
    std::uint32_t first = NTextIds::SetupSpanienFirst, second = NTextIds::SetupSpanienSecond;
    if (nation == England)
        first = NTextIds::SetupEnglandFirst, second = NTextIds::SetupEnglandSecond;
    else if (nation == Frankreich)
        first = NTextIds::SetupFrankreichFirst, second = NTextIds::SetupFrankreichSecond;
    else if (nation == Holland)
        first = NTextIds::SetupHollandFirst, second = NTextIds::SetupHollandSecond;
    return GameSetup{era, nation, town, first, second, target, years, difficulty, era};
}

// Within an era the order is Spanien, England, Frankreich, Holland, which is not the order of the
// nation numbers: England is nation 0 but stands at index 1.
constexpr std::array<GameSetup, GameSetupTable::Count> Table = {
    Make(0, Spanien, 29, 3, 10, 0),   Make(0, England, 56, 6, 10, 2),  Make(0, Frankreich, 4, 8, 10, 3),
    Make(0, Holland, 11, 8, 10, 3),   Make(1, Spanien, 29, 3, 10, 1),  Make(1, England, 56, 8, 10, 3),
    Make(1, Frankreich, 4, 6, 10, 2), Make(1, Holland, 11, 8, 10, 3),  Make(2, Spanien, 45, 6, 10, 2),
    Make(2, England, 28, 6, 10, 2),   Make(2, Frankreich, 4, 8, 8, 4), Make(2, Holland, 11, 8, 8, 4),
    Make(3, Spanien, 45, 8, 6, 5),    Make(3, England, 28, 8, 6, 5),   Make(3, Frankreich, 4, 8, 10, 3),
    Make(3, Holland, 11, 8, 10, 3)};
} // namespace

const GameSetup& GameSetupTable::Get(std::uint8_t index)
{
    return Table[index < Count ? index : Count - 1];
}

const GameSetup& GameSetupTable::Chosen()
{
    return Get(GetChosenIndex());
}

std::uint8_t GameSetupTable::GetChosenIndex()
{
    return g_SaveGameInfo.setupRecord;
}

std::uint32_t GameSetupTable::StartTick(std::uint8_t era)
{
    // 1570, 1590, 1610 and 1630: not the years the start-world files are named after.
    static constexpr std::uint32_t StartTicks[4] = {293401600, 297139200, 300876800, 304614400};
    // Each value is the year times 365 days times 512 ticks: 1570 x 186880 = 293401600.
    return StartTicks[era < 3 ? era : 3];
}

std::uint8_t GameSetupTable::GetSettingsFirstByte()
{
    return g_SaveGameInfo.setupA;
}
