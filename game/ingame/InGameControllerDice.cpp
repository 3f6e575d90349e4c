// The in-game controller's tavern dice game: five dice against a guest, two rolls with dice held between them,
// a doubling after a first roll of nothing, and a ban of ten game days for a player who wins too much.

#include "CInGameController.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "CommandRecord.h"
#include "CommandType.h"
#include "GameTime.h"
#include "Haendler.h"
#include "KneipeHosenRunterScreen.h"
#include "KneipeZentraleScreen.h"
#include "LibraryGlobals.h"
#include "NetGame.h"
#include "Rand.h"
#include "TavernDice.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "World.h"

#include <string>

namespace
{
constexpr const char* kDiceDialog = "OpenKneipeWuerfeln";
constexpr std::int32_t kDiceBetStep = 100;
constexpr std::uint32_t kDiceBanTicks = 10 * 512;
constexpr std::int32_t kDiceBanned = -1;
constexpr std::int32_t kDiceGuestPortraits = 30;

// The hands' texts follow the three of a kind's: five of a kind, full house, straight, four of a kind; the notes
// follow the second roll's caption: the rolling dice, too little money, a fresh game, the first roll's result.
enum : std::uint32_t
{
    DiceTextBanFirst = NTextIds::DiceBarred,
    DiceTextThreeOfAKind = NTextIds::DiceWins,
    DiceTextFiveOfAKind = NTextIds::DiceWins + 1,
    DiceTextFullHouse = NTextIds::DiceWins + 2,
    DiceTextStraight = NTextIds::DiceWins + 3,
    DiceTextFourOfAKind = NTextIds::DiceWins + 4,
    DiceTextAgain = NTextIds::DiceNotes,
    DiceTextRolling = NTextIds::DiceNotes + 1,
    DiceTextNoMoney = NTextIds::DiceNotes + 2,
    DiceTextFresh = NTextIds::DiceNotes + 3,
    DiceTextFirstRolled = NTextIds::DiceNotes + 4,
    DiceTextLost = NTextIds::DiceLoss,
    DiceTextFirstRoll = NTextIds::DiceNoteA,
    DiceTextSecondRoll = NTextIds::DiceNoteB,
};

std::u16string DiceText(std::uint32_t id)
{
    return NK2dLib::g_pApplication ? NK2dLib::g_pApplication->GetString(id) : std::u16string();
}

// One of the three, drawn where only this machine sees it.
std::u16string DiceBanText()
{
    return DiceText(DiceTextBanFirst + static_cast<std::uint32_t>(NWin32::Rand() % 3));
}

const CHaendler* DiceHaendler()
{
    const std::uint32_t trader = GetNetGame().GetLocalTraderIndex();
    return trader < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(trader)) : nullptr;
}

std::int32_t DiceMoney()
{
    const CHaendler* trader = DiceHaendler();
    return trader ? trader->money : 0;
}

std::int32_t DiceRankLimit()
{
    const CHaendler* trader = DiceHaendler();
    return (trader ? trader->GetRank() : 0) + 1;
}

std::uint32_t HandTextId(std::int32_t hand)
{
    switch (hand)
    {
    case 2:
        return DiceTextThreeOfAKind;
    case 3:
        return DiceTextFourOfAKind;
    case 4:
        return DiceTextFiveOfAKind;
    case 5:
        return DiceTextStraight;
    default:
        return DiceTextFullHouse;
    }
}

// What the hand pays at the game's end, and the text that names it.
std::int32_t ScoreDiceHand(const DiceFaces& faces, std::int32_t bet, std::int32_t stake, std::u16string& text)
{
    const std::uint8_t hand = EvaluateDiceHand(faces);
    const std::int32_t payout = DicePayout(hand, bet, stake);
    if (payout < 1)
        FormatTextWithNumber(DiceTextLost, text, stake);
    else
        FormatTextWithNumber(HandTextId(hand), text, payout);
    return payout;
}

// The world does not take a client's word for its winnings: a client's dice are rolled by the world as its
// command 96 runs on every machine, and its screen shows what fell.
bool DiceRolledByWorld()
{
    const CHaendler* trader = DiceHaendler();
    return trader != nullptr && trader->clientNumber != 0;
}

// A client's second roll: the dice held and whether the stake was doubled.
constexpr std::uint32_t kDiceDoubled = 0x100;

void IssueDiceMoney(std::int32_t amount, std::uint32_t roll = 0)
{
    CommandRecord command;
    command.Reset();
    command.type = CmdTraderAddMoney;
    command.a1 = GetNetGame().GetLocalTraderIndex();
    command.a2 = static_cast<std::uint32_t>(amount);
    command.a3 = roll;
    IssueCommand(command);
}
} // namespace

