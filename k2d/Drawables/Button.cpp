/*
 * Runs a push or check button: mouse messages become signals and a button state, and the state
 * picks the image, text and colour that are drawn. Load fills the button from a binary record in
 * one of three layouts, LoadProperties from an ini section. The handlers for mouse, enabling and
 * checking write m_buttonState, the hover transition images move it on at their last frame, and
 * OnDraw shows what it names. While the button is disabled, m_savedState holds the state to come
 * back to. A held left button may repeat its click through one timer, which release, disabling and
 * destruction drop.
 */
#include "Button.h"

#include "Application.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ControlResources.h"
#include "EngineRenderers.h"
#include "ErrorLog.h"
#include "ExceptionResNotAdded.h"
#include "FixedField.h"
#include "Font.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResourceFileNames.h"
#include "TimerManager.h"
#include "VersionedFileException.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace NK2dLib
{
namespace
{
const char kButtonSource[] = "K2d\\Button.cpp";
const char kButtonNoName[] = "-none-";
const char kButtonNoTextId[] = "ID_NONE";
const char kButtonDefaultImages[] = "scripts/default.ini";
constexpr std::uint32_t kButtonLeft = 1;
constexpr std::uint32_t kButtonRight = 4;
constexpr std::uint32_t kButtonNoUserId = 0xFFFFFFFFu;
constexpr std::size_t kButtonValueSize = 8192;

// Where the fields of one record layout lie; -1 for a field the layout does not hold.
struct SButtonLayout
{
    std::uint32_t size;
    std::int32_t colours;
    std::int32_t effectColour;
    std::int32_t font;
    std::int32_t images;
    std::int32_t type;
    std::int32_t checkOverlay;
    std::int32_t pressedShift;
};
constexpr SButtonLayout kButtonCurrent{CButton::kRecordSize, 1056, 1076, 1080, 1336, 3128, 3148, 3156};
constexpr SButtonLayout kButtonVersion3{CButton::kRecordSizeV3, 1056, 1076, 1080, 1336, 3128, -1, -1};
// These offsets lie 1024 bytes before the current ones, since the record lacks the four text id
// names of 256 bytes: the colours start at 32 and not at 1056.
constexpr SButtonLayout kButtonVersion2{CButton::kRecordSizeV2, 32, 52, 56, 312, 2104, 2124, -1};

// Versions 1 and 2 share a layout and 3 has its own; any other number, 0 or a newer one included,
// gets the current layout.
const SButtonLayout& ButtonLayoutOf(std::uint32_t version)
{
    if (version == 1 || version == 2)
        return kButtonVersion2;
    if (version == 3)
        return kButtonVersion3;
    return kButtonCurrent;
}

void PutButtonName(CByteWriter& out, const char* name)
{
    char field[CButton::kNameSize] = {};
    std::snprintf(field, sizeof field, "%s", name);
    out.Bytes(field, sizeof field);
}
} // namespace

CButton::CButton(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId),
      m_images{{{"", this}, {"", this}, {"", this}, {"", this}, {"", this}, {"", this}, {"", this}}}
{
    m_textColours.fill(0xFF000000u);
}

CButton::~CButton()
{
    // The timer was added with this button as its target and must not outlive it.
    KillRepeatTimer();
}

CDrawable* CButton::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    CDrawable* button = LoadDrawableInstance<CButton>(windowName, parent, file);
    if (!button)
        DebugPrint(g_pErrorLog, kButtonSource, __LINE__, "(%s): Couldn't load Button Properties!\n",
                   windowName.c_str());
    return button;
}

CDrawable* CButton::CreateInstance(const std::string& windowName, CObject* parent)
{
    return CreateDrawableInstance<CButton>(windowName, parent);
}

CDrawable* CButton::CreateWithProperties(const std::string& windowName, CObject* parent, std::int32_t definitionId,
                                         const char* iniFile)
{
    return CreateDrawableWithProperties<CButton>(windowName, parent, definitionId, iniFile);
}

const std::string& CButton::GetClassName() const
{
    static const std::string name = "CButton";
    return name;
}

