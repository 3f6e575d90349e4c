#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"
#include "EngineResrcRef.h"
#include "ResourceRef.h"
#include "ScreenPoint.h"
#include "ScreenRect.h"

#include <cstdint>
#include <string>

// The experience bar of the side minimap: the bar filled as far as the value stands in its range, a bubble on
// the end of the filling, and a flash that pulses over the bar four times when the value changes.
class CXPBar : public NK2dLib::CDrawable
{
public:
    // Flash flags: bit 0 flashing, bit 1 falling, bits 2 to 7 the half-pulses done.
    static constexpr std::uint8_t kFlashing = 1;
    static constexpr std::uint8_t kFalling = 2;
    static constexpr int kFlashTurns = 7;

    // Throws CPartMapperException when the part map lacks one of the three parts, and the engine's exception when
    // the flash image is missing.
    CXPBar(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CXPBar() override;

    void OnDraw(NK2dLib::CDrawMessage& message) override;
    // The flash's step by the frame time.
    void OnDrawEnd(NK2dLib::CDrawMessage& message) override;
    void OnCreate(NK2dLib::CCreateMessage& message) override;

    // The smaller is the minimum; the value is clamped into the range without a flash.
    void SetRange(std::int32_t a, std::int32_t b);
    // A value outside the range is clamped to it without a flash; a new one inside it flashes. The value taken.
    std::int32_t SetValue(std::int32_t value);
    void StartFlash();

    std::int32_t GetValue() const { return m_value; }
    std::int32_t GetMinimum() const { return m_minimum; }
    std::int32_t GetMaximum() const { return m_maximum; }
    const NK2dLib::CScreenPoint& GetBubblePosition() const { return m_bubblePosition; }
    const NK2dLib::CScreenRect& GetFillRect() const { return m_fillRect; }
    std::uint8_t GetFlashFlags() const { return m_flashFlags; }
    std::int16_t GetFlashAlpha() const { return m_flashAlpha; }

private:
    void Layout();

    NK2dLib::CResourceRef m_bubblePage;
    std::int32_t m_bubblePart = 0;
    NK2dLib::CResourceRef m_backgroundPage;
    std::int32_t m_backgroundPart = 0;
    NK2dLib::CResourceRef m_barPage;
    std::int32_t m_barPart = 0;
    NK2dLib::CEngineResrcRef m_flash;
    std::int32_t m_value = 0;
    std::int32_t m_minimum = 0;
    std::int32_t m_maximum = 0;
    NK2dLib::CScreenPoint m_bubblePosition;
    NK2dLib::CScreenRect m_fillRect;
    NK2dLib::CScreenPoint m_barOffset;
    NK2dLib::CScreenPoint m_backgroundOffset;
    std::uint8_t m_flashFlags = 0;
    std::int16_t m_flashAlpha = 0;
};