void CInGameController::OpenKneipeWuerfeln()
{
    RegisterDialog(kDiceDialog);
    CloseKneipeWuerfeln();
    m_diceScreen = std::make_unique<CKneipeHosenRunterScreen>(1);
    m_diceScreen->Init(m_tavernCentre ? m_tavernCentre->GetScreen() : nullptr);
    if (m_tavernCentre)
        m_tavernCentre->AttachSubScreen(*m_diceScreen);
    m_diceScreen->DiceStopped.connect(SigC::slot(*this, &CInGameController::OnDieSettled));
    m_diceScreen->RollClicked.connect(SigC::slot(*this, &CInGameController::OnDiceRoll));
    m_diceScreen->StakeUpClicked.connect(SigC::slot(*this, &CInGameController::OnDiceRaiseBet));
    m_diceScreen->StakeDownClicked.connect(SigC::slot(*this, &CInGameController::OnDiceLowerBet));
    m_diceScreen->DoubleClicked.connect(SigC::slot(*this, &CInGameController::OnDiceDouble));
    m_diceScreen->CheckToggled.connect(SigC::slot(*this, &CInGameController::OnDieHoldToggled));
    ResetDiceGame();
    SyncDiceBook();
    if (m_diceNetWinnings == kDiceBanned)
    {
        m_diceLocked = 1;
        m_diceResultText = DiceBanText();
        m_diceScreen->SetInfoText(m_diceResultText);
    }
    else if (DiceMoney() < kDiceBetStep)
    {
        m_diceLocked = 1;
        m_diceResultText = DiceText(DiceTextNoMoney);
        m_diceScreen->SetInfoText(m_diceResultText);
    }
    UpdateDiceButtons();
    ShowDiceMoney();
}

void CInGameController::CloseKneipeWuerfeln()
{
    if (!m_diceScreen)
        return;
    UnregisterDialog(kDiceDialog);
    // A client's roll still on its way ends in the world by itself, with no screen to show it.
    if (m_diceAwaitingRoll)
        m_diceAwaitingRoll = false;
    else
    {
        // The faces of a second roll were drawn when it began: the game ends with them as if every die had come
        // to rest, so that a stake paid is answered by its payout.
        if (m_diceState == 2 && m_diceHeld < 5)
            m_diceSettled = static_cast<std::uint8_t>(5 - m_diceHeld - 1);
        OnDieSettled();
    }
    // A close from the dice screen's own slot must not delete it under its feet.
    RetireScreen(m_diceScreen);
}

void CInGameController::ResetDiceGame()
{
    m_diceBet = kDiceBetStep;
    m_diceStake = kDiceBetStep;
    m_diceState = 0;
    m_diceLocked = 0;
    m_diceSettled = 0;
    m_diceHeld = 0;
    m_dicePayout = 0;
    m_diceResultText = DiceText(DiceTextFresh);
    if (!m_diceScreen)
        return;
    m_diceScreen->SetInfoText(m_diceResultText);
    m_diceScreen->SetPortrait(kDiceGuestPortraits + static_cast<std::int32_t>(m_currentTown % 4));
}

void CInGameController::ShowDiceMoney()
{
    if (!m_diceScreen)
        return;
    std::u16string money;
    FormatMoney(money, DiceMoney());
    m_diceScreen->SetMoneyText(money);
    const std::string stake = std::to_string(m_diceStake);
    m_diceScreen->SetStakeText(std::u16string(stake.begin(), stake.end()));
}

void CInGameController::UpdateDiceButtons()
{
    CKneipeHosenRunterScreen* screen = m_diceScreen.get();
    if (!screen)
        return;
    if (m_diceLocked)
    {
        screen->SetDoubleEnabled(false);
        screen->SetStakeDownEnabled(false);
        screen->SetStakeUpEnabled(false);
        for (std::size_t die = 0; die < CKneipeHosenRunterScreen::DiceCount; ++die)
            screen->SetCheckEnabled(static_cast<std::int32_t>(die), false);
        screen->SetRollEnabled(false);
        return;
    }
    screen->SetRollEnabled(true);
    if (m_diceState == 0)
    {
        const auto raised = static_cast<std::uint32_t>(m_diceBet + kDiceBetStep);
        screen->SetDoubleEnabled(false);
        screen->SetStakeDownEnabled(static_cast<std::uint32_t>(m_diceBet) > static_cast<std::uint32_t>(kDiceBetStep));
        screen->SetStakeUpEnabled(raised < static_cast<std::uint32_t>(DiceMoney()) &&
                                  m_diceBet + kDiceBetStep <= DiceRankLimit() * 1000);
        for (std::size_t die = 0; die < CKneipeHosenRunterScreen::DiceCount; ++die)
            screen->SetCheckEnabled(static_cast<std::int32_t>(die), false);
    }
    else if (m_diceState == 1)
    {
        screen->SetDiceButtonText(DiceText(DiceTextSecondRoll));
        if (EvaluateDiceHand() == 0)
            screen->SetDoubleEnabled(m_diceStake == m_diceBet);
        screen->SetStakeDownEnabled(false);
        screen->SetStakeUpEnabled(false);
        for (std::size_t die = 0; die < CKneipeHosenRunterScreen::DiceCount; ++die)
            screen->SetCheckEnabled(static_cast<std::int32_t>(die), true);
    }
}

