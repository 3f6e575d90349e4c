#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"
#include "EngineResrcRef.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// Nine translucent clouds drifting over the large sea chart with the wind. The pattern they start in is the same
// every time; they wrap around 200 units beyond the chart's edges and never take the mouse.
class CSeamapClouds : public NK2dLib::CDrawable
{
public:
    static constexpr int kImages = 6;
    static constexpr int kClouds = 9;

    struct CloudRecord
    {
        std::uint8_t image = 0;
        // Relative to the drawable.
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };

    CSeamapClouds(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CSeamapClouds() override;

    void OnDraw(NK2dLib::CDrawMessage& message) override;
    void OnHitTest(NK2dLib::CHitTestMessage& message) override;

    // Loads the six images (each replacing the one held) and scatters the clouds over the area.
    void Init(std::uint32_t width, std::uint32_t height);
    // The time is kept, not used: the motion is by frame.
    void Move(std::uint32_t time, float windX, float windY, std::int32_t speed);
    // Moves again with the wind and speed of the last Move.
    void Update(std::uint32_t time);

    const CloudRecord& GetCloud(int index) const { return m_block->clouds[static_cast<std::size_t>(index)]; }
    CBaseResrc* GetImage(int index) const { return m_block->images[static_cast<std::size_t>(index)].Get(); }
    std::uint32_t GetAreaWidth() const { return m_block->width; }
    std::uint32_t GetAreaHeight() const { return m_block->height; }

protected:
    CloudRecord& EditCloud(int index) { return m_block->clouds[static_cast<std::size_t>(index)]; }

private:
    struct SBlock
    {
        std::array<NK2dLib::CEngineResrcRef, kImages> images;
        std::array<CloudRecord, kClouds> clouds;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t time = 0;
        float windX = 0.0f;
        float windY = 0.0f;
        std::int32_t speed = 0;
    };

    std::unique_ptr<SBlock> m_block;
};
