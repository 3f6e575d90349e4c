#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One of the four start worlds a new game is generated from ("maps\1570.gmf" and its three siblings), as
// loaded from its block-packed file.
class StartWorld
{
public:
    static constexpr std::uint32_t HeaderWords = 50;
    static constexpr std::uint32_t MaxTowns = 64;
    static constexpr std::uint32_t TownRecordSize = 62;
    static constexpr std::uint32_t Kinds = 15;
    // A start world unpacks to about 4 KB; a file claiming more than this is refused before anything is
    // allocated for it.
    static constexpr std::uint32_t MaxFileSize = 1u << 20;

    using TownRecord = std::array<std::uint8_t, TownRecordSize>;
    using Units = std::array<std::uint8_t, Kinds>;
    using TownUnits = std::array<Units, MaxTowns>;

    // Empty records (bytes 0 to 3 0xFF, the rest 0) and no towns.
    StartWorld();

    // The start-world file of a start-world choice: 1, 2 and 3 the later worlds, anything else the first.
    static const char* FileName(std::uint8_t choice);

    // Reads the start world of the chosen set-up; false (and the object unchanged) when the file is missing
    // or cannot be taken.
    bool Load();

    // Takes the unpacked contents of a start-world file; false (and the object unchanged) for data that is
    // short, holds more than 64 towns or names a nation beyond the four.
    bool Assign(const std::uint8_t* data, std::size_t size);

    // The working tables of one generation, handed out to a caller that wants to see how the production was
    // shared among the towns.
    struct Allocation
    {
        std::uint8_t q1 = 0; // the share of a town with a double share, and of any other
        std::uint8_t q2 = 0;
        std::array<std::int32_t, MaxTowns> enteringWeight{}; // as the distribution begins
        std::array<std::int32_t, MaxTowns> weight{};
        std::array<std::uint16_t, MaxTowns> primaryMask{};
        std::array<std::uint16_t, MaxTowns> sideMask{};
        Units budget{};
        TownUnits native{};
        TownUnits extra{};
        TownUnits units{}; // what each town's businesses were made from
    };

    // Generates the new game's world from this start world, every machine alike from one seed; the working
    // tables are copied into tables when one is given.
    void Generate(std::uint32_t seed, Allocation* tables = nullptr);
    // The kind whose unit should move from the giver to the receiver, or 255.
    std::uint8_t PickKindToMove(const Units& giverExtra, const Units& receiverExtra, const Units& receiverNative) const;
    // Moves one unit from the giver to the receiver through a third town; true when done.
    bool ExchangeUnits(TownUnits& extra, const TownUnits& native, std::uint32_t giver, std::uint32_t receiver) const;

    std::uint32_t GetTownCount() const { return m_townCount; }
    std::uint32_t GetStartTick() const { return m_startTick; }
    const std::array<std::uint32_t, HeaderWords>& GetHeader() const { return m_header; }
    const TownRecord& GetTown(std::uint32_t index) const { return m_towns[index]; }

    bool operator==(const StartWorld&) const = default;

private:
    std::array<std::uint32_t, HeaderWords> m_header{};
    std::uint32_t m_townCount = 0;
    std::uint32_t m_startTick = 0;
    std::array<TownRecord, MaxTowns> m_towns{};
};

// On the host: issues the commands that start a new game on every machine (the new game and its pirate
// islands).
void SetupNewGame();
