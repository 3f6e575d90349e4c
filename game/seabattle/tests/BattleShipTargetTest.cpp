/*
 * Checks how an enemy is rated, which one becomes the target and which shot is loaded against it.
 * The tests place brigs in the slots of one battle, change a single circumstance at a time, and
 * read the score, the target or the ammunition. RateTarget and ChooseTarget are also called
 * directly, while the tests of timing and shot go through a whole Think. Since ratings look at the
 * other ships in the battle as well, all slots are cleared between cases.
 */
#include "BattleTestSupport.h"

namespace
{
// Ratings, target choice and shot choice need the ships' sailing speeds and the gunnery's shot selection.
class BattleShipTargetTest : public BattleTestBase
{
protected:
    void SetUp() override
    {
        BattleTestBase::SetUp();
        player = AddTrader(0);
        computer = AddTrader(1);
        index = World::StoreBattle(new SeaBattle(), BATTLE_KIND_SEA);
        battle = Battle(index);
        battle->battleIndex = index;
        mine = AddConvoy(player, {SCHIFF_PINASSE});
        theirs = AddConvoy(computer, {SCHIFF_PINASSE});
        battle->parties = {mine, theirs};
        battle->firstParty = 0;
        battle->choice = {1, 2};
        battle->windStrength = 40;
    }

public:
    // A brig of the side's owner in the slot at (px, py), with 20 men and 10 guns.
    BattleShip& Ship(std::uint8_t slot, std::uint8_t sideOf, std::int32_t px, std::int32_t py)
    {
        // The new ship joins the side's convoy and takes that convoy's owner. All ships start with
        // the same type, crew and guns, so a rating differs only through place and through what a
        // case changes.
        const std::uint16_t konvoi = sideOf == 0 ? mine : theirs;
        const std::uint8_t owner = World::GetKonvoi(konvoi)->owner;
        const std::uint16_t record = World::AddSchiff(World::None8, owner, SCHIFF_BRIGG);
        World::GetKonvoi(konvoi)->AddSchiff(record);
        World::GetSchiff(record)->crew = 20;
        World::GetSchiff(record)->cannons = 10;
        battle->ships[slot] = new BattleShip(slot, record, index, konvoi);
        BattleShip& ship = *battle->ships[slot];
        ship.side = sideOf;
        ship.SetPosition(px, py, 0);
        return ship;
    }

    static CSchiff& Record(const BattleShip& ship) { return *World::GetSchiff(ship.shipIndex); }

protected:
    std::uint8_t player = 0, computer = 0;
    std::uint16_t index = 0, mine = 0, theirs = 0;
    SeaBattle* battle = nullptr;
};
} // namespace

TEST_F(BattleShipTargetTest, ARatingPrefersNearWeakLonelySlowShipsAfterTheRater)
{
    // The rater in slot 0 (side 1) rates the brig in slot 1 (side 0), 800 units away: −10 before the rest.
    const struct
    {
        const char* what;
        // These are plain function pointers, so the lambdas capture nothing and receive the
        // fixture as an argument. That is why Ship and Record are public.
        void (*arrange)(BattleShipTargetTest&, BattleShip& rater, BattleShip& candidate);
        // Distance costs one point for each full 80 units: 800 / 80 = 10, 799 still gives 9, and
        // 879 gives 10 again because the rest is cut off. The other circumstances add or take 5 or
        // 10 from there.
        std::int32_t score;
    } cases[] = {
        {"alone and even", [](BattleShipTargetTest&, BattleShip&, BattleShip&) {}, -10},
        {"one unit nearer", [](BattleShipTargetTest&, BattleShip&, BattleShip& c) { c.y += 1 << 16; }, -9},
        {"79 units farther", [](BattleShipTargetTest&, BattleShip&, BattleShip& c) { c.y -= 79 << 16; }, -10},
        {"below 30 percent hull",
         [](BattleShipTargetTest&, BattleShip&, BattleShip& c)
         {
             Record(c).maxHull = 100 << 16;
             // One raw unit below 30 of 100 points is already under the limit and earns 5. Exactly
             // 30 earns nothing.
             Record(c).hull = (30 << 16) - 1;
         },
         -5},
        {"at 30 percent hull",
         [](BattleShipTargetTest&, BattleShip&, BattleShip& c)
         {
             Record(c).maxHull = 100 << 16;
             Record(c).hull = 30 << 16;
         },
         -10},
        {"more crew than its enemies", [](BattleShipTargetTest&, BattleShip&, BattleShip& c) { Record(c).crew = 21; },
         -5},
        {"more guns than its friends",
         [](BattleShipTargetTest& t, BattleShip&, BattleShip&) { Record(t.Ship(2, 0, 4000, 1000)).cannons = 2; }, -5},
        {"one escort", [](BattleShipTargetTest& t, BattleShip&, BattleShip&) { t.Ship(2, 0, 4100, 3200); }, -10},
        {"two escorts",
         [](BattleShipTargetTest& t, BattleShip&, BattleShip&)
         {
             t.Ship(2, 0, 4100, 3200);
             // A single escort changes nothing; the second one close by costs 5.
             t.Ship(3, 0, 3900, 3200);
         },
         -15},
        {"one attacker", [](BattleShipTargetTest&, BattleShip& r, BattleShip&) { r.target = 1; }, -10},
        {"two attackers",
         [](BattleShipTargetTest& t, BattleShip& r, BattleShip&)
         {
             r.target = 1;
             // The rater itself counts as an attacker. With a second one the score drops by 10,
             // which spreads a side over several targets.
             t.Ship(2, 1, 4000, 5000).target = 1;
         },
         -20},
        {"a second attacker that is gone",
         [](BattleShipTargetTest& t, BattleShip& r, BattleShip&)
         {
             r.target = 1;
             BattleShip& gone = t.Ship(2, 1, 4000, 5000);
             gone.target = 1;
             // A ship that is gone keeps its target number, so the count of attackers has to look
             // at its flags too.
             gone.flags = BATTLESHIP_GONE;
         },
         -10},
        {"after the rater", [](BattleShipTargetTest&, BattleShip&, BattleShip& c) { c.target = 0; }, -5},
        {"faster than the rater", [](BattleShipTargetTest&, BattleShip& r, BattleShip&) { r.sailPoints = 0; }, -15},
    };
    for (const auto& c : cases)
    {
        BattleShip& rater = Ship(0, 1, 4000, 4000);
        BattleShip& candidate = Ship(1, 0, 4000, 3200);
        c.arrange(*this, rater, candidate);
        // The call is made on the ship being rated, and the argument is the slot of the one that
        // rates it.
        EXPECT_EQ(candidate.RateTarget(0), c.score) << c.what;
        for (BattleShip*& ship : battle->ships)
        {
            delete ship;
            ship = nullptr;
        }
    }
}

