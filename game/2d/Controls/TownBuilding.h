#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Button.h"
#include "ScreenPoint.h"
#include "SigC.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace NK2dLib
{
class CAnimation;
}

// A building of the town picture: a library button that takes the mouse only where its mask picture is not
// transparent, draws the animation of its state, and up to two more animations the town view gives it, always or
// only while the pointer is over it.
class CTownBuilding : public NK2dLib::CButton
{
public:
    static constexpr int kExtraAnimationCount = 2;

    CTownBuilding(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CTownBuilding() override;

    const std::string& GetClassName() const override;
    // The button's leave, then MouseLeft.
    void OnMouseLeave(NK2dLib::CMessage& message) override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;
    void OnHitTest(NK2dLib::CHitTestMessage& message) override;

    // The mask becomes a copy of the named part of the part maps, in place of the one before. Where the part
    // reaches past its page the mask stays transparent; a page held as a texture has no pixels to copy, and a part
    // larger than its page is no outline: both leave the building without a mask. A name the part maps lack throws
    // CPartMapperException and changes nothing.
    void SetHitMask(const char* partName);
    // Index 0 or 1; the animation stays its owner's. Other indexes change nothing.
    void SetExtraAnimation(std::int32_t index, NK2dLib::CAnimation* animation, const NK2dLib::CScreenPoint& offset,
                           bool always);

    bool HasMask() const { return m_mask != nullptr; }
    const NK2dLib::CScreenPoint& GetMaskSize() const { return m_maskSize; }
    // The mask pixel's BGRA bytes; the point must lie inside the mask.
    std::uint32_t GetMaskPixel(std::int32_t x, std::int32_t y) const;
    NK2dLib::CAnimation* GetExtraAnimation(int index) const;
    // (0, 0) and false for an index outside 0 and 1.
    NK2dLib::CScreenPoint GetExtraOffset(int index) const;
    bool IsExtraAlways(int index) const;

    SigC::Signal0<void> MouseLeft;

private:
    struct SExtraAnimation
    {
        NK2dLib::CAnimation* animation = nullptr;
        NK2dLib::CScreenPoint offset;
        std::uint8_t always = 0;
    };

    float m_maskScaleX = 1.0f;
    float m_maskScaleY = 1.0f;
    std::unique_ptr<std::uint8_t[]> m_mask;
    NK2dLib::CScreenPoint m_maskSize;
    std::array<SExtraAnimation, kExtraAnimationCount> m_extraAnimations{};
};
