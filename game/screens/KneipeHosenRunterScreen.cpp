#include "KneipeHosenRunterScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "ScreenText.h"
#include "Wuerfel.h"

#include <cstdio>

using namespace NK2dLib;

namespace
{
constexpr const char* kDiceButton = "S0000_Kneipe_Wuerfeln_Wuerfel_Btn";
constexpr const char* kRaiseButton = "S0000_Kneipe_Wuerfeln_Einsatz_Rechts_Btn";
constexpr const char* kLowerButton = "S0000_Kneipe_Wuerfeln_Einsatz_Links_Btn";
constexpr const char* kDoubleButton = "S0000_Kneipe_Wuerfeln_Einsatz_Verdoppeln_Btn";

std::string Numbered(const char* format, std::size_t die)
{
    char name[64];
    std::snprintf(name, sizeof name, format, static_cast<int>(die + 1));
    return name;
}
std::string HoldButton(std::size_t die)
{
    return Numbered("S0000_Kneipe_Wuerfeln_Check_%02d_Btn", die);
}
std::string DieName(std::size_t die)
{
    return Numbered("S0000_Kneipe_Wuerfeln_Wuerfel_%02d", die);
}
} // namespace

CKneipeHosenRunterScreen::CKneipeHosenRunterScreen(int) {}

void CKneipeHosenRunterScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "KNEIPE_HOSEN_RUNTER_800x600.screen"))
        return;
    const std::pair<const char*, SigC::Signal_*> buttons[] = {
        {kDiceButton, &diceSignal}, {kRaiseButton, &raiseSignal}, {kLowerButton, &lowerSignal},
        {kDoubleButton, &doubleSignal}};
    for (const auto& [name, signal] : buttons)
        if (auto* button = FindControl<CButton>(name))
            button->ConnectClicked(signal->make_slot(), false);
    for (std::size_t die = 0; die < DiceCount; ++die)
    {
        if (auto* hold = FindControl<CButton>(HoldButton(die)))
            hold->ConnectClicked([this, die] { PressHold(die); }, false);
        if (auto* drawn = FindControl<CWuerfel>(DieName(die)))
            drawn->RollFinished.connect(dieSettled.make_slot());
    }
}

void CKneipeHosenRunterScreen::RollDie(std::size_t die, std::uint8_t face)
{
    if (die >= DiceCount)
        return;
    m_faces[die] = face;
    ++m_rolls[die];
    if (auto* drawn = FindControl<CWuerfel>(DieName(die)))
        drawn->Roll(face);
}

void CKneipeHosenRunterScreen::SetDieHeld(std::size_t die, bool held)
{
    if (die >= DiceCount)
        return;
    m_held[die] = held;
    if (auto* hold = FindControl<CButton>(HoldButton(die)))
        hold->SetChecked(held);
}

void CKneipeHosenRunterScreen::PressHold(std::size_t die)
{
    if (die >= DiceCount)
        return;
    SetDieHeld(die, !m_held[die]);
    holdToggled.emit(static_cast<std::uint32_t>(die), m_held[die]);
}

void CKneipeHosenRunterScreen::EnableControl(const std::string& name, bool on)
{
    if (auto* control = FindControl(name))
        control->SetEnabled(on);
}

void CKneipeHosenRunterScreen::EnableHoldButton(std::size_t die, bool on)
{
    if (die >= DiceCount)
        return;
    m_holdEnabled[die] = on;
    EnableControl(HoldButton(die), on);
}

void CKneipeHosenRunterScreen::EnableRaiseButton(bool on)
{
    m_raise = on;
    EnableControl(kRaiseButton, on);
}

void CKneipeHosenRunterScreen::EnableLowerButton(bool on)
{
    m_lower = on;
    EnableControl(kLowerButton, on);
}

void CKneipeHosenRunterScreen::EnableDoubleButton(bool on)
{
    m_double = on;
    EnableControl(kDoubleButton, on);
}

void CKneipeHosenRunterScreen::EnableDiceButton(bool on)
{
    m_dice = on;
    EnableControl(kDiceButton, on);
}

void CKneipeHosenRunterScreen::SetDiceButtonText(const std::u16string& text)
{
    m_diceText = text;
    if (auto* button = FindControl<CButton>(kDiceButton))
        button->SetText(text);
}

void CKneipeHosenRunterScreen::ShowText(const char* name, const std::u16string& text)
{
    ShowScreenText(FindControl(name), text);
}

void CKneipeHosenRunterScreen::SetInfoText(const std::u16string& text)
{
    m_info = text;
    ShowText("S0000_Kneipe_Wuerfeln_Txt", text);
}

void CKneipeHosenRunterScreen::SetMoneyText(const std::u16string& text)
{
    m_money = text;
    ShowText("S0000_Kneipe_Wuerfeln_Geld_Txt", text);
}

void CKneipeHosenRunterScreen::SetStakeText(const std::u16string& text)
{
    m_stake = text;
    ShowText("S0000_Kneipe_Wuerfeln_Einsatz_Txt", text);
}

void CKneipeHosenRunterScreen::SetPortrait(std::int32_t portrait)
{
    // The portrait table is the layout's; the guest's number is kept for it.
    m_portrait = portrait;
}
