/*
 * Runs an editable text field: focus starts the editing, keys and the input method change the
 * text, and drawing works out where text, caret and composition stand. OnSetFocus, OnKeyDown,
 * OnKillFocus and EndEdit share the state bits, the caret index and a saved text that a cancelled
 * edit goes back to. Input method messages keep the composition as a range inside the text, which
 * each update replaces whole. A list cloned from a template window shows the candidates, and a
 * pressed one is passed on at the next OnDrawBegin.
 */
#include "EditBox.h"

#include "Application.h"
#include "Button.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ControlResources.h"
#include "DrawableFactory.h"
#include "EngineRenderers.h"
#include "ErrorLog.h"
#include "ExceptionCreationFailed.h"
#include "ExceptionHashValCollision.h"
#include "ExceptionResNotAdded.h"
#include "FixedField.h"
#include "Font.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "ListBox.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResourceFileNames.h"
#include "Slider.h"
#include "Static.h"
#include "TextBox.h"
#include "TimerManager.h"
#include "VersionedFileException.h"
#include "W32IMHandler.h"
#include "WindowManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace NK2dLib
{
namespace
{
const char kEditBoxSource[] = "K2d\\EditBox.cpp";
const char kEditBoxNoFont[] = "-none-";
const char kEditBoxCandidateTemplate[] = "System_IMECandidateTemplate";
constexpr std::size_t kEditBoxValueSize = 8192;
// Where the record keeps the caret's corners (top, left, bottom, right).
constexpr std::size_t kCaretOffset = 292;

constexpr std::uint32_t kEditKeyBackspace = 0x08;
constexpr std::uint32_t kEditKeyEnter = 0x0D;
constexpr std::uint32_t kEditKeyEscape = 0x1B;
constexpr std::uint32_t kEditKeyLeft = 0x25;
constexpr std::uint32_t kEditKeyRight = 0x27;
constexpr std::uint32_t kEditKeyDelete = 0x2E;
constexpr std::uint32_t kEditKeyF1 = 0x70;
// Page keys, Home, End, the arrows, Insert and the like: none of them edits.
constexpr std::uint32_t kEditKeyNavigationFirst = 0x21;
// Left, Right and Delete lie inside this range too, so OnKeyDown gives them cases of their own and
// tests the range in the default branch.
constexpr std::uint32_t kEditKeyNavigationLast = 0x2F;

std::int32_t EditBoxMeasuredWidth(CFont* font, const std::u16string& text)
{
    if (!font)
        return 0;
    CScreenRect measured;
    font->MeasureText(g_pRenderer2D, text.c_str(), measured);
    return std::abs(measured.right);
}

std::int32_t EditBoxDrawableHeight(const CDrawable* drawable)
{
    return drawable ? std::abs(drawable->GetRect().Height()) : 0;
}
} // namespace

CEditBox::CEditBox(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId), m_animation("", this)
{
    CEditBox::ResetProperties();
}

CEditBox::~CEditBox()
{
    // The list goes first, as its press signal is connected to this box. Then the filter leaves
    // the template, which may outlive the box and would go on calling it, and the timer is killed
    // because its ticks are addressed to this object.
    DestroyCandidateList();
    if (m_candidateTemplate)
        m_candidateTemplate->RemoveMessageFilter(this);
    m_candidateTemplate = nullptr;
    if (m_blinkTimer && g_pTimerManager)
        g_pTimerManager->KillTimer(m_blinkTimer);
    m_blinkTimer = nullptr;
}

CDrawable* CEditBox::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    return LoadDrawableInstance<CEditBox>(windowName, parent, file);
}

CDrawable* CEditBox::CreateInstance(const std::string& windowName, CObject* parent)
{
    return CreateDrawableInstance<CEditBox>(windowName, parent);
}

CDrawable* CEditBox::CreateWithProperties(const std::string& windowName, CObject* parent, std::int32_t definitionId,
                                          const char* iniFile)
{
    return CreateDrawableWithProperties<CEditBox>(windowName, parent, definitionId, iniFile);
}

const std::string& CEditBox::GetClassName() const
{
    static const std::string name = "CEditBox";
    return name;
}

const std::u16string& CEditBox::GetNonNumericChars()
{
    // Letters, umlauts and punctuation, but no digit. Placed in refusedChars, such a set makes
    // OnKeyDown turn these characters away and leave digits alone.
    static const std::u16string chars =
        u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ,.-;:_\u00F6\u00E4#\u00FC+"
        u"\u00D6\u00C4'\u00DC*!\u00A7$%&/()=?";
    return chars;
}

void CEditBox::NotifyEdit(CDrawable* drawable)
{
    if (!drawable)
        return;
    // Goes depth first: a drawable hears of the edit before its children, and children that are
    // not drawables are passed over with whatever lies below them. OnKeyDown uses it for caret
    // moves, which change no text and so do not emit TextChanged.
    drawable->ClearEditMark();
    CEditMessage message;
    SendLibraryMessage(drawable, message);
    if (const std::list<CObject*>* children = drawable->GetChildren())
    {
        // A copy: a receiver may change the list.
        const std::list<CObject*> below = *children;
        for (CObject* child : below)
            if (child && child->IsDrawable())
                NotifyEdit(static_cast<CDrawable*>(child));
    }
}

std::int32_t CEditBox::Width() const
{
    return std::abs(m_rect.Width());
}

std::int32_t CEditBox::Height() const
{
    return std::abs(m_rect.Height());
}

std::int32_t CEditBox::CaretWidth() const
{
    return std::abs(m_caretRect.Width());
}

std::int32_t CEditBox::CaretHeight() const
{
    return std::abs(m_caretRect.Height());
}

CScreenPoint CEditBox::ScreenPosition() const
{
    CScreenPoint point;
    LocalToScreen(point);
    return point;
}

void CEditBox::ClampCaret()
{
    // Holds caretIndex between 0 and text.size(), where the size itself means behind the last
    // character. The text can be replaced by a shorter one between two events: with the caret at 7
    // and a new text of 4 characters it becomes 4. OnKeyDown, OnDraw and StartComposition call
    // this before they use the index.
    if (caretIndex > text.size())
        caretIndex = static_cast<std::uint32_t>(text.size());
}

void CEditBox::SetFont(const CResourceRef& font)
{
    // The state bit follows the reference, and OnDraw looks at both before drawing text; assigning
    // m_font directly would let them drift apart.
    m_font = font;
    if (m_font.Get())
        m_editState |= kStateHasFont;
    else
        m_editState &= static_cast<std::uint8_t>(~kStateHasFont);
}

CFont* CEditBox::GetFont() const
{
    return SharedFont(m_font);
}

void CEditBox::SetBlinkTimes(std::int32_t holdA, std::int32_t holdB, std::int32_t fade)
{
    // holdA is how long the caret stays hidden after a fade out and holdB how long it stays shown
    // after a fade in, as OnTimer picks them. The fade also sets the timer's interval, one
    // hundredth of it, when the next edit starts. A fade below 25600 keeps the alpha step at 1 or
    // more.
    m_holdTimeA = holdA;
    m_holdTimeB = holdB;
    m_fadeTime = fade;
}

