/*
 * Draws one town's marker on the sea chart and turns mouse messages over it into click signals and
 * tooltips. The setters store what they are given, and those that can move something call
 * Relayout, which works out the marker-relative positions that OnDraw and the part tests share.
 * The mouse handlers bring the pointer into marker coordinates, test it against the parts and pack
 * the outcome into the state word, whose two button states choose the pictures. The setters may
 * run in any order, since the positions are worked out again once a valid group is set. The shared
 * icon set is tested for null before each use.
 */
#include "SeekarteStadt.h"

#include "EngineRenderers.h"
#include "Font.h"
#include "GameFonts.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "SeekarteTownIcons.h"
#include "TextFormatting.h"
#include "TownMarkerLayout.h"
#include "WindowManager.h"
#include "platform/win32/Messages.h"

#include <string>

using namespace NK2dLib;

namespace
{
// The name's outline: the text once at each of the eight neighbouring pixels.
constexpr std::int32_t kStadtOutline[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// Tests the picture's whole rectangle, not its transparent pixels. A picture 16 wide standing at x
// 40 takes x from 40 to 56, and an unset picture takes no point.
bool StadtInside(const CScreenPoint& point, const CScreenPoint& at, const SSeekartePicture& picture)
{
    if (!picture.IsSet())
        return false;
    return point.x >= at.x && point.x <= at.x + picture.Width() && point.y >= at.y &&
           point.y <= at.y + picture.Height();
}

// Called from the setters and not from drawing, so a bad value gives one line when it is set
// instead of one each frame.
void StadtRangeLine(const char* what, std::int32_t value)
{
    OutputDebugStringA(("A town marker was given the " + std::string(what) + " " + std::to_string(value) +
                        ", which it shows as none\n")
                           .c_str());
}
} // namespace

// The state word starts as 0x2021: normal (1) for the picture, normal (1 << 5) for the square
// button and 4 << 11 for the flag field, where 4 means no flag. The over and pressed bits start
// clear.
CSeekarteStadt::CSeekarteStadt(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId), m_font(AcquireGameFont(kGameFont16)),
      m_state(static_cast<std::uint32_t>(kNormal) | (static_cast<std::uint32_t>(kNormal) << kButtonStateShift) |
              (4u << kFlagShift))
{
}

CSeekarteStadt::~CSeekarteStadt() = default;

const std::string& CSeekarteStadt::GetClassName() const
{
    // Static because the caller receives a reference, which has to outlive the call.
    static const std::string name = "CSeekarteStadt";
    return name;
}

CFont* CSeekarteStadt::GetFont() const
{
    // Null when the reference holds no CFont. Relayout then measures texts as 0 by 0 and OnDraw
    // leaves them out, while the pictures are still drawn.
    return dynamic_cast<CFont*>(m_font.Get());
}

std::int32_t CSeekarteStadt::ShownGroup() const
{
    return m_group >= 0 && m_group < SeekarteTownIcons::kGroupCount ? m_group : -1;
}

std::int32_t CSeekarteStadt::ShownEvent() const
{
    return m_event >= 0 && m_event < SeekarteTownIcons::kEventCount ? m_event : -1;
}

std::int32_t CSeekarteStadt::ShownSettlers() const
{
    return m_settlers >= 0 && m_settlers < SeekarteTownIcons::kSettlerCount ? m_settlers : -1;
}

const TownMarkerLayout& CSeekarteStadt::Layout() const
{
    // The raw value stays in m_layout for GetLayout; only the lookup falls back to entry 0, so the
    // returned reference is always to a real entry.
    const bool known = m_layout >= 0 && m_layout < static_cast<std::int32_t>(TownMarkerLayout::kLayouts.size());
    return TownMarkerLayout::kLayouts[known ? static_cast<std::size_t>(m_layout) : 0];
}

void CSeekarteStadt::SetLayout(std::int32_t layout)
{
    m_layout = layout;
    if (layout < 0 || layout >= static_cast<std::int32_t>(TownMarkerLayout::kLayouts.size()))
        StadtRangeLine("layout", layout);
    Relayout();
}

void CSeekarteStadt::SetName(const std::u16string& name)
{
    m_name = name;
    // While no valid group is set this changes nothing, and the name is measured when SetGroup
    // brings one.
    Relayout();
}

std::int32_t CSeekarteStadt::SetGroup(std::int32_t group)
{
    const std::int32_t old = m_group;
    m_group = group;
    // ShownGroup reads m_group, so the new value must be stored first. -1 is the regular way to
    // say none and gives no line; a 9 is kept, reported and then treated like -1.
    if (group != -1 && ShownGroup() == -1)
        StadtRangeLine("group", group);
    // The group decides which picture is centred, so the positions need working out only when it
    // changes.
    if (group != old)
        Relayout();
    return old;
}

void CSeekarteStadt::SetEvent(std::int32_t event)
{
    // No re-layout is needed here or in SetSettlers: these icons stand at fixed points of the
    // layout, whatever their value.
    m_event = event;
    if (event != -1 && ShownEvent() == -1)
        StadtRangeLine("event", event);
}

void CSeekarteStadt::SetSettlers(std::int32_t settlers)
{
    m_settlers = settlers;
    if (settlers != -1 && ShownSettlers() == -1)
        StadtRangeLine("settler state", settlers);
}

void CSeekarteStadt::SetNumber(std::uint8_t number)
{
    m_number = number;
    // to_string takes the byte as an integer, so 7 gives the digit "7" and not the character with
    // code 7. The digits are plain ASCII and widen to UTF-16 one for one.
    const std::string text = std::to_string(number);
    m_numberText.assign(text.begin(), text.end());
    m_numberShown = number;
    // A new number of another width would otherwise stand off the button's centre until the next re-layout.
    Relayout();
}

void CSeekarteStadt::SetNameHighlight(bool highlight)
{
    SetBit(kNameHighlight, highlight);
}

void CSeekarteStadt::SetNationFlag(std::uint32_t flag)
{
    // Only the low three bits are kept, so that the value cannot spill past its field: 9 would be
    // stored as 1. The re-layout is needed because the flag's position is worked out only while a
    // flag is shown.
    m_state = (m_state & ~kFlagMask) | ((flag & 0x7u) << kFlagShift);
    Relayout();
}

CScreenPoint CSeekarteStadt::GetPictureCentre()
{
    return CScreenPoint(TownMarkerLayout::kPictureCentreX, TownMarkerLayout::kPictureCentreY);
}

// Turns the layout's centre points into top-left corners, using the measured sizes. Without a
// valid group the old positions stay. Without the icon set the picture keeps its position and the
// button counts as 0 by 0, so the set has to exist by the last re-layout for the marker to stand
// right.
void CSeekarteStadt::Relayout()
{
    const std::int32_t group = ShownGroup();
    if (group == -1)
        return;
    const TownMarkerLayout& layout = Layout();
    if (g_pSeekarteTownIcons)
    {
        // The size is that of the picture for the present state; a later change of state alone
        // does not centre it again.
        const SSeekartePicture& picture = g_pSeekarteTownIcons->TownPicture(group, GetPictureState());
        m_picturePosition = CScreenPoint(TownMarkerLayout::kPictureCentreX - picture.Width() / 2,
                                         TownMarkerLayout::kPictureCentreY - picture.Height() / 2);
    }
    CFont* font = GetFont();
    const std::int32_t nameWidth = font ? font->GetTextWidth(g_pRenderer2D, m_name.c_str()) : 0;
    const std::int32_t nameHeight = font ? font->GetTextHeight(g_pRenderer2D, m_name.c_str()) : 0;
    m_namePosition = CScreenPoint(layout.nameCentre.x - nameWidth / 2, layout.nameCentre.y - nameHeight / 2);
    // The flag starts 5 pixels right of the name and higher than it. With the name centred on
    // (100, 50) and measuring 60 by 12, the name stands at (70, 44) and the flag at (135, 34).
    if (GetNationFlag() < 4)
        m_flagPosition = CScreenPoint(m_namePosition.x + nameWidth + 5, layout.nameCentre.y - nameHeight - 4);
    const std::int32_t numberWidth = font ? font->GetTextWidth(g_pRenderer2D, m_numberText.c_str()) : 0;
    const std::int32_t numberHeight = font ? font->GetTextHeight(g_pRenderer2D, m_numberText.c_str()) : 0;
    std::int32_t buttonWidth = 0;
    std::int32_t buttonHeight = 0;
    if (g_pSeekarteTownIcons)
    {
        buttonWidth = g_pSeekarteTownIcons->SquareButton(kNormal).Width();
        buttonHeight = g_pSeekarteTownIcons->SquareButton(kNormal).Height();
    }
    // Half the spare room goes before the text: a number 8 wide on a button 20 wide starts 6
    // pixels in.
    m_numberPosition = CScreenPoint(layout.squareButton.x + (buttonWidth - numberWidth) / 2,
                                    layout.squareButton.y + (buttonHeight - numberHeight) / 2);
}

void CSeekarteStadt::SetPictureState(std::int32_t state)
{
    // The value is not masked, so it must be one of the four button states, 0 to 3; a 4 would set
    // kOverPicture.
    m_state = (m_state & ~kPictureStateMask) | static_cast<std::uint32_t>(state);
}

void CSeekarteStadt::SetButtonState(std::int32_t state)
{
    // Here too the state must be 0 to 3, or it would run into kOverButton just above the field.
    m_state = (m_state & ~kButtonStateMask) | (static_cast<std::uint32_t>(state) << kButtonStateShift);
}

void CSeekarteStadt::SetBit(std::uint32_t bit, bool on)
{
    m_state = on ? (m_state | bit) : (m_state & ~bit);
}

bool CSeekarteStadt::IsOverPicture(const CScreenPoint& point) const
{
    const std::int32_t group = ShownGroup();
    if (group == -1 || !g_pSeekarteTownIcons)
        return false;
    return StadtInside(point, m_picturePosition, g_pSeekarteTownIcons->TownPicture(group, GetPictureState()));
}

bool CSeekarteStadt::IsOverButton(const CScreenPoint& point) const
{
    // The button exists only while the number is not 0 and the group is valid, so a hidden button
    // cannot take the pointer.
    if (!m_numberShown || ShownGroup() == -1 || !g_pSeekarteTownIcons)
        return false;
    return StadtInside(point, Layout().squareButton, g_pSeekarteTownIcons->SquareButton(GetButtonState()));
}

bool CSeekarteStadt::IsOverWare(const CScreenPoint& point) const
{
    if (!IsWareShown() || !g_pSeekarteTownIcons)
        return false;
    return StadtInside(point, Layout().ware, g_pSeekarteTownIcons->Ware(m_ware));
}

bool CSeekarteStadt::IsOverSettlers(const CScreenPoint& point) const
{
    const std::int32_t settlers = ShownSettlers();
    if (settlers == -1 || !g_pSeekarteTownIcons)
        return false;
    return StadtInside(point, Layout().settlers, g_pSeekarteTownIcons->Settlers(settlers));
}

bool CSeekarteStadt::IsOverEvent(const CScreenPoint& point) const
{
    const std::int32_t event = ShownEvent();
    if (event == -1 || !g_pSeekarteTownIcons)
        return false;
    return StadtInside(point, Layout().event, g_pSeekarteTownIcons->Event(event));
}

void CSeekarteStadt::OnHitTest(CHitTestMessage& message)
{
    const CScreenPoint& point = message.GetPoint();
    // The point is used as it comes, so it must already be relative to the marker. Between the
    // parts the marker reports no hit, and the name and the flag are not among the parts tested.
    if (IsOverPicture(point) || IsOverButton(point) || IsOverWare(point) || IsOverSettlers(point) || IsOverEvent(point))
        message.hit = 1;
}

CScreenPoint CSeekarteStadt::LocalPoint(const CMessage& message) const
{
    CScreenPoint point(0, 0);
    if (const auto* mouse = dynamic_cast<const CMouseMessage*>(&message))
        point = CScreenPoint(mouse->GetX(), mouse->GetY());
    else if (g_pWindowManager)
        point = g_pWindowManager->GetMousePosition();
    // The marker's own corner is carried to the screen and subtracted: with the marker at (300,
    // 200), a pointer at (310, 220) becomes (10, 20).
    CScreenPoint origin(0, 0);
    LocalToScreen(origin);
    return CScreenPoint(point.x - origin.x, point.y - origin.y);
}

void CSeekarteStadt::UpdateHoveredPart(const CScreenPoint& point)
{
    // Parts may overlap, and the last match wins: settlers before ware, event, button and picture.
    // A point on both the picture and the ware icon therefore asks for the ware's tooltip.
    std::int32_t part = kPartNone;
    if (IsOverPicture(point))
        part = kPartPicture;
    if (IsOverButton(point))
        part = kPartButton;
    if (IsOverEvent(point))
        part = kPartEvent;
    if (IsOverWare(point))
        part = kPartWare;
    if (IsOverSettlers(point))
        part = kPartSettlers;
    // This runs on every mouse move, so the tooltip is refreshed only when the part changes.
    if (part == m_hoveredPart)
        return;
    m_hoveredPart = part;
    if (g_pWindowManager)
        g_pWindowManager->RefreshTooltip();
}

void CSeekarteStadt::OnMouseEnter(CMessage& message)
{
    const CScreenPoint point = LocalPoint(message);
    SetBit(kMouseInside, true);
    if (IsOverPicture(point))
    {
        // The bit is recorded even while the marker is disabled, and only the visible state waits
        // for IsEnabled; OnEnable later reads the bits to choose the right picture.
        SetBit(kOverPicture, true);
        if (IsEnabled())
            SetPictureState(kHover);
    }
    if (IsOverButton(point))
    {
        SetBit(kOverButton, true);
        if (IsEnabled())
            SetButtonState(kHover);
    }
}

void CSeekarteStadt::OnMouseMove(CMouseMessage& message)
{
    const CScreenPoint point = LocalPoint(message);
    const bool overPicture = IsOverPicture(point);
    SetBit(kOverPicture, overPicture);
    // The pressed bit outlives leaving the part: press, drag off and the picture turns normal,
    // drag back and it shows pressed again.
    if (IsEnabled())
        SetPictureState(overPicture ? ((m_state & kPicturePressed) ? kPressed : kHover) : kNormal);
    const bool overButton = IsOverButton(point);
    SetBit(kOverButton, overButton);
    if (IsEnabled())
        SetButtonState(overButton ? ((m_state & kButtonPressed) ? kPressed : kHover) : kNormal);
    UpdateHoveredPart(point);
}

void CSeekarteStadt::OnMouseDown(CMouseMessage& message)
{
    const CScreenPoint point = LocalPoint(message);
    const bool overPicture = IsOverPicture(point);
    // Written on each press, so a press elsewhere clears a mark left from before. Which mouse
    // button went down is not asked until the release.
    SetBit(kPicturePressed, overPicture);
    if (overPicture && IsEnabled())
        SetPictureState(kPressed);
    const bool overButton = IsOverButton(point);
    SetBit(kButtonPressed, overButton);
    if (overButton && IsEnabled())
        SetButtonState(kPressed);
}

void CSeekarteStadt::OnMouseUp(CMouseMessage& message)
{
    if (!IsEnabled())
        return;
    const CScreenPoint point = LocalPoint(message);
    const bool overPicture = IsOverPicture(point);
    const bool overButton = IsOverButton(point);
    const std::int32_t group = ShownGroup();
    // Groups 5 and 8 are the undiscovered towns, whose picture gives no click.
    const bool clickable = group != -1 && group != 5 && group != 8;
    const std::uint32_t buttons = message.GetButtons();
    const bool left = (buttons & CWindowManager::kLeftButton) != 0;
    const bool right = (buttons & CWindowManager::kRightButton) != 0;
    // A click needs both the press and the release on the same part. Both results are taken now
    // because the pressed bits they read are cleared below.
    const bool pictureClick = clickable && (m_state & kPicturePressed) && overPicture;
    const bool buttonClick = (m_state & kButtonPressed) && overButton && left;
    SetPictureState(overPicture ? kHover : kNormal);
    SetButtonState(overButton ? kHover : kNormal);
    SetBit(kPicturePressed, false);
    SetBit(kButtonPressed, false);
    // The states are settled before any slot runs: a slot may well remove the marker.
    if (pictureClick && left)
        leftClicked.emit();
    else if (pictureClick && right)
        rightClicked.emit();
    if (buttonClick)
        buttonClicked.emit();
}

// The pressed bits are left alone, so a held press that comes back shows as pressed on the next
// move.
void CSeekarteStadt::OnMouseLeave(CMessage&)
{
    if (IsEnabled())
    {
        SetPictureState(kNormal);
        SetButtonState(kNormal);
    }
    SetBit(kOverPicture, false);
    SetBit(kOverButton, false);
    SetBit(kMouseInside, false);
}

void CSeekarteStadt::OnEnable(CMessage& message)
{
    CDrawable::OnEnable(message);
    // Pressed goes before hover and hover before normal, as in OnMouseMove, so the marker comes
    // back in step with the pointer without waiting for a move.
    SetPictureState((m_state & kPicturePressed) ? kPressed : (m_state & kOverPicture) ? kHover : kNormal);
    SetButtonState((m_state & kButtonPressed) ? kPressed : (m_state & kOverButton) ? kHover : kNormal);
}

void CSeekarteStadt::OnDisable(CMessage& message)
{
    CDrawable::OnDisable(message);
    // Only the two states are overwritten; the over and pressed bits stay for OnEnable.
    SetPictureState(kDisabled);
    SetButtonState(kDisabled);
}

void CSeekarteStadt::OnTooltipQuery(CTooltipMessage& message)
{
    std::int32_t id = -1;
    switch (m_hoveredPart)
    {
    case kPartEvent:
        id = GetIndexedTextId6800(ShownEvent());
        break;
    case kPartSettlers:
        id = GetBinaryTextId(ShownSettlers());
        break;
    case kPartWare:
        // The ware can have been taken away since the pointer came over it, so it is tested again
        // before its text is asked for.
        id = IsWareShown() ? GetTextId6782(m_ware) : -1;
        break;
    default:
        CDrawable::OnTooltipQuery(message);
        return;
    }
    // No text for the icon: result 0 says so and leaves the string fields untouched.
    if (id < 0)
    {
        message.SetResult(0);
        return;
    }
    message.SetResult(1);
    message.stringId = static_cast<std::uint32_t>(id);
    message.lookUp = 1;
}

void CSeekarteStadt::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    const std::int32_t group = ShownGroup();
    // An undiscovered town, group 5 or 8, shows nothing of its own, neither name nor icons.
    if (!renderer || !g_pSeekarteTownIcons || group == -1 || group == 5 || group == 8)
        return;
    const SeekarteTownIcons& icons = *g_pSeekarteTownIcons;
    const TownMarkerLayout& layout = Layout();
    // The pictures need this origin added to their positions; the font is handed the context and
    // gets marker-relative points.
    const std::int32_t x = context->GetOrigin().x;
    const std::int32_t y = context->GetOrigin().y;

