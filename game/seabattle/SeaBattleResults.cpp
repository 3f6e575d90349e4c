// What a sea battle leaves behind: the winner's decision, the conclusion with its prize ships and booty, and the
// restart or dissolution that returns the convoys to the sea chart.
#include "SeaBattle.h"

#include "Captain.h"
#include "GameSetup.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "InGameController.h"
#include "Konvoi.h"
#include "MissionEvent.h"
#include "NachrichtenListe.h"
#include "NetGame.h"
#include "Schiff.h"
#include "SeaListHead.h"
#include "Seamarker.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "WatchEvents.h"
#include "World.h"

#include <algorithm>
#include <vector>

namespace
{
// Notifications of the results to the local player.
constexpr std::uint8_t NotificationCaptainQuestion = 10;
constexpr std::uint8_t NotificationGameGoal = 24;
constexpr std::uint8_t ResultsNotificationSelectShip = 41;
constexpr std::uint8_t NotificationTownPlundered = 43;
constexpr std::uint8_t NotificationTownTaken = 44;
constexpr std::uint8_t NotificationLoserShip = 45;
constexpr std::uint8_t NotificationLoserEscaped = 46;
constexpr std::uint8_t MessageDefeated = 20;

// Log-book and chronicle messages.
constexpr std::uint16_t MessageTreasure = 19;
constexpr std::uint16_t MessagePirateVictory = 307;
constexpr std::uint16_t MessageTownRaid = 310;

constexpr std::uint8_t ShipStateAtSea = AUF_SEE;
constexpr std::uint8_t ResultsShipStateBeaten = BESIEGT;
constexpr std::uint8_t KindGuardMarker = 6;
constexpr std::int16_t GuardMarkerRadius = 800;
constexpr std::uint8_t OrderKindPatrol = 2;
constexpr std::int32_t MoraleGain = 0x30000;

// What the conclusion's walk over the beaten convoy did to its chosen ship.
enum class BeatenShipFate
{
    Sunk = 1,
    Released = 2,
    Taken = 3,
    // Stays the result when the walk meets neither a sunk, a captured nor a released ship; a local
    // loser is then told that he escaped.
    None = 4
};

// Takes null so that a failed live lookup can be passed straight in. A null result for a convoy
// that exists marks it as having no trader, which Conclude uses to choose its rule by convoy kind.
CHaendler* ResultsValidTrader(const CKonvoi* c)
{
    return c != nullptr ? World::GetHaendler(c->owner) : nullptr;
}

bool IsLocal(const CKonvoi* c)
{
    // The range check keeps an owner number that belongs to no trader from matching an equally
    // invalid local index.
    return c != nullptr && c->owner < World::GetHaendlerCount() && c->owner == GetNetGame().GetLocalTraderIndex();
}

bool IsPlainBuccaneer(const CKonvoi& c)
{
    // The kind alone is not enough: a buccaneer carrying the owner-class flag is excluded from the
    // captain question, from the capture of its captain and from the exception for guard markers.
    return c.kind == CONVOY_BUCCANEER && (c.flags & KONVOI_FLAG_OWNER_CLASS_8) == 0;
}

bool HasNoShips(const CKonvoi& c)
{
    // Looks just at the head of the chain, so sunk ships must have been moved off it with
    // PushPrizeShip before this gives a useful answer.
    return World::GetLiveSchiff(c.firstShip) == nullptr;
}

// A whole number of thousandths, rounded towards minus infinity.
std::int64_t FloorThousands(std::int64_t v)
{
    // The remainder of a negative number is negative in C++, so one more thousand comes off: 2500
    // gives 2000, -2500 has rest -500 and gives -3000, and -2000 stays as it is.
    const std::int64_t rest = v % 1000;
    return v - rest - (rest < 0 ? 1000 : 0);
}

// The first captain's second name byte is the number of his unique-pirate report.
std::uint8_t ReportNumber(const CKonvoi& c)
{
    const CCaptain* captain = World::GetLiveCaptain(c.captain);
    // 255 stands for a convoy without a live captain, so callers get a number in either case.
    return captain != nullptr ? captain->familyName : std::uint8_t{255};
}

void AddChronicle(CNachricht& message)
{
    CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message);
}

CNachricht TownRaidMessage(std::uint8_t town, bool attackerWon)
{
    CNachricht message;
    message.type = MessageTownRaid;
    message.senderKind = 0;
    message.senderA = town;
    // PlunderTown reports 1 here for a successful raid; Dissolve reports 0 when the town's side
    // has won.
    message.parameters[0] = attackerWon ? 1 : 0;
    message.parameters[1] = town;
    return message;
}

