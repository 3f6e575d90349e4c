/*
 * Loads the dice table's layout, keeps pointers to its controls and hands button, check and die
 * events on as signals. The setters for faces, texts, enabled states and the portrait work in two
 * steps: they store the value in a member for the getters, then pass it to the control if one is
 * bound. The stored values can therefore be read before Init, after a failed load and after Close,
 * while the control pointers last from Init to Close.
 */
#include "KneipeHosenRunterScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "ScreenText.h"
#include "VideoPlaylist.h"
#include "VideoQVM.h"
#include "Wuerfel.h"

#include <cstdio>

using namespace NK2dLib;

namespace
{
// Control names count from 01 while the dice count from 0: die 0 becomes 01 and die 4 becomes 05.
std::string DiceControlName(const char* format, std::size_t die)
{
    char name[64];
    std::snprintf(name, sizeof name, format, static_cast<int>(die + 1));
    return name;
}

void SetControlEnabled(CDrawable* control, bool enabled)
{
    if (control)
        control->SetEnabled(enabled);
}
} // namespace

CKneipeHosenRunterScreen::CKneipeHosenRunterScreen(int) {}

CKneipeHosenRunterScreen::~CKneipeHosenRunterScreen() = default;

void CKneipeHosenRunterScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "KNEIPE_HOSEN_RUNTER_800x600.screen"))
        return;
    m_infoText = FindControl("S0000_Kneipe_Wuerfeln_Txt");
    m_moneyText = FindControl("S0000_Kneipe_Wuerfeln_Geld_Txt");
    m_stakeText = FindControl("S0000_Kneipe_Wuerfeln_Einsatz_Txt");
    const std::pair<const char*, std::pair<CButton**, SigC::Signal_*>> stakes[] = {
        {"S0000_Kneipe_Wuerfeln_Einsatz_Rechts_Btn", {&m_stakeUpButton, &StakeUpClicked}},
        {"S0000_Kneipe_Wuerfeln_Einsatz_Links_Btn", {&m_stakeDownButton, &StakeDownClicked}},
    };
    // The pointer is stored inside the condition, so a missing button leaves null in its member
    // and is not wired.
    for (const auto& [name, bound] : stakes)
        if ((*bound.first = FindControl<CButton>(name)))
        {
            (*bound.first)->ConnectClicked(bound.second->make_slot(), false);
            (*bound.first)->SetAutoRepeat(true);
            (*bound.first)->SetRepeatDelay(StakeRepeat);
        }
    if ((m_doubleButton = FindControl<CButton>("S0000_Kneipe_Wuerfeln_Einsatz_Verdoppeln_Btn")))
    {
        m_doubleButton->ConnectClicked(DoubleClicked.make_slot(), false);
        m_doubleButton->SetAutoRepeat(false);
    }
    for (std::size_t die = 0; die < DiceCount; ++die)
    {
        if ((m_checks[die] = FindControl<CButton>(DiceControlName("S0000_Kneipe_Wuerfeln_Check_%02d_Btn", die))))
        {
            // Captured by value, because the slot outlives this loop; it tells the receiver which
            // check changed.
            const auto index = static_cast<std::int32_t>(die);
            m_checks[die]->ConnectToggled([this, index](bool checked) { CheckToggled.emit(checked, index); });
        }
        // The dice share the one DiceStopped signal, which carries no index, so a receiver that
        // waits for several dice has to count the emissions.
        if ((m_dice[die] = FindControl<CWuerfel>(DiceControlName("S0000_Kneipe_Wuerfeln_Wuerfel_%02d_Dwb", die))))
            m_dice[die]->RollFinished.connect(DiceStopped.make_slot());
    }
    if ((m_rollButton = FindControl<CButton>("S0000_Kneipe_Wuerfeln_Wuerfel_Btn")))
        m_rollButton->ConnectClicked(RollClicked.make_slot(), false);
    m_portraitList = std::make_unique<CVideoPlaylist>(FindControl<CVideoQVM>("S0000_Kneipe_Wuerfeln_Portrait"));
}

