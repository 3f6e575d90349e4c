#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Animation.h"
#include "Drawable.h"
#include "ScreenPoint.h"
#include "SeekartePicture.h"
#include "SigC.h"

#include <cstdint>
#include <string>

// The marker of one convoy on the large sea chart: the ship picture by type and colour, the owner's flag, the
// ship-type icon, the pulsing arrow that shows the player where the convoy is, and the highlight of the selected
// convoy. Its alpha fades it as a whole; only a fully opaque marker takes clicks. The ship pictures come from the
// shared convoy icon set; without the set it draws no ship.
class CSeekarteSchiff : public NK2dLib::CDrawable
{
public:
    static constexpr const char* kArrowFile = "scripts/seekarte/Seekarte_Pfeil.anim";
    static constexpr std::int32_t kFlagCount = 9;
    static constexpr std::int32_t kIconCount = 10;
    static constexpr std::uint32_t kOpaque = 0xFF000000u;
    static constexpr std::uint32_t kHighlightColour = 0x46FFFFFFu;
    // Hit-test part codes.
    static constexpr std::int32_t kPartNone = 0;
    static constexpr std::int32_t kPartPicture = 1;
    static constexpr std::int32_t kPartFlag = 2;
    static constexpr std::int32_t kPartArrow = 3;
    static constexpr std::int32_t kPartIcon = 4;

    CSeekarteSchiff(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CSeekarteSchiff() override;

    const std::string& GetClassName() const override;
    void OnMouseMove(NK2dLib::CMouseMessage& message) override;
    void OnMouseUp(NK2dLib::CMouseMessage& message) override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;
    void OnCreate(NK2dLib::CCreateMessage& message) override;
    void OnHitTest(NK2dLib::CHitTestMessage& message) override;

    SigC::Connection ConnectLeftClicked(const SigC::Slot0<void>& slot) { return leftClicked.connect(slot); }
    SigC::Connection ConnectRightClicked(const SigC::Slot0<void>& slot) { return rightClicked.connect(slot); }

    // 0 to 13; another type changes nothing.
    void SetShipType(std::int32_t type);
    // 0 to 31 pick the colour; another index is kept and shows colour 0.
    void SetColourIndex(std::int32_t colour);
    void SetArrowShown(bool shown);
    // 0 to 8 pick a flag; another kind is kept, keeps the old picture and shows no flag.
    void SetFlag(std::int32_t kind);
    void SetMarkerValue(std::int32_t value) { m_markerValue = value; }
    // 1 to 10 pick an icon, a higher number shows icon 10; 0 and below show none.
    void SetShipIcon(std::int32_t icon);
    void SetAlpha(std::uint32_t alpha) { m_colour = (alpha & 0xFFu) << 24; }
    void SetSelected(bool selected) { m_selected = selected ? 1 : 0; }
    // The ship picture's centre relative to the marker; (0, 0) for a type outside the table.
    void GetShipCentre(NK2dLib::CScreenPoint& point) const;
    bool IsHit(const NK2dLib::CScreenPoint& point) const { return HitPart(point) != kPartNone; }
    // The part under the point relative to the marker; the first of arrow, flag, icon and picture that holds it.
    std::int32_t HitPart(const NK2dLib::CScreenPoint& point) const;

    std::uint32_t GetColour() const { return m_colour; }
    std::int32_t GetShipType() const { return m_shipType; }
    std::int32_t GetColourIndex() const { return m_colourIndex; }
    std::int32_t GetFlag() const { return m_flagKind; }
    std::int32_t GetShipIcon() const { return m_iconNumber; }
    std::int32_t GetMarkerValue() const { return m_markerValue; }
    bool IsArrowShown() const { return m_arrowShown != 0; }
    bool IsSelected() const { return m_selected != 0; }
    const SSeekartePicture& GetFlagPicture() const { return m_flag; }
    const SSeekartePicture& GetIconPicture() const { return m_icon; }
    NK2dLib::CAnimation& GetArrow() { return m_arrow; }
    const NK2dLib::CScreenPoint& GetArrowPosition() const { return m_arrowPosition; }
    const NK2dLib::CScreenPoint& GetFlagPosition() const { return m_flagPosition; }
    const NK2dLib::CScreenPoint& GetPicturePosition() const { return m_picturePosition; }
    const NK2dLib::CScreenPoint& GetIconPosition() const { return m_iconPosition; }

    // Whether the open large sea chart asks for the selection in the convoy's own colour.
    static bool IsColourHighlightShown();

    SigC::Signal0<void> leftClicked;
    SigC::Signal0<void> rightClicked;

protected:
    // The setters keep the type inside the table; the drawing and the centre check it all the same.
    std::int32_t m_shipType = 0;

private:
    bool IsTypeValid() const { return m_shipType >= 0 && m_shipType < 14; }
    bool IsFlagShown() const { return m_flagKind >= 0 && m_flagKind < kFlagCount; }
    std::int32_t ShownColour() const { return m_colourIndex >= 0 && m_colourIndex < 32 ? m_colourIndex : 0; }
    std::uint32_t Tint() const { return m_colour | 0x00FFFFFFu; }
    void Relayout();

    std::uint32_t m_colour = kOpaque;
    NK2dLib::CAnimation m_arrow;
    NK2dLib::CScreenRect m_arrowFrame;
    std::uint8_t m_arrowShown = 0;
    std::int32_t m_flagKind = -1;
    SSeekartePicture m_flag;
    // Every flag kind is laid out by the England flag's size.
    SSeekartePicture m_englandFlag;
    std::int32_t m_markerValue = 0;
    std::int32_t m_colourIndex = 0;
    std::int32_t m_iconNumber = 1;
    SSeekartePicture m_icon;
    std::uint8_t m_selected = 0;
    NK2dLib::CScreenPoint m_arrowPosition;
    NK2dLib::CScreenPoint m_flagPosition;
    NK2dLib::CScreenPoint m_picturePosition;
    NK2dLib::CScreenPoint m_iconPosition;
};
