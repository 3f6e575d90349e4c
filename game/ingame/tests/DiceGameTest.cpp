// The tavern's dice game: the hands, scripted games of presses and settled dice with the money commands they
// issue, the bet limits, the locks for too little money, the ban and its expiry, and closing mid-roll. The dice
// come from the C library's generator, which each test seeds; the faces are the classic generator's by hand.

#include "TownPeopleFixture.h"

#include "CommandTable.h"
#include "CommandType.h"
#include "GameCommands.h"
#include "KneipeHosenRunterScreen.h"
#include "KneipeZentraleScreen.h"
#include "Rand.h"
#include "SimRandom.h"
#include "TavernDice.h"
#include "TextFormatting.h"

#include <bit>
#include <map>

namespace
{
using Faces = std::array<std::uint8_t, 5>;

class DiceGame : public TownPeopleTest
{
protected:
    void SetUp() override
    {
        TownPeopleTest::SetUp();
        // The hold checks, whose state the game reads back.
        std::vector<SScreenDrawable> checks;
        for (int die = 1; die <= 5; ++die)
        {
            SScreenDrawable check =
                Control(NumberedName("S0000_Kneipe_Wuerfeln_Check_%02d_Btn", die), "CButton", 40 * die, 10, 30, 30);
            SButtonRecord record;
            record.type = 1;
            check.ownData = WriteButtonRecord(record, 13);
            checks.push_back(check);
        }
        WriteScreen("KNEIPE_HOSEN_RUNTER_800x600.screen", "Wuerfeln", 300, 100, checks);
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
    // The player's click on a die's hold check.
    static void Hold(CKneipeHosenRunterScreen& dice, std::size_t die)
    {
        Click(dice, NumberedName("S0000_Kneipe_Wuerfeln_Check_%02d_Btn", static_cast<int>(die) + 1));
    }
    // Every die that rolls comes to rest.
    void Settle(CKneipeHosenRunterScreen& dice, int count)
    {
        for (int i = 0; i < count; ++i)
            dice.DiceStopped.emit();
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
    // A ban begun at the start is still on 5,119 ticks later and lifted at 5,120.
    void ExpectBanLiftedAfterTenDays(std::uint32_t start)
    {
        World::SetGameTime(start + 5119);
        controller->Update();
        EXPECT_TRUE(controller->IsDiceBanned());
        World::SetGameTime(start + 5120);
        controller->Update();
        EXPECT_FALSE(controller->IsDiceBanned());
    }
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
        EXPECT_EQ(EvaluateDiceHand(h.faces), h.rank)
            << int(h.faces[0]) << int(h.faces[1]) << int(h.faces[2]) << int(h.faces[3]) << int(h.faces[4]);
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
        dice.RollClicked.emit();
        EXPECT_EQ(Money(), std::vector<std::int32_t>{-100}) << "the stake is paid at the first roll";
        EXPECT_EQ(controller->GetDiceFaces(), g.faces);
        for (std::size_t die = 0; die < 5; ++die)
            EXPECT_EQ(dice.GetRolledFace(die), g.faces[die]);
        EXPECT_TRUE(controller->IsDiceLocked());
        EXPECT_FALSE(dice.IsRollEnabled());
        Settle(dice, 5);
        EXPECT_EQ(dice.GetInfoText(), T(5566));
        EXPECT_EQ(dice.GetDiceButtonText(), T(5571));
        EXPECT_EQ(dice.IsDoubleEnabled(), EvaluateDiceHand(g.faces) == 0)
            << "doubling only after a first roll of nothing";
        if (g.doubled)
        {
            dice.DoubleClicked.emit();
            EXPECT_EQ(controller->GetDiceStake(), 200);
            EXPECT_EQ(dice.GetStakeText(), u"200");
            EXPECT_TRUE(Money().empty()) << "doubling moves no money";
        }
        for (std::size_t die = 0; die < 5; ++die)
            Hold(dice, die);
        dice.RollClicked.emit();
        EXPECT_EQ(controller->GetDiceState(), 3) << "nothing rolls, so the game ends at once";
        EXPECT_EQ(controller->GetDiceFaces(), g.faces);
        EXPECT_EQ(Money(), g.moneyAtEnd);
        EXPECT_EQ(dice.GetInfoText(), g.result);
        EXPECT_TRUE(dice.IsRollEnabled());
        EXPECT_FALSE(dice.IsStakeUpEnabled());
        // The dice button starts a new game without rolling.
        dice.RollClicked.emit();
        EXPECT_EQ(controller->GetDiceState(), 0);
        EXPECT_EQ(controller->GetDiceStake(), 100);
        EXPECT_EQ(controller->GetDiceHeld(), 0);
        EXPECT_FALSE(dice.IsChecked(0));
        EXPECT_EQ(dice.GetRollCount(0), 1u);
        EXPECT_TRUE(Money().empty());
        controller->CloseKneipeZentrale();
        EXPECT_TRUE(controller->NoDialogOpen());
    }
}

TEST_F(DiceGame, TheSecondRollRollsTheDiceNotHeldAndEndsWhenTheyRest)
{
    CKneipeHosenRunterScreen& dice = Open(10);
    dice.RollClicked.emit();
    Settle(dice, 5);
    EXPECT_EQ(controller->GetDiceFaces(), (Faces{6, 4, 3, 3, 6}));
    for (std::size_t die = 0; die < 3; ++die)
        Hold(dice, die);
    Money();
    dice.RollClicked.emit();
    EXPECT_EQ(controller->GetDiceFaces(), (Faces{6, 4, 3, 3, 3}));
    EXPECT_EQ(dice.GetRollCount(0), 1u) << "held";
    EXPECT_EQ(dice.GetRollCount(4), 2u);
    EXPECT_EQ(dice.GetDiceButtonText(), T(5562));
    EXPECT_EQ(dice.GetInfoText(), T(5563));
    dice.DiceStopped.emit();
    EXPECT_EQ(controller->GetDiceState(), 2) << "one die still rolls";
    EXPECT_TRUE(Money().empty());
    dice.DiceStopped.emit();
    EXPECT_EQ(controller->GetDiceState(), 3);
    EXPECT_EQ(Money(), std::vector<std::int32_t>{100});
    EXPECT_EQ(dice.GetInfoText(), Number(5557, 100));
    EXPECT_EQ(controller->GetDiceNetWinnings(), 0);
}

// Closing while dice of the second roll still roll ends the game with the faces drawn: its payout is not lost.
TEST_F(DiceGame, ClosingWhileTwoDiceRollFinishesTheGame)
{
    CKneipeHosenRunterScreen& dice = Open(10);
    dice.RollClicked.emit();
    Settle(dice, 5);
    for (std::size_t die = 0; die < 3; ++die)
        Hold(dice, die);
    dice.RollClicked.emit();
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
        EXPECT_FALSE(dice.IsStakeDownEnabled()) << "a bet of 100 is not lowered";
        while (dice.IsStakeUpEnabled())
            dice.StakeUpClicked.emit();
        EXPECT_EQ(controller->GetDiceBet(), l.highest) << l.money;
        EXPECT_EQ(controller->GetDiceStake(), l.highest);
        EXPECT_EQ(dice.IsStakeDownEnabled(), l.highest > 100);
        if (l.highest > 100)
        {
            dice.StakeDownClicked.emit();
            EXPECT_EQ(controller->GetDiceBet(), l.highest - 100);
        }
        EXPECT_FALSE(dice.IsDoubleEnabled());
        EXPECT_FALSE(dice.IsCheckEnabled(0));
        controller->CloseKneipeZentrale();
    }
}

TEST_F(DiceGame, TooLittleMoneyLocksEveryButton)
{
    Trader().money = 99;
    CKneipeHosenRunterScreen& dice = Open(1);
    EXPECT_EQ(dice.GetInfoText(), T(5564));
    EXPECT_TRUE(controller->IsDiceLocked());
    EXPECT_FALSE(dice.IsRollEnabled() || dice.IsStakeUpEnabled() || dice.IsStakeDownEnabled() ||
                 dice.IsDoubleEnabled());
    for (std::size_t die = 0; die < 5; ++die)
        EXPECT_FALSE(dice.IsCheckEnabled(die));
    EXPECT_EQ(dice.GetMoneyText(), u"99");

    // A game that leaves less than 100 coins locks the dialog at its end.
    controller->CloseKneipeZentrale();
    Trader().money = 150;
    CKneipeHosenRunterScreen& poorer = Open(2);
    poorer.RollClicked.emit();
    Trader().money = 50; // as the stake's command has run
    Settle(poorer, 5);
    for (std::size_t die = 0; die < 5; ++die)
        Hold(poorer, die);
    poorer.RollClicked.emit();
    EXPECT_EQ(poorer.GetInfoText(), T(5564));
    EXPECT_FALSE(poorer.IsRollEnabled());
}

TEST_F(DiceGame, WinningTooMuchBansTheGameForTenDays)
{
    World::SetGameTime(100000);
    controller->Update();
    controller->SetDiceNetWinnings(4900);
    CKneipeHosenRunterScreen& dice = Open(1);
    dice.RollClicked.emit();
    Settle(dice, 5);
    for (std::size_t die = 0; die < 5; ++die)
        Hold(dice, die);
    dice.RollClicked.emit();
    EXPECT_TRUE(controller->IsDiceBanned()) << "net winnings of 5,000 at rank 0";
    EXPECT_EQ(controller->GetDiceBanStart(), 100000u);
    const std::u16string ban = dice.GetInfoText();
    EXPECT_TRUE(ban == T(5554) || ban == T(5555) || ban == T(5556)) << std::string(ban.begin(), ban.end());
    EXPECT_FALSE(dice.IsRollEnabled());
    controller->CloseKneipeZentrale();

    Person(NPC_LOCAT_TAVERN);
    controller->OpenKneipeZentrale(Town);
    ASSERT_NE(controller->GetTavernCentre(), nullptr);
    EXPECT_FALSE(controller->GetTavernCentre()->HasEntry(CKneipeZentraleScreen::DiceButton));
    // Opened anyway, the game shows a ban text and no button.
    controller->OpenKneipeWuerfeln();
    ASSERT_NE(controller->GetDiceScreen(), nullptr);
    EXPECT_TRUE(controller->IsDiceLocked());
    EXPECT_FALSE(controller->GetDiceScreen()->IsRollEnabled());
    controller->CloseKneipeZentrale();

    ExpectBanLiftedAfterTenDays(100000);
    EXPECT_EQ(controller->GetDiceNetWinnings(), 0);
    EXPECT_EQ(controller->GetDiceBanStart(), 0u);
}

// The stake and the payout reach the trader as commands that run after the click: the panel's money follows
// them, not the money as it stood when the command was issued.
TEST_F(DiceGame, ThePanelShowsTheMoneyAgainWhenThePayoutHasRun)
{
    struct SCommands
    {
        SCommands()
        {
            CCommandTable::Instance().Clear();
            RegisterGameCommands(CCommandTable::Instance());
        }
        ~SCommands() { CCommandTable::Instance().Clear(); }
    } commands;
    const auto run = [this]
    {
        for (CommandRecord& r : Issued(CmdTraderAddMoney))
            CCommandTable::Instance().Execute(r);
        controller->Update();
    };
    const auto shown = [](std::int32_t amount)
    {
        std::u16string text;
        FormatMoney(text, amount);
        return text;
    };
    // Seed 1 rolls a full house, held whole: it pays 200 for the stake of 100.
    CKneipeHosenRunterScreen& dice = Open(1);
    EXPECT_EQ(dice.GetMoneyText(), shown(10000));
    dice.RollClicked.emit();
    run();
    EXPECT_EQ(Trader().money, 9900);
    EXPECT_EQ(dice.GetMoneyText(), shown(9900)) << "the stake";
    Settle(dice, 5);
    for (std::size_t die = 0; die < 5; ++die)
        Hold(dice, die);
    dice.RollClicked.emit();
    ASSERT_EQ(controller->GetDiceState(), 3);
    run();
    EXPECT_EQ(Trader().money, 10100);
    EXPECT_EQ(dice.GetMoneyText(), shown(10100)) << "the payout";
    controller->CloseKneipeZentrale();
}

// A client's dice fall in the world as its command 96 runs on every machine: its screen rolls them until the
// command has run here, then shows the world's faces, and its payout and ban are the world's.
class ClientDiceGame : public DiceGame
{
protected:
    void SetUp() override
    {
        DiceGame::SetUp();
        m_random = SimRandom::GetWorld();
        CCommandTable::Instance().Clear();
        RegisterGameCommands(CCommandTable::Instance());
        Trader().clientNumber = 1;
    }
    void TearDown() override
    {
        SetCommandSender(0);
        CCommandTable::Instance().Clear();
        SimRandom::GetWorld() = m_random;
        DiceGame::TearDown();
    }