bool CButton::Load(CChunkStream& stream)
{
    // The base part comes first in the stream. After it, just a missing own record fails the load;
    // a missing font or image leaves the button usable without it.
    if (!CDrawable::Load(stream))
        return false;
    const SButtonLayout& layout = ButtonLayoutOf(stream.GetVersion());
    std::uint8_t record[kRecordSize] = {};
    if (!ReadOwnRecord(stream, record, layout.size, kButtonSource, m_windowName, "button"))
        return false;
    CByteReader reader(record, layout.size);
    // The layout follows the stream's version, not this word; a mismatch is logged and reading
    // goes on.
    if (reader.U32() != layout.size)
        DebugPrint(g_pErrorLog, kButtonSource, __LINE__, "(%s): Button record of the wrong size\n",
                   m_windowName.c_str());
    reader.Seek(8);
    m_textOffset.x = reader.I32();
    m_textOffset.y = reader.I32();
    std::int32_t textIds[4];
    for (std::int32_t& id : textIds)
        id = reader.I32();
    reader.Seek(static_cast<std::size_t>(layout.colours));
    for (std::uint32_t& colour : m_textColours)
        colour = reader.U32();

    const bool oldLayout = layout.size == kRecordSizeV2;
    for (int slot = 0; slot < 4; ++slot)
    {
        const std::int32_t id = textIds[slot];
        // In the oldest layout any negative id means no text, later just -1: an id of -5 is
        // skipped in version 2 but in version 3 goes to LoadString as 4294967291.
        if (id == -1 || (oldLayout && id < 0) || !g_pApplication)
            continue;
        g_pApplication->LoadString(static_cast<std::uint32_t>(id), m_texts[static_cast<std::size_t>(slot)]);
    }

    const std::string fontName = FixedFieldText(record + layout.font, kNameSize);
    if (fontName != kButtonNoName && !fontName.empty())
    {
        try
        {
            SetFont(AcquireSharedFont(fontName));
        }
        catch (const CExceptionResNotAdded&)
        {
            DebugPrint(g_pErrorLog, kButtonSource, __LINE__, "(%s): Couldn't load font %s\n", m_windowName.c_str(),
                       fontName.c_str());
        }
    }
    m_hasFont = m_font.Get() != nullptr;

    for (int image = 0; image < kImageCount; ++image)
    {
        const std::string name =
            FixedFieldText(record + layout.images + static_cast<std::ptrdiff_t>(image) * kNameSize, kNameSize);
        if (name == kButtonNoName)
        {
            m_imageLoaded[static_cast<std::size_t>(image)] = 0;
            continue;
        }
        CAnimation& animation = m_images[static_cast<std::size_t>(image)];
        // On failure the flag keeps its earlier value and the next image is tried.
        if (!LoadAnimationFile(animation, name.c_str()))
            continue;
        animation.SetSize(std::abs(m_rect.Width()), std::abs(m_rect.Height()));
        // Bound after loading, since the frame count is read from the loaded image.
        if (image == STATE_HOVER_IN || image == STATE_HOVER_OUT)
            BindTransition(image);
        m_imageLoaded[static_cast<std::size_t>(image)] = 1;
    }

    reader.Seek(static_cast<std::size_t>(layout.type));
    m_type = reader.I32();
    m_horizontalAlignment = reader.I32();
    m_verticalAlignment = reader.I32();
    m_textEffect = reader.I32();
    if (const std::int32_t distance = reader.I32(); distance >= 0)
        m_shadowDistance = distance;
    // Seeks backwards: the effect colour lies between the text colours and the font name.
    reader.Seek(static_cast<std::size_t>(layout.effectColour));
    m_effectColour = reader.U32();
    // A layout without the field has -1 here and leaves the member as it was.
    if (layout.checkOverlay >= 0)
    {
        reader.Seek(static_cast<std::size_t>(layout.checkOverlay));
        m_checkOverlay = reader.I32() == 1;
    }
    if (layout.pressedShift >= 0)
    {
        reader.Seek(static_cast<std::size_t>(layout.pressedShift));
        m_pressedShift.x = reader.I32();
        m_pressedShift.y = reader.I32();
    }
    return true;
}

