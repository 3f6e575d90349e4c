/*
 * Keeps a whole number within a range and ties it to a plus button, a minus button and an edit
 * box. SetEmbedded looks the three controls up and connects them; from then on clicks and finished
 * edits change the amount, and the refresh methods write it back to the box and the buttons. The
 * controls may be destroyed before this object, so it filters their messages and drops its
 * pointers in time. Only the two buttons emit valueChanged; SetRange, SetValue and a finished edit
 * do not.
 */
#include "SubBetragScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "EditBox.h"
#include "LibraryStrings.h"

#include <algorithm>
#include <limits>

using namespace NK2dLib;

namespace
{
// Held in 64 bits because the negated lowest value, 2147483648, does not fit into 32.
constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();

void Watch(CDrawable* control, CObject* watcher)
{
    if (control)
        control->AddMessageFilter(watcher);
}

void StopWatching(CDrawable* control, CObject* watcher)
{
    if (control)
        control->RemoveMessageFilter(watcher);
}
} // namespace

CSubBetragScreen::CSubBetragScreen()
{
    // Its controls lie in the parchment's layout; its lines name the entry.
    SetLayoutName("CSubBetragScreen");
}

CSubBetragScreen::~CSubBetragScreen()
{
    // The filters and connections refer to this object and must not outlive it.
    Unbind();
}

// Loads no layout and ignores the parent. The range is 0 to 0 until SetRange is called, so the
// buttons cannot move the amount before that.
void CSubBetragScreen::Init(CDrawable*)
{
    m_step = 1;
    m_minimum = 0;
    m_maximum = 0;
    m_value = 0;
}

void CSubBetragScreen::Close()
{
    // Takes over a number still being typed, which is possible only before Unbind forgets the box.
    if (m_editBox)
        OnEditFinished();
    Unbind();
    m_embedded = 0;
    ScreenController::Close();
}

void CSubBetragScreen::Unbind()
{
    m_incConnection.disconnect();
    m_decConnection.disconnect();
    m_editConnection.disconnect();
    StopWatching(m_incButton, this);
    StopWatching(m_decButton, this);
    StopWatching(m_editBox, this);
    // Cleared last, since removing the filters above still needs the pointers. On a second call
    // they are null and StopWatching passes over them.
    m_incButton = nullptr;
    m_decButton = nullptr;
    m_editBox = nullptr;
}

bool CSubBetragScreen::FilterMessage(CObject* target, CMessage& message)
{
    if (message.GetType() != MSG_DESTROY)
        return false;
    // The parchment may go before its entry; what is destroyed is never touched again.
    if (target == m_incButton)
    {
        m_incConnection.disconnect();
        m_incButton = nullptr;
    }
    if (target == m_decButton)
    {
        m_decConnection.disconnect();
        m_decButton = nullptr;
    }
    if (target == m_editBox)
    {
        m_editConnection.disconnect();
        m_editBox = nullptr;
    }
    // False for every message: the filter only watches.
    return false;
}

void CSubBetragScreen::SetEmbedded(std::uint32_t flag)
{
    m_embedded = flag;
    // Binds whatever the flag's value is.
    Bind();
}

void CSubBetragScreen::Bind()
{
    // Lets go of earlier controls first, so that binding twice does not make one click count
    // twice.
    Unbind();
    m_incButton = FindControl<CButton>(IncButtonName);
    m_decButton = FindControl<CButton>(DecButtonName);
    m_editBox = FindControl<CEditBox>(EditName);
    if (m_incButton)
    {
        m_incConnection = m_incButton->ConnectClicked(SigC::slot(*this, &CSubBetragScreen::OnIncrement), false);
        m_incButton->SetAutoRepeat(true);
        m_incButton->SetRepeatDelay(RepeatDelay);
    }
    if (m_decButton)
    {
        m_decConnection = m_decButton->ConnectClicked(SigC::slot(*this, &CSubBetragScreen::OnDecrement), false);
        m_decButton->SetAutoRepeat(true);
        m_decButton->SetRepeatDelay(RepeatDelay);
    }
    if (m_editBox)
    {
        m_editConnection = m_editBox->ConnectEditFinished(SigC::slot(*this, &CSubBetragScreen::OnEditFinished));
        // This limits typing to digits, but RefreshText can write a minus for an amount below
        // zero, so ReadNumber accepts signs.
        m_editBox->acceptedChars = u"0123456789";
    }
    Watch(m_incButton, this);
    Watch(m_decButton, this);
    Watch(m_editBox, this);
    RefreshText();
    RefreshButtons();
}