void CEditBox::SetEffect(std::int32_t mode, std::int32_t size)
{
    m_effectMode = mode;
    m_effectSize = size;
}

void CEditBox::ResetProperties()
{
    m_textOffset = CScreenPoint(0, 0);
    normalColour = 0xFFFFFFFFu;
    focusedColour = 0xFFFFFFFFu;
    effectColour = 0xFFFFFFFFu;
    caretColour = 0xFFFFFFFFu;
    m_caretRect.right = m_caretRect.left + 1;
    m_caretRect.bottom = m_caretRect.top + Height();
    m_holdTimeA = 1000;
    m_holdTimeB = 1000;
    m_fadeTime = 2000;
    maxLength = kNoLimit;
    m_widthLimit = -1;
    // Just the two bits that are properties are cleared; the composing and candidate bits belong
    // to a running composition and stay.
    m_options &= static_cast<std::uint8_t>(~(kOptionAnimationCaret | kOptionLocked));
    m_horizontalAlignment = ALIGN_CENTER;
    m_verticalMode = VMODE_CENTER;
    m_effectMode = EFFECT_NONE;
    m_effectSize = 0;
    text = u"empty";
    m_stringId = -1;
}

bool CEditBox::LoadProperties(const char* iniFile)
{
    // A property file that cannot be read is the caller's to handle.
    CResourceRef held = AcquireDefinitionFile(iniFile);
    CIniReader* reader = DefinitionReader(held);
    // Without the registry or a file name there is no reader; the box then keeps its values and
    // the load counts as done.
    if (!reader)
        return true;
    char section[32];
    std::snprintf(section, sizeof section, "TextBox%d", m_definitionId);
    char value[kEditBoxValueSize] = {};
    // Both numbers must parse for the pair to count: "120 24" gives 120 and 24, while "120" alone
    // yields one number and leaves the setting as it was. The buffer is emptied first so that text
    // of an earlier key is not parsed again.
    const auto pair = [&](const char* key, int& first, int& second)
    {
        value[0] = '\0';
        return reader->GetString(section, key, "-1 -1", value, sizeof value) != 0 &&
               std::sscanf(value, "%d %d", &first, &second) == 2;
    };

    int first = 0;
    int second = 0;
    if (pair("Size", first, second))
        SetSize(std::abs(first), std::abs(second));
    if (pair("CursorSize", first, second))
    {
        m_caretRect.right = m_caretRect.left + first;
        m_caretRect.bottom = m_caretRect.top + second;
    }
    if (pair("Pos", first, second))
        SetPosition(first, second);
    normalColour = static_cast<std::uint32_t>(reader->GetInt(section, "TextColor0", -1));
    m_currentColour = normalColour;
    focusedColour = static_cast<std::uint32_t>(reader->GetInt(section, "TextColor1", -1));
    effectColour = static_cast<std::uint32_t>(reader->GetInt(section, "TextColor2", -1));
    caretColour = static_cast<std::uint32_t>(reader->GetInt(section, "CursorCol", -1));

    const std::int32_t fontId = reader->GetInt(section, "Font", 0);
    char fontFile[CResourceFileNames::kPathSize] = {};
    // A font id without a file name, or a font that does not load, leaves the font as it was and
    // the rest is still read. The font comes before VAlign because its height enters the offset
    // there.
    if (g_pResourceFileNames && g_pResourceFileNames->GetFontFileName(fontId, fontFile))
    {
        try
        {
            SetFont(AcquireSharedFont(fontFile));
        }
        catch (const CExceptionResNotAdded&)
        {
            DebugPrint(g_pErrorLog, kEditBoxSource, __LINE__, "(%s): Couldn't load font %s\n", m_windowName.c_str(),
                       fontFile);
        }
        catch (const CExceptionHashValCollision&)
        {
            DebugPrint(g_pErrorLog, kEditBoxSource, __LINE__, "(%s): Couldn't load font %s\n", m_windowName.c_str(),
                       fontFile);
        }
    }

    value[0] = '\0';
    if (reader->GetString(section, "VAlign", "vcenter", value, sizeof value) != 0)
    {
        const std::string word = TrimDefinitionWord(value);
        const std::int32_t h = GetFont() ? GetFont()->GetHeight() : 0;
        const std::int32_t boxHeight = Height();
        if (word == "vcenter" || word == "bottom")
            m_textOffset.y = boxHeight / 2 - h / 2;
        else if (word == "top")
            m_textOffset.y = boxHeight / 2 + h / 2;
    }
    value[0] = '\0';
    if (reader->GetString(section, "HAlign", "center", value, sizeof value) != 0)
    {
        const std::string word = TrimDefinitionWord(value);
        if (word == "left")
            m_horizontalAlignment = ALIGN_LEFT;
        else if (word == "right")
            m_horizontalAlignment = ALIGN_RIGHT;
        else if (word == "center")
            m_horizontalAlignment = ALIGN_CENTER;
    }

    m_holdTimeA = 2000;
    m_holdTimeB = 2000;
    m_fadeTime = 2000;
    m_editState = static_cast<std::uint8_t>((m_editState & ~0x0C) | kStateFadeIn);
    m_options &= static_cast<std::uint8_t>(~(kOptionAnimationCaret | kOptionLocked));
    m_caretPosition = CScreenPoint(0, 0);
    caretIndex = 0;
    return true;
}

