/*
 * Maps an integer value in a range onto the position of a thumb along a track, and back again.
 * Input arrives in two ways: through the slider's own mouse, key and wheel handlers, and through
 * FilterMessage, which sees the messages of the thumb and the background because the slider is
 * registered as their filter. Line and page steps change the value and then place the thumb from
 * it, while a drag takes both from the pointer. The geometry has to be refreshed in order, which
 * LayoutElements does: buttons, track, step size, thumb.
 */
#include "Slider.h"

#include "Button.h"
#include "ByteReader.h"
#include "ControlResources.h"
#include "DrawableFactory.h"
#include "ErrorLog.h"
#include "ExceptionResNotAdded.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "ResourceFileNames.h"
#include "Static.h"
#include "VersionedFileException.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace NK2dLib
{
namespace
{
const char kSliderSource[] = "K2d\\Slider.cpp";
constexpr std::uint32_t kSliderKeyLeft = 37;
constexpr std::uint32_t kSliderKeyUp = 38;
constexpr std::uint32_t kSliderKeyRight = 39;
constexpr std::uint32_t kSliderKeyDown = 40;

// Tells whether the filter is already in the element's list, so that callers can add it once
// however often they run. A null list counts as not registered.
bool SliderFilters(const CObject* element, const CObject* filter)
{
    const std::list<CObject*>* filters = element->GetMessageFilters();
    return filters && std::find(filters->begin(), filters->end(), filter) != filters->end();
}
} // namespace

CSlider::CSlider(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
    m_value = Clamped(m_minimum);
}

CSlider::~CSlider()
{
    // The slots bound to these clicks point at this slider, so they are dropped here and a button
    // that outlives it cannot call into a destroyed object.
    m_increaseClick.disconnect();
    m_decreaseClick.disconnect();
}

// Load can fail by returning false or by an exception it does not handle itself. Either way the
// half-built slider is deleted here, and a null file takes the same path as a failed load.
CDrawable* CSlider::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    auto* slider = new CSlider(windowName, parent, -1);
    bool loaded = false;
    try
    {
        loaded = file && slider->Load(*file);
    }
    catch (...)
    {
        delete slider;
        throw;
    }
    if (!loaded)
    {
        DebugPrint(g_pErrorLog, kSliderSource, __LINE__, "(%s): Can't load Slider Properties!\n", windowName.c_str());
        delete slider;
        return nullptr;
    }
    slider->ArrangeElements();
    slider->SetFactoryCreated(true);
    return slider;
}

// Builds a slider with newly created elements instead of stored ones. All four are attempted
// before the check, so the log names each one the factory did not deliver; a single missing one
// discards the slider.
CDrawable* CSlider::CreateInstance(const std::string& windowName, CObject* parent)
{
    auto* slider = new CSlider(windowName, parent, -1);
    const auto make = [&](const char* className, const char* suffix, const char* role) -> CDrawable*
    {
        CDrawable* element =
            g_pDrawableFactory ? g_pDrawableFactory->CreateDrawable(className, windowName + suffix, slider) : nullptr;
        if (!element)
            DebugPrint(g_pErrorLog, kSliderSource, __LINE__, "(%s): Couldn't create Slider Element %s!\n",
                       windowName.c_str(), role);
        return element;
    };
    slider->m_increase = dynamic_cast<CButton*>(make("CButton", "_bin", "IncreaseButton"));
    slider->m_decrease = dynamic_cast<CButton*>(make("CButton", "_bde", "DecreaseButton"));
    slider->m_drag = dynamic_cast<CButton*>(make("CButton", "_bdr", "DragButton"));
    slider->m_background = dynamic_cast<CStatic*>(make("CStatic", "_back", "Background"));
    if (!slider->m_increase || !slider->m_decrease || !slider->m_drag || !slider->m_background)
    {
        delete slider;
        return nullptr;
    }
    slider->ArrangeElements();
    slider->SetFactoryCreated(true);
    return slider;
}

CDrawable* CSlider::CreateWithProperties(const std::string& windowName, CObject* parent, std::int32_t definitionId,
                                         const char* iniFile)
{
    return CreateDrawableWithProperties<CSlider>(windowName, parent, definitionId, iniFile);
}

