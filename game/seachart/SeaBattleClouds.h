#pragma once

#include "EngineResrcRef.h"

#include <array>
#include <cstdint>
#include <memory>

class CRenderer2D;

// One cloud in battle units; its y grows downwards on the screen.
struct BattleCloud
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    std::uint16_t image = 0;
};

// The translucent clouds over a sea battle: a hundred scattered over the battle area and a margin of 500 units
// round it, drifting with the battle's wind and wrapping round the margin, drawn in 2D scaled by the zoom.
class CSeaBattleClouds
{
public:
    static constexpr std::size_t kCloudCount = 100;
    static constexpr std::size_t kImageCount = 6;

    CSeaBattleClouds();
    ~CSeaBattleClouds();
    CSeaBattleClouds(const CSeaBattleClouds&) = delete;
    CSeaBattleClouds& operator=(const CSeaBattleClouds&) = delete;

    // Fetches the six images and scatters the clouds anew with the platform's generator.
    void Init(std::uint32_t areaWidth, std::uint32_t areaHeight);
    // Moves the clouds by the wind for the time since the last update, at most 100 ms of it.
    void Update(std::uint32_t timeMs, std::uint8_t windDirection, std::uint8_t windStrength);
    // cameraY is seen from the top of the area; leaves the renderer's mode, colour and filter as it set them.
    void Draw(CRenderer2D* renderer, std::int32_t cameraX, std::int32_t cameraY, std::int32_t displayWidth,
              std::int32_t displayHeight, float zoom);

    std::uint32_t GetAreaWidth() const { return m_data->areaWidth; }
    std::uint32_t GetAreaHeight() const { return m_data->areaHeight; }
    std::array<BattleCloud, kCloudCount>& Clouds() { return m_data->clouds; }
    const std::array<BattleCloud, kCloudCount>& Clouds() const { return m_data->clouds; }

private:
    struct SData
    {
        std::array<NK2dLib::CEngineResrcRef, kImageCount> images;
        std::array<BattleCloud, kCloudCount> clouds{};
        std::uint32_t areaWidth = 0;
        std::uint32_t areaHeight = 0;
        std::int32_t lastTime = 0;
    };
    std::unique_ptr<SData> m_data;
};
