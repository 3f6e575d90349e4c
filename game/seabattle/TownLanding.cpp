#include "TownLanding.h"

#include "Konvoi.h"
#include "NotBuiltYet.h"
#include "World.h"

void TownLanding::Init(std::uint16_t slotIndex, std::uint16_t konvoiIndex, std::uint8_t townIndex)
{
    slot = slotIndex;
    konvoi = konvoiIndex;
    town = townIndex;
}

void TownLanding::Step(std::uint32_t /*battleSteps*/)
{
    throw CNotBuiltYet("TownLanding::Step");
}

std::uint8_t TownLanding::GetFirstPartyTrader() const
{
    const CKonvoi* c = World::GetLiveKonvoi(konvoi);
    return c != nullptr ? c->owner : 255;
}
