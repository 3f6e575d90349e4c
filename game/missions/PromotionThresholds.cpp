/*
 * Looks up the two promotion quotas in fixed tables, by rank level and the difficulty of the
 * chosen game set-up.
 */
#include "PromotionThresholds.h"

#include "GameSetup.h"

namespace
{
// Rows: rank levels 0 to 9; columns: difficulty 0 to 5.
constexpr std::uint8_t TableA[10][6] = {{1, 1, 1, 1, 1, 1}, {1, 1, 1, 2, 2, 2}, {1, 1, 1, 2, 2, 2}, {1, 1, 1, 2, 2, 2},
                                        {1, 1, 1, 2, 2, 2}, {1, 1, 1, 2, 2, 2}, {1, 1, 1, 2, 2, 2}, {0, 0, 1, 2, 2, 2},
                                        {0, 0, 1, 2, 2, 2}, {0, 0, 0, 0, 0, 0}};
constexpr std::uint8_t TableB[10][6] = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1, 1, 1},
                                        {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {0, 0, 1, 1, 1, 1},
                                        {0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}};

std::uint8_t Lookup(const std::uint8_t (&table)[10][6], std::uint32_t level)
{
    const std::uint8_t difficulty = GameSetupTable::Chosen().difficulty;
    // Both indexes are checked before the read, so level 10 or difficulty 6 gives 0 instead of
    // reading past the table. Level 4 at difficulty 3 gives 2 from TableA and 1 from TableB.
    return level < 10 && difficulty < 6 ? table[level][difficulty] : 0;
}
} // namespace

std::uint8_t GetPromotionThresholdA(std::uint32_t level)
{
    return Lookup(TableA, level);
}

std::uint8_t GetPromotionThresholdB(std::uint32_t level)
{
    return Lookup(TableB, level);
}
