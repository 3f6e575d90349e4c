#pragma once

#include "BattleTableEntry.h"

#include <cstddef>
#include <cstdint>

// A convoy's landing at a town it came to in hostility: an entry of the world's battle table next to the town.
// It has no steps of its own; that it exists tells the world that the convoy's owner takes part in a fight.
class TownLanding : public BattleTableEntry
{
public:
    TownLanding() = default;

    void Init(std::uint16_t battle, std::uint16_t konvoi, std::uint8_t townIndex);

    std::size_t GetSaveSize() override;
    void Save(CByteWriter& out) const override;
    // Throws CByteReaderOverrun for a record cut short, and then leaves the landing as it was.
    void Load(CByteReader& in, std::uint32_t version) override;

    void Step(std::uint32_t battleSteps) override;
    std::uint8_t GetFirstPartyTrader() const override;
    std::uint8_t GetSecondPartyTrader() const override { return 255; }
    std::uint16_t GetPartyConvoy(std::uint8_t which) const override { return which == 0 ? convoy : 65535; }
    std::uint8_t GetPartyChoice(std::uint8_t) const override { return 0; }

    // The landing ends at the first world tick that finds its convoy gone, sailed or sold; the sea list walks
    // take the next object before the step, so the landing may delete itself here.
    void TickInHarbour() override;
    void TickAtSea() override;

    std::uint16_t convoy = 65535;
    std::uint8_t town = 255;
    std::uint8_t loaded = 0;

private:
    bool HasEnded() const;
    // Deletes the landing when it has ended; nothing may touch it after a true.
    bool EndIfOver();

    // The convoy's owner when it landed; a convoy that changes hands ends the landing.
    std::uint8_t m_landingOwner = 255;
};