const std::string& CSlider::GetClassName() const
{
    static const std::string name = "CSlider";
    return name;
}

// Measures the side that runs along the track. The absolute value gives a usable length whichever
// way round the rectangle's edges are.
std::int32_t CSlider::LengthOf(const CDrawable* drawable) const
{
    const CScreenRect& rect = drawable->GetRect();
    return std::abs(IsVertical() ? rect.Height() : rect.Width());
}

// std::clamp requires its lower bound not to exceed the upper one. SetMinimum can raise the
// minimum above the maximum, so the upper bound is lifted to it: with limits of 8 and 5, any value
// becomes 8.
std::int32_t CSlider::Clamped(std::int32_t value) const
{
    return std::clamp(value, m_minimum, std::max(m_minimum, m_maximum));
}

void CSlider::DeleteElements()
{
    delete m_increase;
    delete m_decrease;
    delete m_drag;
    delete m_background;
    m_increase = m_decrease = m_drag = nullptr;
    m_background = nullptr;
}

// Reads one fixed-size record and then the elements, in the order in which the stream holds them.
// A missing or mistyped element does not stop the reading but makes the result false at the end.
bool CSlider::Load(CChunkStream& stream)
{
    if (!CDrawable::Load(stream))
        return false;
    const std::uint32_t version = stream.GetVersion();
    bool complete = true;
    try
    {
        std::uint8_t record[kRecordSize] = {};
        stream.Read(record, kRecordSize);
        CByteReader reader(record, kRecordSize);
        reader.Seek(4);
        const std::int32_t lineForward = reader.I32();
        // A negative minimum in the record is ignored and the present one stays. The maximum is
        // then raised to the minimum if it is lower, so a stored pair of 5 and 3 loads as 5 to 5.
        if (const std::int32_t minimum = reader.I32(); minimum >= 0)
            m_minimum = minimum;
        const std::int32_t maximum = reader.I32();
        m_maximum = maximum < m_minimum ? m_minimum : maximum;
        const std::int32_t steps = reader.I32();
        m_flags = reader.U32();
        // The use of the step count depends on the version. Newer records take it as the backward
        // line step and keep the page steps in their last eight bytes, from offset 536. In older
        // ones it is the page step for both directions and the line steps become 0, so StepForward
        // and StepBack do not move the value.
        if (version >= kStepsVersion)
        {
            m_lineForward = lineForward;
            m_lineBack = steps;
            reader.Seek(536);
            m_pageBack = reader.I32();
            m_pageForward = reader.I32();
        }
        else
        {
            m_lineForward = m_lineBack = 0;
            m_pageBack = m_pageForward = steps;
        }

        const auto read = [&](const char* role) -> CDrawable*
        {
            CDrawable* element = g_pDrawableFactory ? g_pDrawableFactory->CreateFromFile(this, stream) : nullptr;
            if (!element)
            {
                DebugPrint(g_pErrorLog, kSliderSource, __LINE__, "(%s): Couldn't load Slider Element %s!\n",
                           m_windowName.c_str(), role);
                complete = false;
            }
            return element;
        };
        // An element of another class than its role's is not kept in that role.
        const auto button = [&](CDrawable* element) -> CButton*
        {
            auto* typed = dynamic_cast<CButton*>(element);
            if (element && !typed)
            {
                delete element;
                complete = false;
            }
            return typed;
        };
        // Older files hold no background, so one is created; reading it from the stream would
        // consume the increase button's data instead.
        if (version < kBackgroundVersion)
        {
            m_background = dynamic_cast<CStatic*>(
                g_pDrawableFactory ? g_pDrawableFactory->CreateDrawable("CStatic", m_windowName + "_back", this)
                                   : nullptr);
            if (!m_background)
            {
                DebugPrint(g_pErrorLog, kSliderSource, __LINE__, "(%s): Couldn't create Slider Element Background!\n",
                           m_windowName.c_str());
                complete = false;
            }
        }
        else
        {
            CDrawable* element = read("Background");
            m_background = dynamic_cast<CStatic*>(element);
            if (element && !m_background)
            {
                delete element;
                complete = false;
            }
        }
        m_increase = button(read("IncreaseButton"));
        m_decrease = button(read("DecreaseButton"));
        m_drag = button(read("DragButton"));
    }
    catch (const CVersionedFileException&)
    {
        DeleteElements();
        return false;
    }
    m_value = Clamped(m_value);
    return complete;
}

