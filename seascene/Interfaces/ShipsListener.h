#pragma once

#include <cstdint>

// What the sea scene's ships tell the game: a ship came, went or was seen at a place on the screen. Keys with
// bit 30 set are of ships the game keeps no entry for.
class IShipsListener
{
public:
    virtual void ShipAdded(std::uint32_t key) = 0;
    // Also for a key that no ship had.
    virtual void ShipRemoved(std::uint32_t key) = 0;
    // The low 16 bits of the second word are the screen y.
    virtual void ShipScreenPosition(std::uint32_t key, std::int32_t x, std::int32_t y) = 0;

protected:
    ~IShipsListener() = default;
};