// Always writes the current layout, whatever the button was loaded from, field by field in the
// order of kButtonCurrent; moving or dropping a write shifts the fields behind it. The text ids,
// font and images go out as fixed placeholders.
bool CButton::Save(CChunkStream& stream)
{
    try
    {
        if (!CDrawable::Save(stream))
            return false;
    }
    catch (const CVersionedFileException&)
    {
        return false;
    }
    CByteWriter out;
    out.U32(kRecordSize);
    out.U32(0);
    out.I32(m_textOffset.x);
    out.I32(m_textOffset.y);
    for (int slot = 0; slot < 4; ++slot)
        out.I32(0);
    for (int slot = 0; slot < 4; ++slot)
        PutButtonName(out, kButtonNoTextId);
    for (std::uint32_t colour : m_textColours)
        out.U32(colour);
    out.U32(m_effectColour);
    PutButtonName(out, kButtonNoName);
    for (int image = 0; image < kImageCount; ++image)
        PutButtonName(out, kButtonNoName);
    out.I32(m_type);
    out.I32(m_horizontalAlignment);
    out.I32(m_verticalAlignment);
    out.I32(m_textEffect);
    out.I32(m_shadowDistance);
    out.U32(m_checkOverlay ? 1u : 0u);
    // Keeps the pressed shift at its offset: the overlay word lies at 3148, this one at 3152, the
    // shift at 3156.
    out.U32(0);
    out.I32(m_pressedShift.x);
    out.I32(m_pressedShift.y);
    out.U32(0);
    try
    {
        stream.Write(out.Data().data(), static_cast<std::uint32_t>(out.Size()));
    }
    catch (const CVersionedFileException&)
    {
        DebugPrint(g_pErrorLog, kButtonSource, __LINE__, "(%s): Couldn't write the button's record\n",
                   m_windowName.c_str());
        return false;
    }
    return true;
}

// Loads one state's image by the definition's id and base file. An id of "12" takes animation 12
// of baseText; text that starts with no number takes animation 1 of the default file; -1 leaves
// the image empty, as it was cleared beforehand.
void CButton::LoadDefinitionImage(const char* idText, const char* baseText, int state)
{
    CAnimation& animation = m_images[static_cast<std::size_t>(state)];
    animation.Clear();
    int id = 0;
    std::string base = baseText;
    if (std::sscanf(idText, "%d", &id) != 1)
    {
        id = 1;
        base = kButtonDefaultImages;
    }
    if (id == -1)
        return;
    char fileName[CResourceFileNames::kPathSize] = {};
    if (!CResourceFileNames::EnsureAnimationFile(base.c_str(), id, fileName))
        return;
    if (LoadAnimationFile(animation, fileName))
        animation.SetSize(std::abs(m_rect.Width()), std::abs(m_rect.Height()));
}