bool CSlider::Save(CChunkStream&)
{
    return true;
}

// Fills the slot only when it is empty, so a button that already exists is kept and the id and
// file are ignored. The slot is a reference to the member, which stays null if no button could be
// made.
CButton* CSlider::EnsureDefinitionButton(CButton*& slot, const char* suffix, std::int32_t id, const std::string& file)
{
    if (!slot)
        slot = dynamic_cast<CButton*>(CButton::CreateWithProperties(m_windowName + suffix, this, id, file.c_str()));
    return slot;
}

// Returns false before changing any property if the file cannot be opened or gives no reader.
// Missing keys take the default named at each lookup.
bool CSlider::LoadProperties(const char* iniFile)
{
    CResourceRef held;
    try
    {
        held = AcquireDefinitionFile(iniFile);
    }
    catch (const CExceptionResNotAdded&)
    {
        DebugPrint(g_pErrorLog, kSliderSource, __LINE__, "(%s): Couldn't open %s\n", m_windowName.c_str(), iniFile);
        return false;
    }
    CIniReader* reader = DefinitionReader(held);
    if (!reader)
        return false;
    char section[32];
    std::snprintf(section, sizeof section, "SLIDER%d", m_definitionId);
    char text[8192] = {};
    const auto word = [&](const char* key, const char* fallback)
    {
        text[0] = '\0';
        reader->GetString(section, key, fallback, text, sizeof text);
        return TrimDefinitionWord(text);
    };

    // Both pairs scan into the same two numbers: a number "Pos" cannot scan keeps what "Size" left.
    int first = 0;
    int second = 0;
    text[0] = '\0';
    reader->GetString(section, "Size", "100 25", text, sizeof text);
    std::sscanf(text, "%d %d", &first, &second);
    SetSize(first, second);
    text[0] = '\0';
    reader->GetString(section, "Pos", "0 0", text, sizeof text);
    std::sscanf(text, "%d %d", &first, &second);
    SetPosition(first, second);

    // The orientation is set before the layout because Along and LengthOf choose their axis by
    // this flag.
    if (word("Vertical", "false") == "true")
        m_flags |= kFlagVertical;
    else
        m_flags &= ~kFlagVertical;
    LayoutElements();
    SetPageSteps(reader->GetInt(section, "ScrollSteps", 1));

    if (word("ScrollButtons", "false") == "true")
    {
        m_flags |= kFlagScrollButtons;
        const std::int32_t increaseId = reader->GetInt(section, "IncreaseBtnID", -1);
        const std::string increaseFile = word("IncreaseBtnFile", "");
        const std::int32_t decreaseId = reader->GetInt(section, "DecreaseBtnID", -1);
        const std::string decreaseFile = word("DecreaseBtnFile", "");
        if (increaseId != -1)
            EnsureDefinitionButton(m_increase, "_bi", increaseId, increaseFile);
        if (decreaseId != -1)
            EnsureDefinitionButton(m_decrease, "_bde", decreaseId, decreaseFile);
        ConnectScrollButtons();
    }
    else
    {
        m_flags &= ~kFlagScrollButtons;
    }
    if (const std::int32_t hotspotId = reader->GetInt(section, "Hotspot", -1); hotspotId != -1)
    {
        EnsureDefinitionButton(m_drag, "_bdr", hotspotId, word("HotspotFile", ""));
        // The filter is what brings the thumb's mouse messages to FilterMessage. The check keeps a
        // repeated load from adding it twice.
        if (m_drag && !SliderFilters(m_drag, this))
            m_drag->AddMessageFilter(this);
    }
    if (const std::int32_t backgroundId = reader->GetInt(section, "Background", -1); backgroundId != -1)
    {
        const std::string backgroundFile = word("BackgroundFile", "");
        const std::string definition = iniFile ? iniFile : "";
        // Finds the directory of the definition file, so that "ui/menu.ini" leads to
        // "ui/textures.ini". A backslash is looked for only when there is no forward slash.
        std::size_t cut = definition.rfind('/');
        if (cut == std::string::npos)
            cut = definition.rfind('\\');
        const std::string base =
            (cut == std::string::npos ? std::string() : definition.substr(0, cut)) + "/textures.ini";
        if (g_pResourceFileNames)
            g_pResourceFileNames->SetTextureBaseName(base.c_str());
        char fileName[CResourceFileNames::kPathSize] = {};
        CResourceFileNames::EnsureAnimationFile(backgroundFile.c_str(), backgroundId, fileName);
    }
    // The buttons and the thumb may have been created since the first layout, so the track and the
    // thumb's place are worked out again.
    LayoutElements();
    return true;
}

