#include "BattleTableEntry.h"

#include "NotBuiltYet.h"

// Who takes part in a sea battle is the sea battle's to say; the entries that know it answer for themselves.
std::uint8_t BattleTableEntry::GetFirstPartyTrader() const
{
    throw CNotBuiltYet("BattleTableEntry::GetFirstPartyTrader (the sea battle's parties)");
}

std::uint8_t BattleTableEntry::GetSecondPartyTrader() const
{
    throw CNotBuiltYet("BattleTableEntry::GetSecondPartyTrader (the sea battle's parties)");
}

std::uint8_t BattleTableEntry::GetPartyChoice(std::uint8_t /*side*/) const
{
    throw CNotBuiltYet("BattleTableEntry::GetPartyChoice (the sea battle's parties)");
}
