#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"
#include "EngineResrcRef.h"

#include <array>
#include <cstdint>
#include <string>

class CNachricht;

// One treasure map of the log book: 3 x 3 pieces of 110 pixels cut from the sea chart and toned sepia, the pieces
// found with their edges (or the whole map in a frame), and a cross on the treasure once its piece is known.
class CTreasureMap : public NK2dLib::CDrawable
{
public:
    static constexpr std::uint16_t kNoMessage = 65535;
    static constexpr std::int32_t kPiece = 110;
    static constexpr std::int32_t kWindow = 330;
    static constexpr std::int32_t kTile = 256;
    static constexpr std::int32_t kCanvas = 768;
    static constexpr std::int32_t kChartWidth = 9728;
    static constexpr std::int32_t kChartHeight = 7680;
    static constexpr std::int32_t kTileColumns = 38;
    static constexpr std::int32_t kTileRows = 30;

    // Where a message's map lies on the chart.
    struct SPlacement
    {
        bool valid = false;
        std::uint16_t type = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
        // Of a point map: where the position lies from the window's centre.
        std::int32_t dx = 0;
        std::int32_t dy = 0;
        // Of a marker map: the pieces found and the marker's piece, -1 when it has none yet.
        std::uint16_t mask = 0;
        std::int32_t piece = -1;
    };

    CTreasureMap(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CTreasureMap() override;

    const std::string& GetClassName() const override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;
    // The six pictures.
    void OnCreate(NK2dLib::CCreateMessage& message) override;

    // Builds the toned chart of the message's window into the shared picture "SMap"; 65535 clears the widget.
    void SetMessage(std::uint16_t index);

    std::uint16_t GetMessage() const { return m_message; }
    std::int16_t GetWindowOffsetX() const { return m_offsetX; }
    std::int16_t GetWindowOffsetY() const { return m_offsetY; }
    CBaseResrc* GetMapPicture() const { return m_map.Get(); }

    // The placement of the log book's message; invalid for other types and for markers without a map.
    static SPlacement Place(std::uint16_t index);
    // The sepia tone of one BGRA pixel in place; the fourth byte stays.
    static void Tone(std::uint8_t* pixel);

private:
    void DrawPiece(NK2dLib::CRenderData& context, std::int32_t piece, std::uint16_t mask) const;
    void DrawFrame(NK2dLib::CRenderData& context) const;

    std::uint16_t m_message = kNoMessage;
    NK2dLib::CEngineResrcRef m_cross;
    NK2dLib::CEngineResrcRef m_background;
    NK2dLib::CEngineResrcRef m_top;
    NK2dLib::CEngineResrcRef m_bottom;
    NK2dLib::CEngineResrcRef m_left;
    NK2dLib::CEngineResrcRef m_right;
    NK2dLib::CEngineResrcRef m_map;
    std::int16_t m_offsetX = 0;
    std::int16_t m_offsetY = 0;
};