bool CButton::LoadProperties(const char* iniFile)
{
    // Must stay in scope to the end, because the ini reader used below is obtained from the
    // resource it holds.
    CResourceRef held;
    try
    {
        held = AcquireDefinitionFile(iniFile);
    }
    catch (const CExceptionResNotAdded&)
    {
        DebugPrint(g_pErrorLog, kButtonSource, __LINE__, "(%s): Couldn't open %s\n", m_windowName.c_str(), iniFile);
        return false;
    }
    CIniReader* reader = DefinitionReader(held);
    if (!reader)
        return false;
    char section[32];
    std::snprintf(section, sizeof section, "Button%d", m_definitionId);
    char value[kButtonValueSize] = {};
    char fileValue[kButtonValueSize] = {};

    const struct
    {
        const char* stateKey;
        const char* fileKey;
        int state;
    } images[] = {{"Disable", "DFile", STATE_DISABLED},
                  {"Neutral", "NFile", STATE_NEUTRAL},
                  {"Pressed", "PFile", STATE_PRESSED},
                  {"Hover", "HFile", STATE_HOVER}};
    for (const auto& image : images)
    {
        const bool hasId = reader->GetString(section, image.stateKey, "0", value, sizeof value) != 0;
        const bool hasFile =
            reader->GetString(section, image.fileKey, kButtonDefaultImages, fileValue, sizeof fileValue) != 0;
        if (hasId && hasFile)
            LoadDefinitionImage(value, fileValue, image.state);
    }

    if (reader->GetString(section, "Size", "1 1", value, sizeof value) != 0)
    {
        int width = 0;
        int height = 0;
        // Both numbers are needed, or the size stays. %i also takes hexadecimal and octal, so
        // "0x10 010" gives 16 by 8, while Pos below reads decimal numbers.
        if (std::sscanf(value, "%i %i", &width, &height) == 2)
            SetSize(width, height);
    }
    if (reader->GetString(section, "Pos", "0 0", value, sizeof value) != 0)
    {
        int x = 0;
        int y = 0;
        if (std::sscanf(value, "%d %d", &x, &y) == 2)
            SetPosition(x, y);
    }
    reader->GetInt(section, "FontID", 0);
    if (reader->GetString(section, "Align", "center", value, sizeof value) != 0)
    {
        const char* words[] = {"left", "right", "center", "block"};
        // The index in the list is the alignment number LayoutText switches on; an unknown word
        // keeps the current one, and "block" ends up centred there.
        for (std::int32_t i = 0; i < 4; ++i)
            if (strcasecmp(value, words[i]) == 0)
                m_horizontalAlignment = i;
    }
    // The index is the button state the colour is drawn for. A missing key gives -1, which becomes
    // 0xFFFFFFFF; the colour in slot 2 is not touched.
    m_textColours[1] = static_cast<std::uint32_t>(reader->GetInt(section, "TextCL", -1));
    m_textColours[3] = static_cast<std::uint32_t>(reader->GetInt(section, "TextHL", -1));
    m_textColours[0] = static_cast<std::uint32_t>(reader->GetInt(section, "TextDI", -1));
    reader->GetString(section, "TextOffs", "0 0", value, sizeof value);
    int offsetX = 0;
    int offsetY = 0;
    // One number is enough: "5" gives the offset (5, 0). With none, both stay 0 and the warning is
    // logged.
    if (std::sscanf(value, "%i %i", &offsetX, &offsetY) < 1)
        DebugPrint(g_pErrorLog, kButtonSource, __LINE__, "WARNING: Unable to read even one Textoffset in %s.\n",
                   GetClassName().c_str());
    m_textOffset = CScreenPoint(offsetX, offsetY);
    m_type = TYPE_NORMAL;
    reader->GetString(section, "Type", "normal", value, sizeof value);
    std::string type = TrimDefinitionWord(value);
    // Lower-cased so that "Check" matches; the cast to unsigned char is needed because tolower is
    // undefined for negative characters. "permanent" is accepted without a message but gives the
    // normal type.
    for (char& c : type)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (type == "check")
        m_type = TYPE_CHECK;
    else if (type != "normal" && type != "permanent")
        DebugPrint(g_pErrorLog, kButtonSource, __LINE__,
                   "Button type not found in definition, assuming default type.\n");
    // The texts of a definition name no font to draw them with, so they are read and left.
    for (const char* key : {"Text", "CheckText"})
    {
        reader->GetString(section, key, "", value, sizeof value);
        int id = 0;
        if (value[0] == '#')
            std::sscanf(value + 1, "%d", &id);
    }
    LoadIniSounds(iniFile, section);
    return true;
}

void CButton::ResetProperties()
{
    m_textOffset = CScreenPoint(0, 0);
    m_textColours.fill(0xFF000000u);
    m_type = TYPE_NORMAL;
    // Here 2 is the middle, while vertically 0 is the middle; the two numberings differ.
    m_horizontalAlignment = 2;
    m_verticalAlignment = 0;
    m_textEffect = 0;
    m_buttonFlags = kFlagText | kFlagImage;
    m_repeatDelay = 200;
    m_repeatStartDelay = 1000;
    // Bit 0 tells that the first repeat has come and the timer already runs at the short delay.
    m_repeatFlags &= static_cast<std::uint8_t>(~1u);
    KillRepeatTimer();
}