TEST_F(BattleShipTargetTest, TheBestRatedEnemyIsChosenTiesToTheLowerSlot)
{
    // By distance, slot 1 costs 2000 / 80 = 25 points and slot 2 costs 1000 / 80 = 12, so the
    // higher slot wins here and the order of slots alone cannot explain the choice.
    BattleShip& ship = Ship(0, 1, 4000, 4000);
    Ship(1, 0, 4000, 2000);
    Ship(2, 0, 4000, 3000);
    ship.ChooseTarget();
    EXPECT_EQ(ship.target, 2);
    // This enemy is 1000 away as well, on the other side. An equal score must not displace the one
    // found first.
    Ship(3, 0, 4000, 5000);
    ship.ChooseTarget();
    EXPECT_EQ(ship.target, 2);
}

TEST_F(BattleShipTargetTest, AnEnemyRatedMinus100OrLessIsNoTarget)
{
    const struct
    {
        // Both coordinates move, so the distance is the diagonal: 5656 * 1.4142 is about 7999 and
        // costs 99 points, while 5657 * 1.4142 is just over 8000 and costs 100, which is too much.
        std::int32_t at;
        std::uint16_t target;
    } cases[] = {{5756, 1}, {5757, 65535}};
    for (const auto& c : cases)
    {
        BattleShip& ship = Ship(0, 1, 100, 100);
        Ship(1, 0, c.at, c.at);
        ship.ChooseTarget();
        EXPECT_EQ(ship.target, c.target) << c.at;
        for (BattleShip*& s : battle->ships)
        {
            delete s;
            s = nullptr;
        }
    }
}

TEST_F(BattleShipTargetTest, AShipOnItsOwnTurnsToANearerEnemyOnlyEvery1500Steps)
{
    for (const std::uint32_t step : {1500u, 1501u, 3001u})
    {
        BattleShip& ship = Ship(0, 1, 4000, 4000);
        Ship(1, 0, 4000, 2000);
        Ship(2, 0, 4000, 3000);
        // The farther enemy is the target at first. Between the renewals it is kept although the
        // one in slot 2 would rate higher.
        ship.target = 1;
        ship.tickParity = 1;
        battle->stepCounter = step;
        // The whole step runs here, so after the old target is dropped the new choice is already
        // visible in the same step.
        ship.Think();
        EXPECT_EQ(ship.target, step % 1500 == 1 ? 2 : 1) << step;
        for (BattleShip*& s : battle->ships)
        {
            delete s;
            s = nullptr;
        }
    }
}