std::int32_t CInGameController::EvaluateDiceHand() const
{
    return ::EvaluateDiceHand(m_diceFaces);
}

void CInGameController::SyncDiceBook()
{
    if (DiceRolledByWorld())
        ExpireDiceBan();
}

void CInGameController::ExpireDiceBan()
{
    // The world lifts a client's ended ban only at the house's next game: the same rule lifts it here.
    if (DiceRolledByWorld())
    {
        const CHaendler::SDiceBook& book = DiceHaendler()->dice;
        m_diceNetWinnings = book.banned ? kDiceBanned : book.winnings;
        m_diceBanStart = book.banStart;
    }
    if (m_diceNetWinnings != kDiceBanned)
        return;
    const auto now = static_cast<std::uint32_t>(World::GetGameTime());
    if (((now - m_diceBanStart) & ~511u) >= kDiceBanTicks)
    {
        m_diceNetWinnings = 0;
        m_diceBanStart = 0;
    }
}

void CInGameController::OnDiceRaiseBet()
{
    if (static_cast<std::uint32_t>(m_diceBet + kDiceBetStep) < static_cast<std::uint32_t>(DiceMoney()))
    {
        m_diceBet += kDiceBetStep;
        m_diceStake += kDiceBetStep;
    }
    UpdateDiceButtons();
    ShowDiceMoney();
}

void CInGameController::OnDiceLowerBet()
{
    m_diceBet -= kDiceBetStep;
    m_diceStake -= kDiceBetStep;
    UpdateDiceButtons();
    ShowDiceMoney();
}

void CInGameController::OnDiceDouble()
{
    if (m_diceState == 1)
        m_diceStake *= 2;
    ShowDiceMoney();
    UpdateDiceButtons();
}

void CInGameController::OnDieHoldToggled(bool on, std::int32_t)
{
    if (on)
        ++m_diceHeld;
    else
        --m_diceHeld;
}

void CInGameController::OnDiceRoll()
{
    CKneipeHosenRunterScreen* screen = m_diceScreen.get();
    if (!screen)
        return;
    const std::uint8_t state = m_diceState;
    const bool byWorld = DiceRolledByWorld();
    std::uint32_t held = 0;
    if (state == 0 || state == 1)
        for (std::size_t die = 0; die < CKneipeHosenRunterScreen::DiceCount; ++die)
        {
            if (screen->IsChecked(static_cast<std::int32_t>(die)))
            {
                held |= 1u << die;
                continue;
            }
            // A client's die rolls on until the world's face arrives.
            if (!byWorld)
                m_diceFaces[die] = static_cast<std::uint8_t>(NWin32::Rand() % 6 + 1);
            screen->SetDieValue(static_cast<std::int32_t>(die), m_diceFaces[die] != 0 ? m_diceFaces[die] : 1);
        }
    if (byWorld && (state == 0 || state == 1))
    {
        // At most a closed game's command is still on its way; a world loaded meanwhile counts afresh.
        const std::uint32_t answered = DiceHaendler()->dice.answered;
        if (m_diceAwaited - answered > 2)
            m_diceAwaited = answered;
        ++m_diceAwaited;
        m_diceAwaitingRoll = true;
    }
    if (state == 0)
    {
        m_diceState = 1;
        IssueDiceMoney(-m_diceStake);
        if (!byWorld)
            m_diceNetWinnings -= m_diceStake;
        screen->SetDiceButtonText(DiceText(DiceTextFirstRoll));
        screen->SetInfoText(DiceText(DiceTextRolling));
        m_diceLocked = 1;
        m_diceSettled = 0;
    }
    else if (state == 1 && byWorld)
    {
        IssueDiceMoney(0, held | (m_diceStake != m_diceBet ? kDiceDoubled : 0));
        screen->SetInfoText(DiceText(DiceTextRolling));
        screen->SetDiceButtonText(DiceText(DiceTextAgain));
        m_diceState = 2;
        m_diceSettled = 0;
        m_diceLocked = 1;
    }
    else if (state == 1)
    {
        m_dicePayout = ScoreDiceHand(m_diceFaces, m_diceBet, m_diceStake, m_diceResultText);
        screen->SetInfoText(DiceText(DiceTextRolling));
        screen->SetDiceButtonText(DiceText(DiceTextAgain));
        m_diceState = 2;
        m_diceSettled = 0;
        if (m_diceHeld == 5)
        {
            m_diceLocked = 0;
            OnDieSettled();
            return;
        }
        m_diceLocked = 1;
    }
    else if (state == 3)
    {
        m_diceStake = m_diceBet;
        screen->SetDiceButtonText(DiceText(DiceTextFirstRoll));
        m_diceResultText = DiceText(DiceTextFresh);
        screen->SetInfoText(m_diceResultText);
        for (std::size_t die = 0; die < CKneipeHosenRunterScreen::DiceCount; ++die)
            screen->SetChecked(static_cast<std::int32_t>(die), false);
        m_diceHeld = 0;
        m_diceState = 0;
        m_diceSettled = 0;
        m_diceLocked = 0;
    }
    UpdateDiceButtons();
    ShowDiceMoney();
}