bool CEditBox::Load(CChunkStream& stream)
{
    // The file version decides how many bytes the box's own record has. The buffer is zeroed at
    // full size, so what a record does not fill stays 0.
    const std::uint32_t size = stream.GetVersion() == 1 ? kRecordSizeV1 : kRecordSize;
    if (!CDrawable::Load(stream))
        return false;
    std::uint8_t record[kRecordSize] = {};
    try
    {
        stream.Read(record, size);
    }
    catch (const CVersionedFileException&)
    {
        DebugPrint(g_pErrorLog, kEditBoxSource, __LINE__,
                   "Drawable(%s) EOF found, tag size doesn't match tag size stored in file!\n", m_windowName.c_str());
        return false;
    }
    CByteReader reader(record, size);
    if (reader.U32() != size)
        DebugPrint(g_pErrorLog, kEditBoxSource, __LINE__, "Loaded datatag has invalid size. Drawable(%s)",
                   m_windowName.c_str());
    // The caret's corners are geometry of the record as well: past the display's range their differences and
    // sums overflow. They are looked at before anything of the box's own part is taken.
    for (std::size_t corner = kCaretOffset; corner < kCaretOffset + 16; corner += 4)
    {
        CByteReader value(record + corner, 4);
        if (!IsRecordGeometry(value.I32()))
            return false;
    }
    reader.Seek(8);
    m_textOffset.x = reader.I32();
    m_textOffset.y = reader.I32();
    const std::string fontName = FixedFieldText(record + 16, kNameSize);
    if (fontName != kEditBoxNoFont && !fontName.empty())
    {
        try
        {
            SetFont(AcquireSharedFont(fontName));
        }
        catch (const CExceptionResNotAdded&)
        {
            DebugPrint(g_pErrorLog, kEditBoxSource, __LINE__, "(%s): Couldn't load font %s\n", m_windowName.c_str(),
                       fontName.c_str());
        }
    }

    // Five words start at 272: the normal, focused and effect colours, one word that is passed
    // over and that Save fills with -1, then the caret's colour. They end at 292, where the
    // caret's corners begin.
    reader.Seek(272);
    normalColour = reader.U32();
    m_currentColour = normalColour;
    focusedColour = reader.U32();
    effectColour = reader.U32();
    reader.U32();
    caretColour = reader.U32();
    reader.Seek(kCaretOffset);
    m_caretRect.top = reader.I32();
    m_caretRect.left = reader.I32();
    m_caretRect.bottom = reader.I32();
    m_caretRect.right = reader.I32();
    // The flag at 308 decides whether the name at 312 is looked at. The reader stands at 312
    // afterwards, hence the seek past the 256 name bytes to 568.
    if (reader.I32() > 0)
    {
        m_animationName = FixedFieldText(record + 312, kNameSize);
        if (m_animationName != kEditBoxNoFont && LoadAnimationFile(m_animation, m_animationName.c_str()))
            m_animation.SetSize(Width(), Height());
    }

    reader.Seek(568);
    // Fades of 101 to 3999 are taken, which makes 1 to 39 ticks and a timer interval above 0;
    // others leave the value already held.
    if (const std::int32_t fade = reader.I32(); fade > 100 && fade < 4000)
        m_fadeTime = fade;
    if (const std::int32_t hold = reader.I32(); hold >= 0)
        m_holdTimeA = hold;
    if (const std::int32_t hold = reader.I32(); hold >= 0)
        m_holdTimeB = hold;
    const std::int32_t length = reader.I32();
    const std::int32_t limit = reader.I32();
    // A positive length limits the characters. A negative one hands over to the width limit, taken
    // from 1 up to the box's width. A length of 0 leaves both as they are.
    if (length > 0)
        maxLength = static_cast<std::uint32_t>(length);
    else if (length < 0 && limit > 0 && limit <= Width())
        m_widthLimit = limit;
    if (reader.I32() == 1)
        m_options |= kOptionLocked;
    else
        m_options &= static_cast<std::uint8_t>(~kOptionLocked);
    const std::int32_t alignment = reader.I32();
    m_horizontalAlignment = alignment == ALIGN_LEFT || alignment == ALIGN_RIGHT ? alignment : ALIGN_CENTER;
    reader.I32();
    if (const std::int32_t mode = reader.I32(); mode >= EFFECT_NONE && mode <= EFFECT_SHADOW)
        m_effectMode = mode;
    if (const std::int32_t effectSize = reader.I32(); effectSize >= 0)
        m_effectSize = effectSize;
    m_stringId = reader.I32();
    // A negative id means that no application string is wanted; a string that cannot be loaded
    // leaves the text unchanged as well.
    if (m_stringId >= 0 && g_pApplication)
    {
        std::u16string loaded;
        if (g_pApplication->LoadString(static_cast<std::uint32_t>(m_stringId), loaded))
            text = loaded;
    }
    if (stream.GetVersion() != 1)
        m_caretPosition.y = ScreenPosition().y + (Height() - CaretHeight()) / 2;
    return true;
}

bool CEditBox::Save(CChunkStream& stream)
{
    CByteWriter out;
    out.U32(kRecordSize);
    out.U32(0);
    out.I32(m_textOffset.x);
    out.I32(m_textOffset.y);
    char name[kNameSize] = {};
    std::snprintf(name, sizeof name, "%s", m_fontName.c_str());
    out.Bytes(name, kNameSize);
    out.U32(normalColour);
    out.U32(focusedColour);
    out.U32(effectColour);
    out.I32(-1);
    out.U32(caretColour);
    out.I32(m_caretRect.top);
    out.I32(m_caretRect.left);
    out.I32(m_caretRect.bottom);
    out.I32(m_caretRect.right);
    out.I32((m_options & kOptionAnimationCaret) ? 1 : 0);
    out.Zeros(kNameSize);
    out.I32(m_fadeTime);
    out.I32(m_holdTimeA);
    out.I32(m_holdTimeB);
    out.U32(maxLength);
    out.I32(m_widthLimit);
    out.I32((m_options & kOptionLocked) ? 1 : 0);
    out.I32(m_horizontalAlignment);
    out.I32(m_verticalMode);
    out.I32(m_effectMode);
    out.I32(m_effectSize);
    out.I32(m_stringId);
    // The fields end at byte 612 with the string id; zeros fill the record up to the size that its
    // first word states.
    out.Zeros(kRecordSize - 612);
    return SaveWithOwnRecord(*this, stream, out.Data());
}

void CEditBox::CopyTo(CDrawable* other)
{
    if (!other)
        return;
    CDrawable::CopyTo(other);
    auto* target = dynamic_cast<CEditBox*>(other);
    if (!target || target == this)
        return;
    target->m_textOffset = m_textOffset;
    target->m_fontName = m_fontName;
    target->normalColour = normalColour;
    target->focusedColour = focusedColour;
    target->effectColour = effectColour;
    target->m_currentColour = m_currentColour;
    target->caretColour = caretColour;
    target->m_caretRect = m_caretRect;
    // These two bits are settings and are copied; the target's other bits describe its own
    // composition and candidate list and must survive.
    const std::uint8_t copied = kOptionAnimationCaret | kOptionLocked;
    target->m_options = static_cast<std::uint8_t>((target->m_options & ~copied) | (m_options & copied));
    target->m_animationName = m_animationName;
    target->m_fadeTime = m_fadeTime;
    target->m_holdTimeA = m_holdTimeA;
    target->m_holdTimeB = m_holdTimeB;
    target->maxLength = maxLength;
    target->m_widthLimit = m_widthLimit;
    target->m_horizontalAlignment = m_horizontalAlignment;
    target->m_verticalMode = m_verticalMode;
    target->m_effectSize = m_effectSize;
    target->m_effectMode = m_effectMode;
    target->m_stringId = m_stringId;
    target->text = text;
    target->refusedChars = refusedChars;
    // SetFont and not an assignment, so that the target's font bit follows the reference.
    target->SetFont(m_font);
    target->m_animation.CopyFrom(m_animation);
}