TEST_F(BattleShipTargetTest, TheShotFitsTheTargetAndTheOwnPlight)
{
    const struct
    {
        const char* what;
        // These describe the target. The rigging is given as a share and is multiplied by the
        // type's factor below, because the ship stores sail points.
        std::uint8_t theirGuns, theirRigging, theirCrew;
        bool theyWithdraw, withdrawing;
        std::uint8_t kind;
        // With nothing loaded the result is round shot, whatever was chosen before.
        std::int32_t load;
        // The ammunition is 0 for round shot, 1 for the shot against crews and 2 for chain. The
        // value before differs from the expected one wherever a change is to be seen, and equals
        // it where the shot must stay.
        std::uint8_t autonomous, boardOrder, before, after;
        bool firing;
    } cases[] = {
        {"even guns: chain for the rigging", 10, 100, 20, false, false, CONVOY_AI_TRADER, 100, 0, 0, 0, 2, false},
        {"outgunned: round shot", 20, 100, 20, false, false, CONVOY_AI_TRADER, 100, 0, 0, 2, 0, false},
        {"rigging gone: the shot stays", 10, 5, 20, false, false, CONVOY_AI_TRADER, 100, 0, 0, 1, 1, false},
        {"nothing loaded: round shot", 10, 5, 20, false, false, CONVOY_AI_TRADER, 0, 0, 0, 1, 0, false},
        {"a pirate clears a crew", 10, 5, 15, false, false, CONVOY_PIRATE, 100, 0, 0, 0, 1, false},
        {"a pirate stops a small crew", 10, 5, 14, false, false, CONVOY_PIRATE, 100, 0, 0, 0, 2, false},
        {"a fleeing enemy is slowed", 20, 100, 20, true, false, CONVOY_AI_TRADER, 100, 0, 0, 0, 2, false},
        {"a fleeing enemy with torn sails", 20, 25, 20, true, false, CONVOY_AI_TRADER, 100, 0, 0, 2, 0, false},
        {"fleeing itself: chain", 20, 100, 20, false, true, CONVOY_AI_TRADER, 100, 0, 0, 0, 2, false},
        {"amid a broadside nothing changes", 20, 100, 20, false, false, CONVOY_AI_TRADER, 100, 0, 0, 2, 2, true},
        {"a boarder clears the crew", 10, 100, 20, false, false, CONVOY_AI_TRADER, 100, 1, 1, 0, 1, false},
    };
    for (const auto& c : cases)
    {
        BattleShip& enemy = Ship(0, 0, 4000, 2500);
        BattleShip& ship = Ship(1, 1, 4000, 4000);
        // In spite of its name this is the convoy of the ship that chooses the shot, which is on
        // side 1. Its kind makes that ship a pirate: a crew of 15 is worth clearing, one of 14 is
        // not.
        CKonvoi* party = World::GetKonvoi(theirs);
        party->kind = c.kind;
        party->load = c.load;
        Record(enemy).cannons = c.theirGuns;
        Record(enemy).crew = c.theirCrew;
        enemy.sailPoints = c.theirRigging * BattleShipType::Of(SCHIFF_BRIGG).riggingFactor;
        enemy.flags = c.theyWithdraw ? BATTLESHIP_WITHDRAWING : 0;
        ship.flags = c.withdrawing ? BATTLESHIP_WITHDRAWING : 0;
        ship.autonomous = c.autonomous;
        ship.boardOrder = c.boardOrder;
        ship.ammunition = c.before;
        ship.target = 0;
        ship.tickParity = 1;
        if (c.firing)
        {
            // The first side's counter stands at 5 of 10, partway through, which counts as a
            // broadside in progress. The enemy's 20 guns would otherwise call for round shot.
            ship.reload = {5, 0};
            ship.reloadStart = {10, 3};
        }
        battle->stepCounter = 10;
        ship.Think();
        EXPECT_EQ(ship.ammunition, c.after) << c.what;
        for (BattleShip*& s : battle->ships)
        {
            delete s;
            s = nullptr;
        }
    }
}

TEST_F(BattleShipTargetTest, APlayersShipChoosesNoShotUnlessItFlees)
{
    for (const bool withdrawing : {false, true})
    {
        BattleShip& ship = Ship(0, 0, 4000, 4000);
        BattleShip& enemy = Ship(1, 1, 4000, 2500);
        // Twenty guns against ten would make a computer ship change to round shot. The player's
        // ship must keep what it has.
        Record(enemy).cannons = 20;
        ship.ammunition = 1;
        // The fleeing ship has no target at all, so its change to chain cannot depend on the state
        // of an enemy.
        ship.target = withdrawing ? 65535 : 1;
        ship.flags = withdrawing ? BATTLESHIP_WITHDRAWING : 0;
        battle->stepCounter = 10;
        ship.Think();
        EXPECT_EQ(ship.ammunition, withdrawing ? 2 : 1) << withdrawing;
        for (BattleShip*& s : battle->ships)
        {
            delete s;
            s = nullptr;
        }
    }
}
