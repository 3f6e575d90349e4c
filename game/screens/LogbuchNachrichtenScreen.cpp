#include "LogbuchNachrichtenScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "ScreenText.h"

#include <algorithm>

using namespace NK2dLib;

namespace
{
constexpr const char* kNewsUnreadButton = "S0000_Logbuch_Nachrichten_Ungelesen_Btn";
constexpr const char* kNewsReadButton = "S0000_Logbuch_Nachrichten_Gelesen_Btn";
} // namespace

CLogbuchNachrichtenScreen::CLogbuchNachrichtenScreen(int) {}

void CLogbuchNachrichtenScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "Logbuch_Nachrichten_800x600.screen"))
        return;
    if (auto* unread = FindControl<CButton>(kNewsUnreadButton))
        unread->ConnectClicked(unreadTabSignal.make_slot(), false);
    if (auto* read = FindControl<CButton>(kNewsReadButton))
        read->ConnectClicked(readTabSignal.make_slot(), false);
}

void CLogbuchNachrichtenScreen::AddMessage(const CNachrichtEintrag& row)
{
    m_rows.insert(m_rows.begin(), row);
}

void CLogbuchNachrichtenScreen::RemoveMessage(std::int32_t id)
{
    std::erase_if(m_rows, [id](const CNachrichtEintrag& row) { return row.id == id; });
}

void CLogbuchNachrichtenScreen::ClearMessages()
{
    m_rows.clear();
}

std::int32_t CLogbuchNachrichtenScreen::GetMessageId(std::size_t index) const
{
    return index < m_rows.size() ? m_rows[index].id : -1;
}

bool CLogbuchNachrichtenScreen::HasMessage(std::int32_t id) const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [id](const CNachrichtEintrag& row) { return row.id == id; });
}

void CLogbuchNachrichtenScreen::SetCaption(const std::u16string& text)
{
    m_caption = text;
    ShowScreenText(FindControl("S0000_Logbuch_Nachrichten_Ueberschrift"), text);
}

void CLogbuchNachrichtenScreen::SetUnreadCaption(const std::u16string& text)
{
    m_unreadCaption = text;
    if (auto* unread = FindControl<CButton>(kNewsUnreadButton))
        unread->SetText(text);
}

void CLogbuchNachrichtenScreen::ShowControl(const char* name, bool shown)
{
    if (CDrawable* control = FindControl(name))
        control->SetVisible(shown);
}

void CLogbuchNachrichtenScreen::ShowEmptyText(bool shown)
{
    m_emptyShown = shown;
    ShowControl("S0000_Logbuch_Nachrichten_Leer_Txt", shown);
}

void CLogbuchNachrichtenScreen::ShowReadButton(bool shown)
{
    m_readShown = shown;
    ShowControl(kNewsReadButton, shown);
}

void CLogbuchNachrichtenScreen::ShowUnreadButton(bool shown)
{
    m_unreadShown = shown;
    ShowControl(kNewsUnreadButton, shown);
}
