#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"
#include "ResourceRef.h"
#include "SeekartePicture.h"
#include "SigC.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NK2dLib
{
class CFont;
}

// The sea chart's pop-up list of convoys: a row of 160 x 16 pixels per convoy with its flag, ship icon and name; a
// click that starts and ends on one row reports that row's convoy.
class CSeekarteMiniSelection : public NK2dLib::CDrawable
{
public:
    static constexpr std::int32_t kRowWidth = 160;
    static constexpr std::int32_t kRowHeight = 16;
    static constexpr std::int32_t kFlags = 7;
    static constexpr std::int32_t kShipTypes = 10;
    static constexpr std::uint32_t kBackgroundColour = 0x5a000000u;
    static constexpr std::uint32_t kHoverColour = 0xfffaf399u;
    static constexpr std::uint32_t kTextColour = 0xffdcdcdcu;
    static constexpr std::uint32_t kEdgeColour = 0xff000000u;
    static constexpr std::uint32_t kShadeColour = 0xff808080u;
    // The button codes of rowClicked.
    static constexpr std::uint32_t kLeft = 0;
    static constexpr std::uint32_t kRight = 1;

    struct SRow
    {
        std::u16string caption;
        // 0 to 6 a flag, 7 and above none.
        std::uint8_t flag = 7;
        std::uint16_t convoy = 0;
        // 1 to 10 an icon, others none.
        std::int32_t shipType = 0;
    };

    CSeekarteMiniSelection(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CSeekarteMiniSelection() override;

    const std::string& GetClassName() const override;
    void OnMouseMove(NK2dLib::CMouseMessage& message) override;
    void OnMouseDown(NK2dLib::CMouseMessage& message) override;
    void OnMouseUp(NK2dLib::CMouseMessage& message) override;
    void OnMouseEnter(NK2dLib::CMessage& message) override;
    void OnMouseLeave(NK2dLib::CMessage& message) override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;

    // Deletes every row, forgets the pressed and hover rows and resizes.
    void Clear();
    // 160 x 16 per row.
    void Resize();
    // The row under a screen point, or -1.
    std::int32_t RowAt(std::int32_t x, std::int32_t y) const;

    // The owner fills the rows, then resizes.
    std::vector<std::unique_ptr<SRow>>& GetRows() { return m_rows; }
    std::int32_t GetPressedRow() const { return m_pressedRow; }
    std::int32_t GetHoverRow() const { return m_hoverRow; }
    bool IsMouseInside() const { return m_mouseInside != 0; }
    NK2dLib::CFont* GetFont() const;
    const SSeekartePicture& GetFlag(std::int32_t flag) const { return m_flags[static_cast<std::size_t>(flag)]; }
    const SSeekartePicture& GetShipType(std::int32_t type) const
    {
        return m_shipTypes[static_cast<std::size_t>(type - 1)];
    }

    // (button code, convoy id).
    SigC::Signal2<void, std::uint32_t, std::uint16_t> rowClicked;

private:
    void DrawEdges(CRenderer2D* renderer, std::int32_t x, std::int32_t y, std::uint32_t top, std::uint32_t bottom);

    std::int32_t m_pressedRow = 0;
    std::int32_t m_hoverRow = 0;
    std::uint8_t m_mouseInside = 0;
    std::array<SSeekartePicture, kFlags> m_flags;
    std::array<SSeekartePicture, kShipTypes> m_shipTypes;
    NK2dLib::CResourceRef m_font;
    std::vector<std::unique_ptr<SRow>> m_rows;
};
