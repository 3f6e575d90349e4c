#pragma once

#include "SeaObject.h"

#include <cstdint>

// A storm on the sea chart, in the world's storm table: a moving storm that damages what it reaches, or a calm
// that slows convoys.
class CUnwetter : public SeaObject
{
public:
    static constexpr std::uint32_t RecordSize = 9;
    static constexpr std::uint8_t KindStorm = 0;
    static constexpr std::uint8_t KindCalm = 1;

    CUnwetter() = default;
    ~CUnwetter() override = default;

    // Sets the storm up from the storm command's four argument words.
    void Init(std::uint16_t slot, const std::uint32_t* arguments);

    std::uint32_t GetSaveSize();
    void Save(CByteWriter& out) const;
    // Throws CExeptInfo "Unwetter" for a short record; the storm is then as it was.
    void Load(CByteReader& in, std::uint32_t version);

    void TickInHarbour() override { Dissolve(); }
    std::int32_t GetSpeed() override { return stormSpeed; }
    void HitByStorm(std::uint16_t stormIndex, std::uint32_t value) override;
    bool IsKonvoi() const override { return false; }
    void TickAtSea() override;
    void OnRouteEnd() override { Dissolve(); }

    std::uint32_t endTime = 0;
    std::uint16_t strength = 0;
    std::uint16_t stormSpeed = 0;
    std::uint16_t index = 65535;
    std::uint8_t stormKind = KindStorm;
    bool shown = false;

private:
    // Hides the storm on the chart and deletes it; nothing may touch it afterwards.
    void Dissolve();
};

// The host's new storm of kind 0 or 1, made on every machine through the storm command.
void IssueNewStorm(std::uint8_t kind);