    renderer->SetColor(0xFFFFFFFFu);
    icons.TownPicture(group, GetPictureState()).Draw(renderer, x + m_picturePosition.x, y + m_picturePosition.y);

    // The positions are the texts' top-left corners; the font draws from its baseline below them.
    CFont* font = GetFont();
    // The eight outline copies go first so that the name itself lies on top of them.
    if (font)
    {
        for (const auto& offset : kStadtOutline)
            font->DrawText(*context, m_name.c_str(),
                           CScreenPoint(m_namePosition.x + offset[0], m_namePosition.y + offset[1]), kOutlineColour,
                           true);
        font->DrawText(*context, m_name.c_str(), m_namePosition,
                       (m_state & kNameHighlight) ? kHighlightedNameColour : kNameColour, true);
    }

    // White is set again so that the flag and the button do not depend on the colour the text
    // drawing leaves behind.
    renderer->SetColor(0xFFFFFFFFu);
    if (GetNationFlag() < 4)
        icons.Flag(static_cast<std::int32_t>(GetNationFlag()))
            .Draw(renderer, x + m_flagPosition.x, y + m_flagPosition.y);

    if (m_numberShown)
    {
        icons.SquareButton(GetButtonState()).Draw(renderer, x + layout.squareButton.x, y + layout.squareButton.y);
        if (font)
        {
            // The half-transparent shadow, one pixel right and down, must come before the number
            // that covers it.
            font->DrawText(*context, m_numberText.c_str(), CScreenPoint(m_numberPosition.x + 1, m_numberPosition.y + 1),
                           kNumberShadowColour, true);
            font->DrawText(*context, m_numberText.c_str(), m_numberPosition, kNumberColour, true);
        }
    }

    // Later icons cover earlier ones where they meet, with the mission marker on top.
    renderer->SetColor(0xFFFFFFFFu);
    if (IsWareShown())
        icons.Ware(m_ware).Draw(renderer, x + layout.ware.x, y + layout.ware.y);
    if (const std::int32_t settlers = ShownSettlers(); settlers != -1)
        icons.Settlers(settlers).Draw(renderer, x + layout.settlers.x, y + layout.settlers.y);
    if (const std::int32_t event = ShownEvent(); event != -1)
        icons.Event(event).Draw(renderer, x + layout.event.x, y + layout.event.y);
    if (m_mission)
        icons.MissionMarker().Draw(renderer, x + layout.missionMarker.x, y + layout.missionMarker.y);
}