void CSlider::ResetProperties()
{
    SetSize(200, 25);
    ComputeTrack();
    SetPosition(0, 0);
    m_minimum = 0;
    m_maximum = std::max(m_minimum, 10);
    SetPageSteps(1);
    m_flags &= ~kFlagVertical;
    LayoutElements();
    m_flags &= ~kFlagScrollButtons;
    if (m_increase)
        m_increase->SetVisible(false);
    if (m_decrease)
        m_decrease->SetVisible(false);
    // The scroll button flag is cleared by now, so this second pass gives the track the whole
    // length, 0 to 200.
    LayoutElements();
}

// The base part is copied to any drawable, the slider part only to another slider. An element is
// copied where both sliders have it; none is created on the target.
void CSlider::CopyTo(CDrawable* other)
{
    CDrawable::CopyTo(other);
    auto* target = dynamic_cast<CSlider*>(other);
    if (!target || target == this)
        return;
    target->m_flags = m_flags;
    target->m_grabOffset = m_grabOffset;
    target->m_stepSize = m_stepSize;
    if (m_minimum >= 0)
        target->m_minimum = m_minimum;
    target->SetMaximum(m_maximum);
    target->m_trackStart = m_trackStart;
    target->m_trackEnd = m_trackEnd;
    target->m_pageBack = m_pageBack;
    target->m_pageForward = m_pageForward;
    target->m_value = target->Clamped(m_value);
    target->UpdateThumbPosition();
    if (m_increase && target->m_increase)
        m_increase->CopyTo(target->m_increase);
    if (m_decrease && target->m_decrease)
        m_decrease->CopyTo(target->m_decrease);
    if (m_drag && target->m_drag)
        m_drag->CopyTo(target->m_drag);
    if (m_background && target->m_background)
        m_background->CopyTo(target->m_background);
    target->ArrangeElements();
}

// Called from both LoadProperties and OnCreate. The button last connected is remembered, so a
// second call leaves it alone; if it were connected twice, one click would step the value twice.
void CSlider::ConnectScrollButtons()
{
    if (m_increase && m_increaseConnected != m_increase)
    {
        m_increaseClick = m_increase->ConnectClicked(SigC::slot(*this, &CSlider::StepForward), false);
        m_increaseConnected = m_increase;
    }
    if (m_decrease && m_decreaseConnected != m_decrease)
    {
        m_decreaseClick = m_decrease->ConnectClicked(SigC::slot(*this, &CSlider::StepBack), false);
        m_decreaseConnected = m_decrease;
    }
}

void CSlider::FilterElements()
{
    if (m_drag && !SliderFilters(m_drag, this))
        m_drag->AddMessageFilter(this);
    if (m_background && !SliderFilters(m_background, this))
        m_background->AddMessageFilter(this);
}

void CSlider::OnCreate(CCreateMessage&)
{
    if (m_flags & kFlagScrollButtons)
    {
        ConnectScrollButtons();
    }
    else
    {
        if (m_increase)
            m_increase->SetVisible(false);
        if (m_decrease)
            m_decrease->SetVisible(false);
    }
    FilterElements();
    LayoutElements();
}