void CButton::CopyTo(CDrawable* other)
{
    CDrawable::CopyTo(other);
    auto* target = dynamic_cast<CButton*>(other);
    if (!target || target == this)
        return;
    target->m_texts = m_texts;
    target->SetFont(m_font);
    target->m_horizontalAlignment = m_horizontalAlignment;
    target->m_verticalAlignment = m_verticalAlignment;
    target->m_type = m_type;
    target->m_checkOverlay = m_checkOverlay;
    target->m_shadowDistance = m_shadowDistance;
    target->m_textEffect = m_textEffect;
    target->m_textOffset = m_textOffset;
    target->m_hasFont = m_hasFont;
    target->m_textColours = m_textColours;
    target->m_checked = m_checked;
    target->m_buttonState = m_buttonState;
    target->m_textPosition = m_textPosition;
    target->m_pressedShift = m_pressedShift;
    target->m_effectColour = m_effectColour;
    for (int image = 0; image < kImageCount; ++image)
    {
        const auto i = static_cast<std::size_t>(image);
        target->m_imageLoaded[i] = m_imageLoaded[i];
        target->m_images[i].CopyFrom(m_images[i]);
        if (m_images[i].IsPlaying())
            target->m_images[i].Play(m_images[i].IsForward());
        // A copy that did not return from its transition images would stay in them, without its text.
        if ((image == STATE_HOVER_IN || image == STATE_HOVER_OUT) && m_imageLoaded[i])
        {
            target->BindTransition(image);
            target->m_frameCounts[i] = m_frameCounts[i];
        }
    }
    target->m_repeatDelay = m_repeatDelay;
    target->m_repeatStartDelay = m_repeatStartDelay;
    target->m_buttonFlags = m_buttonFlags;
    // The copy does not take over a running repeat: its own timer is dropped and the next press
    // starts afresh.
    target->m_repeatFlags &= static_cast<std::uint8_t>(~1u);
    target->KillRepeatTimer();
}

void CButton::OnTimer(CTimerMessage& message)
{
    // With no timer set, a tick that arrives after KillRepeatTimer makes no click.
    if (!m_repeatTimer || message.GetTimer() != m_repeatTimer)
        return;
    // The first tick comes after the long start delay and switches the timer to the short one.
    // With the reset values 1000 and 200 the clicks come at about 1000, 1200 and 1400 after the
    // press.
    if (!(m_repeatFlags & 1))
    {
        if (g_pTimerManager)
            g_pTimerManager->ResetTimer(m_repeatTimer, m_repeatDelay, true, false, kButtonNoUserId);
        m_repeatFlags |= 1;
    }
    m_clicked.emit();
}

void CButton::OnMouseDown(CMouseMessage& message)
{
    const std::uint32_t buttons = message.GetButtons();
    // Follows the left button alone, while the pressed image below answers to any button.
    m_pressed = (buttons & kButtonLeft) != 0;
    if (m_buttonState >= STATE_HOVER)
    {
        StopCurrentImage();
        m_buttonState = STATE_PRESSED;
        m_images[STATE_PRESSED].Play(true);
    }
    // Left wins when both are down: a buttons value of 5 emits the left signal and not the right
    // one.
    if (buttons & kButtonLeft)
    {
        m_pressedSignal.emit();
        // The check for an existing timer keeps a second press from adding another one whose
        // pointer would replace, and so lose, the first.
        if ((m_buttonFlags & kFlagAutoRepeat) && !m_repeatTimer && g_pTimerManager)
        {
            m_repeatTimer = g_pTimerManager->AddTimer(this, m_repeatStartDelay, true, false, kButtonNoUserId);
            m_repeatFlags &= static_cast<std::uint8_t>(~1u);
        }
    }
    else if (buttons & kButtonRight)
        m_rightPressed.emit();
}

