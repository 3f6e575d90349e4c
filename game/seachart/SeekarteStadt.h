#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"
#include "ResourceRef.h"
#include "ScreenPoint.h"
#include "SigC.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
class CFont;
}
struct TownMarkerLayout;

// The marker of one town on the large sea chart: the town picture by size, discovery and colour, the name with
// its outline, the owner's flag beside it, the numbered square button and the ware, settler, event and mission
// icons with their tooltips. The picture and the square button behave as buttons. Its pictures come from the
// shared town icon set; without the set it draws nothing.
class CSeekarteStadt : public NK2dLib::CDrawable
{
public:
    // The state word's fields.
    static constexpr std::uint32_t kPictureStateMask = 0x3;
    static constexpr std::uint32_t kOverPicture = 1u << 2;
    static constexpr std::uint32_t kPicturePressed = 1u << 3;
    static constexpr std::uint32_t kButtonStateShift = 5;
    static constexpr std::uint32_t kButtonStateMask = 0x3u << kButtonStateShift;
    static constexpr std::uint32_t kOverButton = 1u << 7;
    static constexpr std::uint32_t kButtonPressed = 1u << 8;
    static constexpr std::uint32_t kMouseInside = 1u << 9;
    static constexpr std::uint32_t kNameHighlight = 1u << 10;
    static constexpr std::uint32_t kFlagShift = 11;
    static constexpr std::uint32_t kFlagMask = 0x7u << kFlagShift;
    // Button states.
    static constexpr std::int32_t kDisabled = 0;
    static constexpr std::int32_t kNormal = 1;
    static constexpr std::int32_t kHover = 2;
    static constexpr std::int32_t kPressed = 3;
    // Hovered parts.
    static constexpr std::int32_t kPartNone = 0;
    static constexpr std::int32_t kPartPicture = 1;
    static constexpr std::int32_t kPartButton = 2;
    static constexpr std::int32_t kPartEvent = 3;
    static constexpr std::int32_t kPartSettlers = 4;
    static constexpr std::int32_t kPartWare = 5;
    static constexpr std::uint8_t kNoWare = 255;
    // Name colours and the number's.
    static constexpr std::uint32_t kOutlineColour = 0xFF000000u;
    static constexpr std::uint32_t kNameColour = 0xFFE6E628u;
    static constexpr std::uint32_t kHighlightedNameColour = 0xFFFFFFD2u;
    static constexpr std::uint32_t kNumberShadowColour = 0x80FFFFFFu;
    static constexpr std::uint32_t kNumberColour = 0xFF502814u;

