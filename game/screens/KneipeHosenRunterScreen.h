#pragma once

#include "ScreenController.h"

#include <array>
#include <cstdint>
#include <string>

// The tavern's dice game: five dice with a hold button each, the dice button, the bet's raise, lower and double
// buttons, the info, money and stake texts and the guest's portrait. It keeps what it was told, so that its
// opener and its tests read the state back; the game's rules belong to its opener.
class CKneipeHosenRunterScreen : public ScreenController
{
public:
    static constexpr std::size_t DiceCount = 5;

    explicit CKneipeHosenRunterScreen(int argument = 1);

    // "KNEIPE_HOSEN_RUNTER_800x600.screen" under the parent; its buttons, hold buttons and dice
    // ("S0000_Kneipe_Wuerfeln_Wuerfel_%02d", 1 to 5) raise the screen's signals.
    void Init(NK2dLib::CDrawable* parent) override;

    // Starts the die's roll to the face; the die reports through the settled signal when it comes to rest.
    void RollDie(std::size_t die, std::uint8_t face);
    bool IsDieHeld(std::size_t die) const { return die < DiceCount && m_held[die]; }
    // Raises no signal.
    void SetDieHeld(std::size_t die, bool held);
    void EnableHoldButton(std::size_t die, bool on);
    void EnableRaiseButton(bool on);
    void EnableLowerButton(bool on);
    void EnableDoubleButton(bool on);
    void EnableDiceButton(bool on);
    void SetDiceButtonText(const std::u16string& text);
    void SetInfoText(const std::u16string& text);
    void SetMoneyText(const std::u16string& text);
    void SetStakeText(const std::u16string& text);
    void SetPortrait(std::int32_t portrait);

    std::uint8_t GetRolledFace(std::size_t die) const { return m_faces.at(die); }
    std::uint32_t GetRollCount(std::size_t die) const { return m_rolls.at(die); }
    bool IsHoldEnabled(std::size_t die) const { return m_holdEnabled.at(die); }
    bool IsRaiseEnabled() const { return m_raise; }
    bool IsLowerEnabled() const { return m_lower; }
    bool IsDoubleEnabled() const { return m_double; }
    bool IsDiceEnabled() const { return m_dice; }
    const std::u16string& GetDiceButtonText() const { return m_diceText; }
    const std::u16string& GetInfoText() const { return m_info; }
    const std::u16string& GetMoneyText() const { return m_money; }
    const std::u16string& GetStakeText() const { return m_stake; }
    std::int32_t GetPortrait() const { return m_portrait; }

    // The player's presses, as the buttons raise them.
    void PressDice() { diceSignal.emit(); }
    void PressRaise() { raiseSignal.emit(); }
    void PressLower() { lowerSignal.emit(); }
    void PressDouble() { doubleSignal.emit(); }
    // The hold button flips the die's hold and tells it.
    void PressHold(std::size_t die);
    // A die came to rest.
    void SettleDie() { dieSettled.emit(); }

    SigC::Signal_ dieSettled;
    SigC::Signal_ diceSignal;
    SigC::Signal_ raiseSignal;
    SigC::Signal_ lowerSignal;
    SigC::Signal_ doubleSignal;
    SigC::Signal2<void, std::uint32_t, bool> holdToggled;

private:
    void EnableControl(const std::string& name, bool on);
    void ShowText(const char* name, const std::u16string& text);

    std::array<bool, DiceCount> m_held{};
    std::array<bool, DiceCount> m_holdEnabled{};
    std::array<std::uint8_t, DiceCount> m_faces{};
    std::array<std::uint32_t, DiceCount> m_rolls{};
    bool m_raise = false, m_lower = false, m_double = false, m_dice = false;
    std::u16string m_diceText, m_info, m_money, m_stake;
    std::int32_t m_portrait = -1;
};