void CButton::OnMouseUp(CMouseMessage& message)
{
    // Ends the repeat before the flag is looked at, so that a release without the flag stops it
    // too; the state and signals are then left alone.
    KillRepeatTimer();
    m_repeatFlags &= static_cast<std::uint8_t>(~1u);
    if (!message.GetFlag())
        return;
    m_pressed = false;
    m_enteredWithButton = false;
    if (m_type == TYPE_CHECK)
    {
        // Toggles on the release of any button, and before the click signal, so a click handler
        // already sees the new check state.
        m_checked = !m_checked;
        const std::int32_t state = m_checked ? STATE_PRESSED : STATE_NEUTRAL;
        // A disabled button must keep its disabled image, so the new state waits in m_savedState
        // for OnEnable.
        if (IsEnabled())
            m_buttonState = state;
        else
            m_savedState = state;
        m_toggled.emit(m_checked);
    }
    else if (m_buttonState == STATE_PRESSED)
    {
        if (m_images[STATE_PRESSED].IsPlaying())
            m_images[STATE_PRESSED].Stop();
        m_buttonState = STATE_HOVER;
        m_images[STATE_HOVER].Play(true);
    }
    const std::uint32_t buttons = message.GetButtons();
    if (buttons & kButtonLeft)
        m_clicked.emit();
    else if (buttons & kButtonRight)
        m_rightClicked.emit();
}

void CButton::OnMouseEnter(CMessage& message)
{
    m_entered.emit();
    const auto* mouse = dynamic_cast<const CMouseMessage*>(&message);
    m_enteredWithButton = mouse && (mouse->GetButtons() & kButtonLeft) != 0;
    if (m_buttonState != STATE_DISABLED && !IsCheckedCheckButton())
    {
        StopCurrentImage();
        // Dragged out and back in with the left button still held, a normal button looks pressed
        // again; m_pressed has survived OnMouseLeave in that case.
        if (m_enteredWithButton && m_pressed && m_type != TYPE_CHECK)
            m_buttonState = STATE_PRESSED;
        else if (m_imageLoaded[STATE_HOVER_IN])
            m_buttonState = STATE_HOVER_IN;
        else
            m_buttonState = STATE_HOVER;
    }
    else if (IsCheckedCheckButton())
        m_buttonState = STATE_PRESSED;
    if (m_repeatTimer && g_pTimerManager)
        g_pTimerManager->PauseTimer(m_repeatTimer, false);
}

void CButton::OnMouseLeave(CMessage& message)
{
    const auto* mouse = dynamic_cast<const CMouseMessage*>(&message);
    // The press is kept while the left button is still held outside, and forgotten otherwise.
    m_pressed = m_pressed && mouse && (mouse->GetButtons() & kButtonLeft) != 0;
    if (m_buttonState != STATE_DISABLED && !IsCheckedCheckButton())
    {
        StopCurrentImage();
        // With a hover-out image the state reaches neutral through OnHoverOutFrame, without one at
        // once.
        m_buttonState = m_imageLoaded[STATE_HOVER_OUT] ? STATE_HOVER_OUT : STATE_NEUTRAL;
    }
    else if (IsCheckedCheckButton() && m_buttonState == STATE_HOVER)
        m_buttonState = STATE_PRESSED;
    // The repeat is paused and not ended, so OnMouseEnter can let it go on.
    if (m_repeatTimer && g_pTimerManager)
        g_pTimerManager->PauseTimer(m_repeatTimer, true);
}

void CButton::OnEnable(CMessage&)
{
    m_buttonState = m_savedState;
    if (m_type == TYPE_CHECK && !m_checked)
        m_buttonState = STATE_NEUTRAL;
}

void CButton::OnDisable(CMessage&)
{
    KillRepeatTimer();
    // Hover is saved as neutral, because the pointer may be elsewhere when the button is enabled
    // again.
    m_savedState = m_buttonState == STATE_HOVER ? STATE_NEUTRAL : m_buttonState;
    m_buttonState = STATE_DISABLED;
}

