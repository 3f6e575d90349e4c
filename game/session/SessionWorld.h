#pragma once

#include <cstdint>

class CHaendler;

// The kinds of object a trader owns, for the host's checks of what a client sends.
enum class EOwned : std::uint8_t
{
    Convoy,
    Ship,
    Captain,
    Kontor,
    AutoStop, // a stop of a convoy's automatic route: its convoy's owner
    Mission,  // a mission instance: the trader it runs for
    Person,   // a person of a town: the trader who talks with him
};

// What the session reads of the world and how it steps it. The program's CSessionWorld talks to the one
// World; a test can stand a small world of its own in for it.
class ISessionWorld
{
public:
    static constexpr std::uint16_t NoBattle = 0xFFFF;
    static constexpr std::uint16_t NoConvoy = 0xFFFF;
    static constexpr std::uint32_t NoOwner = 0xFFFFFFFF;
    static constexpr std::uint32_t NoClient = 0xFFFFFFFF;
    // The owner of a captain who waits in a tavern: any house may hire him.
    static constexpr std::uint32_t ForHire = 0xFFFFFFFE;

    virtual ~ISessionWorld() = default;

    virtual std::uint32_t GetClock() = 0;
    virtual void Tick(std::uint32_t targetTick, std::uint32_t timeMode, std::uint32_t battleSteps) = 0;

    virtual std::uint32_t GetTraderCount() = 0;
    virtual CHaendler* GetHaendler(std::uint32_t trader) = 0;
    virtual std::uint16_t GetFirstConvoy(std::uint32_t trader) = 0;
    virtual std::uint32_t GetTownCount() = 0;
    virtual std::uint32_t GetConvoyCount() = 0;
    // The town byte of a convoy below the convoy count (a value not below the town count: at sea); false
    // for an empty slot.
    virtual bool GetConvoyTown(std::uint32_t convoy, std::uint8_t& town) = 0;
    virtual std::uint16_t FindBattleFor(std::uint8_t trader) = 0;
    // The state byte of a sea battle, or -1 when the index holds none.
    virtual int GetSeaBattleState(std::uint16_t battle) = 0;
    // Whether any entry of the battle table is a sea battle; a town landing is none.
    virtual bool HoldsSeaBattle() = 0;

    // Owners, for the host's checks of what a client sends. The owning trader of a live object, NoOwner for an
    // object no trader owns or an index that holds none. A captain is owned through the convoy he commands;
    // ForHire when he waits in a tavern.
    virtual std::uint32_t GetOwner(EOwned kind, std::uint32_t index) = 0;
    // The client number of the machine whose player made the house; NoClient for a computer's house or an index
    // that is no trader.
    virtual std::uint32_t GetTraderClient(std::uint32_t trader) = 0;
    virtual std::uint32_t GetBattleShipOwner(std::uint32_t battle, std::uint32_t slot) = 0;
    // The trader of a battle's side (0 or 1, the index of its party); NoOwner when the battle or the side has none.
    virtual std::uint32_t GetBattlePartyTrader(std::uint32_t battle, std::uint32_t side) = 0;
};

class CSessionWorld : public ISessionWorld
{
public:
    std::uint32_t GetClock() override;
    void Tick(std::uint32_t targetTick, std::uint32_t timeMode, std::uint32_t battleSteps) override;
    std::uint32_t GetTraderCount() override;
    CHaendler* GetHaendler(std::uint32_t trader) override;
    std::uint16_t GetFirstConvoy(std::uint32_t trader) override;
    std::uint32_t GetTownCount() override;
    std::uint32_t GetConvoyCount() override;
    bool GetConvoyTown(std::uint32_t convoy, std::uint8_t& town) override;
    std::uint16_t FindBattleFor(std::uint8_t trader) override;
    int GetSeaBattleState(std::uint16_t battle) override;
    bool HoldsSeaBattle() override;
    std::uint32_t GetOwner(EOwned kind, std::uint32_t index) override;
    std::uint32_t GetTraderClient(std::uint32_t trader) override;
    std::uint32_t GetBattleShipOwner(std::uint32_t battle, std::uint32_t slot) override;
    std::uint32_t GetBattlePartyTrader(std::uint32_t battle, std::uint32_t side) override;
};