// Clears the control pointers alone; the stored faces, roll counts, texts and states outlive the
// screen.
void CKneipeHosenRunterScreen::Forget()
{
    m_infoText = m_moneyText = m_stakeText = nullptr;
    m_stakeUpButton = m_stakeDownButton = m_doubleButton = m_rollButton = nullptr;
    m_checks.fill(nullptr);
    m_dice.fill(nullptr);
}

void CKneipeHosenRunterScreen::Close()
{
    Forget();
    // The playlist was built on a video control of this screen, so it goes before the base class
    // closes the screen.
    m_portraitList.reset();
    ScreenController::Close();
}

// Face and count are recorded even when the die has no control. The count rises with each accepted
// call, so two rolls of the same face in a row can be told apart.
void CKneipeHosenRunterScreen::SetDieValue(std::int32_t die, std::uint8_t face)
{
    if (die < 0 || static_cast<std::size_t>(die) >= DiceCount)
        return;
    const auto index = static_cast<std::size_t>(die);
    m_faces[index] = face;
    ++m_rolls[index];
    if (m_dice[index])
        m_dice[index]->Roll(face);
}

// Keeps no copy: IsChecked asks the button itself, so a check set without a bound button is lost.
void CKneipeHosenRunterScreen::SetChecked(std::int32_t die, bool checked)
{
    if (die >= 0 && static_cast<std::size_t>(die) < DiceCount && m_checks[static_cast<std::size_t>(die)])
        m_checks[static_cast<std::size_t>(die)]->SetChecked(checked);
}

bool CKneipeHosenRunterScreen::IsChecked(std::int32_t die) const
{
    if (die < 0 || static_cast<std::size_t>(die) >= DiceCount)
        return false;
    const CButton* check = m_checks[static_cast<std::size_t>(die)];
    return check && check->GetType() == CButton::TYPE_CHECK && check->IsChecked();
}

void CKneipeHosenRunterScreen::SetCheckEnabled(std::int32_t die, bool enabled)
{
    if (die < 0 || static_cast<std::size_t>(die) >= DiceCount)
        return;
    m_checkEnabled[static_cast<std::size_t>(die)] = enabled;
    SetControlEnabled(m_checks[static_cast<std::size_t>(die)], enabled);
}

void CKneipeHosenRunterScreen::SetStakeUpEnabled(bool enabled)
{
    m_stakeUp = enabled;
    SetControlEnabled(m_stakeUpButton, enabled);
}

void CKneipeHosenRunterScreen::SetStakeDownEnabled(bool enabled)
{
    m_stakeDown = enabled;
    SetControlEnabled(m_stakeDownButton, enabled);
}

void CKneipeHosenRunterScreen::SetDoubleEnabled(bool enabled)
{
    m_double = enabled;
    SetControlEnabled(m_doubleButton, enabled);
}

void CKneipeHosenRunterScreen::SetRollEnabled(bool enabled)
{
    m_roll = enabled;
    SetControlEnabled(m_rollButton, enabled);
}

void CKneipeHosenRunterScreen::SetInfoText(const std::u16string& text)
{
    m_info = text;
    ShowScreenText(m_infoText, text);
}

void CKneipeHosenRunterScreen::SetMoneyText(const std::u16string& text)
{
    m_money = text;
    ShowScreenText(m_moneyText, text);
}

void CKneipeHosenRunterScreen::SetStakeText(const std::u16string& text)
{
    m_stake = text;
    ShowScreenText(m_stakeText, text);
}

void CKneipeHosenRunterScreen::SetDiceButtonText(const std::u16string& text)
{
    m_diceText = text;
    if (m_rollButton)
        m_rollButton->SetText(text);
}

// The pair is stored before the playlist is tested, so GetPortrait also answers without a screen;
// it gives -1 until the first call.
void CKneipeHosenRunterScreen::SetPortrait(std::int32_t pair)
{
    m_portrait = pair;
    if (!m_portraitList)
        return;
    m_portraitList->PlayPortraitPair(pair);
}