void CButton::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    CRenderData* context = message.GetRenderData();
    if (!context)
        return;
    context->SetColor(m_imageColour);
    // Several handlers change the state without stopping or starting images, so leftovers are
    // stopped here and the current image is started below.
    for (int image = 0; image < kImageCount; ++image)
    {
        CAnimation& animation = m_images[static_cast<std::size_t>(image)];
        if (image != m_buttonState && m_imageLoaded[static_cast<std::size_t>(image)] && animation.IsPlaying())
            animation.Stop();
    }
    const bool validState = m_buttonState >= 0 && m_buttonState < kImageCount;
    if (validState && !m_images[static_cast<std::size_t>(m_buttonState)].IsPlaying())
        m_images[static_cast<std::size_t>(m_buttonState)].Play(true);

    CAnimation& overlay = m_images[STATE_CHECK_OVERLAY];
    if ((m_buttonFlags & kFlagImage) && validState)
    {
        if (m_type == TYPE_CHECK && m_buttonState == STATE_DISABLED && m_checked && m_imageLoaded[STATE_CHECK_OVERLAY])
        {
            if (!overlay.IsPlaying())
                overlay.Play(true);
            overlay.Draw(*context, CScreenPoint(0, 0));
        }
        else
            m_images[static_cast<std::size_t>(m_buttonState)].Draw(*context, CScreenPoint(0, 0));
        if (m_checkOverlay && IsCheckedCheckButton() && m_buttonState == STATE_HOVER)
        {
            if (!overlay.IsPlaying())
                overlay.Play(true);
            context->SetColor(0xFFFFFFFFu);
            overlay.Draw(*context, CScreenPoint(0, 0));
            context->SetColor(m_imageColour);
        }
    }

    // Texts and colours are picked for the range from disabled to hover, so the transition states
    // draw none; the range also guards the index.
    if (!(m_buttonFlags & kFlagText) || m_buttonState < STATE_DISABLED || m_buttonState > STATE_HOVER)
        return;
    const std::u16string& text = m_texts[static_cast<std::size_t>(m_buttonState)];
    if (text.empty())
        return;
    const std::uint32_t colour = m_textColours[static_cast<std::size_t>(m_buttonState)];
    context->SetColor(colour);
    // Must run before m_textPosition is read, as the place depends on the state, text and size of
    // this draw.
    LayoutText();
    CFont* font = GetFont();
    if (!font)
        return;
    const CScreenPoint at = m_textPosition;
    if (m_textEffect == 1)
    {
        // Eight copies, each one pixel off, form the outline; the real text is drawn last and
        // covers their middle.
        static const int kOutline[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
        for (const auto& step : kOutline)
            font->DrawText(*context, text.c_str(), CScreenPoint(at.x + step[0], at.y + step[1]), m_effectColour, false);
    }
    else if (m_textEffect == 2)
    {
        // A distance of 3 draws copies at +3, +2 and +1 on both axes; 0 draws none.
        for (std::int32_t k = m_shadowDistance; k >= 1; --k)
            font->DrawText(*context, text.c_str(), CScreenPoint(at.x + k, at.y + k), m_effectColour, false);
    }
    font->DrawText(*context, text.c_str(), at, colour, false);
}

void CButton::LayoutText()
{
    CFont* font = GetFont();
    if (!font || m_buttonState < 0 || m_buttonState >= kTextCount)
        return;
    CScreenRect measured;
    font->MeasureText(g_pRenderer2D, m_texts[static_cast<std::size_t>(m_buttonState)].c_str(), measured);
    const std::int32_t textWidth = std::abs(measured.right - measured.left);
    const std::int32_t width = std::abs(m_rect.Width());
    const std::int32_t height = std::abs(m_rect.Height());
    // With a width of 100, a text width of 40 and an offset of 5, x is 5 on the left, 65 on the
    // right and 35 in the centre, which also serves unknown values.
    switch (m_horizontalAlignment)
    {
    case 0:
        m_textPosition.x = m_textOffset.x;
        break;
    case 1:
        m_textPosition.x = m_textOffset.x + width - textWidth;
        break;
    default:
        m_textPosition.x = (width - textWidth) / 2 + m_textOffset.x;
        break;
    }
    // For height 30, a measured top of 12, a bottom of -4 and no offset, 0 gives y = 21, 1 gives
    // 12 and 2 gives 26.
    switch (m_verticalAlignment)
    {
    case 0:
        m_textPosition.y = (height + measured.top) / 2 + m_textOffset.y;
        break;
    case 1:
        m_textPosition.y = m_textOffset.y + measured.top;
        break;
    case 2:
        m_textPosition.y = height + measured.bottom + m_textOffset.y;
        break;
    default:
        break;
    }
    if (m_buttonState == STATE_PRESSED)
    {
        m_textPosition.x += m_pressedShift.x;
        m_textPosition.y += m_pressedShift.y;
    }
}

