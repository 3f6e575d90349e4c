/*
 * Keeps an integer within a range and shows it as text in an edit box. OnCreate joins the parts:
 * the buttons' clicks go to Increase and Decrease, which pass through SetValue, and the edit box
 * reports to OnEditChanged and OnEditFinished. ShowValue carries the number into the text and
 * ParseValue carries the text back into a number. The elements come from the factory, a stream or
 * a fixed definition file, and must exist before OnCreate for their signals to be connected.
 */
#include "Spinner.h"

#include "Button.h"
#include "ByteReader.h"
#include "DrawableFactory.h"
#include "EditBox.h"
#include "ErrorLog.h"
#include "LibraryGlobals.h"
#include "Static.h"
#include "VersionedFileException.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace NK2dLib
{
namespace
{
const char kSpinnerSource[] = "K2d\\Spinner.cpp";
const char kSpinnerDefinition[] = "scripts/spinner.ini";

// x + width and y + height of the element in the spinner.
std::pair<std::int32_t, std::int32_t> SpinnerElementExtent(const CDrawable* element)
{
    if (!element)
        return {0, 0};
    const CScreenPoint& at = element->GetPosition();
    return {at.x + std::abs(element->GetRect().Width()), at.y + std::abs(element->GetRect().Height())};
}
} // namespace

CSpinner::CSpinner(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
}

CSpinner::~CSpinner() = default;

CDrawable* CSpinner::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    return LoadDrawableInstance<CSpinner>(windowName, parent, file);
}

CDrawable* CSpinner::CreateInstance(const std::string& windowName, CObject* parent)
{
    auto* spinner = new CSpinner(windowName, parent, -1);
    const auto make = [&](const char* className, const char* suffix, const char* role) -> CDrawable*
    {
        CDrawable* element =
            g_pDrawableFactory ? g_pDrawableFactory->CreateDrawable(className, windowName + suffix, spinner) : nullptr;
        if (!element)
            DebugPrint(g_pErrorLog, kSpinnerSource, __LINE__, "(%s): Couldn't create Spinner Element %s!\n",
                       windowName.c_str(), role);
        return element;
    };
    spinner->m_decrease = dynamic_cast<CButton*>(make("CButton", "_bde", "DecreaseButton"));
    // Each element is made only if the one before it succeeded, so the background exists only when
    // the other three do and the single check below covers all four.
    spinner->m_edit = spinner->m_decrease ? dynamic_cast<CEditBox*>(make("CEditBox", "_eb", "Editbox")) : nullptr;
    spinner->m_increase = spinner->m_edit ? dynamic_cast<CButton*>(make("CButton", "_bin", "IncreaseButton")) : nullptr;
    spinner->m_background =
        spinner->m_increase ? dynamic_cast<CStatic*>(make("CStatic", "_back", "Background")) : nullptr;
    if (!spinner->m_background)
    {
        DebugPrint(g_pErrorLog, kSpinnerSource, __LINE__, "(%s): Couldn't create Spinner!\n", windowName.c_str());
        delete spinner;
        return nullptr;
    }
    spinner->SetFactoryCreated(true);
    return spinner;
}

const std::string& CSpinner::GetClassName() const
{
    static const std::string name = "CSpinner";
    return name;
}

void CSpinner::DeleteElements()
{
    delete m_increase;
    delete m_decrease;
    delete m_edit;
    delete m_background;
    m_increase = m_decrease = nullptr;
    m_edit = nullptr;
    m_background = nullptr;
}

