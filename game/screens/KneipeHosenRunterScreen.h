#pragma once

#include "ScreenController.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace NK2dLib
{
class CButton;
class CDrawable;
} // namespace NK2dLib
class CVideoPlaylist;
class CWuerfel;

// The tavern's dice game: five dice each with its hold check, the roll button, the stake buttons, the money,
// stake and info texts and the opponent's animated portrait. It only shows and reports; its opener runs the
// game and sets every text and enabled state. It keeps what it was told, so that the opener's tests read it.
class CKneipeHosenRunterScreen : public ScreenController
{
public:
    static constexpr std::size_t DiceCount = 5;
    static constexpr std::uint16_t StakeRepeat = 70;

    explicit CKneipeHosenRunterScreen(int argument = 1);
    ~CKneipeHosenRunterScreen() override;

    // "KNEIPE_HOSEN_RUNTER_800x600.screen"; nothing is bound when it does not load.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // Lets the die roll to the face; another index or a missing die changes nothing.
    void SetDieValue(std::int32_t die, std::uint8_t face);
    // Emits nothing.
    void SetChecked(std::int32_t die, bool checked);
    // False outside 0 to 4 and for a missing or non-check button.
    bool IsChecked(std::int32_t die) const;
    void SetCheckEnabled(std::int32_t die, bool enabled);
    void SetStakeUpEnabled(bool enabled);
    void SetStakeDownEnabled(bool enabled);
    void SetDoubleEnabled(bool enabled);
    void SetRollEnabled(bool enabled);
    void SetInfoText(const std::u16string& text);
    void SetMoneyText(const std::u16string& text);
    void SetStakeText(const std::u16string& text);
    void SetDiceButtonText(const std::u16string& text);
    // The start video of the pair, then its loop video for ever.
    void SetPortrait(std::int32_t pair);

    // What the screen was told last.
    std::uint8_t GetRolledFace(std::size_t die) const { return m_faces.at(die); }
    std::uint32_t GetRollCount(std::size_t die) const { return m_rolls.at(die); }
    bool IsCheckEnabled(std::size_t die) const { return m_checkEnabled.at(die); }
    bool IsStakeUpEnabled() const { return m_stakeUp; }
    bool IsStakeDownEnabled() const { return m_stakeDown; }
    bool IsDoubleEnabled() const { return m_double; }
    bool IsRollEnabled() const { return m_roll; }
    const std::u16string& GetDiceButtonText() const { return m_diceText; }
    const std::u16string& GetInfoText() const { return m_info; }
    const std::u16string& GetMoneyText() const { return m_money; }
    const std::u16string& GetStakeText() const { return m_stake; }
    std::int32_t GetPortrait() const { return m_portrait; }
    CVideoPlaylist* GetPortraitPlaylist() const { return m_portraitList.get(); }
    CWuerfel* GetDie(std::size_t die) const { return die < DiceCount ? m_dice[die] : nullptr; }
    NK2dLib::CButton* GetCheck(std::size_t die) const { return die < DiceCount ? m_checks[die] : nullptr; }

    // (new check state, die 0 to 4).
    SigC::Signal2<void, bool, std::int32_t> CheckToggled;
    SigC::Signal_ RollClicked;
    SigC::Signal_ StakeUpClicked;
    SigC::Signal_ StakeDownClicked;
    SigC::Signal_ DoubleClicked;
    SigC::Signal_ DiceStopped;

private:
    void Forget();

    NK2dLib::CDrawable* m_infoText = nullptr;
    NK2dLib::CDrawable* m_moneyText = nullptr;
    NK2dLib::CDrawable* m_stakeText = nullptr;
    NK2dLib::CButton* m_stakeUpButton = nullptr;
    NK2dLib::CButton* m_stakeDownButton = nullptr;
    NK2dLib::CButton* m_doubleButton = nullptr;
    std::array<NK2dLib::CButton*, DiceCount> m_checks{};
    std::array<CWuerfel*, DiceCount> m_dice{};
    NK2dLib::CButton* m_rollButton = nullptr;
    std::unique_ptr<CVideoPlaylist> m_portraitList;

    std::array<bool, DiceCount> m_checkEnabled{};
    std::array<std::uint8_t, DiceCount> m_faces{};
    std::array<std::uint32_t, DiceCount> m_rolls{};
    bool m_stakeUp = false, m_stakeDown = false, m_double = false, m_roll = false;
    std::u16string m_diceText, m_info, m_money, m_stake;
    std::int32_t m_portrait = -1;
};
