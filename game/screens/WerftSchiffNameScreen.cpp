/*
 * Binds the controls of the ship naming page and passes their events on as the page's own signals.
 * Init loads the layout and looks up each control by name. The setters then work on the stored
 * pointers, and Close drops them. A click on an arrow or the confirm button, or the end of
 * editing, goes straight out through a signal, so choosing the ship and storing its name is left
 * to whoever connects.
 */
#include "WerftSchiffNameScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "EditBox.h"
#include "WerftSchiff.h"

#include <utility>

using namespace NK2dLib;

CWerftSchiffNameScreen::CWerftSchiffNameScreen(int) {}

void CWerftSchiffNameScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "scripts/Werft_Schiff_Name_800x600.screen"))
        return;
    // Each entry ties a member's address to its control name and signal, so one loop binds both
    // arrows: the first fills m_left and forwards its clicks to PreviousClicked.
    const std::pair<CButton**, std::pair<const char*, SigC::Signal_*>> arrows[] = {
        {&m_left, {"S0000_Werft_Name_Links_Btn", &PreviousClicked}},
        {&m_right, {"S0000_Werft_Name_Rechts_Btn", &NextClicked}},
    };
    for (const auto& [arrow, bound] : arrows)
        if ((*arrow = FindControl<CButton>(bound.first)))
        {
            (*arrow)->ConnectClicked(bound.second->make_slot(), false);
            (*arrow)->SetAutoRepeat(true);
            (*arrow)->SetRepeatDelay(ArrowRepeat);
        }
    if ((m_confirm = FindControl<CButton>("S0000_Wert_Name_Aendern_Btn")))
        m_confirm->ConnectClicked(ConfirmClicked.make_slot(), false);
    if ((m_edit = FindControl<CEditBox>("S0000_Werft_Name_Edit")))
        m_edit->ConnectEditFinished(NameEdited.make_slot());
    m_editGround = FindControl("S0000_Werft_Name_Edit_BG");
    m_anchor = FindControl("S0000_Werft_Name_Liste_PH");
    m_text = FindControl("S0000_Werft_Name_Text");
    m_ship = FindControl<CWerftSchiff>("S0000_Werft_Name_Schiff_Icn");
    m_info = FindControl("S0000_Werft_Name_Info");
}

void CWerftSchiffNameScreen::Close()
{
    // Cleared before the base class closes the screen, so the getters return null afterwards
    // instead of a control of the closed page.
    m_left = m_right = m_confirm = nullptr;
    m_edit = nullptr;
    m_editGround = m_anchor = m_text = m_info = nullptr;
    m_ship = nullptr;
    ScreenController::Close();
}

void CWerftSchiffNameScreen::SetConfirmEnabled(bool enabled)
{
    if (GetScreen() && m_confirm)
        m_confirm->SetEnabled(enabled);
}

void CWerftSchiffNameScreen::FocusNameEdit()
{
    if (GetScreen() && m_edit)
        m_edit->SetFocus();
}

void CWerftSchiffNameScreen::ShowNaming(bool shown)
{
    if (!GetScreen())
        return;
    // The casts give the list one element type. The confirm button is not in it, so its visibility
    // stays as it is.
    for (CDrawable* control : {static_cast<CDrawable*>(m_ship), static_cast<CDrawable*>(m_left),
                               static_cast<CDrawable*>(m_right), static_cast<CDrawable*>(m_edit), m_editGround,
                               m_info})
        ShowControl(control, shown);
    ShowControl(m_text, !shown);
}

void CWerftSchiffNameScreen::SetName(const std::u16string& name)
{
    if (!GetScreen() || !m_edit)
        return;
    m_edit->text = name;
    // The caret must not exceed the length in UTF-16 units: with the caret at 12, a name of 5
    // units moves it to 5, while a caret at 3 stays.
    if (m_edit->caretIndex > name.size())
        m_edit->caretIndex = static_cast<std::uint32_t>(name.size());
}

CScreenPoint CWerftSchiffNameScreen::GetListAnchor() const
{
    return GetScreen() && m_anchor ? m_anchor->GetPosition() : CScreenPoint(0, 0);
}