    // The dice commands issued, run as the host hands them on: in the client's name.
    std::vector<CommandRecord> Run()
    {
        std::vector<CommandRecord> issued = Issued(CmdTraderAddMoney);
        SetCommandSender(1);
        for (CommandRecord& r : issued)
            CCommandTable::Instance().Execute(r);
        SetCommandSender(0);
        return issued;
    }
    // A seed whose first five draws show a hand that pays, or one that shows nothing.
    static std::uint32_t SeedFor(bool paying)
    {
        for (std::uint32_t seed = 1;; ++seed)
        {
            SimRandom random;
            random.Seed(seed);
            Faces faces{};
            for (std::uint8_t& face : faces)
                face = static_cast<std::uint8_t>(random.Next() % 6 + 1);
            if ((EvaluateDiceHand(faces) != 0) == paying)
                return seed;
        }
    }

    SimRandom m_random;
};

TEST_F(ClientDiceGame, TheScreenShowsTheWorldsDiceAndPayout)
{
    const struct
    {
        const char* what;
        bool paying, doubled;
        std::uint32_t held;
    } games[] = {
        {"a paying first roll held whole", true, false, 0x1F},
        {"nothing, doubled, three dice rolled again", false, true, 0x03},
        {"nothing, two dice rolled again", false, false, 0x07},
    };
    for (const auto& g : games)
    {
        SCOPED_TRACE(g.what);
        Trader().money = 10000;
        Trader().dice.winnings = 0;
        SimRandom::GetWorld().Seed(SeedFor(g.paying));
        CKneipeHosenRunterScreen& dice = Open(1);
        dice.RollClicked.emit();
        controller->Update();
        EXPECT_TRUE(controller->IsDiceRollAwaited());
        Settle(dice, 5);
        EXPECT_EQ(controller->GetDiceState(), 1) << "the rolling dice wait for the world";
        EXPECT_FALSE(dice.IsRollEnabled());
        const std::vector<CommandRecord> first = Run();
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(static_cast<std::int32_t>(first[0].a2), -100) << "the bet";
        EXPECT_EQ(first[0].a3, 0u);
        EXPECT_EQ(Trader().money, 9900);
        controller->Update();
        EXPECT_FALSE(controller->IsDiceRollAwaited());
        EXPECT_EQ(controller->GetDiceFaces(), Trader().dice.faces);
        for (std::size_t die = 0; die < 5; ++die)
        {
            EXPECT_EQ(dice.GetRolledFace(die), Trader().dice.faces[die]);
            EXPECT_EQ(dice.GetRollCount(die), 2u) << "rolled on to the world's face";
        }
        Settle(dice, 5);
        EXPECT_EQ(dice.GetInfoText(), T(5566));
        EXPECT_EQ(dice.IsDoubleEnabled(), !g.paying);
        if (g.doubled)
            dice.DoubleClicked.emit();
        for (std::size_t die = 0; die < 5; ++die)
            if ((g.held >> die & 1u) != 0)
                Hold(dice, die);
        dice.RollClicked.emit();
        const std::vector<CommandRecord> second = Run();
        ASSERT_EQ(second.size(), 1u);
        EXPECT_EQ(second[0].a2, 0u) << "no amount of its own";
        EXPECT_EQ(second[0].a3, g.held | (g.doubled ? 0x100u : 0u));
        controller->Update();
        const Faces faces = Trader().dice.faces;
        EXPECT_EQ(controller->GetDiceFaces(), faces);
        const std::int32_t stake = g.doubled ? 200 : 100;
        const std::int32_t payout = DicePayout(EvaluateDiceHand(faces), 100, stake);
        EXPECT_EQ(controller->GetDicePayout(), payout);
        Settle(dice, 5 - std::popcount(g.held));
        EXPECT_EQ(controller->GetDiceState(), 3);
        EXPECT_TRUE(Issued(CmdTraderAddMoney).empty()) << "the world pays, not the screen";
        EXPECT_EQ(Trader().money, 9900 + payout);
        // Three of a kind, four, five, a straight, a full house.
        const std::map<std::int32_t, std::uint32_t> handTexts = {{2, 5557}, {3, 5561}, {4, 5558}, {5, 5560}, {6, 5559}};
        EXPECT_EQ(dice.GetInfoText(),
                  payout < 1 ? Number(5568, stake) : Number(handTexts.at(EvaluateDiceHand(faces)), payout));
        EXPECT_EQ(controller->GetDiceNetWinnings(), Trader().dice.winnings);
        EXPECT_EQ(controller->GetDiceNetWinnings(), payout - 100);
        const int next = NWin32::Rand();
        NWin32::SRand(1);
        EXPECT_EQ(NWin32::Rand(), next) << "no die came from this machine's generator";
        controller->CloseKneipeZentrale();
    }
}

TEST_F(ClientDiceGame, TheWorldsBanLocksTheGameAndLiftsAfterTenDays)
{
    World::SetGameTime(100000);
    controller->Update();
    Trader().dice.winnings = 5000;
    SimRandom::GetWorld().Seed(SeedFor(true));
    CKneipeHosenRunterScreen& dice = Open(1);
    dice.RollClicked.emit();
    Run();
    controller->Update();
    Settle(dice, 5);
    for (std::size_t die = 0; die < 5; ++die)
        Hold(dice, die);
    dice.RollClicked.emit();
    Run();
    controller->Update();
    EXPECT_TRUE(Trader().dice.banned);
    EXPECT_TRUE(controller->IsDiceBanned());
    EXPECT_EQ(controller->GetDiceBanStart(), 100000u);
    EXPECT_FALSE(dice.IsRollEnabled());
    controller->CloseKneipeZentrale();

    // Lifted here as the world lifts it at the house's next game.
    ExpectBanLiftedAfterTenDays(100000);
    EXPECT_TRUE(Trader().dice.banned);
}

// The world refuses a roll it would not let go on: the screen starts afresh, nothing fallen, and closing while a
// roll is on its way leaves the world to end the game.
TEST_F(ClientDiceGame, ARefusedRollStartsAfreshAndAClosedOneEndsInTheWorld)
{
    CKneipeHosenRunterScreen& dice = Open(1);
    dice.RollClicked.emit();
    Trader().money = 50; // spent elsewhere before the bet ran
    Run();
    controller->Update();
    EXPECT_FALSE(Trader().dice.taken);
    EXPECT_EQ(controller->GetDiceState(), 0);
    EXPECT_EQ(dice.GetInfoText(), T(5564));
    EXPECT_FALSE(dice.IsRollEnabled());
    EXPECT_EQ(Trader().money, 50);
    controller->CloseKneipeZentrale();

    Trader().money = 10000;
    CKneipeHosenRunterScreen& again = Open(1);
    again.RollClicked.emit();
    Run();
    controller->Update();
    Settle(again, 5);
    again.RollClicked.emit();
    controller->CloseKneipeWuerfeln();
    EXPECT_FALSE(controller->IsDiceRollAwaited());
    Run();
    const std::int32_t payout = DicePayout(EvaluateDiceHand(Trader().dice.faces), 100, 100);
    EXPECT_EQ(Trader().money, 9900 + payout) << "the world ended the game";
    EXPECT_EQ(Trader().dice.bet, 0);
    NextDay();
    EXPECT_EQ(controller->GetDiceNetWinnings(), payout - 100);
}
} // namespace
