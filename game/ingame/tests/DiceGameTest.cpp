// The tavern's dice game: the hands, scripted games of presses and settled dice with the money commands they
// issue, the bet limits, the locks for too little money, the ban and its expiry, and closing mid-roll. The dice
// come from the C library's generator, which each test seeds; the faces are the classic generator's by hand.

#include "TownPeopleFixture.h"

#include "CommandType.h"
#include "KneipeHosenRunterScreen.h"
#include "KneipeZentraleScreen.h"
#include "Rand.h"
#include "TavernDice.h"

namespace
{
using Faces = std::array<std::uint8_t, 5>;

class DiceGame : public TownPeopleTest
{
protected:
    void SetUp() override
    {
        TownPeopleTest::SetUp();
        WriteLayout("KNEIPE_HOSEN_RUNTER_800x600.screen", "Wuerfeln");
        Trader().money = 10000;
    }
    void TearDown() override
    {
        // The generator's state at the start of a thread.
        NWin32::SRand(1);
        TownPeopleTest::TearDown();
    }

    CHaendler& Trader() { return *World::GetHaendler(w.player); }

    // The tavern with its dice game open (the dice button is the first and is chosen as the centre opens).
    CKneipeHosenRunterScreen& Open(std::uint32_t seed)
    {
        NWin32::SRand(seed);
        controller->OpenKneipeZentrale(Town);
        session.TakeCommands();
        CKneipeHosenRunterScreen* dice = controller->GetDiceScreen();
        EXPECT_NE(dice, nullptr);
        return *dice;
    }
    // Every die that rolls comes to rest.
    void Settle(CKneipeHosenRunterScreen& dice, int count)
    {
        for (int i = 0; i < count; ++i)
            dice.SettleDie();
    }
    std::vector<std::int32_t> Money()
    {
        std::vector<std::int32_t> amounts;
        for (const CommandRecord& r : Issued(CmdTraderAddMoney))
        {
            EXPECT_EQ(r.a1, w.player);
            amounts.push_back(static_cast<std::int32_t>(r.a2));
        }
        return amounts;
    }
    static std::u16string Number(std::uint32_t id, std::int32_t value) { return T(id, {W(std::to_string(value))}); }
};

TEST_F(DiceGame, HandsRankAsTheTavernPays)
{
    const struct
    {
        Faces faces;
        std::int32_t rank;
    } hands[] = {
        {{3, 3, 3, 5, 5}, 6}, {{5, 5, 3, 3, 3}, 6}, {{1, 2, 3, 4, 5}, 5}, {{2, 3, 4, 5, 6}, 5},
        {{1, 2, 3, 4, 6}, 0}, {{4, 4, 4, 4, 4}, 4}, {{4, 4, 4, 4, 1}, 3}, {{4, 4, 4, 1, 2}, 2},
        {{4, 4, 1, 1, 2}, 0}, {{1, 1, 2, 3, 4}, 0}, {{5, 1, 3, 2, 4}, 5},
    };
    for (const auto& h : hands)
        EXPECT_EQ(EvaluateDiceHand(h.faces), h.rank) << int(h.faces[0]) << int(h.faces[1]) << int(h.faces[2])
                                                     << int(h.faces[3]) << int(h.faces[4]);
}

// Games whose first roll is held whole: the second roll draws nothing and ends the game with the first faces.
TEST_F(DiceGame, AGameHeldWholePaysItsFirstHand)
{
    const struct
    {
        const char* what;
        std::uint32_t seed;
        Faces faces;
        bool doubled;
        std::vector<std::int32_t> moneyAtEnd;
        std::u16string result;
    } games[] = {
        {"full house", 1, {6, 6, 5, 5, 6}, false, {200}, Number(5559, 200)},
        {"three of a kind", 8, {5, 1, 6, 6, 6}, false, {100}, Number(5557, 100)},
        {"nothing", 2, {4, 3, 1, 6, 1}, false, {}, Number(5568, 100)},
        {"nothing doubled", 2, {4, 3, 1, 6, 1}, true, {-100}, Number(5568, 200)},
    };
    for (const auto& g : games)
    {
        SCOPED_TRACE(g.what);
        CKneipeHosenRunterScreen& dice = Open(g.seed);
        EXPECT_EQ(dice.GetInfoText(), T(5565));
        EXPECT_EQ(dice.GetPortrait(), 30 + Town % 4);
        EXPECT_EQ(dice.GetStakeText(), u"100");
        dice.PressDice();
        EXPECT_EQ(Money(), std::vector<std::int32_t>{-100}) << "the stake is paid at the first roll";
        EXPECT_EQ(controller->GetDiceFaces(), g.faces);
        for (std::size_t die = 0; die < 5; ++die)
            EXPECT_EQ(dice.GetRolledFace(die), g.faces[die]);
        EXPECT_TRUE(controller->IsDiceLocked());
        EXPECT_FALSE(dice.IsDiceEnabled());
        Settle(dice, 5);
        EXPECT_EQ(dice.GetInfoText(), T(5566));
        EXPECT_EQ(dice.GetDiceButtonText(), T(5571));
        EXPECT_EQ(dice.IsDoubleEnabled(), EvaluateDiceHand(g.faces) == 0)
            << "doubling only after a first roll of nothing";
        if (g.doubled)
        {
            dice.PressDouble();
            EXPECT_EQ(controller->GetDiceStake(), 200);
            EXPECT_EQ(dice.GetStakeText(), u"200");
            EXPECT_TRUE(Money().empty()) << "doubling moves no money";
        }
        for (std::size_t die = 0; die < 5; ++die)
            dice.PressHold(die);
        dice.PressDice();
        EXPECT_EQ(controller->GetDiceState(), 3) << "nothing rolls, so the game ends at once";
        EXPECT_EQ(controller->GetDiceFaces(), g.faces);
        EXPECT_EQ(Money(), g.moneyAtEnd);
        EXPECT_EQ(dice.GetInfoText(), g.result);
        EXPECT_TRUE(dice.IsDiceEnabled());
        EXPECT_FALSE(dice.IsRaiseEnabled());
        // The dice button starts a new game without rolling.
        dice.PressDice();
        EXPECT_EQ(controller->GetDiceState(), 0);
        EXPECT_EQ(controller->GetDiceStake(), 100);
        EXPECT_EQ(controller->GetDiceHeld(), 0);
        EXPECT_FALSE(dice.IsDieHeld(0));
        EXPECT_EQ(dice.GetRollCount(0), 1u);
        EXPECT_TRUE(Money().empty());
        controller->CloseKneipeZentrale();
        EXPECT_TRUE(controller->NoDialogOpen());
    }
}

TEST_F(DiceGame, TheSecondRollRollsTheDiceNotHeldAndEndsWhenTheyRest)
{
    CKneipeHosenRunterScreen& dice = Open(10);
    dice.PressDice();
    Settle(dice, 5);
    EXPECT_EQ(controller->GetDiceFaces(), (Faces{6, 4, 3, 3, 6}));
    for (std::size_t die = 0; die < 3; ++die)
        dice.PressHold(die);
    Money();
    dice.PressDice();
    EXPECT_EQ(controller->GetDiceFaces(), (Faces{6, 4, 3, 3, 3}));
    EXPECT_EQ(dice.GetRollCount(0), 1u) << "held";
    EXPECT_EQ(dice.GetRollCount(4), 2u);
    EXPECT_EQ(dice.GetDiceButtonText(), T(5562));
    EXPECT_EQ(dice.GetInfoText(), T(5563));
    dice.SettleDie();
    EXPECT_EQ(controller->GetDiceState(), 2) << "one die still rolls";
    EXPECT_TRUE(Money().empty());
    dice.SettleDie();
    EXPECT_EQ(controller->GetDiceState(), 3);
    EXPECT_EQ(Money(), std::vector<std::int32_t>{100});
    EXPECT_EQ(dice.GetInfoText(), Number(5557, 100));
    EXPECT_EQ(controller->GetDiceNetWinnings(), 0);
}

// Closing while dice of the second roll still roll ends the game with the faces drawn: its payout is not lost.
TEST_F(DiceGame, ClosingWhileTwoDiceRollFinishesTheGame)
{
    CKneipeHosenRunterScreen& dice = Open(10);
    dice.PressDice();
    Settle(dice, 5);
    for (std::size_t die = 0; die < 3; ++die)
        dice.PressHold(die);
    dice.PressDice();
    Money();
    controller->CloseKneipeWuerfeln();
    EXPECT_EQ(controller->GetDiceScreen(), nullptr);
    EXPECT_EQ(Money(), std::vector<std::int32_t>{100});
    EXPECT_EQ(controller->GetDiceState(), 3);
    EXPECT_EQ(controller->GetDiceNetWinnings(), 0);
    EXPECT_EQ(Registrations("OpenKneipeWuerfeln"), 0u);
}

TEST_F(DiceGame, TheBetKeepsWithinTheMoneyAndTheRanksLimit)
{
    const struct
    {
        std::int32_t money, highest;
    } limits[] = {{250, 200}, {100000, 1000}, {101, 100}};
    for (const auto& l : limits)
    {
        Trader().money = l.money;
        CKneipeHosenRunterScreen& dice = Open(1);
        EXPECT_FALSE(dice.IsLowerEnabled()) << "a bet of 100 is not lowered";
        while (dice.IsRaiseEnabled())
            dice.PressRaise();
        EXPECT_EQ(controller->GetDiceBet(), l.highest) << l.money;
        EXPECT_EQ(controller->GetDiceStake(), l.highest);
        EXPECT_EQ(dice.IsLowerEnabled(), l.highest > 100);
        if (l.highest > 100)
        {
            dice.PressLower();
            EXPECT_EQ(controller->GetDiceBet(), l.highest - 100);
        }
        EXPECT_FALSE(dice.IsDoubleEnabled());
        EXPECT_FALSE(dice.IsHoldEnabled(0));
        controller->CloseKneipeZentrale();
    }
}

TEST_F(DiceGame, TooLittleMoneyLocksEveryButton)
{
    Trader().money = 99;
    CKneipeHosenRunterScreen& dice = Open(1);
    EXPECT_EQ(dice.GetInfoText(), T(5564));
    EXPECT_TRUE(controller->IsDiceLocked());
    EXPECT_FALSE(dice.IsDiceEnabled() || dice.IsRaiseEnabled() || dice.IsLowerEnabled() || dice.IsDoubleEnabled());
    for (std::size_t die = 0; die < 5; ++die)
        EXPECT_FALSE(dice.IsHoldEnabled(die));
    EXPECT_EQ(dice.GetMoneyText(), u"99");

    // A game that leaves less than 100 coins locks the dialog at its end.
    controller->CloseKneipeZentrale();
    Trader().money = 150;
    CKneipeHosenRunterScreen& poorer = Open(2);
    poorer.PressDice();
    Trader().money = 50; // as the stake's command has run
    Settle(poorer, 5);
    for (std::size_t die = 0; die < 5; ++die)
        poorer.PressHold(die);
    poorer.PressDice();
    EXPECT_EQ(poorer.GetInfoText(), T(5564));
    EXPECT_FALSE(poorer.IsDiceEnabled());
}

TEST_F(DiceGame, WinningTooMuchBansTheGameForTenDays)
{
    World::SetGameTime(100000);
    controller->Update();
    controller->SetDiceNetWinnings(4900);
    CKneipeHosenRunterScreen& dice = Open(1);
    dice.PressDice();
    Settle(dice, 5);
    for (std::size_t die = 0; die < 5; ++die)
        dice.PressHold(die);
    dice.PressDice();
    EXPECT_TRUE(controller->IsDiceBanned()) << "net winnings of 5,000 at rank 0";
    EXPECT_EQ(controller->GetDiceBanStart(), 100000u);
    const std::u16string ban = dice.GetInfoText();
    EXPECT_TRUE(ban == T(5554) || ban == T(5555) || ban == T(5556)) << std::string(ban.begin(), ban.end());
    EXPECT_FALSE(dice.IsDiceEnabled());
    controller->CloseKneipeZentrale();

    Person(NPC_LOCAT_TAVERN);
    controller->OpenKneipeZentrale(Town);
    ASSERT_NE(controller->GetTavernCentre(), nullptr);
    EXPECT_FALSE(controller->GetTavernCentre()->HasDiceButton());
    // Opened anyway, the game shows a ban text and no button.
    controller->OpenKneipeWuerfeln();
    ASSERT_NE(controller->GetDiceScreen(), nullptr);
    EXPECT_TRUE(controller->IsDiceLocked());
    EXPECT_FALSE(controller->GetDiceScreen()->IsDiceEnabled());
    controller->CloseKneipeZentrale();

    World::SetGameTime(100000 + 5119);
    controller->Update();
    EXPECT_TRUE(controller->IsDiceBanned());
    World::SetGameTime(100000 + 5120);
    controller->Update();
    EXPECT_FALSE(controller->IsDiceBanned());
    EXPECT_EQ(controller->GetDiceNetWinnings(), 0);
    EXPECT_EQ(controller->GetDiceBanStart(), 0u);
}
} // namespace
