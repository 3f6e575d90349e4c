/*
 * Binds the controls of the dialog before a battle once and afterwards only fills texts, switches
 * buttons and passes clicks on. Init looks each control up and stores a plain pointer, the setters
 * for a side go through SetSideText, and SetButtonMode picks the visible set of buttons. The
 * pointers are meant for use between Init and Close, and a control the layout lacks stays null.
 */
#include "SeeschlachtBeginnScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "TextBox.h"

using namespace NK2dLib;

namespace
{
// Rows are the sides, left then right; the columns follow ESideText, which SetSideText uses as the
// index, so both orders have to change together.
constexpr const char* kBattleSideTexts[2][4] = {
    {"S0000_Seeschlacht_Nation_Links_Txt", "S0000_Seeschlacht_Name_Links_Txt", "S0000_Seeschlacht_Schiffe_Links_Txt",
     "S0000_Seeschlacht_Kanonen_Links_Txt"},
    {"S0000_Seeschlacht_Nation_Rechts_Txt", "S0000_Seeschlacht_Name_Rechts_Txt", "S0000_Seeschlacht_Schiffe_Rechts_Txt",
     "S0000_Seeschlacht_Kanonen_Rechts_Txt"}};
} // namespace

CSeeschlachtBeginnScreen::CSeeschlachtBeginnScreen(int) {}

const std::string& CSeeschlachtBeginnScreen::GetClassName() const
{
    static const std::string name = "CSeeschlachtBeginnScreen";
    return name;
}

void CSeeschlachtBeginnScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, Layout))
        return;
    for (std::size_t side = 0; side < 2; ++side)
        for (std::size_t i = 0; i < 4; ++i)
            m_sides[side][i] = FindControl<CTextBox>(kBattleSideTexts[side][i]);
    m_headline = FindControl<CTextBox>("S0000_Seeschlacht_Ueberschrift_Txt");
    // Finds a button and makes its click emit the given signal; a missing button gives null and no
    // connection.
    const auto bind = [this](const char* name, SigC::Signal_& signal)
    {
        auto* button = FindControl<CButton>(name);
        if (button)
            button->ConnectClicked(signal.make_slot(), false);
        return button;
    };
    m_cancel = bind("S0000_Seeschlacht_Abbrechen_Btn", cancelClicked);
    // Both buttons of a pair emit the same signal, so a listener cannot tell which was pressed;
    // their place in the array is the mode in which SetButtonMode shows them.
    m_manual = {bind("S0000_Seeschlacht_Manuell_1_Btn", manualClicked),
                bind("S0000_Seeschlacht_Manuell_2_Btn", manualClicked)};
    m_automatic = {bind("S0000_Seeschlacht_Automatisch_1_Btn", automaticClicked),
                   bind("S0000_Seeschlacht_Automatisch_2_Btn", automaticClicked)};
    SetButtonMode(0);
}

void CSeeschlachtBeginnScreen::Close()
{
    // Forgotten before the base class closes the screen that holds the controls, so later text
    // setters find null and do nothing.
    m_sides = {};
    m_headline = nullptr;
    m_cancel = nullptr;
    m_manual = {};
    m_automatic = {};
    ScreenController::Close();
}

void CSeeschlachtBeginnScreen::SetSideText(std::int32_t side, ESideText which, const std::u16string& text)
{
    if (side != 0 && side != 1)
        return;
    // A new text drops the box's measured width, so that it is measured again when drawn.
    if (CTextBox* box = m_sides[static_cast<std::size_t>(side)][which])
        box->SetText(text);
}

void CSeeschlachtBeginnScreen::SetNationText(std::int32_t side, const std::u16string& text)
{
    SetSideText(side, Nation, text);
}

void CSeeschlachtBeginnScreen::SetNameText(std::int32_t side, const std::u16string& text)
{
    SetSideText(side, Name, text);
}

void CSeeschlachtBeginnScreen::SetShipsText(std::int32_t side, const std::u16string& text)
{
    SetSideText(side, Ships, text);
}

void CSeeschlachtBeginnScreen::SetCannonsText(std::int32_t side, const std::u16string& text)
{
    SetSideText(side, Cannons, text);
}

void CSeeschlachtBeginnScreen::SetHeadline(const std::u16string& text)
{
    if (m_headline)
        m_headline->SetText(text);
}

void CSeeschlachtBeginnScreen::SetButtonMode(std::int32_t mode)
{
    if (mode != 0 && mode != 1)
        return;
    ShowControl(m_cancel, mode == 0);
    ShowControl(m_manual[0], mode == 0);
    ShowControl(m_automatic[0], mode == 0);
    ShowControl(m_manual[1], mode == 1);
    ShowControl(m_automatic[1], mode == 1);
}
