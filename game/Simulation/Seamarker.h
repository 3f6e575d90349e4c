#pragma once

#include "SeaObject.h"

#include "SigC.h"

#include <array>
#include <cstdint>
#include <string>

// A point on the sea chart that reacts when a convoy reaches it: a treasure, a settlement site, a nation's
// guarded zone or a mission's trigger. The world keeps them in a pool.
class CKonvoi;

class CSeamarker : public SeaObject
{
public:
    static constexpr std::uint8_t MaxKind = 10;
    static constexpr std::uint8_t MaxDiscoverers = 8;
    static constexpr std::uint8_t KnownToAll = 255;
    static constexpr std::uint32_t RecordSize = 43;

    CSeamarker();
    ~CSeamarker() override;

    void Reset();
    std::uint32_t GetSaveSize();
    void Save(CByteWriter& out) const;
    // Throws CExeptInfo "Seamarker" for a short record, a kind above 10, more than 8 discoverers or a text
    // that runs past the data; the marker is then as it was.
    void Load(CByteReader& in, std::uint32_t version);

    bool Init(std::uint8_t newKind, std::int16_t px, std::int16_t py, std::uint32_t expiresAt);
    bool PlaceAtHideout(std::uint8_t newKind, std::uint8_t parameter, std::uint32_t expiresAt);
    void AddDiscoverer(std::uint8_t trader);
    std::uint8_t* GetMapData() { return kind == 2 || kind == 5 ? data.data() : nullptr; }
    std::uint8_t* GetReportData() { return kind == 1 ? data.data() : nullptr; }
    void Remove();

    void TickInHarbour() override {}
    std::int32_t GetSpeed() override { return 0; }
    void HitByStorm(std::uint16_t, std::uint32_t) override {}
    bool IsKonvoi() const override { return false; }
    void TickAtSea() override;
    void OnRouteEnd() override {}

    // The kind-specific block, little-endian.
    std::uint16_t DataU16(std::size_t at) const { return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8); }
    std::uint32_t DataU32(std::size_t at) const { return DataU16(at) | std::uint32_t{DataU16(at + 2)} << 16; }
    void SetDataU16(std::size_t at, std::uint16_t v);
    void SetDataU32(std::size_t at, std::uint32_t v);
    // The map block of kinds 2 and 5.
    std::uint16_t MapMask() const { return DataU16(0); }
    std::uint8_t MapOwner() const { return data[2]; }
    std::uint32_t MapValue() const { return DataU32(4); }
    std::uint8_t MapBit() const { return data[8]; }

    std::uint8_t kind = 0;
    std::uint8_t hideout = 255;
    std::uint8_t discovererCount = 0;
    std::array<std::uint8_t, MaxDiscoverers> discoverers{};
    std::uint16_t targetConvoy = 65535;
    std::uint32_t expiry = 4294967295u;
    std::uint16_t missionWord = 65535;
    std::int16_t radius = 0;
    std::array<std::uint8_t, 16> data{};
    std::uint16_t nextMarker = 65535;
    std::uint16_t id = 65535;
    std::u16string text;
    bool shown = false;
    // A convoy has reached the marker (the missions ask). The record has no byte for it, so a load clears it.
    bool triggered = false;

private:
    void LoadRecord(CByteReader& in, std::uint32_t version);
    void ResetMapBlock();
    // Kind-6 markers of the same nation and first discoverer within 400 of the point, this one left out.
    template <class Each> void ForEachGuardNeighbour(std::int16_t px, std::int16_t py, Each each);
    // The first convoy that sets the marker off, or none.
    SeaObject* FindTrigger();
    SeaObject* FindGuardTrigger();
    // The treasure or settlement site of a map reached by a convoy.
    void FinishMap(const CKonvoi& convoy);
};

// Carry a marker id to the sea chart.
extern SigC::Signal1<void, std::uint16_t> SeamarkerShown;
extern SigC::Signal1<void, std::uint16_t> SeamarkerHidden;
