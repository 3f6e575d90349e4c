#pragma once

#include <cstdint>

// The moving cloud layer over the game's 256 by 256 pixel image: procedural density maps, cross-faded as
// the clock advances, brighten the caller's pixels towards white.
class CClouds
{
public:
    CClouds() = default;
    CClouds(const CClouds&) = delete;
    CClouds& operator=(const CClouds&) = delete;
    virtual ~CClouds() = default;

    virtual void Create();
    virtual void SetCover(float cover, float sharpness);
    virtual void SetClock(int clock);
    // Brightens the 65,536 pixels in place; true when the fade advanced.
    virtual bool Update(std::uint32_t* pixels, int ignored);
};