void CEditBox::OnKeyDown(CKeyMessage& message)
{
    // The text is taken before the base handler runs; a typed character goes into this copy and
    // reaches text once it has passed the length test.
    std::u16string working = text;
    CDrawable::OnKeyDown(message);
    m_caretAlpha = 255;
    ClampCaret();
    char16_t translated[2] = {};
    // A negative result, which Windows' ToUnicode gives for a dead key, means there is no
    // character yet, and the handling ends.
    if (CKeyMessage::ToUnicode(message.GetKey(), 0, message.GetKeyData(), translated, 2) < 0)
        return;
    const std::uint32_t key = message.GetKey() & 0xFFu;
    const bool composing = IsComposing();
    switch (key)
    {
    case kEditKeyLeft:
        if (caretIndex > 0)
        {
            --caretIndex;
            NotifyEdit(this);
        }
        return;
    case kEditKeyRight:
        // With right alignment the arrow stops one short of the end: in a text of 5 characters the
        // caret goes from 3 to 4 and stays there.
        if (caretIndex < text.size() && !(m_horizontalAlignment == ALIGN_RIGHT && caretIndex + 1 == text.size()))
        {
            ++caretIndex;
            NotifyEdit(this);
        }
        return;
    case kEditKeyEscape:
        // Escape marks the edit as cancelled and tells the listeners; the old text returns when
        // EndEdit runs and sees the mark.
        m_editState |= kStateCancel;
        EditCancelled.emit();
        return;
    case kEditKeyEnter:
        EndEdit(true);
        return;
    case kEditKeyDelete:
        // While a composition runs, Delete and Backspace leave the text to the input method, whose
        // range inside it would otherwise shift.
        if (!composing && caretIndex < text.size())
        {
            text.erase(caretIndex, 1);
            // Right-aligned, the caret steps back with the erased character: "abcd" with the caret
            // at 1 becomes "acd" with the caret at 0.
            if (m_horizontalAlignment == ALIGN_RIGHT && caretIndex > 0)
                --caretIndex;
            TextChanged.emit();
        }
        return;
    case kEditKeyBackspace:
        if (!composing && caretIndex > 0 && !text.empty())
        {
            text.erase(caretIndex - 1, 1);
            --caretIndex;
            TextChanged.emit();
        }
        return;
    case kEditKeyF1:
        // The box hides itself, and the key goes on as any other.
        if (IsVisible())
            SetVisible(false);
        break;
    default:
        if (key >= kEditKeyNavigationFirst && key <= kEditKeyNavigationLast)
            return;
        break;
    }
    const char16_t c = translated[0];
    // Composed text arrives through the input method messages, so keys add nothing meanwhile; 0
    // means that the key has no character.
    if (composing || c == 0)
        return;
    // Refusal is tested first and wins when a character stands in both sets. An empty
    // acceptedChars puts no limit on what is taken.
    if (refusedChars.find(c) != std::u16string::npos ||
        (!acceptedChars.empty() && acceptedChars.find(c) == std::u16string::npos))
        return;
    working.insert(std::min<std::size_t>(caretIndex, working.size()), 1, c);
    // With a limit of 5 and 5 characters held the copy has 6, so the key is dropped, and neither
    // text nor caret changes.
    if (working.size() > maxLength)
        return;
    text = working;
    ++caretIndex;
    TextChanged.emit();
}

void CEditBox::OnTimer(CTimerMessage& message)
{
    if (!m_blinkTimer || message.GetTimer() != m_blinkTimer)
    {
        CDrawable::OnTimer(message);
        return;
    }
    // Two bits make four phases: fading in, holding shown, fading out, holding hidden. The hold
    // counter grows by 100 a tick, so a hold of 2000 lasts 20 ticks; then the fade bit flips and
    // the next fade starts.
    if (m_editState & kStateHold)
    {
        m_holdCounter += 100;
        const std::int32_t hold = (m_editState & kStateFadeIn) ? m_holdTimeB : m_holdTimeA;
        if (m_holdCounter >= hold)
        {
            m_editState &= static_cast<std::uint8_t>(~kStateHold);
            m_holdCounter = 0;
            m_editState ^= kStateFadeIn;
        }
        return;
    }
    // A fade of 2000 gives 20 ticks and a step of 255 / 20 = 12. From 0 the alpha reaches 252
    // after 21 ticks, and on the 22nd it is set to 255 and the hold begins. With 0 ticks the step
    // is 255, which also avoids a division by zero.
    const std::int32_t ticks = m_fadeTime / 100;
    const std::int32_t step = ticks > 0 ? 255 / ticks : 255;
    // The caret ends each fade fully shown or fully hidden, so it holds at the alpha the phase is named for.
    if (m_editState & kStateFadeIn)
    {
        if (m_caretAlpha + step > 255)
        {
            m_caretAlpha = 255;
            m_editState |= kStateHold;
            m_holdCounter = 0;
        }
        else
            m_caretAlpha = static_cast<std::uint8_t>(m_caretAlpha + step);
    }
    else if (m_caretAlpha - step < 0)
    {
        m_caretAlpha = 0;
        m_editState |= kStateHold;
        m_holdCounter = 0;
    }
    else
        m_caretAlpha = static_cast<std::uint8_t>(m_caretAlpha - step);
}

void CEditBox::OnSetFocus(CFocusMessage& message)
{
    CDrawable::OnSetFocus(message);
    m_currentColour = focusedColour;
    // Starting once matters: a second AddTimer would overwrite m_blinkTimer, and the first timer
    // could no longer be killed. A locked box takes the focus colour but does not enter editing.
    if (!IsEditing() && !(m_options & kOptionLocked))
    {
        m_editState |= kStateEditing;
        if (g_pTimerManager && m_fadeTime / 100 > 0)
            m_blinkTimer =
                g_pTimerManager->AddTimer(this, static_cast<std::uint32_t>(m_fadeTime / 100), true, false, 0xFFFFFFFFu);
        if ((m_options & kOptionAnimationCaret) && !m_animation.IsPlaying())
            m_animation.Play(true);
        EditStarted.emit();
    }
    m_savedText = text;
}

void CEditBox::OnKillFocus(CFocusMessage& message)
{
    message.accepted = 1;
    // Losing focus ends the edit without EditFinished, which is kept for Enter. During a
    // composition there are two cases: with the candidate list shown the loss is refused, so that
    // a click on the list does not end the composition; otherwise the input method is told to
    // complete it before the edit ends.
    if (!IsComposing())
    {
        EndEdit(false);
        return;
    }
    if (m_options & kOptionCandidatesShown)
    {
        message.accepted = 0;
        return;
    }
    if (g_pIMHandler)
        g_pIMHandler->CompleteComposition();
    EndEdit(false);
}

void CEditBox::EndEdit(bool commit)
{
    // Closes an edit after Enter or a loss of focus, and can run twice because the timer pointer
    // is cleared after the kill. A cancelled edit gets the saved text back before the listeners
    // are told, so EditFinished after Escape reports the old text. The mark is cleared in either
    // case, or the next edit would be undone too.
    m_currentColour = normalColour;
    m_editState &= static_cast<std::uint8_t>(~kStateEditing);
    if (m_blinkTimer && g_pTimerManager)
        g_pTimerManager->KillTimer(m_blinkTimer);
    m_blinkTimer = nullptr;
    if ((m_options & kOptionAnimationCaret) && m_animation.IsPlaying())
        m_animation.Stop();
    if (m_editState & kStateCancel)
    {
        text = m_savedText;
        ClampCaret();
    }
    m_editState &= static_cast<std::uint8_t>(~kStateCancel);
    if (commit)
        EditFinished.emit();
}

