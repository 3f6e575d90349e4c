#include "TemplateZentraleScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "LibraryGlobals.h"

#include <algorithm>

using namespace NK2dLib;

CTemplateZentraleScreen::CTemplateZentraleScreen(int) {}

void CTemplateZentraleScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "Template_Zentrale_800x600.screen"))
        return;
    if (auto* leave = FindControl<CButton>("S0000_Zentrale_Verlassen"))
        leave->ConnectClicked(SigC::slot(*this, &CTemplateZentraleScreen::Leave), false);
}

void CTemplateZentraleScreen::AddButton(std::uint32_t id, const std::u16string& caption, std::int32_t picture,
                                        std::int32_t key)
{
    SButton button{id, caption, picture, key};
    const auto found =
        std::find_if(m_buttons.begin(), m_buttons.end(), [id](const SButton& b) { return b.id == id; });
    if (found != m_buttons.end())
        *found = button;
    else
        m_buttons.push_back(button);
}

void CTemplateZentraleScreen::AddButtonText(std::uint32_t id, std::uint32_t textId, std::int32_t picture,
                                            std::int32_t key)
{
    AddButton(id, g_pApplication ? g_pApplication->GetString(textId) : std::u16string(), picture, key);
}

void CTemplateZentraleScreen::RemoveButton(std::uint32_t id)
{
    std::erase_if(m_buttons, [id](const SButton& b) { return b.id == id; });
    m_signals.erase(id);
    m_secondary.erase(id);
    if (m_selected == id)
        m_selected = NoButton;
}

bool CTemplateZentraleScreen::HasButton(std::uint32_t id) const
{
    return std::any_of(m_buttons.begin(), m_buttons.end(), [id](const SButton& b) { return b.id == id; });
}

SigC::Connection CTemplateZentraleScreen::ConnectButton(std::uint32_t id, const SigC::Slot0<void>& slot)
{
    return m_signals[id].connect(slot);
}

SigC::Connection CTemplateZentraleScreen::ConnectButtonSecondary(std::uint32_t id, const SigC::Slot0<void>& slot)
{
    return m_secondary[id].connect(slot);
}

SigC::Connection CTemplateZentraleScreen::ConnectSelectionChanged(const SigC::Slot1<void, std::uint32_t>& slot)
{
    return m_selectionChanged.connect(slot);
}

SigC::Connection CTemplateZentraleScreen::ConnectLeave(const SigC::Slot0<void>& slot)
{
    return m_leave.connect(slot);
}

void CTemplateZentraleScreen::SelectButton(std::uint32_t id)
{
    if (!HasButton(id))
        return;
    m_selected = id;
    // A slot may close the centre: the signal is taken out of the map only by RemoveButton, never here.
    if (const auto found = m_signals.find(id); found != m_signals.end())
        found->second.emit();
    OnSelected(id);
}

void CTemplateZentraleScreen::OnSelected(std::uint32_t id)
{
    m_selectionChanged.emit(id);
}

void CTemplateZentraleScreen::SelectIndex(std::size_t index)
{
    if (index < m_buttons.size())
        SelectButton(m_buttons[index].id);
}

bool CTemplateZentraleScreen::PressKey(std::int32_t key)
{
    for (const SButton& button : m_buttons)
        if (key != NoKey && button.key == key)
        {
            SelectButton(button.id);
            return true;
        }
    return false;
}

void CTemplateZentraleScreen::PressSecondary(std::uint32_t id)
{
    if (const auto found = m_secondary.find(id); found != m_secondary.end() && HasButton(id))
        found->second.emit();
}

void CTemplateZentraleScreen::Leave()
{
    m_leave.emit();
}

void CTemplateZentraleScreen::AttachSubScreen(ScreenController& page)
{
    ++m_attached;
    if (CDrawable* drawable = page.GetScreen())
        drawable->SetPosition(PageX, PageY);
    BringButtonsToFront();
}

void CTemplateZentraleScreen::BringButtonsToFront()
{
    if (GetScreen() == nullptr)
        return;
    if (CDrawable* leave = FindControl("S0000_Zentrale_Verlassen"))
        leave->BringToFront();
}