void CSlider::ArrangeElements()
{
    if (m_background)
        m_background->SendToBack();
    if (m_increase)
        m_increase->BringToFront();
    if (m_decrease)
        m_decrease->BringToFront();
    // Raised last, so the thumb lies above the scroll buttons where they overlap.
    if (m_drag)
        m_drag->BringToFront();
}

// Emits no signal; callers that report a change do so themselves. A drag passes false for
// updateThumb because it has already placed the thumb at the pointer, and recalculating would move
// it.
bool CSlider::SetValue(std::int32_t value, bool updateThumb)
{
    m_value = Clamped(value);
    if (updateThumb)
        UpdateThumbPosition();
    return true;
}

void CSlider::SetMinimum(std::int32_t minimum)
{
    if (minimum >= 0)
        m_minimum = minimum;
    UpdateStepSize();
}

// A maximum below the minimum is raised to it, so set the minimum first when both change. Going
// from 20..30 to 0..10 with the maximum first would stop it at 20 and end with 0..20.
void CSlider::SetMaximum(std::int32_t maximum)
{
    m_maximum = maximum < m_minimum ? m_minimum : maximum;
    UpdateStepSize();
}

void CSlider::SetPageSteps(std::int32_t steps)
{
    m_pageBack = m_pageForward = steps;
}

void CSlider::SetLineSteps(std::int32_t steps)
{
    m_lineBack = m_lineForward = steps;
}

void CSlider::SetButtonAutoDisable(bool autoDisable)
{
    if (autoDisable)
        m_flags |= kFlagAutoDisable;
    else
        m_flags &= ~kFlagAutoDisable;
    LayoutElements();
}

void CSlider::SetTrack(std::int32_t start, std::int32_t end)
{
    m_trackStart = start;
    m_trackEnd = end;
    UpdateStepSize();
}

// Line steps, page steps and drag moves emit this signal. The value-changed signal comes with a
// page step or the release of a drag, not with a line step.
SigC::Connection CSlider::ConnectValueChanging(const SigC::Slot1<void, int>& slot)
{
    return m_valueChanging.connect(slot);
}

SigC::Connection CSlider::ConnectValueChanged(const SigC::Slot1<void, int>& slot)
{
    return m_valueChanged.connect(slot);
}

SigC::Connection CSlider::ConnectDragStarted(const SigC::Slot1<void, int>& slot)
{
    return m_dragStarted.connect(slot);
}

void CSlider::StepForward()
{
    m_value = Clamped(m_value + m_lineForward);
    UpdateThumbPosition();
    m_valueChanging.emit(m_value);
}

void CSlider::StepBack()
{
    m_value = Clamped(m_value - m_lineBack);
    UpdateThumbPosition();
    m_valueChanging.emit(m_value);
}

// With scroll buttons the track is the gap between them: in a slider 200 wide with buttons 20 wide
// it runs from 20 to 180. The buttons must already be placed, since their positions are read here.
void CSlider::ComputeTrack()
{
    if ((m_flags & kFlagScrollButtons) && m_increase && m_decrease)
        SetTrack(Along(m_decrease->GetPosition()) + LengthOf(m_decrease), Along(m_increase->GetPosition()));
    else
        SetTrack(0, LengthOf(this));
}

// The step size is the track length left over by the thumb, divided by the value span. A track of
// 0 to 200, a thumb of 20 and a range of 0 to 10 give (200 - 0 - 20) / 10 = 18 per value.
void CSlider::UpdateStepSize()
{
    if (!m_drag)
        return;
    // Widened to 64 bits so that the subtraction cannot overflow for extreme limits.
    const std::int64_t span = m_minimum == 0 ? m_maximum : static_cast<std::int64_t>(m_maximum) - m_minimum - 1;
    if (span == 0)
    {
        m_stepSize = 0.0f;
        return;
    }
    m_stepSize = static_cast<float>(static_cast<double>(m_trackEnd - m_trackStart - LengthOf(m_drag)) /
                                    static_cast<double>(span));
}

void CSlider::MoveThumbAlong(std::int32_t along)
{
    const CScreenPoint& at = m_drag->GetPosition();
    if (IsVertical())
        m_drag->SetPosition(at.x, along);
    else
        m_drag->SetPosition(along, at.y);
}