std::int32_t CEditBox::GetTextWidthUpTo(std::uint32_t n)
{
    // Returns the width of the first n characters, measured as one string: n = 3 in "Hello"
    // measures "Hel". On the way it refreshes m_textRect and the width of each single character,
    // which SetCaretFromX relies on. An empty text returns before that and leaves the earlier
    // measurements standing.
    if (text.empty())
        return 0;
    CFont* font = GetFont();
    if (font)
        font->MeasureText(g_pRenderer2D, text.c_str(), m_textRect);
    m_characterWidths.clear();
    for (char16_t c : text)
        m_characterWidths.push_back(EditBoxMeasuredWidth(font, std::u16string(1, c)));
    return EditBoxMeasuredWidth(font, text.substr(0, std::min<std::size_t>(n, text.size())));
}

void CEditBox::UpdateTextPosition()
{
    const std::int32_t w = Width();
    const std::int32_t h = Height();
    CScreenRect measured;
    // An empty text is measured as "1", so that there are still line measures to place an empty
    // box's caret by.
    if (CFont* font = GetFont())
        font->MeasureText(g_pRenderer2D, text.empty() ? u"1" : text.c_str(), measured);
    const std::int32_t textWidth = std::abs(measured.right - measured.left);
    const std::int32_t offset = m_textOffset.x;
    switch (m_horizontalAlignment)
    {
    case ALIGN_LEFT:
        // In a box 100 wide a text of 60 starts at the offset. A text of 150 starts at -50, so its
        // end shows. While editing with the caret 120 into the text it starts at -20, which puts
        // the caret on the right edge; with the caret at 40 the difference is 60, above 0, and the
        // text starts at the offset again.
        if (textWidth <= w)
            m_textPosition.x = offset;
        else if (IsEditing() && caretIndex < text.size())
        {
            const std::int32_t x = w - GetTextWidthUpTo(caretIndex);
            m_textPosition.x = x > 0 ? offset : x;
        }
        else
            m_textPosition.x = w - textWidth;
        break;
    case ALIGN_RIGHT:
        m_textPosition.x = w + offset - textWidth;
        break;
    default:
        m_textPosition.x = w / 2 - textWidth / 2 + offset;
        break;
    }
    switch (m_verticalMode)
    {
    case VMODE_TOP:
        m_textPosition.y = measured.top;
        break;
    case VMODE_BOTTOM:
        m_textPosition.y = h + measured.bottom;
        break;
    default:
        m_textPosition.y = (h + measured.top) / 2;
        break;
    }
}

void CEditBox::UpdateCaretPosition(const CScreenPoint& origin)
{
    ClampCaret();
    const std::int32_t caretWidth = CaretWidth();
    const std::int32_t right = origin.x + Width();
    // m_textPosition is relative to the box, so the origin is added. A box at 200 with a width of
    // 100 ends at 300; a caret 2 wide at 299 would reach 301 and is moved back to 298.
    std::int32_t x = origin.x + m_textPosition.x + (caretIndex > 0 ? GetTextWidthUpTo(caretIndex) : 0);
    if (m_effectMode == EFFECT_OUTLINE)
        x -= m_effectSize + caretWidth;
    if (x + caretWidth > right)
        x -= x + caretWidth - right;
    m_caretPosition = CScreenPoint(x, origin.y + (Height() - CaretHeight()) / 2);

    // The composition's rectangle is placed like the caret, but from the start of the composed
    // range. A start of -1 means there is none and leaves an empty string to measure.
    std::int32_t left = origin.x + m_textPosition.x +
                        (m_compositionStart > 0 ? GetTextWidthUpTo(static_cast<std::uint32_t>(m_compositionStart)) : 0);
    if (m_effectMode == EFFECT_OUTLINE)
        left -= m_effectSize;
    if (left + caretWidth > right)
        left -= left + caretWidth - right;
    m_compositionRect.left = left;
    m_compositionRect.top = origin.y + (Height() - CaretHeight()) / 2;
    m_compositionRect.bottom = m_compositionRect.top + CaretHeight();
    std::u16string composition;
    if (m_compositionStart >= 0 && static_cast<std::size_t>(m_compositionStart) < text.size())
        composition = text.substr(static_cast<std::size_t>(m_compositionStart), m_compositionLength);
    m_compositionRect.right = left + EditBoxMeasuredWidth(GetFont(), composition);
}