void CInGameController::RefreshDiceGame()
{
    if (!m_diceAwaitingRoll)
        return;
    const CHaendler* trader = DiceHaendler();
    if (trader != nullptr && trader->dice.answered < m_diceAwaited)
        return;
    m_diceAwaitingRoll = false;
    SyncDiceBook();
    CKneipeHosenRunterScreen* screen = m_diceScreen.get();
    if (trader == nullptr || screen == nullptr)
        return;
    if (!trader->dice.taken)
    {
        // The world refused the roll (the money or the ban changed meanwhile): a fresh game, nothing fallen.
        m_diceState = 0;
        m_diceStake = m_diceBet;
        m_diceHeld = 0;
        m_diceSettled = 0;
        for (std::size_t die = 0; die < CKneipeHosenRunterScreen::DiceCount; ++die)
            screen->SetChecked(static_cast<std::int32_t>(die), false);
        screen->SetDiceButtonText(DiceText(DiceTextFirstRoll));
        m_diceLocked = m_diceNetWinnings == kDiceBanned || DiceMoney() < kDiceBetStep ? 1 : 0;
        m_diceResultText = m_diceNetWinnings == kDiceBanned ? DiceBanText()
                           : m_diceLocked                   ? DiceText(DiceTextNoMoney)
                                                            : DiceText(DiceTextFresh);
        screen->SetInfoText(m_diceResultText);
        UpdateDiceButtons();
        ShowDiceMoney();
        return;
    }
    m_diceFaces = trader->dice.faces;
    m_diceSettled = 0;
    for (std::size_t die = 0; die < CKneipeHosenRunterScreen::DiceCount; ++die)
        if (!screen->IsChecked(static_cast<std::int32_t>(die)))
            screen->SetDieValue(static_cast<std::int32_t>(die), m_diceFaces[die]);
    if (m_diceState == 2)
    {
        m_dicePayout = ScoreDiceHand(m_diceFaces, m_diceBet, m_diceStake, m_diceResultText);
        if (m_diceHeld == 5)
        {
            m_diceLocked = 0;
            OnDieSettled();
            return;
        }
    }
    ShowDiceMoney();
}

void CInGameController::OnDieSettled()
{
    // A client's dice roll on until the world's faces arrive; a fresh game has none rolling.
    if (m_diceAwaitingRoll || m_diceState == 0)
        return;
    ++m_diceSettled;
    if (m_diceHeld != 5 && m_diceSettled != 5 - m_diceHeld)
        return;
    m_diceLocked = 0;
    m_diceSettled = 0;
    if (m_diceState == 1)
        m_diceResultText = DiceText(DiceTextFirstRolled);
    else if (m_diceState == 2)
    {
        // A client's payout and ban are the world's, booked as its second roll ran.
        const bool byWorld = DiceRolledByWorld();
        if (!byWorld)
        {
            m_diceNetWinnings += m_dicePayout;
            if (m_dicePayout != 0)
                IssueDiceMoney(m_dicePayout);
        }
        if (byWorld ? m_diceNetWinnings != kDiceBanned : m_diceNetWinnings < DiceRankLimit() * 5000)
        {
            // The money as it stands, before the host's payout command has run.
            if (DiceMoney() + (byWorld ? 0 : m_dicePayout) < kDiceBetStep)
            {
                m_diceLocked = 1;
                m_diceResultText = DiceText(DiceTextNoMoney);
            }
        }
        else
        {
            if (!byWorld)
            {
                m_diceNetWinnings = kDiceBanned;
                m_diceBanStart = static_cast<std::uint32_t>(World::GetGameTime());
            }
            m_diceLocked = 1;
            m_diceResultText = DiceBanText();
        }
        m_diceState = 3;
    }
    UpdateDiceButtons();
    ShowDiceMoney();
    if (m_diceScreen)
        m_diceScreen->SetInfoText(m_diceResultText);
}