void CSubBetragScreen::SetRange(std::int32_t a, std::int32_t b)
{
    // The bounds may come in either order. SetRange(100, 0) with an amount of 120 gives the range
    // 0 to 100 and the amount 100.
    m_minimum = std::min(a, b);
    m_maximum = std::max(a, b);
    if (m_value > m_maximum)
        m_value = m_maximum;
    else if (m_value < m_minimum)
        m_value = m_minimum;
    RefreshText();
    RefreshButtons();
}

void CSubBetragScreen::SetValue(std::int32_t value)
{
    if (value == m_value)
        return;
    // Taken as given, without a test against the range.
    m_value = value;
    RefreshText();
    RefreshButtons();
}

std::int32_t CSubBetragScreen::GetValue()
{
    // The text in the box wins over the stored amount, so a number counts before its edit is
    // finished. It is OnEditFinished that holds it to the range.
    std::int32_t typed = 0;
    if (m_editBox && ReadNumber(m_editBox->text, typed))
        m_value = typed;
    return m_value;
}

// Skips leading blanks, takes one optional sign and reads digits up to the first other character:
// " -12x" gives -12.
bool CSubBetragScreen::ReadNumber(const std::u16string& text, std::int32_t& number)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    const std::size_t digits = i;
    // Past the 32-bit range the value stays at its limit, however many digits follow.
    const std::int64_t limit = negative ? -kLowest : kHighest;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min(limit, value * 10 + (text[i] - u'0'));
    // No digit was read, as in an empty text or a lone "-"; the caller's number stays untouched.
    if (i == digits)
        return false;
    number = static_cast<std::int32_t>(negative ? -value : value);
    return true;
}

// The last step may be shorter than the others: from 95 with a step of 10 and a maximum of 100 the
// amount becomes 100.
void CSubBetragScreen::OnIncrement()
{
    // In 64 bits, so that an amount near the limits cannot overflow on its way into the range.
    m_value = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{m_value} + m_step, m_minimum, m_maximum));
    RefreshText();
    RefreshButtons();
    // Emitted after RefreshText because GetValue reads the box: a listener asking earlier would
    // get the old number back.
    valueChanged.emit();
}

void CSubBetragScreen::OnDecrement()
{
    m_value = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{m_value} - m_step, m_minimum, m_maximum));
    RefreshText();
    RefreshButtons();
    valueChanged.emit();
}

void CSubBetragScreen::OnEditFinished()
{
    if (!m_editBox)
        return;
    std::int32_t typed = 0;
    if (ReadNumber(m_editBox->text, typed) && typed >= m_minimum && typed <= m_maximum)
    {
        // The text stays as typed; the buttons follow the amount.
        m_value = typed;
        RefreshButtons();
        return;
    }
    // Asked again because a text without a number also ends up here and must keep the old amount.
    // With a range of 0 to 100, "500" becomes 100.
    if (ReadNumber(m_editBox->text, typed))
        m_value = typed > m_maximum ? m_maximum : m_minimum;
    RefreshText();
    RefreshButtons();
}

void CSubBetragScreen::RefreshText()
{
    if (!m_editBox)
        return;
    FormatWString(m_editBox->text, u"%d", m_value);
    // The new text can be shorter: going from 1000 to 999, a caret at 4 moves back to 3.
    if (m_editBox->caretIndex > m_editBox->text.size())
        m_editBox->caretIndex = static_cast<std::uint32_t>(m_editBox->text.size());
}

void CSubBetragScreen::RefreshButtons()
{
    if (!m_incButton || !m_decButton)
        return;
    // Each button is disabled at its own end of the range; with equal bounds and the amount on
    // them, both are.
    m_decButton->SetEnabled(m_value != m_minimum);
    m_incButton->SetEnabled(m_value != m_maximum);
}