void CEditBox::DrawTextWithEffects(CRenderData& context)
{
    CFont* font = GetFont();
    const CScreenPoint at = m_textPosition;
    // The effect lies under the text, so the text itself is drawn last. The outline draws it eight
    // times, one unit off in each direction; a shadow of size 3 is drawn at 3, 2 and 1, from far
    // to near. The caller makes sure that there is a font.
    if (m_effectMode == EFFECT_OUTLINE)
    {
        const int steps[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
        for (const auto& step : steps)
            font->DrawText(context, text.c_str(), CScreenPoint(at.x + step[0], at.y + step[1]), effectColour, false);
    }
    else if (m_effectMode == EFFECT_SHADOW)
        for (std::int32_t d = m_effectSize; d >= 1; --d)
            font->DrawText(context, text.c_str(), CScreenPoint(at.x + d, at.y + d), effectColour, false);
    font->DrawText(context, text.c_str(), at, m_currentColour, false);
}

void CEditBox::OnDraw(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    const CScreenPoint screen = ScreenPosition();
    const std::int32_t w = Width();
    const std::int32_t h = Height();
    const std::int32_t screenWidth = g_pApplication ? g_pApplication->GetScreenWidth() : 0;
    const std::int32_t screenHeight = g_pApplication ? g_pApplication->GetScreenHeight() : 0;
    // A box that is not wholly on the screen is not drawn at all. Without the application the
    // screen counts as 0 by 0, so nothing is drawn either.
    if (screen.x < 0 || screen.x + w > screenWidth || screen.y < 0 || screen.y + h > screenHeight || w < 1 || h < 1)
        return;
    ClampCaret();
    renderer->SetClipMode(1);
    // The clip rectangle is read before it is replaced, as the end of the method puts it back; a
    // return added in between would leave the box's clipping on.
    const RECT clip = renderer->ClipRect();
    renderer->SetClipRect(screen.x, screen.y, screen.x + w, screen.y + h);
    CDrawable::OnDraw(message);
    const CScreenPoint origin = context->GetOrigin();

    if (IsEditing() && IsComposing() && m_compositionLength > 0)
    {
        UpdateCaretPosition(origin);
        renderer->SetColor(compositionColour);
        renderer->DrawRect(m_compositionRect.left, m_compositionRect.top, m_compositionRect.Width(),
                           m_compositionRect.Height());
    }
    if ((m_editState & kStateHasFont) && GetFont())
    {
        if (!text.empty() && m_textRect.Width() == 0)
            GetFont()->MeasureText(g_pRenderer2D, text.c_str(), m_textRect);
        UpdateTextPosition();
        DrawTextWithEffects(*context);
    }
    if (IsEditing())
    {
        if (!IsComposing())
            UpdateCaretPosition(origin);
        // The blink alpha replaces the top byte and the other bytes stay: 0xFFFFFFFF with an alpha
        // of 128 becomes 0x80FFFFFF.
        caretColour = (caretColour & 0x00FFFFFFu) | (static_cast<std::uint32_t>(m_caretAlpha) << 24);
        if (m_options & kOptionAnimationCaret)
            m_animation.Draw(*context, origin);
        else
        {
            renderer->SetColor(caretColour);
            renderer->DrawRect(m_caretPosition.x, m_caretPosition.y, CaretWidth(), CaretHeight());
        }
    }
    renderer->SetClipMode(0);
    renderer->SetClipRect(clip);
}

void CEditBox::OnMouseUp(CMouseMessage& message)
{
    if (message.GetFlag() && !text.empty())
        SetCaretFromX(message.GetX());
    CDrawable::OnMouseUp(message);
}

void CEditBox::SetCaretFromX(std::int32_t x)
{
    const std::int32_t relative = static_cast<std::int16_t>(x - ScreenPosition().x);
    // The widths are measured while the caret is drawn; a text not yet drawn in editing has none of its own.
    GetTextWidthUpTo(static_cast<std::uint32_t>(text.size()));
    const std::int32_t textX = m_textPosition.x;
    const std::int32_t textWidth = std::abs(m_textRect.Width());
    if (relative < textX)
        caretIndex = 0;
    else if (relative > textX + textWidth)
        caretIndex = static_cast<std::uint32_t>(text.size());
    else
    {
        // Walks the characters until their summed widths reach the point. With the text at 4,
        // widths of 8 and a click at 17 the distance is 13; the sums are 8 and 16, so the caret
        // lands at 1, in front of the character that was hit.
        std::int32_t sum = 0;
        for (std::size_t i = 0; i < m_characterWidths.size(); ++i)
        {
            sum += m_characterWidths[i];
            if (sum >= relative - textX)
            {
                caretIndex = static_cast<std::uint32_t>(i);
                break;
            }
        }
    }
    ClampCaret();
}

// The input method's side.

void CEditBox::ReplaceComposition(const std::u16string& composition, std::int32_t cursor)
{
    // The composition is a range inside text, start and length, and is swapped whole. In "abcd"
    // with start 2, "xy" and cursor 1 give "abxycd" with the caret at 3; "z" after it erases two
    // characters and gives "abzcd". A start of -1 works as 0, and an empty composition just
    // erases.
    const std::size_t start = m_compositionStart > 0 ? static_cast<std::size_t>(m_compositionStart) : 0;
    if (m_compositionLength != 0 && start < text.size())
        text.erase(start, m_compositionLength);
    m_compositionLength = static_cast<std::uint32_t>(composition.size());
    if (!composition.empty())
    {
        if (m_compositionStart < 0)
            text.insert(0, composition);
        else if (start < text.size())
            text.insert(start, composition);
        else
            text.append(composition);
    }
    // Summed in 64 bits and clamped, so a cursor from the input method can neither overflow nor
    // place the caret outside the text.
    const std::int64_t caret = std::int64_t{m_compositionStart} + cursor;
    caretIndex = static_cast<std::uint32_t>(std::clamp<std::int64_t>(caret, 0, static_cast<std::int64_t>(text.size())));
}

void CEditBox::StartComposition(bool hasString, const std::u16string& composition, std::int32_t cursor)
{
    if (!IsImeAllowed())
        return;
    // The caret becomes the start of the range, so it is clamped first. m_compositionLength has to
    // be 0 by now, or ReplaceComposition would erase that many characters from the caret on.
    ClampCaret();
    m_compositionStart = static_cast<std::int32_t>(caretIndex);
    m_options |= kOptionComposing;
    if (hasString)
        ReplaceComposition(composition, cursor);
}

void CEditBox::CommitResult(bool hasResult, const std::u16string& result, std::int32_t cursor)
{
    if (hasResult)
        ReplaceComposition(result, cursor);
    // A result that makes the text too long is removed as a whole, not cut: 9 characters with a
    // result of 3 among them and a limit of 8 go back to 6. This works because m_compositionLength
    // still covers the result.
    if (text.size() > maxLength)
        ReplaceComposition(u"", 0);
}

void CEditBox::EndComposition()
{
    if (!IsImeAllowed())
        return;
    // The characters stay in the text; forgetting the range turns them into ordinary ones that a
    // later update does not replace.
    m_compositionLength = 0;
    m_compositionStart = -1;
    m_options &= static_cast<std::uint8_t>(~kOptionComposing);
}

void CEditBox::SetImeAllowed(bool allowed)
{
    if (allowed)
        m_editState |= kStateImeAllowed;
    else
        m_editState &= static_cast<std::uint8_t>(~kStateImeAllowed);
    // Switching the input method off in mid composition takes the unfinished characters out. The
    // bit is cleared here because EndComposition returns at once when the input method is no
    // longer allowed.
    if (!allowed && IsComposing())
    {
        ReplaceComposition(u"", 0);
        m_compositionLength = 0;
        m_options &= static_cast<std::uint8_t>(~kOptionComposing);
    }
}

void CEditBox::OnImeStartComposition(CImeMessage& message)
{
    if (!IsImeAllowed())
    {
        CDrawable::OnImeStartComposition(message);
        return;
    }
    message.SetProcessed();
    const bool hasString = (message.GetFlags() & CImeMessage::kCompositionFilled) != 0;
    StartComposition(hasString, message.GetComposition().composition, message.GetComposition().cursor);
}

void CEditBox::OnImeComposition(CImeMessage& message)
{
    if (!IsImeAllowed() || !IsComposing())
    {
        CDrawable::OnImeComposition(message);
        return;
    }
    message.SetProcessed();
    const SCompositionRecord& record = message.GetComposition();
    if (!(record.flags & SCompositionRecord::kResultPresent))
    {
        ReplaceComposition(record.composition, record.cursor);
        return;
    }
    // A message may carry a finished result and the beginning of the next composition. The result
    // is put in first and the length set to 0, so that it is no longer replaceable; the new
    // composition then starts at the caret, which stands behind the result.
    CommitResult(true, record.result, static_cast<std::int32_t>(record.result.size()));
    m_compositionLength = 0;
    StartComposition(true, record.composition, record.cursor);
}

void CEditBox::OnImeEndComposition(CImeMessage& message)
{
    if (!IsImeAllowed() || !IsComposing())
    {
        CDrawable::OnImeEndComposition(message);
        return;
    }
    message.SetProcessed();
    EndComposition();
}

void CEditBox::OnImeOpenCandidate(CImeMessage& message)
{
    CDrawable::OnImeOpenCandidate(message);
    if (!IsImeAllowed() || !IsComposing())
        return;
    const SCandidateRecord& record = message.GetCandidate();
    m_pageSize = record.pageSize;
    m_pageStart = record.pageStart;
    m_candidates = record.candidates;
    m_pendingCandidate = -1;
    // Filling comes before highlighting, which needs the rows, and showing comes last, because the
    // place on the screen depends on the size that filling gives the list.
    FillCandidateList(m_candidates);
    if (record.selection >= 0)
        HighlightCandidate(record.selection);
    ShowCandidateList();
}

void CEditBox::OnImeChangeCandidate(CImeMessage& message)
{
    CDrawable::OnImeChangeCandidate(message);
    if (!IsImeAllowed() || !IsComposing())
        return;
    const SCandidateRecord& record = message.GetCandidate();
    m_pageStart = record.pageStart;
    m_candidates = record.candidates;
    m_pendingCandidate = -1;
    FillCandidateList(m_candidates);
    if (record.selection >= 0)
        HighlightCandidate(record.selection);
}

void CEditBox::OnImeCloseCandidate(CImeMessage& message)
{
    CDrawable::OnImeCloseCandidate(message);
    if (!IsImeAllowed() || !IsComposing())
        return;
    m_pendingCandidate = -1;
    HideCandidateList();
}

void CEditBox::OnCandidatePressed(const CScreenPoint& cell)
{
    // The empty rows that pad the list lie beyond the candidates and are ignored. The choice is
    // noted and not sent here; OnDrawBegin hands it over after the focus has been asked back for
    // the box.
    if (cell.y < 0 || static_cast<std::size_t>(cell.y) >= m_candidates.size())
        return;
    m_pendingCandidate = cell.y;
    SetFocus();
}

void CEditBox::OnDrawBegin(CDrawMessage& message)
{
    CDrawable::OnDrawBegin(message);
    if (m_pendingCandidate < 0)
        return;
    if (g_pIMHandler)
    {
        g_pIMHandler->SelectCandidate(0, static_cast<std::uint32_t>(m_pendingCandidate));
        g_pIMHandler->CloseCandidate(0);
    }
    m_pendingCandidate = -1;
}

void CEditBox::OnCreate(CCreateMessage& message)
{
    CDrawable::OnCreate(message);
    SetCandidateTemplate(g_pWindowManager ? g_pWindowManager->FindDrawable(kEditBoxCandidateTemplate) : nullptr);
}

void CEditBox::OnDestroy(CDestroyMessage& message)
{
    // The list was cloned without a parent, so it is no child of the box and has to be destroyed
    // separately.
    DestroyCandidateList();
    CDrawable::OnDestroy(message);
}

void CEditBox::OnHide(CMessage& message)
{
    CDrawable::OnHide(message);
    if (!IsComposing())
        return;
    if (m_candidateList)
        m_candidateList->SetVisible(false);
    if (g_pIMHandler)
        g_pIMHandler->CompleteComposition();
}

bool CEditBox::FilterMessage(CObject* target, CMessage& message)
{
    // Watches for the template's destruction so that m_candidateTemplate does not dangle. The
    // method returns false for every message, this one included.
    if (target && target == m_candidateTemplate && message.GetType() == MSG_DESTROY)
    {
        m_candidateTemplate->RemoveMessageFilter(this);
        m_candidateTemplate = nullptr;
    }
    return false;
}

void CEditBox::SetCandidateTemplate(CDrawable* candidateTemplate)
{
    // Read before HideCandidateList clears the bit; it decides at the end whether the new list is
    // filled from the kept candidates and shown again.
    const bool wasShown = (m_options & kOptionCandidatesShown) != 0;
    if (m_candidateTemplate)
        m_candidateTemplate->RemoveMessageFilter(this);
    m_candidateTemplate = candidateTemplate;
    if (m_candidateTemplate)
        m_candidateTemplate->AddMessageFilter(this);
    if (m_candidateList)
    {
        HideCandidateList();
        DestroyCandidateList();
    }
    if (m_candidateTemplate)
        CreateCandidateList();
    if (wasShown && m_candidateList)
    {
        FillCandidateList(m_candidates);
        ShowCandidateList();
    }
}

bool CEditBox::CreateCandidateList()
{
    if (!m_candidateTemplate || !g_pDrawableFactory)
        return false;
    DestroyCandidateList();
    const std::string name = m_windowName + "_CandidateList";
    auto* list =
        dynamic_cast<CListBox*>(g_pDrawableFactory->CloneDrawable("CListBox", name, nullptr, m_candidateTemplate));
    if (!list)
        return false;
    list->SetVisible(false);
    try
    {
        list->Create();
    }
    catch (const CExceptionCreationFailed&)
    {
        DebugPrint(g_pErrorLog, kEditBoxSource, __LINE__, "(%s): Couldn't create the candidate list\n",
                   m_windowName.c_str());
        delete list;
        return false;
    }
    // The member is set after Create has succeeded, so the other methods do not meet a half-made
    // list; on failure the clone is deleted above.
    m_candidateList = list;
    m_highlightedRow = -1;
    m_candidatePressed = list->CellPressed.connect(SigC::slot(*this, &CEditBox::OnCandidatePressed));
    return true;
}

void CEditBox::DestroyCandidateList()
{
    if (!m_candidateList)
        return;
    // The signal is cut and the member cleared before Destroy, so whatever runs during it finds no
    // list. OnDestroy and the destructor both call this; a second call returns at once.
    m_candidatePressed.disconnect();
    CListBox* list = m_candidateList;
    m_candidateList = nullptr;
    m_highlightedRow = -1;
    list->Destroy();
    delete list;
}

std::int32_t CEditBox::CandidateTemplateRow(std::int32_t row) const
{
    // The last template is the one for the highlighted row. With three templates the rows
    // alternate between 0 and 1, so row 5 uses 1; with one or two every row uses 0.
    const bool alternate = m_candidateList && m_candidateList->GetTemplates().size() > 2;
    return alternate ? row % 2 : 0;
}

void CEditBox::SetCandidateText(std::int32_t row, const std::u16string& candidate)
{
    if (auto* box = dynamic_cast<CTextBox*>(m_candidateList->GetEntry(0, row)))
        box->SetText(candidate);
}

void CEditBox::FillCandidateList(const std::vector<std::u16string>& candidates)
{
    if (!m_candidateList)
        return;
    CListBox& list = *m_candidateList;
    CDrawable* first = list.GetTemplate(0, 0);
    CDrawable* second = list.GetTemplates().size() > 2 ? list.GetTemplate(0, 1) : nullptr;
    if (!first)
        return;
    const auto fontOf = [](CDrawable* drawable) -> CFont*
    {
        auto* box = dynamic_cast<CTextBox*>(drawable);
        return box ? box->GetFont() : nullptr;
    };
    const auto templateOf = [&](std::int32_t row) { return CandidateTemplateRow(row) == 0 ? first : second; };

    list.ClearEntries();
    m_highlightedRow = -1;
    const auto count = static_cast<std::int32_t>(candidates.size());
    list.SetDimensions(1, count, true);
    const std::int32_t halfScreen = g_pApplication ? g_pApplication->GetScreenWidth() / 2 : 0;
    std::int32_t widest = 0;
    std::int32_t height = 0;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const std::u16string& candidate = candidates[static_cast<std::size_t>(i)];
        if (CFont* font = fontOf(first))
            widest = std::max(widest, font->GetTextWidth(g_pRenderer2D, candidate.c_str()));
        if (CFont* font = second ? fontOf(second) : nullptr)
            widest = std::max(widest, font->GetTextWidth(g_pRenderer2D, candidate.c_str()));
        // Rows add height up to one page and while the sum is below half the screen's width. A
        // page of 9 with rows of 20 and 12 candidates gives 180; on a screen 800 wide the bound is
        // 400 and is not reached.
        if (static_cast<std::uint32_t>(i) < m_pageSize && height < halfScreen)
            height += EditBoxDrawableHeight(templateOf(i));
    }
    CSlider* slider = list.GetVerticalSlider();
    if (slider)
    {
        // The heights of the slider's three buttons together are the least height the list gets,
        // however few candidates there are.
        const std::int32_t buttons = EditBoxDrawableHeight(slider->GetIncreaseButton()) +
                                     EditBoxDrawableHeight(slider->GetDecreaseButton()) +
                                     EditBoxDrawableHeight(slider->GetDragButton());
        height = std::max(height, buttons);
    }
    const std::int32_t sliderWidth = slider ? std::abs(slider->GetRect().Width()) : 0;
    list.SetSize(sliderWidth + widest + 10, height);
    list.SetUserValue(static_cast<std::int32_t>(m_pageSize));
    if (slider)
    {
        slider->SetPosition(std::abs(list.GetRect().Width()) - sliderWidth, slider->GetPosition().y);
        slider->SetSize(sliderWidth, height);
        slider->ComputeTrack();
        slider->LayoutElements();
        if (CStatic* background = slider->GetBackground())
            background->SetSize(std::abs(background->GetRect().Width()),
                                height - EditBoxDrawableHeight(slider->GetIncreaseButton()) / 2 -
                                    background->GetPosition().y);
        slider->SetVisible(true);
        slider->BringToFront();
    }

    // The rows the dimensions made are filled in place; rows are added only beyond them.
    const auto fill = [&](std::int32_t row, const std::u16string& candidate)
    {
        if (row >= list.GetRowCount())
            list.AddRow(-1);
        list.CreateEntryFromTemplate(CandidateTemplateRow(row), row, row, true);
        SetCandidateText(row, candidate);
    };
    for (std::int32_t i = 0; i < count; ++i)
        fill(i, candidates[static_cast<std::size_t>(i)]);
    // Empty rows pad a short list to the list's height; a template without height pads nothing.
    if (const std::int32_t rowHeight = EditBoxDrawableHeight(first); rowHeight > 0)
    {
        // Rounded to the nearest row: a height of 100 with rows of 18 gives 5.55 + 0.5, cut to 6
        // rows.
        const auto rows = static_cast<std::int32_t>(
            static_cast<double>(std::abs(list.GetRect().Height())) / static_cast<double>(rowHeight) + 0.5);
        for (std::int32_t i = count; i < rows; ++i)
            fill(i, u"");
    }
}