void CButton::BindTransition(int image)
{
    if (image != STATE_HOVER_IN && image != STATE_HOVER_OUT)
        return;
    const auto i = static_cast<std::size_t>(image);
    m_frameCounts[i] = m_images[i].GetFrameCount();
    auto handler = image == STATE_HOVER_IN ? &CButton::OnHoverInFrame : &CButton::OnHoverOutFrame;
    // The index takes the two states to be adjacent: hover-in lands in slot 0, hover-out in slot
    // 1. The handler is bound to this object, so a copy has to bind its own.
    m_transitionConnections[i - STATE_HOVER_IN] = m_images[i].ConnectFrameChanged(SigC::slot(*this, handler));
}

void CButton::OnHoverInFrame(std::int32_t)
{
    // Frames count from 0: with 8 frames the state moves on at frame 7. The state check keeps a
    // transition that was already left from overwriting a newer state.
    if (m_images[STATE_HOVER_IN].GetCurrentFrame() + 1 == m_frameCounts[STATE_HOVER_IN] &&
        m_buttonState == STATE_HOVER_IN)
        m_buttonState = STATE_HOVER;
}

void CButton::OnHoverOutFrame(std::int32_t)
{
    if (m_images[STATE_HOVER_OUT].GetCurrentFrame() + 1 == m_frameCounts[STATE_HOVER_OUT] &&
        m_buttonState == STATE_HOVER_OUT)
        m_buttonState = STATE_NEUTRAL;
}

void CButton::SetAutoRepeat(bool autoRepeat)
{
    // Takes effect at the next press; a timer already running goes on until it is killed.
    if (autoRepeat)
        m_buttonFlags |= kFlagAutoRepeat;
    else
        m_buttonFlags &= ~kFlagAutoRepeat;
}

SigC::Connection CButton::ConnectClicked(const SigC::Slot0<void>& slot, bool right)
{
    return right ? m_rightClicked.connect(slot) : m_clicked.connect(slot);
}

SigC::Connection CButton::ConnectPressed(const SigC::Slot0<void>& slot, bool right)
{
    return right ? m_rightPressed.connect(slot) : m_pressedSignal.connect(slot);
}

SigC::Connection CButton::ConnectToggled(const SigC::Slot1<void, bool>& slot)
{
    return m_toggled.connect(slot);
}

SigC::Connection CButton::ConnectEntered(const SigC::Slot0<void>& slot)
{
    return m_entered.connect(slot);
}

void CButton::SetText(const std::u16string& text)
{
    m_texts.fill(text);
}

void CButton::SetText(int slot, const std::u16string& text)
{
    if (slot >= 0 && slot < kTextCount)
        m_texts[static_cast<std::size_t>(slot)] = text;
}

// Sets the check mark without emitting the toggled signal, so a toggle handler may call it without
// calling itself again. Buttons of another type ignore it.
void CButton::SetChecked(bool checked)
{
    if (m_type != TYPE_CHECK)
        return;
    m_checked = checked;
    const std::int32_t state = checked ? STATE_PRESSED : STATE_NEUTRAL;
    if (IsEnabled())
        m_buttonState = state;
    else
        m_savedState = state;
}

bool CButton::IsChecked() const
{
    return m_type == TYPE_CHECK && m_checked;
}

CFont* CButton::GetFont() const
{
    return SharedFont(m_font);
}

void CButton::SetFont(const CResourceRef& font)
{
    m_font = font;
    m_hasFont = m_font.Get() != nullptr;
}

// To be called before m_buttonState changes, since it stops the image of the state still set.
void CButton::StopCurrentImage()
{
    if (m_buttonState >= 0 && m_buttonState < kImageCount &&
        m_images[static_cast<std::size_t>(m_buttonState)].IsPlaying())
        m_images[static_cast<std::size_t>(m_buttonState)].Stop();
}

// May be called with no timer. The pointer is cleared even when the timer manager is gone, so no
// later call uses it.
void CButton::KillRepeatTimer()
{
    if (m_repeatTimer && g_pTimerManager)
        g_pTimerManager->KillTimer(m_repeatTimer);
    m_repeatTimer = nullptr;
}
} // namespace NK2dLib
