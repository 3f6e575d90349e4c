#pragma once

#include "BattleTableEntry.h"

#include <array>
#include <cstdint>

class BattleShip;

// The battle arena: twenty slots of battle ships on a square area with a grid of obstacles, and the sorted
// extent lists with which it finds the ships that are close to each other.
class SeaBattleBase : public BattleTableEntry
{
public:
    static constexpr int SlotCount = 20;
    static constexpr int GridSide = 256;
    static constexpr int MapSide = 64;
    static constexpr std::size_t MapSize = MapSide * MapSide;

    // One entry of an extent list: the slot for the start of a box, the slot + 128 for its end.
    struct Extent
    {
        std::int16_t coordinate;
        std::uint16_t tag;
    };

    SeaBattleBase();
    ~SeaBattleBase() override;

    // -1, 0 or 1, as the sea battle counts it.
    virtual std::int32_t GetPlayerPartyStatus() const = 0;
    virtual bool IsViewed() const = 0;
    virtual bool IsTownBattle() const { return false; }

    BattleShip* GetShip(std::uint32_t slot) const;
    std::int32_t GetPan(std::int32_t px) const;
    std::int32_t GetVolume(std::int32_t px, std::int32_t py) const;
    std::int32_t GetViewRange() const;

    void BuildExtents();
    // Moves every extent to its ship's place, keeping the lists' order.
    void RefreshExtents();
    void UpdateContacts();
    void SortNearX();
    void SortNearY();
    void SortFarX();
    void SortFarY();

    // The ship-pair contact and the steering check of two ships whose boxes overlap.
    void HandleShipContact(std::uint32_t first, std::uint32_t second);
    void CheckApproach(std::uint32_t first, std::uint32_t second);
    bool Collide(std::uint32_t first, std::uint32_t second);
    void BoardingContact(std::uint32_t first, std::uint32_t second);
    bool HullOverlap(std::uint32_t first, std::uint32_t second, std::int32_t& hitX, std::int32_t& hitY) const;
    bool HitEdge(std::uint32_t slot, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                 std::int32_t& hitX, std::int32_t& hitY, std::int32_t& edge) const;
    void MarkAvoidance(std::uint32_t first, std::uint32_t second, std::int32_t height, std::int32_t width);

    // Fills the obstacle grid from a town's 64 × 64 collision map; a missing or short file leaves water.
    void LoadCollisionMap(std::uint8_t town);
    // The grid a collision map gives: its samples, eroded by one cell, scaled up keeping land that is land on
    // both sides.
    static void BuildObstacleGrid(const std::uint8_t* map, std::uint8_t* grid);

    std::uint8_t GetObstacle(std::int32_t cx, std::int32_t cy) const { return obstacleGrid[cx * GridSide + cy]; }

    std::array<BattleShip*, SlotCount> ships{};
    std::uint8_t windDirection = 0;
    std::uint8_t windStrength = 0;
    std::int32_t listenerX = 0;
    std::int32_t listenerY = 0;
    std::array<std::uint8_t, GridSide * GridSide> obstacleGrid{};
    std::array<std::uint8_t, 10> towerKeys{};
    std::array<std::uint32_t, SlotCount> nearMaskX{}, nearMaskY{}, farMaskX{}, farMaskY{};
    std::array<Extent, 80> nearExtentsX{}, nearExtentsY{}, farExtentsX{}, farExtentsY{};
    std::uint8_t extentShipCount = 0;

    // The cannon towers' places, from the command the viewing machine sends; a slot without a tower ignores it.
    void SetTowerPosition(std::uint32_t slot, std::int32_t px, std::int32_t py);

private:
    void CoastContact();
};

// Ship length of a battle ship type, the side of its far box.
std::int32_t BattleShipLength(std::uint8_t type);
