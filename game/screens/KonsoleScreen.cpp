/*
 * Runs the console's edit box and the stack of chat lines above it. AddLine clones a line from the
 * template, starts its timer and puts it at the front of m_lines, so the list runs from newest to
 * oldest; timers, the line limit and the Remove methods take lines out again. m_lineCount is kept
 * by hand and must change with each insertion and removal. As a message filter of the application
 * the console also watches where the focus goes and reports when it leaves the edit box.
 */
#include "KonsoleScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"
#include "DrawableFactory.h"
#include "EditBox.h"
#include "EngineRenderers.h"
#include "Font.h"
#include "GameApplication.h"
#include "LibraryGlobals.h"
#include "TextBox.h"
#include "TimerManager.h"

#include <algorithm>
#include <cstdio>

using namespace NK2dLib;

namespace
{
// Only grows, so that a line's controls never share a name with a line gone before.
int g_chatLineCounter = 0;

// Ten lines in display mode 1, otherwise six, also when the application is of another class.
std::size_t ChatLinesOfDisplayMode()
{
    const auto* application = dynamic_cast<const CGameApplication*>(g_pApplication);
    return application && application->GetDisplayMode() == 1 ? 10 : 6;
}
} // namespace

CKonsoleScreen::CKonsoleScreen(int) {}

CKonsoleScreen::~CKonsoleScreen()
{
    // A timer left running would send its message to a console that is gone.
    DestroyLines();
    delete m_template;
    m_template = nullptr;
    StopFiltering();
}

void CKonsoleScreen::StopFiltering()
{
    // The application the filter went to, also when another has taken its place since.
    if (m_filtered)
        m_filtered->RemoveMessageFilter(this);
    m_filtered = nullptr;
}

void CKonsoleScreen::Init(CDrawable* parent)
{
    m_maxLines = ChatLinesOfDisplayMode();
    if (!LoadScreen(parent, "scripts/KONSOLE_800x600.screen"))
        return;
    // Loaded without a parent, so this object owns the template and deletes it in Close or the
    // destructor.
    if (g_pDrawableFactory)
        m_template = g_pDrawableFactory->LoadScreenFile(kLineTemplate, nullptr);
    m_edit = FindControl<CEditBox>("S0000_Chat_Edit");
    // Takes back an earlier registration, so that a repeated Init does not leave the console
    // registered twice.
    StopFiltering();
    m_filtered = g_pApplication;
    if (m_filtered)
        m_filtered->AddMessageFilter(this);
    if (m_edit)
        m_edit->ConnectEditFinished(EnterPressed.make_slot());
}

void CKonsoleScreen::Close()
{
    delete m_template;
    m_template = nullptr;
    StopFiltering();
    DestroyLines();
    m_edit = nullptr;
    ScreenController::Close();
}

// Frees what the line holds but leaves its entry in the list; the caller erases that and lowers
// m_lineCount.
void CKonsoleScreen::DestroyLine(SLine& line)
{
    if (line.timer && g_pTimerManager)
        g_pTimerManager->KillTimer(line.timer);
    line.timer = nullptr;
    if (line.drawable)
        line.drawable->Destroy();
    line.drawable = nullptr;
}

void CKonsoleScreen::DestroyLines()
{
    for (SLine& line : m_lines)
        DestroyLine(line);
    m_lines.clear();
    m_lineCount = 0;
}

// Returns false on all paths, so the message always travels on to its target. FocusLeft is emitted
// when a drawable other than the edit box gets the focus; m_filtering stops a slot that moves the
// focus from setting it off again.
bool CKonsoleScreen::FilterMessage(CObject* target, CMessage& message)
{
    if (message.GetType() != MSG_SETFOCUS || m_filtering || !target || target == m_edit || !target->IsDrawable())
        return false;
    // A slot that hides the console moves the focus again.
    m_filtering = true;
    FocusLeft.emit();
    m_filtering = false;
    return false;
}

void CKonsoleScreen::OnTimer(CTimerMessage& message)
{
    // The timer manager lets a one-shot timer go itself once it has fired.
    for (auto it = m_lines.begin(); it != m_lines.end();)
    {
        if (!it->sticky && it->timer && it->timer == message.GetTimer())
        {
            // Cleared first, so that DestroyLine does not kill a timer that is already going by
            // itself.
            it->timer = nullptr;
            DestroyLine(*it);
            it = m_lines.erase(it);
            --m_lineCount;
        }
        else
            ++it;
    }
}

// Walks from the back, where the oldest line is, and skips sticky ones. If all lines are sticky,
// nothing is removed and AddLine still adds its line.
void CKonsoleScreen::RemoveOldestLine()
{
    for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it)
        if (!it->sticky)
        {
            DestroyLine(*it);
            // A reverse iterator points one element before its base, so the base of the next one
            // is the forward iterator to this very line.
            m_lines.erase(std::next(it).base());
            --m_lineCount;
            return;
        }
}