bool CSpinner::Load(CChunkStream& stream)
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
        reader.Seek(8);
        // A negative lower bound, or an upper bound below the lower one, is ignored and the
        // present limit stays. The lower bound comes first because the upper one is checked
        // against it.
        if (const std::int32_t lowest = reader.I32(); lowest >= 0)
            m_range.first = lowest;
        if (const std::int32_t highest = reader.I32(); highest >= m_range.first)
            m_range.second = highest;
        m_flags = reader.U32();

        // An element of another class than its role's is not kept in that role.
        const auto read = [&]<class T>(T*& slot, const char* role)
        {
            CDrawable* element = g_pDrawableFactory ? g_pDrawableFactory->CreateFromFile(this, stream) : nullptr;
            slot = dynamic_cast<T*>(element);
            // A missing element and one of the wrong class end alike: the cast gives null, and
            // deleting a null pointer does nothing.
            if (!slot)
            {
                delete element;
                DebugPrint(g_pErrorLog, kSpinnerSource, __LINE__, "(%s): Couldn't load Spinner Element %s!\n",
                           m_windowName.c_str(), role);
                complete = false;
            }
        };
        read(m_decrease, "DecreaseButton");
        // The stream order depends on the version. After the decrease button, newer files hold the
        // increase button, the background and the edit box, older ones the edit box and the
        // increase button. Read in the wrong order, elements would meet the wrong role and be
        // rejected by the cast.
        if (version >= kBackgroundVersion)
        {
            read(m_increase, "IncreaseButton");
            read(m_background, "Background");
            read(m_edit, "Editbox");
        }
        else
        {
            read(m_edit, "Editbox");
            read(m_increase, "IncreaseButton");
            m_background = dynamic_cast<CStatic*>(
                g_pDrawableFactory ? g_pDrawableFactory->CreateDrawable("CStatic", m_windowName + "_back", this)
                                   : nullptr);
            if (!m_background)
            {
                DebugPrint(g_pErrorLog, kSpinnerSource, __LINE__, "(%s): Couldn't create Spinner Element Background!\n",
                           m_windowName.c_str());
                complete = false;
            }
        }
    }
    catch (const CVersionedFileException&)
    {
        DeleteElements();
        return false;
    }
    // The newer files hold the background after the buttons; it is drawn behind them all the same.
    if (m_background)
        m_background->SendToBack();
    return complete;
}

bool CSpinner::Save(CChunkStream&)
{
    return true;
}

// Builds the spinner from fixed entries of one definition file and does not use the argument.
// Elements already present are deleted first, so a repeated call does not leave two sets.
bool CSpinner::LoadProperties(const char*)
{
    SetPosition(100, 100);
    SetSize(200, 200);
    DeleteElements();
    m_decrease = dynamic_cast<CButton*>(CButton::CreateWithProperties("b00_sadfasd", this, 17, kSpinnerDefinition));
    m_edit = dynamic_cast<CEditBox*>(CEditBox::CreateWithProperties("b01_sadsdfgsdfgd", this, 35, kSpinnerDefinition));
    m_increase = dynamic_cast<CButton*>(CButton::CreateWithProperties("b023_s34gsdfgsd", this, 34, kSpinnerDefinition));
    m_range = {0, 50};
    // Comes after the edit box is created, so that ShowValue has somewhere to write the 0. The
    // size of 200 by 200 set above is then replaced by FitToElements.
    SetValue(0);
    FitToElements();
    return true;
}

void CSpinner::ResetProperties()
{
    m_range = {0, 10};
    m_flags &= ~kFlagWrapAround;
}

void CSpinner::CopyTo(CDrawable* other)
{
    if (!other)
        return;
    CDrawable::CopyTo(other);
    auto* target = dynamic_cast<CSpinner*>(other);
    if (!target || target == this)
        return;
    // The flags and limits go first because SetValue applies them on the target, and the lower
    // limit precedes the upper one, which is checked against it.
    target->m_flags = m_flags;
    if (m_range.first >= 0)
        target->m_range.first = m_range.first;
    if (m_range.second >= target->m_range.first)
        target->m_range.second = m_range.second;
    target->SetValue(m_value);
    if (m_increase && target->m_increase)
        m_increase->CopyTo(target->m_increase);
    if (m_decrease && target->m_decrease)
        m_decrease->CopyTo(target->m_decrease);
    if (m_edit && target->m_edit)
        m_edit->CopyTo(target->m_edit);
    if (m_background && target->m_background)
        m_background->CopyTo(target->m_background);
}

void CSpinner::OnCreate(CCreateMessage&)
{
    for (CButton* button : {m_increase, m_decrease})
    {
        if (!button)
            continue;
        button->ConnectClicked(SigC::slot(*this, button == m_increase ? &CSpinner::Increase : &CSpinner::Decrease),
                               false);
        button->SetAutoRepeat(true);
        button->SetRepeatDelay(200);
        button->SetRepeatStartDelay(1000);
    }
    if (m_edit)
    {
        m_edit->refusedChars = CEditBox::GetNonNumericChars();
        m_edit->ConnectTextChanged(SigC::slot(*this, &CSpinner::OnEditChanged));
        m_edit->ConnectEditStarted(SigC::slot(*this, &CSpinner::OnEditStarted));
        m_edit->ConnectEditFinished(SigC::slot(*this, &CSpinner::OnEditFinished));
    }
    FitToElements();
}