void CSlider::UpdateThumbPosition()
{
    if (!m_drag)
        return;
    std::int32_t along = 0;
    // Owners can change the range without clamping the value, so a value outside it is pinned to
    // one end. At the far end the thumb's length is taken off, because the position is that of its
    // near edge.
    if (m_value < m_minimum)
        along = m_trackStart;
    else if (m_value > m_maximum)
        along = m_trackEnd - LengthOf(m_drag);
    else
        along = m_trackStart + static_cast<std::int32_t>(std::lround(static_cast<double>(m_value) * m_stepSize));
    MoveThumbAlong(along);
    if ((m_flags & kFlagScrollButtons) && (m_flags & kFlagAutoDisable))
        UpdateButtonStates();
}

void CSlider::UpdateButtonStates()
{
    // Calls SetEnabled only on a real change, since this runs again on each drag move.
    const auto want = [](CButton* button, bool enabled)
    {
        if (button && button->IsEnabled() != enabled)
            button->SetEnabled(enabled);
    };
    if (m_value <= m_minimum)
    {
        want(m_decrease, false);
        want(m_increase, true);
    }
    else if (m_value >= m_maximum)
    {
        want(m_decrease, true);
        want(m_increase, false);
    }
    else
    {
        want(m_decrease, true);
        want(m_increase, true);
    }
}

// The scroll buttons go to the two ends, centred across the track: one 15 high in a horizontal
// slider 25 high sits at 5. Then the track reads the button positions, the step size reads the
// track, and the thumb reads both, so the order matters.
void CSlider::LayoutElements()
{
    if (m_flags & kFlagScrollButtons)
    {
        const std::int32_t width = std::abs(m_rect.Width());
        const std::int32_t height = std::abs(m_rect.Height());
        const auto place = [&](CButton* button, bool atEnd)
        {
            if (!button)
                return;
            const std::int32_t w = std::abs(button->GetRect().Width());
            const std::int32_t h = std::abs(button->GetRect().Height());
            if (IsVertical())
                button->SetPosition((width - w) / 2, atEnd ? height - h : 0);
            else
                button->SetPosition(atEnd ? width - w : 0, (height - h) / 2);
        };
        place(m_decrease, false);
        place(m_increase, true);
    }
    ComputeTrack();
    UpdateStepSize();
    UpdateThumbPosition();
}

CScreenPoint CSlider::GetThumbCentre() const
{
    if (!m_drag)
        return CScreenPoint(0, 0);
    const CScreenPoint& at = m_drag->GetPosition();
    return CScreenPoint(at.x + std::abs(m_drag->GetRect().Width()) / 2,
                        at.y + std::abs(m_drag->GetRect().Height()) / 2);
}

// Compares the point with the thumb's centre in screen coordinates. With the slider at 300 and a
// thumb 20 wide at 90, the centre is 400: a point at 400 pages back, one at 401 pages forward. A
// page step is complete at once, so both signals are emitted.
void CSlider::PageAt(const CScreenPoint& point)
{
    m_flags &= ~kFlagDragging;
    CScreenPoint centre(0, 0);
    LocalToScreen(centre);
    centre.AddTo(GetThumbCentre());
    if (Along(point) <= Along(centre))
        m_value = Clamped(m_value - m_pageBack);
    else
        m_value = Clamped(m_value + m_pageForward);
    UpdateThumbPosition();
    m_valueChanging.emit(m_value);
    m_valueChanged.emit(m_value);
}

void CSlider::OnMouseUp(CMouseMessage& message)
{
    if (message.GetFlag() != 0)
        PageAt(CScreenPoint(message.GetX(), message.GetY()));
}

// Accepts both arrow pairs whatever the orientation, unlike FilterMessage, which takes only the
// pair that lies along the track.
void CSlider::OnKeyUp(CKeyMessage& message)
{
    const std::uint32_t key = message.GetKey();
    if (key == kSliderKeyLeft || key == kSliderKeyUp)
        StepBack();
    else if (key == kSliderKeyRight || key == kSliderKeyDown)
        StepForward();
}