void CKonsoleScreen::AddLine(const std::u16string& text, std::uint32_t duration, bool sticky)
{
    if (m_lineCount >= m_maxLines)
        RemoveOldestLine();

    SLine line;
    line.sticky = sticky ? 1 : 0;
    line.text = text;
    // Kept in 16 bits, so a duration has to stay within 65535.
    line.duration = static_cast<std::uint16_t>(duration);
    char name[32];
    // The number gives each line its own window name, which then serves as the prefix for finding
    // its controls below.
    std::snprintf(name, sizeof name, "ChatZeile_%d", g_chatLineCounter);
    if (m_template && g_pDrawableFactory)
        line.drawable = g_pDrawableFactory->CloneDrawable("CScreen", name, nullptr, m_template);
    if (line.drawable)
    {
        line.drawable->SetVisible(m_newLinesVisible);
        line.drawable->Create();
        const std::string prefix = line.drawable->GetWindowName();
        auto* box = FindControl<CTextBox>(prefix + "S0000_Chat_Zeile_Txt");
        CDrawable* background = FindControl(prefix + "S0000_Chat_Zeile_BG");
        CFont* font = box ? box->GetFont() : nullptr;
        // Without a font or renderer the text counts as 0 wide and the padding alone remains.
        const std::int32_t width =
            (font && g_pRenderer2D ? font->GetTextWidth(g_pRenderer2D, text.c_str()) : 0) + kLinePadding;
        if (box)
        {
            box->SetSize(width, box->GetRect().Height());
            box->SetText(text);
        }
        if (background)
            background->SetSize(width, background->GetRect().Height());
    }
    // Sticky lines and those with duration 0 get no timer; the latter stay until the limit pushes
    // them out or the lines are destroyed.
    if (!line.sticky && line.duration != 0 && g_pTimerManager)
        line.timer = g_pTimerManager->AddTimer(this, line.duration, false, false, 0);

    ++g_chatLineCounter;
    // The front is the newest line, an order that LayoutLines and RemoveOldestLine rely on.
    m_lines.push_front(line);
    ++m_lineCount;
    LayoutLines();
}

void CKonsoleScreen::LayoutLines()
{
    std::int32_t current = (GetScreen() ? GetScreen()->GetPosition().y : 0) - m_spacing;
    for (const SLine& line : m_lines)
    {
        if (!line.drawable)
            continue;
        const std::int32_t height = line.drawable->GetRect().Height();
        line.drawable->SetPosition(0, current - height);
        current -= height + m_spacing;
    }
}

void CKonsoleScreen::RemoveStickyLines()
{
    for (auto it = m_lines.begin(); it != m_lines.end();)
    {
        if (it->sticky)
        {
            DestroyLine(*it);
            it = m_lines.erase(it);
            --m_lineCount;
        }
        else
            ++it;
    }
}

// Goes by the running timer, so lines with duration 0 stay, as do the sticky ones.
void CKonsoleScreen::RemoveTimedLines()
{
    for (auto it = m_lines.begin(); it != m_lines.end();)
    {
        if (it->timer)
        {
            DestroyLine(*it);
            it = m_lines.erase(it);
            --m_lineCount;
        }
        else
            ++it;
    }
}

void CKonsoleScreen::BringLinesToFront()
{
    for (const SLine& line : m_lines)
        if (line.drawable)
            line.drawable->BringToFront();
}

// Changes the existing lines; lines added later follow m_newLinesVisible, which is not touched
// here.
void CKonsoleScreen::ShowLines(bool visible)
{
    for (const SLine& line : m_lines)
        if (line.drawable)
            line.drawable->SetVisible(visible);
}

std::u16string CKonsoleScreen::GetEditText() const
{
    return m_edit ? m_edit->text : std::u16string();
}

void CKonsoleScreen::SetEditText(const std::u16string& text)
{
    if (!m_edit)
        return;
    m_edit->text = text;
    // The caret must not stand behind the text's end: at 8 with a new text of three characters it
    // moves to 3.
    m_edit->caretIndex = std::min<std::uint32_t>(m_edit->caretIndex, static_cast<std::uint32_t>(text.size()));
}

void CKonsoleScreen::FocusEdit()
{
    if (m_edit)
        m_edit->SetFocus();
}

void CKonsoleScreen::SetVisible(bool visible)
{
    if (!GetScreen() || visible == IsVisible())
        return;
    if (visible)
        Show();
    else
    {
        Hide();
        // Otherwise the focus could stay on the hidden edit box.
        CDrawable::ClearFocus();
    }
    LayoutLines();
}

void CKonsoleScreen::Update(bool outsideTown)
{
    m_outsideTown = outsideTown;
}
