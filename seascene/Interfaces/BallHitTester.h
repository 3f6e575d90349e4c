#pragma once

#include <cstdint>

// What the game's collision map says under a cannon ball.
class IBallHitTester
{
public:
    enum : int
    {
        NOTHING = 0,
        WATER = 1,
        STRIKE = 2,
    };

    virtual int Test(int mapX, int mapY, std::uint8_t kind) = 0;

protected:
    ~IBallHitTester() = default;
};
