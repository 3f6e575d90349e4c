#pragma once

#include <cstdint>
#include <memory>

class CByteReader;
class CByteWriter;
class CKontor;

// One business of a trading post: the places and workers of one business kind (0 to 14, each making the ware of
// its number) and its day of production. A post owns a chain of them, one node per kind that has buildings.
class CGewerbe
{
public:
    static constexpr std::uint8_t KindCount = 15;
    static constexpr std::uint32_t SaveSize = 12;
    // Records of save versions below this one lack the idle byte.
    static constexpr std::uint32_t VersionIdleByte = 2;
    static constexpr std::uint8_t NoMaterial = 255;

    explicit CGewerbe(std::uint8_t town);
    ~CGewerbe();
    CGewerbe(const CGewerbe&) = delete;
    CGewerbe& operator=(const CGewerbe&) = delete;

    // Deletes every node behind this one, the last first.
    void DeleteChain();

    std::uint32_t GetSaveSize() const;
    void Save(CByteWriter& out) const;
    // Reads this node and the nodes that follow it. Throws CExeptInfo for a short chain or a kind above 14; this
    // node and its chain are then as they were.
    void Load(CByteReader& in, std::uint32_t version);

    // The day's production for the post; returns the workers who build on places under construction.
    std::uint32_t Produce(CKontor& post);
    // The day of a town under siege: only the use of materials is booked.
    void BookInputUse(CKontor& post) const;
    // Output per day: of the staffed share of the finished places, or with potential of every place.
    std::int32_t GetOutput(bool potential) const;
    void GetInputsForOutput(std::uint8_t& first, std::int32_t& firstAmount, std::uint8_t& second,
                            std::int32_t& secondAmount, bool potential) const;

    std::uint16_t workers = 0;
    std::uint16_t finishedPlaces = 0;
    std::uint16_t placesInConstruction = 0;
    std::uint8_t kind = 255;
    std::uint8_t town = 255;
    std::uint8_t outputPercent = 100;
    bool specialProduction = false;
    bool idle = false;
    std::unique_ptr<CGewerbe> next;

private:
    std::int32_t ProductiveWorkers() const;
    std::int32_t ApplyRate(std::int32_t v) const;
    std::int32_t ApplyTown(std::int32_t v, bool saltFishing) const;
};
