#include "TextFormatting.h"

#include "Haendler.h"
#include "Namensregister.h"
#include "TextIds.h"
#include "TextTable.h"
#include "World.h"

void FormatFounderName(std::u16string& out, std::uint32_t trader)
{
    std::u16string family;
    if (trader < World::GetHaendlerCount())
        CNamensregister::Get().GetName(1, World::GetHaendler(static_cast<std::uint16_t>(trader))->familyName, family);
    out = NTextTable::Format(NTextIds::FounderName, family);
}