void CEditBox::HighlightCandidate(std::int32_t row)
{
    if (!m_candidateList || row < 0 || row >= m_candidateList->GetRowCount())
        return;
    CListBox& list = *m_candidateList;
    const auto textOf = [&](std::int32_t r) -> std::u16string
    {
        auto* box = dynamic_cast<CTextBox*>(list.GetEntry(0, r));
        return box ? box->GetText() : std::u16string();
    };
    if (m_highlightedRow >= 0 && m_highlightedRow < list.GetRowCount() && list.GetEntry(0, m_highlightedRow))
    {
        // The row is made again from its ordinary template, so its text is read before and set
        // again after; the newly selected row is treated the same way below.
        const std::u16string previous = textOf(m_highlightedRow);
        list.CreateEntryFromTemplate(CandidateTemplateRow(m_highlightedRow), m_highlightedRow, m_highlightedRow, true);
        SetCandidateText(m_highlightedRow, previous);
    }
    m_highlightedRow = row;
    const std::u16string kept = textOf(row);
    const auto selected = static_cast<std::int32_t>(list.GetTemplates().size()) - 1;
    list.CreateEntryFromTemplate(std::max(selected, 0), row, row, true);
    SetCandidateText(row, kept);
    list.ScrollToRow(row);
}

void CEditBox::ShowCandidateList()
{
    if (!m_candidateList)
        return;
    const CScreenPoint p = ScreenPosition();
    const std::int32_t w = Width();
    const std::int32_t h = Height();
    const std::int32_t listWidth = std::abs(m_candidateList->GetRect().Width());
    const std::int32_t listHeight = std::abs(m_candidateList->GetRect().Height());
    const std::int32_t screenWidth = g_pApplication ? g_pApplication->GetScreenWidth() : 0;
    const std::int32_t screenHeight = g_pApplication ? g_pApplication->GetScreenHeight() : 0;
    // Tries above the box, then below, then left and right at middle height, and last over the
    // box's right end, pushed back to the screen's edge if needed. For a box at (100, 50), 200 by
    // 20, and a list of 120 by 80, above would be y = -30, so on a screen of 800 by 600 it goes
    // below at 70 and lands at (102, 72).
    std::int32_t x = p.x;
    std::int32_t y = p.y - listHeight;
    if (y < 0)
    {
        y = p.y + h;
        if (y + listHeight > screenHeight)
        {
            y = p.y + (h - listHeight) / 2;
            x = p.x - listWidth;
            if (x < 0)
            {
                x = p.x + w;
                if (x + listWidth > screenWidth)
                {
                    x = p.x + w - listWidth / 2;
                    if (x + listWidth > screenWidth)
                        x = screenWidth - listWidth;
                }
            }
        }
    }
    m_candidateList->SetPosition(x + 2, y + 2);
    m_candidateList->SetVisible(true);
    m_candidateList->BringToFront();
    m_options |= kOptionCandidatesShown;
}

void CEditBox::HideCandidateList()
{
    if (m_candidateList)
        m_candidateList->SetVisible(false);
    // OnKillFocus reads this bit to decide whether the focus may go, so it is cleared even when
    // there is no list.
    m_options &= static_cast<std::uint8_t>(~kOptionCandidatesShown);
}
} // namespace NK2dLib
