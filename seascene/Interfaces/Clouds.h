#pragma once

#include <cstdint>
#include <memory>

// The moving cloud layer over the game's 256 by 256 pixel image: procedural density maps, cross-faded as
// the clock advances, brighten the caller's pixels towards white.
class CClouds
{
public:
    static constexpr int kSize = 256;
    static constexpr int kPixels = kSize * kSize;

    CClouds() = default;
    CClouds(const CClouds&) = delete;
    CClouds& operator=(const CClouds&) = delete;
    virtual ~CClouds() = default;

    virtual void Create();
    virtual void SetCover(float cover, float sharpness);
    virtual void SetClock(int clock);
    // Brightens the 65,536 pixels in place; true when the fade advanced. Before Create there is no map and
    // the pixels stay as they are.
    virtual bool Update(std::uint32_t* pixels, int ignored);

    // The noise of the grid, in 32-bit two's-complement arithmetic with arithmetic right shifts.
    static std::int32_t CloudNoise(std::int32_t n);
    float CoverCurve(float v) const;
    void Blend(int step);
    // A new next map from the tick count's lowest 8 bits.
    void Generate();

    const std::uint8_t* NextMap() const { return m_next.get(); }
    const std::uint8_t* CurrentMap() const { return m_current.get(); }
    const std::uint8_t* ShownMap() const { return m_shown.get(); }
    int BlendStep() const { return m_blendStep; }

    // For tests: the maps as they stand, so that a blend can be looked at on chosen densities.
    std::uint8_t* WritableNext() { return m_next.get(); }
    std::uint8_t* WritableCurrent() { return m_current.get(); }
    std::uint8_t* WritableShown() { return m_shown.get(); }

private:
    int m_clock = 0;
    int m_lastHalfClock = 0;
    int m_blendStep = 0;
    float m_cover = 0.0f;
    float m_sharpness = 0.0f;
    std::unique_ptr<std::uint8_t[]> m_next;
    std::unique_ptr<std::uint8_t[]> m_current;
    std::unique_ptr<std::uint8_t[]> m_shown;
    std::uint8_t m_coverTable[256] = {};
};
