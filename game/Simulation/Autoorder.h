#pragma once

#include <array>
#include <cstdint>

class CByteReader;
class CByteWriter;

// Bits of CAutoorder::flags.
enum : std::uint8_t
{
    AUTOORDER_ACTIVE = 0x1,
    AUTOORDER_REPAIR = 0x2,
    AUTOORDER_UNLOAD_ALL = 0x4,
    AUTOORDER_SETTLERS = 0x8
};

// One stop of an automatic trade route, a record of the world's order table. A route is the chain of its stops
// through next, its head kept by the convoy.
class CAutoorder
{
public:
    static constexpr int WareCount = 20;
    static constexpr std::uint32_t FreeSaveSize = 3;
    static constexpr std::uint32_t UsedSaveSize = 105;
    static constexpr std::uint8_t FreeTown = 255;

    // The stages of a stop; the names are the game's own.
    enum : std::uint8_t
    {
        ST_ANKUNFT = 0,
        ST_AUSGELADEN = 1,
        ST_REPARIERT = 2,
        ST_EINGELADEN = 3,
        ST_FERTIG = 4
    };

    CAutoorder() { Reset(); }

    void Reset();

    std::uint32_t GetSaveSize() const { return town == FreeTown ? FreeSaveSize : UsedSaveSize; }
    void Save(CByteWriter& out) const;
    // A used record shorter than its 105 bytes throws CExeptInfo and leaves the order as it was.
    void Load(CByteReader& in);

    // The next stop of the route; none at the route's end.
    CAutoorder* GetNext() const;
    void MoveWare(std::uint32_t ware, std::uint32_t position);
    bool HasWork(std::uint16_t konvoi);
    // Runs the route at this stop; called with the convoy's first order.
    void Execute(std::uint16_t konvoi);
    // The stage machine of one stop.
    void Work(std::uint16_t konvoi);
    // The convoy reached the end of its sea route off town t.
    void SelectNextStop(std::uint16_t konvoi, std::uint8_t t);
    std::uint8_t FindNextTown(std::uint16_t konvoi);
    void ReportCircuit(std::uint16_t konvoi);

    std::uint16_t next = 65535;
    std::uint16_t ownIndex = 65535;
    // 255 marks a free record.
    std::uint8_t town = FreeTown;
    std::uint8_t flags = AUTOORDER_ACTIVE;
    std::uint8_t stage = 255;
    std::array<std::uint8_t, WareCount> wareOrder{};
    std::array<std::int16_t, WareCount> priceLimit{};
    std::array<std::int16_t, WareCount> amountLimit{};

private:
    void SelectStop(std::uint16_t konvoi);
};