// At the largest 32-bit value the addition is left out, since signed overflow is undefined.
// SetValue may still wrap or clamp, so the signal carries the value finally stored, which can be
// the same as before.
void CSpinner::Increase()
{
    SetValue(m_value == std::numeric_limits<std::int32_t>::max() ? m_value : m_value + 1);
    Increased.emit(m_value);
}

void CSpinner::Decrease()
{
    SetValue(m_value == std::numeric_limits<std::int32_t>::min() ? m_value : m_value - 1);
    Decreased.emit(m_value);
}

void CSpinner::SetValue(std::int32_t value)
{
    // With wrap-around, a value beyond one end becomes the other end, however far it overshoots:
    // in 0 to 10, both 11 and 25 become 0, and -1 becomes 10.
    if (m_flags & kFlagWrapAround)
    {
        if (value < m_range.first)
            value = m_range.second;
        if (value > m_range.second)
            value = m_range.first;
    }
    else
        value = std::clamp(value, m_range.first, std::max(m_range.first, m_range.second));
    m_value = value;
    ShowValue();
}

void CSpinner::ShowValue()
{
    if (!m_edit)
        return;
    const std::string digits = std::to_string(m_value);
    m_edit->text.assign(digits.begin(), digits.end());
    // A shorter number can leave the caret past the end of the text: going from "100" to "99", a
    // caret at 3 moves to 2.
    if (m_edit->caretIndex > m_edit->text.size())
        m_edit->caretIndex = static_cast<std::uint32_t>(m_edit->text.size());
}

void CSpinner::SetMaximum(std::int32_t maximum)
{
    if (maximum >= m_range.first)
        m_range.second = maximum;
}

// The size reaches from the origin to the furthest right and bottom edges of the buttons and the
// edit box; the background is not counted. An edit box at 20 with width 60 and a button at 80 with
// width 20 give a width of 100.
void CSpinner::FitToElements()
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    for (const CDrawable* element : {static_cast<const CDrawable*>(m_increase),
                                     static_cast<const CDrawable*>(m_decrease), static_cast<const CDrawable*>(m_edit)})
    {
        const auto [right, bottom] = SpinnerElementExtent(element);
        width = std::max(width, right);
        height = std::max(height, bottom);
    }
    SetSize(width, height);
}

// Skips leading white space, takes an optional sign and reads digits up to the first other
// character, so "12a" gives 12 and an empty text gives 0.
std::int32_t CSpinner::ParseValue(const std::u16string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r' ||
                               text[i] == u'\v' || text[i] == u'\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    // The maximum length of the edit box is unlimited by default, so the digits can pass any 32-bit bound.
    const std::int64_t limit = negative ? -std::int64_t{std::numeric_limits<std::int32_t>::min()}
                                        : std::int64_t{std::numeric_limits<std::int32_t>::max()};
    std::int64_t value = 0;
    // Capping after each digit keeps the 64-bit value small enough for the next multiplication.
    // "3000000000" ends as 2147483647 and "-3000000000" as -2147483648.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min(limit, value * 10 + (text[i] - u'0'));
    return static_cast<std::int32_t>(negative ? -value : value);
}

// Reports the number in the text without clamping it or storing it in m_value: in a range of 0 to
// 50, a text of 75 emits 75.
void CSpinner::OnEditChanged()
{
    if (m_edit)
        ValueChanged.emit(ParseValue(m_edit->text));
}

void CSpinner::OnEditFinished()
{
    if (!m_edit)
        return;
    // Here the typed number becomes the value. It is clamped even when wrap-around is on, so 75 in
    // a range of 0 to 50 becomes 50 and not 0, and ShowValue rewrites the text to match.
    m_value = std::clamp(ParseValue(m_edit->text), m_range.first, std::max(m_range.first, m_range.second));
    ShowValue();
    ValueChanged.emit(m_value);
}
} // namespace NK2dLib
