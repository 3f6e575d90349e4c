#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"
#include "ResourceRef.h"
#include "ScreenPoint.h"
#include "SigC.h"
#include "TextIds.h"

#include <array>
#include <cstdint>
#include <string>

// One ship of a ship list: a background that follows hover and selection, the picture of the ship's type, the
// condition bar (green, red from the top for what is missing) and a column of cannonballs rating the armament.
class CSchiffListeSchiff : public NK2dLib::CDrawable
{
public:
    static constexpr std::int32_t kShipTypeCount = 14;
    static constexpr std::int32_t kWidth = 116;
    static constexpr std::int32_t kHeight = 42;
    // The tooltip of a ship type is this text plus the type.
    static constexpr std::uint32_t kTooltipText = NTextIds::ShipTypeTooltips;
    // The state bar, relative to the entry's corner.
    static constexpr std::int32_t kBarLeft = 101;
    static constexpr std::int32_t kBarTop = 7;
    static constexpr std::int32_t kBarWidth = 10;
    static constexpr std::int32_t kBarHeight = 31;

    // Throws CPartMapperException when the part map lacks one of the pictures.
    CSchiffListeSchiff(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CSchiffListeSchiff() override;

    const std::string& GetClassName() const override;
    // The drawable's copy, then everything of the entry but hover and selection.
    void CopyTo(NK2dLib::CDrawable* other) override;
    // A release with the left button raises Clicked.
    void OnMouseUp(NK2dLib::CMouseMessage& message) override;
    void OnMouseEnter(NK2dLib::CMessage& message) override;
    void OnMouseLeave(NK2dLib::CMessage& message) override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;
    void OnCreate(NK2dLib::CCreateMessage& message) override;

    // The picture and tooltip of a ship type 0 to 13; another type changes nothing.
    void SetShip(std::int32_t type);
    // The condition in percent; the red share is worked out from it.
    void SetBarValue(std::int32_t value);
    // The number of cannonballs drawn.
    void SetInfoValue(std::int32_t count) { m_cannonballs = count; }
    void SetSelected(bool selected) { m_selected = selected ? 1 : 0; }
    void SetHover(bool hover) { m_hover = hover ? 1 : 0; }

    NK2dLib::CResource* GetShipPage() const { return m_shipPage.Get(); }
    std::int32_t GetShipPart() const { return m_shipPart; }
    const NK2dLib::CScreenPoint& GetPicturePosition() const { return m_picturePosition; }
    bool IsLayoutPending() const { return m_layoutPending != 0; }
    std::int32_t GetInfoValue() const { return m_cannonballs; }
    std::int32_t GetBarValue() const { return m_barValue; }
    std::int32_t GetBarMaximum() const { return m_barMaximum; }
    std::int32_t GetRedLength() const { return m_redLength; }
    bool IsHover() const { return m_hover != 0; }
    bool IsSelected() const { return m_selected != 0; }

    SigC::Signal0<void> Clicked;

private:
    NK2dLib::CResourceRef m_shipPage;
    std::int32_t m_shipPart = 0;
    NK2dLib::CScreenPoint m_picturePosition;
    std::uint8_t m_layoutPending = 1;
    // Normal, hover and pressed.
    std::array<NK2dLib::CResourceRef, 3> m_statePages;
    std::array<std::int32_t, 3> m_stateParts{};
    NK2dLib::CResourceRef m_cannonballPage;
    std::int32_t m_cannonballPart = 0;
    std::int32_t m_cannonballs = 0;
    NK2dLib::CResourceRef m_greenPage;
    std::int32_t m_greenPart = 0;
    NK2dLib::CResourceRef m_redPage;
    std::int32_t m_redPart = 0;
    std::int32_t m_barValue = 100;
    std::int32_t m_barMaximum = 100;
    std::int32_t m_redLength = 0;
    std::uint8_t m_hover = 0;
    std::uint8_t m_selected = 0;
};