    CSeekarteStadt(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CSeekarteStadt() override;

    const std::string& GetClassName() const override;
    void OnMouseMove(NK2dLib::CMouseMessage& message) override;
    void OnMouseDown(NK2dLib::CMouseMessage& message) override;
    void OnMouseUp(NK2dLib::CMouseMessage& message) override;
    void OnMouseEnter(NK2dLib::CMessage& message) override;
    void OnMouseLeave(NK2dLib::CMessage& message) override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;
    void OnEnable(NK2dLib::CMessage& message) override;
    void OnDisable(NK2dLib::CMessage& message) override;
    // The event, settler and ware icons have texts of their own; the rest is the drawable's.
    void OnTooltipQuery(NK2dLib::CTooltipMessage& message) override;
    void OnHitTest(NK2dLib::CHitTestMessage& message) override;

    // 0 to 3; another layout is kept but laid out as layout 0.
    void SetLayout(std::int32_t layout);
    void SetName(const std::u16string& name);
    // Returns the group held before. A group outside 0 to 8 is kept but shows no town.
    std::int32_t SetGroup(std::int32_t group);
    void SetMissionMarker(bool shown) { m_mission = shown ? 1 : 0; }
    bool GetMissionMarker() const { return m_mission != 0; }
    // 0 to 19 are shown, 255 is none.
    void SetWare(std::uint8_t ware) { m_ware = ware; }
    // -1 none, 0 to 5; another event is kept but shows as none.
    void SetEvent(std::int32_t event);
    // -1 none, 0 settlers to be had, 1 settlers wanted; another state is kept but shows as none.
    void SetSettlers(std::int32_t settlers);
    // 0 hides the square button; the number is centred on the button again.
    void SetNumber(std::uint8_t number);
    void SetNameHighlight(bool highlight);
    // The nation 0 to 3 whose flag stands beside the name; 4 to 7 show none.
    void SetNationFlag(std::uint32_t flag);
    static NK2dLib::CScreenPoint GetPictureCentre();

    std::int32_t GetLayout() const { return m_layout; }
    std::int32_t GetGroup() const { return m_group; }
    std::int32_t GetEvent() const { return m_event; }
    std::int32_t GetSettlers() const { return m_settlers; }
    std::uint8_t GetWare() const { return m_ware; }
    std::uint8_t GetNumber() const { return m_number; }
    const std::u16string& GetName() const { return m_name; }
    const std::u16string& GetNumberText() const { return m_numberText; }
    std::uint32_t GetStateWord() const { return m_state; }
    std::int32_t GetPictureState() const { return static_cast<std::int32_t>(m_state & kPictureStateMask); }
    std::int32_t GetButtonState() const
    {
        return static_cast<std::int32_t>((m_state & kButtonStateMask) >> kButtonStateShift);
    }
    std::uint32_t GetNationFlag() const { return (m_state & kFlagMask) >> kFlagShift; }
    std::int32_t GetHoveredPart() const { return m_hoveredPart; }
    const NK2dLib::CScreenPoint& GetPicturePosition() const { return m_picturePosition; }
    const NK2dLib::CScreenPoint& GetNamePosition() const { return m_namePosition; }
    const NK2dLib::CScreenPoint& GetNumberPosition() const { return m_numberPosition; }
    const NK2dLib::CScreenPoint& GetFlagPosition() const { return m_flagPosition; }
    NK2dLib::CFont* GetFont() const;

    // The part tests, for a point relative to the marker; every edge belongs to the part.
    bool IsOverPicture(const NK2dLib::CScreenPoint& point) const;
    bool IsOverButton(const NK2dLib::CScreenPoint& point) const;
    bool IsOverWare(const NK2dLib::CScreenPoint& point) const;
    bool IsOverSettlers(const NK2dLib::CScreenPoint& point) const;
    bool IsOverEvent(const NK2dLib::CScreenPoint& point) const;

    SigC::Signal0<void> leftClicked;
    SigC::Signal0<void> rightClicked;
    SigC::Signal0<void> buttonClicked;

private:
    // What is drawn and tested: a value outside its table counts as none.
    std::int32_t ShownGroup() const;
    std::int32_t ShownEvent() const;
    std::int32_t ShownSettlers() const;
    bool IsWareShown() const { return m_ware < 20; }
    const TownMarkerLayout& Layout() const;
    void Relayout();
    void SetPictureState(std::int32_t state);
    void SetButtonState(std::int32_t state);
    void SetBit(std::uint32_t bit, bool on);
    // The mouse message's point, or the window manager's for an enter or leave without one, relative to the
    // marker.
    NK2dLib::CScreenPoint LocalPoint(const NK2dLib::CMessage& message) const;
    void UpdateHoveredPart(const NK2dLib::CScreenPoint& point);

    NK2dLib::CResourceRef m_font;
    std::int32_t m_layout = 0;
    std::int32_t m_group = -1;
    std::uint8_t m_mission = 0;
    std::uint8_t m_ware = kNoWare;
    std::int32_t m_settlers = -1;
    std::int32_t m_event = -1;
    std::u16string m_name;
    std::uint8_t m_number = 0;
    std::u16string m_numberText;
    std::uint8_t m_numberShown = 0;
    std::int32_t m_hoveredPart = kPartNone;
    std::uint32_t m_state;
    NK2dLib::CScreenPoint m_picturePosition;
    NK2dLib::CScreenPoint m_namePosition;
    NK2dLib::CScreenPoint m_numberPosition;
    NK2dLib::CScreenPoint m_flagPosition;
};