// Takes a ship out of its convoy's chain onto the battle's chain of ships that go down with it.
void PushPrizeShip(CKonvoi& from, std::uint16_t ship, std::uint16_t& chain)
{
    // One next field serves both chains, so the ship must leave the convoy before the field is
    // overwritten. The ship becomes the new head, which puts the last one pushed first.
    from.UnlinkShip(ship);
    World::GetSchiff(ship)->next = chain;
    chain = ship;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The winner's decision

void SeaBattle::ApplyResultChoice(std::uint8_t resultChoice)
{
    if (state != SEABATTLE_STATE_RESULTS)
        return;
    // At sea, a value other than 6 counts as declining the ships and still moves the battle on.
    // Against a town, values other than 5 and 6 change nothing and the battle stays in its results
    // state.
    if (!IsTownBattle())
        ChooseCapture(resultChoice == 6);
    else if (resultChoice == 5)
        PlunderTown();
    else if (resultChoice == 6)
        TakeOverTown();
}

void SeaBattle::ChooseCapture(bool take)
{
    // Stored ahead of the state check, so a call outside the results state still records the
    // decision. EnterRaiding and Conclude read it later.
    takeShips = take ? 1 : 0;
    if (state != SEABATTLE_STATE_RESULTS)
        return;
    state = SEABATTLE_STATE_CAPTURE;
    const CKonvoi* w = winner <= 1 ? World::GetLiveKonvoi(parties[winner]) : nullptr;
    const CKonvoi* l = winner <= 1 ? World::GetLiveKonvoi(parties[1 - winner]) : nullptr;
    // The question about the captain needs a winner whose choice was 1 and a plain buccaneer that
    // is not bound for the map edge and still has a live captain. The loop below then requires
    // that its ships are beaten and without hull; one ship still afloat cancels the question.
    bool captainAsked = w != nullptr && l != nullptr && choice[winner] == 1 && IsPlainBuccaneer(*l) &&
                        (l->flags & KONVOI_FLAG_TO_MAP_EDGE) == 0 && World::GetLiveCaptain(l->captain) != nullptr;
    if (captainAsked)
    {
        for (const CSchiff* ship : l->GetShips())
        {
            if (ship->state != ResultsShipStateBeaten || ship->hull > 0)
                captainAsked = false;
        }
    }
    if (captainAsked && take)
    {
        // The notification goes to the winner's own machine, but the others return here too and
        // remain in the capture state. It takes AnswerCapture to move them on to raiding.
        if (IsLocal(w))
            GetNetGame().PostNotification(NotificationCaptainQuestion, battleIndex, l->captain, 0);
        return;
    }
    EnterRaiding(false);
}

void SeaBattle::AnswerCapture(std::uint8_t answer)
{
    if (state != SEABATTLE_STATE_CAPTURE)
        return;
    // Answer 7 sets the boarded mark, which lets Conclude take the beaten captain captive; another
    // answer goes on without it.
    EnterRaiding(answer == 7);
}

void SeaBattle::EnterRaiding(bool byBoarding)
{
    state = SEABATTLE_STATE_RAIDING;
    // A provisional mark: Conclude clears it again when its walk passes a ship of the loser that
    // keeps its hull and is not taken or released.
    boarded = byBoarding ? 1 : 0;
    CKonvoi* w = winner <= 1 ? World::GetLiveKonvoi(parties[winner]) : nullptr;
    CKonvoi* l = winner <= 1 ? World::GetLiveKonvoi(parties[1 - winner]) : nullptr;
    if (IsLocal(w))
        World::Signals().seaBattleConcluded.emit(battleIndex, parties[winner], prizeConvoy);
    // The winner may be unset here, in which case 65535 is passed as the other convoy. The loser
    // lookup above has the same guard, so neither party array is read out of range.
    if (l != nullptr)
        NotifyWatchers(*l, EVENT_CONVOY_BOARDED, parties[1 - winner], winner <= 1 ? parties[winner] : 65535);
    CHaendler* trader = ResultsValidTrader(w);
    const CKonvoi* prize = World::GetLiveKonvoi(prizeConvoy);
    // The state has already changed at this point, so a missing trader, loser or prize convoy
    // skips the reputation but does not hold up the battle.
    if (trader == nullptr || l == nullptr || prize == nullptr)
        return;
    // Reputation is charged once per ship in the prize convoy, with 2 if the ships are taken and 1
    // if they are left. This has to happen before Conclude merges the prize convoy into the
    // victor.
    for (const CSchiff* ship : prize->GetShips())
        trader->UpdateReputationAfterAttack(l->GetBattleKind(), l->flagNation, ship->type, takeShips != 0 ? 2 : 1);
}

void SeaBattle::PlunderTown()
{
    state = SEABATTLE_STATE_TOWN_RAIDING;
    CStadt* stadt = World::GetStadt(town);
    // In a town battle party 0 is the attacker and party 1 the town's side; the town functions
    // here and the restart test in Conclude rely on that.
    const CKonvoi* attacker = World::GetLiveKonvoi(parties[0]);
    CHaendler* trader = ResultsValidTrader(attacker);
    std::uint32_t cash = 0;
    // The treasury is emptied only when there is a trader to receive it. Otherwise cash stays 0,
    // while the raid is still entered in the chronicle.
    if (stadt != nullptr && trader != nullptr)
    {
        cash = stadt->TakeCash();
        trader->money += static_cast<std::int32_t>(cash);
        trader->BookMisc(static_cast<std::int32_t>(cash));
    }
    CNachricht message = TownRaidMessage(town, true);
    AddChronicle(message);
    if (stadt != nullptr)
        stadt->SetCaptured();
    if (trader != nullptr && IsLocal(attacker))
        GetNetGame().PostNotification(NotificationTownPlundered, battleIndex, cash, 0);
}

void SeaBattle::TakeOverTown()
{
    state = SEABATTLE_STATE_TOWN_CAPTURE;
    CStadt* stadt = World::GetStadt(town);
    const CKonvoi* attacker = World::GetLiveKonvoi(parties[0]);
    // The watch event is sent even if the attacking convoy no longer exists, with 255 in place of
    // its owner.
    const std::uint8_t owner = attacker != nullptr ? attacker->owner : std::uint8_t{255};
    if (stadt != nullptr)
        NotifyWatchers(*stadt, EVENT_TOWN_TAKEOVER, town, owner);
    CHaendler* trader = ResultsValidTrader(attacker);
    if (trader != nullptr)
        World::SetTownNation(town, trader->homeNation);
    // Tells Dissolve to leave out the reputation change for attacking the town. It is set even
    // when no trader could be found to give the town a nation.
    townTaken = 1;
    CHaendlerStatistik* statistics = trader != nullptr ? trader->GetStatistics() : nullptr;
    if (statistics == nullptr)
        return;
    ++statistics->townsTaken;
    const bool local = IsLocal(attacker);
    // The counter has already been raised, so with a target of 3 the second town gives 2 and an
    // ordinary notice, while the third gives 3 and sets the goal flag.
    if (statistics->townsTaken < GameSetupTable::Chosen().targetTowns)
    {
        if (local)
            GetNetGame().PostNotification(NotificationTownTaken, battleIndex, owner, 0);
        return;
    }
    statistics->goalFlag = true;
    if (local)
        GetNetGame().PostNotification(NotificationGameGoal, owner, 1, battleIndex);
}

// ---------------------------------------------------------------------------------------------------------------
// The conclusion

void SeaBattle::Conclude()
{
    // Relies on the order of the state values: ended and later states are turned away, so booty
    // and reputation are not booked twice. Restart puts the state back to selection, after which a
    // new conclusion is possible.
    if (state >= SEABATTLE_STATE_ENDED)
        return;
    // Forces the value to 0 or 1 so that it can index the party arrays below. An unset 255 becomes
    // 1, which makes party 1 the victor.
    winner &= 1;
    state = SEABATTLE_STATE_ENDED;
    const std::uint8_t loser = static_cast<std::uint8_t>(1 - winner);
    const std::uint16_t victorIndex = parties[winner];
    const std::uint16_t loserIndex = parties[loser];
    // Either convoy may be gone by now, so w and l are tested before use. A non-null t implies a
    // non-null w, since the trader is looked up through it.
    CKonvoi* w = World::GetLiveKonvoi(victorIndex);
    CKonvoi* l = World::GetLiveKonvoi(loserIndex);
    CHaendler* t = ResultsValidTrader(w);

    // The prize convoy joins the victor, and its treasure counts as his.
    std::int32_t treasure = 0;
    if (CKonvoi* prize = World::GetLiveKonvoi(prizeConvoy); prize != nullptr && w != nullptr)
    {
        // Read while the prize convoy still stands on its own; after the merge its index should
        // not be relied on.
        treasure = prize->treasure;
        w->MergeConvoy(prizeConvoy);
        w->morale = std::min(w->morale + MoraleGain, CKonvoi::ClearedMorale);
    }

    // These two flags steer the walk over the loser's ships. With takeAll a beaten ship is
    // captured, with release it sails on, and with neither its fate depends on takeShips. A player
    // house gets neither, because its decision was made in the results screen; other traders
    // capture.
    bool takeAll = false;
    bool release = true;
    if (t != nullptr)
    {
        if (!t->IsPlayerHouse())
            takeAll = true;
        else
            release = false;
    }
    else if (w != nullptr)
    {
        const bool secondWon = winner == 1 - firstParty;
        // A pirate without a trader captures if the party that did not come first has won, or if
        // sideHits[0] is 3 or more. With firstParty 0, winner 1 meets the first condition.
        const bool pirateRule = secondWon || sideHits[0] > 2;
        switch (w->GetBattleKind())
        {
        case CONVOY_PLAYER:
        case CONVOY_AI_TRADER:
        case CONVOY_TRANSPORT:
        case CONVOY_TREASURE:
            // For these kinds without a trader the side decides: party 1 captures, party 0
            // releases.
            takeAll = winner == 1;
            break;
        case CONVOY_PIRATE:
        case CONVOY_PLAYER_PIRATE:
            takeAll = pirateRule;
            break;
        case CONVOY_BUCCANEER:
            takeAll = true;
            break;
        case CONVOY_UNIQUE_PIRATE:
            takeAll = pirateRule;
            if (secondWon)
            {
                // The report names the loser's nation: his flag if it is a real nation, otherwise
                // his owner's home nation cut to 0 to 3, and 0 if he has no trader.
                std::uint8_t nation = 0;
                if (l != nullptr && l->flagNation < World::NationCount)
                    nation = l->flagNation;
                else if (const CHaendler* owner = ResultsValidTrader(l))
                    nation = owner->homeNation & 3;
                CNachricht message;
                message.type = MessagePirateVictory;
                message.senderKind = 3;
                message.senderA = nation;
                message.parameters[0] = ReportNumber(*w);
                message.parameters[1] = nation;
                AddChronicle(message);
            }
            break;
        case CONVOY_TOWN:
            release = false;
            break;
        default:
            break;
        }
    }

    BootyAmounts amounts{};
    // Must come before the walk, which resets the beaten state that ComputeBooty looks for on the
    // chosen ship and removes cargo through BookBooty. The owner's money is taken in this call;
    // the goods move later.
    ComputeBooty(amounts, loot);

    BeatenShipFate outcome = BeatenShipFate::None;
    if (l != nullptr)
    {
        const std::uint16_t size = World::GetSchiffTableSize();
        std::uint16_t current = l->firstShip;
        // A ship can come up again without current moving on, once its state or hull has changed,
        // so the limit is three times the ship table instead of once. It also ends the walk if the
        // chain should loop.
        for (std::uint32_t steps = 0; current < size && steps <= 3u * size; ++steps)
        {
            CSchiff& ship = *World::GetSchiff(current);
            if (ship.hull <= 0)
            {
                // Saved first, because PushPrizeShip redirects the ship's next field to the
                // battle's chain.
                const std::uint16_t next = ship.next;
                PushPrizeShip(*l, current, prizeShips);
                if (current == chosenShip[loser])
                {
                    outcome = BeatenShipFate::Sunk;
                    // The goods on the chosen ship go down with it: they leave the loser's convoy
                    // but do not reach the victor.
                    BookBooty(amounts, false);
                    break;
                }
                current = next;
                continue;
            }
            if (ship.state == ResultsShipStateBeaten)
            {
                // Reset before the decision, so a second visit to the same ship cannot enter this
                // branch again.
                ship.state = ShipStateAtSea;
                if (takeAll)
                {
                    const std::int32_t worth =
                        ship.type < CHaendler::ShipValueThousands.size() ? CHaendler::ShipValueThousands[ship.type] : 0;
                    if (l->CaptureShip(current, victorIndex))
                    {
                        outcome = BeatenShipFate::Taken;
                        BookBooty(amounts, true);
                        treasure += 1000 * worth;
                        break;
                    }
                    // A victor with four ships sinks the ship instead: the same ship again, now without hull.
                    takeAll = false;
                    continue;
                }
                if (release)
                {
                    outcome = BeatenShipFate::Released;
                    BookBooty(amounts, true);
                    // The stored count is reduced by the crew still aboard, which leaves the
                    // difference for the results screen: 40 stored and 25 aboard gives 15. The
                    // cannons are treated the same way.
                    chosenShipCrew[loser] = static_cast<std::uint16_t>(chosenShipCrew[loser] - ship.crew);
                    chosenShipCannons[loser] = static_cast<std::uint16_t>(chosenShipCannons[loser] - ship.cannons);
                    break;
                }
                // The walk returns to this ship in both cases. With takeShips set it now has no
                // hull and goes to the battle's chain; without it, the ship is at sea again and
                // the lines below the branch step past it.
                if (takeShips != 0)
                    ship.hull = 0;
                continue;
            }
            // A ship that stays with the loser means his convoy was not wholly overcome, so its
            // captain is not taken captive.
            boarded = 0;
            ship.state = ShipStateAtSea;
            current = ship.next;
        }
    }

    if (l != nullptr && l->kind == CONVOY_TREASURE && t != nullptr && t->IsPlayerHouse())
    {
        CNachricht message;
        message.type = MessageTreasure;
        message.SetConvoySender(victorIndex);
        message.SetU32(0, static_cast<std::uint32_t>(treasure));
        CNachrichtenListe::Get().Add(w->owner, message);
        t->money += treasure;
        t->BookMisc(treasure);
    }

    // Read after the walk, which may have cleared takeAll. A player house has both flags false
    // here, and EnterRaiding sends this same event when its decision is carried out.
    if (l != nullptr && (release || takeAll))
        NotifyWatchers(*l, EVENT_CONVOY_BOARDED, loserIndex, victorIndex);

    bool loserGone = false;
    if (l != nullptr && HasNoShips(*l))
    {
        // A unique pirate without the owner-class flag is credited to the trader by name in the
        // chronicle, and his report number is claimed.
        if (l->kind == CONVOY_UNIQUE_PIRATE && (l->flags & KONVOI_FLAG_OWNER_CLASS_8) == 0 && t != nullptr)
        {
            const std::uint8_t report = ReportNumber(*l);
            CNachricht message = CNachricht::ReportCreditNews(report, *t);
            AddChronicle(message);
            t->ClaimReport(report);
        }
        if (t != nullptr && ((l->flags & KONVOI_FLAG_OWNER_CLASS_8) != 0 || l->kind == CONVOY_PIRATE))
            t->IncrementBattleCounter();
        if (t != nullptr)
            t->UpdateReputationAfterVictory(l->GetBattleKind(), l->flagNation);
        NotifyWatchers(*l, EVENT_CONVOY_DEFEATED, loserIndex, victorIndex);
        loserGone = true;
    }

    // A beaten player closes his results before the battle goes. Every machine waits for him, not only his own:
    // a machine that dissolved at once would run its world on without the battle's convoys.
    bool loserNotified = false;
    if (const CHaendler* owner = ResultsValidTrader(l); owner != nullptr && owner->IsPlayerHouse())
    {
        // Set on every machine, whether or not the loser sits at it, so that they all stop short
        // of dissolving below.
        loserNotified = true;
        GetNetGame().PostMessage(MessageDefeated, 255, 0xFFFFFFFFu, 0xFFFFFFFFu, 65535);
        if (IsLocal(l))
        {
            const std::uint32_t inTown = IsTownBattle() ? 1 : 0;
            // The last argument tells the endings apart: 2 for a released ship, 3 for a taken one.
            // A sunk ship or an escape carries 1 in a town battle and 0 at sea.
            switch (outcome)
            {
            case BeatenShipFate::Sunk:
                GetNetGame().PostNotification(NotificationLoserShip, battleIndex, chosenShip[loser], inTown);
                break;
            case BeatenShipFate::Released:
                GetNetGame().PostNotification(NotificationLoserShip, battleIndex, chosenShip[loser], 2);
                break;
            case BeatenShipFate::Taken:
                GetNetGame().PostNotification(NotificationLoserShip, battleIndex, chosenShip[loser], 3);
                break;
            case BeatenShipFate::None:
                GetNetGame().PostNotification(NotificationLoserEscaped, battleIndex, chosenShip[loser], inTown);
                break;
            }
        }
    }

    bool victorGone = false;
    if (w != nullptr)
    {
        const std::uint16_t size = World::GetSchiffTableSize();
        std::uint16_t current = w->firstShip;
        // Covers the merged prize ships as well. No ship is visited twice here, so one pass over
        // the table's size is enough, and next is again read before the ship can change chains.
        for (std::uint32_t steps = 0; current < size && steps <= size; ++steps)
        {
            CSchiff& ship = *World::GetSchiff(current);
            const std::uint16_t next = ship.next;
            if (ship.hull <= 0)
                PushPrizeShip(*w, current, prizeShips);
            else
                ship.state = ShipStateAtSea;
            current = next;
        }
        if (HasNoShips(*w))
        {
            // The loser still comes first in the arguments, although it is the victor's convoy
            // that has no ship left.
            NotifyWatchers(*w, EVENT_CONVOY_DEFEATED, loserIndex, victorIndex);
            victorGone = true;
        }
    }

    // An attack on a nation's convoy by someone under no nation's flag is remembered where it happened.
    if (l != nullptr && w != nullptr && l->flagNation < World::NationCount && w->flagNation > 4 && t != nullptr &&
        !IsPlainBuccaneer(*l))
    {
        const std::uint16_t id = World::AddSeamarker();
        if (CSeamarker* marker = World::GetSeamarker(id); id != World::None16 && marker != nullptr)
        {
            marker->AddDiscoverer(w->owner);
            // The nation is packed into the low two bits of the time. At time 1001 the sum is
            // 8681, cleared to 8680; nation 2 makes it 8682.
            marker->Init(KindGuardMarker, WholeX(), WholeY(),
                         ((World::GetGameTime() + 7680) & ~std::uint32_t{3}) + l->flagNation);
            marker->radius = GuardMarkerRadius;
            marker->targetConvoy = 65535;
        }
    }

    // Every world-wide watch of the battle's end hears which convoys fought and their copies from before the fight.
    SendWorldEvent(EVENT_SEABATTLE_END, loserIndex, victorIndex, partyCopies[loser], partyCopies[winner]);

    // Has to run before Dissolve, which may delete the beaten convoy and with it the way to its
    // captain.
    if (l != nullptr && w != nullptr && IsPlainBuccaneer(*l) && boarded != 0)
        w->TakeCaptive(l->captain);

    // The goods a trader's convoy was bringing are no longer on their way to its town.
    {
        const CKonvoi* c = nullptr;
        const CKonvoi* copy = nullptr;
        bool gone = false;
        const auto trades = [](const CKonvoi* k)
        {
            return k != nullptr && (k->kind == CONVOY_AI_TRADER || k->kind == CONVOY_TRANSPORT) &&
                   World::GetStadt(k->toTown) != nullptr;
        };
        // One convoy is settled here: the victor if he was trading with a town, otherwise the
        // loser.
        if (trades(w))
        {
            c = w;
            copy = World::GetLiveKonvoi(partyCopies[winner]);
            gone = victorGone;
        }
        else if (trades(l))
        {
            c = l;
            copy = World::GetLiveKonvoi(partyCopies[loser]);
            gone = loserGone;
        }
        if (c != nullptr && copy != nullptr)
        {
            CStadt* destination = World::GetStadt(c->toTown);
            for (int ware = 0; ware < 19; ++ware)
            {
                // A convoy that is gone loses all it carried before the fight, a survivor just the
                // difference. With 5000 before, 3000 now and 8000 expected, the town still expects
                // 6000, or 3000 if the convoy is gone. A survivor that gained goods makes the
                // difference negative and raises the figure.
                const std::int64_t lost = gone ? copy->cargo[ware] : std::int64_t{copy->cargo[ware]} - c->cargo[ware];
                const std::int64_t left = destination->incoming[ware] - lost;
                destination->incoming[ware] = static_cast<std::int32_t>(std::max<std::int64_t>(left, 0));
            }
        }
    }

    const std::uint32_t local = GetNetGame().GetLocalTraderIndex();
    if (g_pInGameController != nullptr && !loserNotified && local < World::GetHaendlerCount() &&
        (GetFirstPartyTrader() == local || GetSecondPartyTrader() == local))
        g_pInGameController->ClearBattleMark();

    // The battle stays in its ended state with its convoys, copies and sunk ships intact until
    // Dissolve is called for it.
    if (loserNotified)
        return;
    const CKonvoi* attacker = World::GetLiveKonvoi(parties[0]);
    // The town's side has won but the attacker still has ships, so he may pick one and fight
    // again; in other cases the battle is over.
    if (IsTownBattle() && winner == 1 && attacker != nullptr && !HasNoShips(*attacker))
        Restart();
    else
        Dissolve(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Booty

void SeaBattle::ComputeBooty(BootyAmounts& amounts, BattleLoot& out)
{
    // Cleared before the first check, so an early return leaves empty booty that the results
    // screen and BookBooty can still read.
    out.Reset();
    amounts.fill(0);
    if (winner > 1)
        return;
    CKonvoi* l = World::GetLiveKonvoi(parties[1 - winner]);
    const CSchiff* chosen = World::GetLiveSchiff(chosenShip[1 - winner]);
    if (l == nullptr || l->kind != CONVOY_PLAYER || onePlayer == 0 || IsTownBattle() || chosen == nullptr ||
        chosen->state != ResultsShipStateBeaten)
        return;

    l->RecalcCapacity();
    const std::int64_t cannons = l->GetWeaponCount(CKonvoi::CannonKind);
    // A cannon takes 1000 units of capacity, so a capacity of 200000 with 20 cannons leaves 180000
    // for goods. The capacity is recalculated first because losses in the fight change it.
    const std::int64_t room = std::int64_t{l->capacity} - 1000 * cannons;
    // A convoy whose cannons take all its room carries nothing a share of it could be taken from.
    if (room <= 0)
        return;
    const std::int32_t chosenRoom =
        2000 * CSchiff::TypeValues(chosen->type).capacityFactor - 1000 * static_cast<std::int32_t>(chosen->cannons);
    // The chosen ship's part of the convoy's room. A capacity factor of 25 and 5 cannons give
    // 50000 - 5000 = 45000, which is a quarter of 180000.
    const FixedPoint32 share = FixedPoint32::DivInt(FixedPoint32::FromInt(chosenRoom), room);

    CHaendler* owner = ResultsValidTrader(l);
    // An owner in debt has no money to share, so the amount stays 0.
    if (owner != nullptr && owner->money > 0)
        out.money = FixedPoint32::MulInt(share, owner->money).ToInt();
    // Cannons count in the load but are not booty. A load of 100000 with 20 cannons leaves 80000
    // in goods, and a quarter share makes 20000.
    const std::int64_t booty =
        FloorThousands(FixedPoint32::MulInt(share, static_cast<std::int32_t>(l->load - 1000 * cannons)).ToInt());

    struct Entry
    {
        std::uint8_t ware;
        std::int32_t amount;
    };
    std::vector<Entry> candidates;
    for (std::uint8_t k = 0; k < CKonvoi::WareCount; ++k)
    {
        if (l->cargo[k] > 0)
            candidates.push_back({k, static_cast<std::int32_t>(FloorThousands(l->cargo[k]))});
    }
    if (!candidates.empty())
    {
        std::vector<Entry> entries;
        if (candidates.size() <= out.wares.size())
            entries = candidates;
        else
        {
            // Draws without repeats: the last undrawn candidate fills the gap left by the drawn
            // one. With six candidates and j = 2, entry 5 moves to place 2 and the next draw
            // covers places 0 to 4.
            for (std::uint32_t i = 0; i < out.wares.size(); ++i)
            {
                const std::uint32_t left = static_cast<std::uint32_t>(candidates.size()) - i;
                const std::uint32_t j = SimRandom::GetWorld().Next() % left;
                entries.push_back(candidates[j]);
                candidates[j] = candidates[left - 1];
            }
        }
        out.count = static_cast<std::uint8_t>(entries.size());
        std::int64_t sum = 0;
        for (const Entry& e : entries)
            sum += e.amount;
        if (sum < booty)
        {
            // The listed goods fall short of the booty, so they are taken whole and the remainder
            // is recorded apart. A booty of 20000 against a sum of 15000 leaves 5000 extra.
            out.extra = static_cast<std::int32_t>(FloorThousands(booty - sum));
            for (const Entry& e : entries)
                amounts[e.ware] = e.amount;
            std::int32_t rest = out.extra;
            for (std::uint8_t k = 0; k < CKonvoi::WareCount; ++k)
            {
                if (l->cargo[k] <= 0)
                    continue;
                if (rest <= l->cargo[k])
                {
                    amounts[k] = rest;
                    break;
                }
                rest -= l->cargo[k];
                amounts[k] = l->cargo[k];
            }
        }
        else
        {
            // Listed amounts that come to nothing leave nothing to share out.
            for (Entry& e : entries)
            {
                // Scales the listed goods down to the booty. With a sum of 48000 and a booty of
                // 20000, an amount of 10000 gives 4166 and is floored to 4000, so the total can
                // end below the booty.
                e.amount = sum != 0 ? static_cast<std::int32_t>(FloorThousands(e.amount * booty / sum)) : 0;
                amounts[e.ware] = e.amount;
            }
        }
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            out.wares[i] = entries[i].ware;
            out.amounts[i] = entries[i].amount;
        }
    }

    // Closes the gaps left by goods of less than a thousand, keeping the order. The write position
    // cannot overtake the read position, so the arrays can be packed in place; the freed tail is
    // then cleared.
    std::uint8_t kept = 0;
    for (std::uint8_t i = 0; i < out.count; ++i)
    {
        if (out.amounts[i] < 1000)
            continue;
        out.wares[kept] = out.wares[i];
        out.amounts[kept] = out.amounts[i];
        ++kept;
    }
    for (std::uint8_t i = kept; i < out.count; ++i)
    {
        out.wares[i] = 0;
        out.amounts[i] = 0;
    }
    out.count = kept;
    // The money leaves the owner here, whatever happens to the ship afterwards; BookBooty moves
    // goods alone.
    if (owner != nullptr)
        owner->money -= out.money;
    // Turned into thousands last, after the full value has served in the sharing above. The listed
    // amounts keep their full units.
    out.extra /= 1000;
}

void SeaBattle::BookBooty(BootyAmounts& amounts, bool toVictor)
{
    // Goods move only when party 1 beats the player, who is party 0 in a battle against the
    // computer at sea.
    if (onePlayer == 0 || IsTownBattle() || winner != 1)
        return;
    CKonvoi* victor = World::GetLiveKonvoi(parties[1]);
    CKonvoi* player = World::GetLiveKonvoi(parties[0]);
    if (victor == nullptr || player == nullptr)
        return;
    std::int64_t total = 0;
    for (std::int32_t amount : amounts)
        total += amount;
    // Nothing to move, and a zero total would also be the divisor in the scaling below.
    if (total == 0)
        return;
    const bool scaled = victor->GetFreeCapacity() < total;
    for (std::uint32_t k = 0; k < amounts.size(); ++k)
    {
        if (scaled)
            amounts[k] = static_cast<std::int32_t>(
                FloorThousands(std::int64_t{victor->GetFreeCapacity()} * amounts[k] / total));
        if (toVictor)
            victor->AddCargo(k, amounts[k]);
        // Taken from the player in both cases; without toVictor the goods are simply lost.
        player->RemoveCargo(k, amounts[k]);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Restart and dissolution

void SeaBattle::Restart()
{
    // Accepts just a concluded battle, because Conclude has by then returned the ships to the sea
    // state and removed those sunk.
    if (state != SEABATTLE_STATE_ENDED)
        return;
    for (std::uint16_t konvoi : parties)
    {
        // Surviving convoys are put back into the battle state before selection opens, so they
        // stay in the fight.
        if (World::GetLiveKonvoi(konvoi) != nullptr)
            World::SetKonvoiState(konvoi, SEESCHLACHT);
    }
    restarted = 1;
    GetNetGame().UpdateRecordLevel();
    state = SEABATTLE_STATE_SELECT;
    if (onePlayer != 0)
        PostToPartyOwner(0, ResultsNotificationSelectShip, parties[0], 1);
}

void SeaBattle::Dissolve(bool resume)
{
    // Parted before a shot: a player's convoy sails on past the other and is not asked again while it is in sight.
    if (state <= SEABATTLE_STATE_NEWS && !IsTownBattle())
    {
        for (std::uint8_t party = 0; party < 2; ++party)
        {
            if (CKonvoi* p = World::GetLiveKonvoi(parties[party]))
                p->LetPass(parties[1 - party]);
        }
    }
    // Set after the check above, which needs the old state to know that no shot was fired.
    state = SEABATTLE_STATE_DISSOLVED;
    if (IsViewed())
    {
        g_pInGameController->CloseSeaBattleView();
        g_pInGameController->LeaveSeaBattle(battleIndex);
    }

    const std::uint16_t size = World::GetSchiffTableSize();
    for (std::uint32_t steps = 0; prizeShips < size && steps <= size; ++steps)
    {
        const std::uint16_t ship = prizeShips;
        // The chain's head moves on before the ship is detached, since the link may not survive
        // that. The step limit ends the loop on a circular chain, and the reset afterwards drops
        // what is left.
        prizeShips = World::GetSchiff(ship)->next;
        World::DetachSchiff(ship);
    }
    prizeShips = 65535;

    if (CStadt* stadt = IsTownBattle() ? World::GetStadt(town) : nullptr)
    {
        // Ships sunk on the town's side lower its strength level one for one: level 6 with 2 sunk
        // becomes 4. The attacker's reputation suffers for it unless he has taken the town over.
        if (sunkCount[1] != 0)
        {
            if (townTaken == 0)
            {
                if (CHaendler* attacker = ResultsValidTrader(World::GetLiveKonvoi(parties[0])))
                    attacker->UpdateReputationAfterTownAttack(stadt->nation, town);
            }
            stadt->SetStrengthLevel(static_cast<std::int8_t>(stadt->strengthLevel - sunkCount[1]));
        }
        if (winner == 1)
        {
            CNachricht message = TownRaidMessage(town, false);
            AddChronicle(message);
        }
    }

    for (std::uint8_t party = 0; party < 2; ++party)
    {
        CKonvoi* p = World::GetLiveKonvoi(parties[party]);
        if (p == nullptr)
            continue;
        // A convoy without ships gets a chance at a new one through AddNewShip and is deleted if
        // that fails. The convoy standing for a town exists for the battle alone and is deleted in
        // either case.
        const bool stays = (!HasNoShips(*p) || p->AddNewShip()) && p->kind != CONVOY_TOWN;
        p->SetFollowTarget(65535);
        if (stays)
        {
            p->StowForDeparture();
            p->SetBattleImmunity();
            p->RecalcCapacity();
            p->ResetDepartureTime();
            p->repeatRoute = false;
            p->PlaceAtPosition(&g_SeaList);
            // Comes after the convoy is placed on the chart and while parties still holds both
            // indices, because the order is built from its position and its opponent.
            OrderAfterBattle(party);
        }
        else
        {
            World::DeleteKonvoi(parties[party]);
        }
    }
    // Cleared after both sides are dealt with, so the finished battle no longer points at convoys
    // that may have been deleted.
    parties = {65535, 65535};
    for (std::uint16_t& copy : partyCopies)
    {
        if (World::GetLiveKonvoi(copy) != nullptr)
            World::DeleteKonvoi(copy);
        copy = 65535;
    }

    NetGame& session = GetNetGame();
    session.UpdateRecordLevel();
    // A network session is not resumed from here, even if the caller asks for it.
    if (resume && !session.IsNetworkSession())
        session.Resume();
    // Only a battle step deletes the entry, and battle steps come only in the battle's time mode.
    session.SetTimeMode(NetGame::TimeBattle);
}

void SeaBattle::OrderAfterBattle(std::uint8_t party)
{
    if (party > 1)
        return;
    CKonvoi* c = World::GetLiveKonvoi(parties[party]);
    if (c == nullptr)
        return;
    if (c->kind == CONVOY_MISSION)
    {
        c->ResumeOrder();
        return;
    }
    // A buccaneer takes up the chase if he was the first party or is bound for the map edge;
    // otherwise he gets no new order.
    if (c->kind != CONVOY_BUCCANEER || (party != firstParty && (c->flags & KONVOI_FLAG_TO_MAP_EDGE) == 0))
        return;
    const std::uint16_t otherIndex = parties[1 - party];
    const CKonvoi* other = World::GetLiveKonvoi(otherIndex);
    // Dissolve handles party 0 first and may have deleted it by the time party 1 gets here. The
    // missing opponent then counts as strength 0 and does not stop the order.
    const std::uint64_t otherStrength = other != nullptr ? other->GetFightingStrength() : 0;
    // He must be at least a quarter stronger, tested without fractions: against 100, a strength of
    // 125 gives 500 to 500 and he goes on, while 124 gives 496 and he lets it be.
    if (4ull * c->GetFightingStrength() < 5ull * otherStrength)
        return;
    // The pirate takes up the chase again around where he fought.
    CKonvoiAuftrag order;
    order.kind = OrderKindPatrol;
    // Packs x into the low and y into the high sixteen bits. The casts to unsigned keep a negative
    // x from spilling its sign into y.
    order.arguments[0] = static_cast<std::uint16_t>(c->WholeX()) | std::uint32_t{static_cast<std::uint16_t>(c->WholeY())} << 16;
    order.arguments[1] = 75u | std::uint32_t{otherIndex} << 16;
    order.arguments[3] = World::GetGameTime() + 512;
    c->SetOrder(order);
}

// ---------------------------------------------------------------------------------------------------------------
// Queries of the results screen

void SeaBattle::ListConvoyShips(std::vector<CSchiff*>& out) const
{
    // Emptied first, so the caller finds no ships from an earlier call when the battle is not one
    // against the computer at sea.
    out.clear();
    if (onePlayer == 0 || IsTownBattle())
        return;
    if (const CKonvoi* c = World::GetLiveKonvoi(parties[1]))
        out = c->GetShips();
}

std::uint16_t SeaBattle::GetLoserChosenShip() const
{
    // Before there is a winner the value is above 1, and 1 - winner would index outside the array;
    // the result is then 65535 for no ship. The two queries below guard the same way and return 0.
    return winner <= 1 ? chosenShip[1 - winner] : std::uint16_t{65535};
}

std::uint16_t SeaBattle::GetLoserShipCrew() const
{
    // After a release Conclude has already subtracted the crew still aboard, so the value depends
    // on whether it is read before or after the conclusion.
    return winner <= 1 ? chosenShipCrew[1 - winner] : std::uint16_t{0};
}

std::uint16_t SeaBattle::GetLoserShipCannons() const
{
    return winner <= 1 ? chosenShipCannons[1 - winner] : std::uint16_t{0};
}