void CSlider::OnMouseWheel(CMouseMessage& message)
{
    if (message.GetWheel() > 0)
        StepBack();
    else
        StepForward();
}

// Turns the messages of the filtered elements into a drag, a page step or a line step. The drag
// flag carries the state between calls: a press on the thumb sets it, and a release or a press
// elsewhere clears it.
bool CSlider::FilterMessage(CObject* target, CMessage& message)
{
    switch (message.GetType())
    {
    case MSG_BUTTONDOWN:
        if (target == m_drag && m_drag)
        {
            const auto& mouse = static_cast<CMouseMessage&>(message);
            m_flags |= kFlagDragging;
            m_dragStarted.emit(m_value);
            // Capture keeps the moves coming when the pointer leaves the thumb, so the drag does
            // not break off.
            m_drag->SetCapture();
            CScreenPoint thumb(0, 0);
            m_drag->LocalToScreen(thumb);
            // Keeps the distance from the thumb's near edge to the pointer, so that the thumb does
            // not jump when it starts to move: a press at 405 on a thumb starting at 390 stores
            // 15.
            m_grabOffset = static_cast<float>(Along(CScreenPoint(mouse.GetX(), mouse.GetY())) - Along(thumb));
        }
        else
        {
            m_flags &= ~kFlagDragging;
        }
        break;
    case MSG_MOUSEMOVE:
        if ((m_flags & kFlagDragging) && m_drag)
        {
            const auto& mouse = static_cast<CMouseMessage&>(message);
            CScreenPoint origin(0, 0);
            LocalToScreen(origin);
            const float low = static_cast<float>(m_trackStart);
            const float high = static_cast<float>(m_trackEnd - LengthOf(m_drag));
            float p =
                static_cast<float>(Along(CScreenPoint(mouse.GetX(), mouse.GetY())) - Along(origin)) - m_grabOffset;
            // The lower bound is applied last, so a thumb longer than its track, where high falls
            // below low, rests at the start.
            p = std::max(low, std::min(p, high));
            // A step size of 0 has no values along the track: the drag holds the minimum.
            const std::int32_t value =
                m_stepSize == 0.0f ? m_minimum : static_cast<std::int32_t>(std::lround((p - low) / m_stepSize));
            // The thumb follows the pointer rather than jumping from value to value. With a track
            // from 0 and a step size of 18, p = 110 puts it at 110 and gives value 6, whose own
            // place is 108.
            MoveThumbAlong(static_cast<std::int32_t>(p));
            SetValue(value, false);
            m_valueChanging.emit(m_value);
            if (m_flags & kFlagAutoDisable)
                UpdateButtonStates();
        }
        break;
    case MSG_BUTTONUP:
        if (target == m_background && m_background)
        {
            const auto& mouse = static_cast<CMouseMessage&>(message);
            PageAt(CScreenPoint(mouse.GetX(), mouse.GetY()));
        }
        else if (m_flags & kFlagDragging)
        {
            // Cleared before the signal, so a handler that reads the flags finds the drag
            // finished.
            m_flags &= ~kFlagDragging;
            m_valueChanged.emit(m_value);
            ReleaseCapture();
            // Moves the thumb from where the pointer left it to the exact place of its value, for
            // instance from 110 to 108 at a step size of 18.
            if (m_flags & kFlagSnapOnRelease)
            {
                m_value = Clamped(m_value);
                UpdateThumbPosition();
                m_valueChanging.emit(m_value);
            }
        }
        break;
    case MSG_KEYUP:
        // Arrow keys are ignored during a drag, where a step would pull the thumb away from the
        // pointer.
        if (!(m_flags & kFlagDragging))
        {
            const std::uint32_t key = static_cast<CKeyMessage&>(message).GetKey();
            if ((IsVertical() ? kSliderKeyUp : kSliderKeyLeft) == key)
                StepBack();
            else if ((IsVertical() ? kSliderKeyDown : kSliderKeyRight) == key)
                StepForward();
        }
        break;
    default:
        break;
    }
    return false;
}
} // namespace NK2dLib
