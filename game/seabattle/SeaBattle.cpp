/*
 * Carries one sea battle from set-up to its end, between two convoys or a convoy and a town. Init
 * takes both parties off the sea and either resolves the battle at once or leaves it waiting; the
 * opening decision, the choice of ship and Continue then move it from state to state, and Step
 * runs the fight and later deletes the battle. Parties, choices and chosen ships are indexed by
 * party, while ships carry a side: side 0 belongs to parties[firstParty]. With a single player,
 * parties[0] is that player's convoy, and the decision methods depend on it.
 */
#include "SeaBattle.h"

#include "BattleServices.h"
#include "BattleShip.h"
#include "BattleStartState.h"
#include "Haendler.h"
#include "InGameController.h"
#include "Konvoi.h"
#include "MissionEvent.h"
#include "NachrichtenListe.h"
#include "NetGame.h"
#include "Rand.h"
#include "Schiff.h"
#include "SeaListHead.h"
#include "SimRandom.h"
#include "SituationSoundPlayer.h"
#include "Stadt.h"
#include "World.h"
#include "WorldManagerTiming.h"

namespace
{
// A ship with one of these flags no longer holds its side in the fight. Withdrawing is left out on
// purpose of the counts here, so a withdrawing ship still counts in CountSides, and
// GetPlayerPartyStatus adds that flag itself.
constexpr std::uint8_t BattleNotFighting =
    BATTLESHIP_GONE | BATTLESHIP_SINKING | BATTLESHIP_STRUCK | BATTLESHIP_CAPTURED;

// Notifications of the battle to the local player.
constexpr std::uint8_t NotificationTwoPlayers = 36;
constexpr std::uint8_t NotificationHunted = 37;
constexpr std::uint8_t NotificationEncounter = 38;
constexpr std::uint8_t NotificationEscapeFailed = 39;
constexpr std::uint8_t NotificationNews = 40;
constexpr std::uint8_t BattleNotificationSelectShip = 41;
constexpr std::uint8_t NotificationTownBattle = 47;
constexpr std::uint8_t MessageBattle = 1;

// Null and an owner index beyond the traders both give false, so Init may pass an unchecked lookup
// and use the pointer once this returns true.
bool IsPlayerConvoy(const CKonvoi* c)
{
    if (c == nullptr || c->owner >= World::GetHaendlerCount())
        return false;
    const CHaendler* trader = World::GetHaendler(c->owner);
    return trader != nullptr && trader->IsPlayerHouse();
}

// The flag another party is shown with.
std::uint32_t ShownFlag(const CKonvoi* c)
{
    if (c == nullptr)
        return 255;
    // A buccaneer shows the flag it carries unless the owner class flag is set; then, as for other
    // kinds, the owner's flag is shown.
    if (c->kind == CONVOY_BUCCANEER && (c->flags & KONVOI_FLAG_OWNER_CLASS_8) == 0)
        return c->flagNation;
    return c->GetOwnerFlag();
}

// Init calls this before it knows whether the battle can take place, so a refusal afterwards has
// to undo it with BackToSea, which puts the convoy into the sea list again and resets its state.
void TakeIntoBattle(std::uint16_t konvoi)
{
    CKonvoi* c = World::GetLiveKonvoi(konvoi);
    if (c == nullptr)
        return;
    World::SetKonvoiState(konvoi, SEESCHLACHT);
    c->UpdateShipStats();
    c->Unlink();
}

void BackToSea(std::uint16_t konvoi)
{
    CKonvoi* c = World::GetLiveKonvoi(konvoi);
    if (c == nullptr)
        return;
    c->InsertSorted(&g_SeaList);
    World::SetKonvoiState(konvoi, AUF_SEE);
}

std::uint32_t BattleUnsigned(std::int32_t v)
{
    return static_cast<std::uint32_t>(v);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Set-up

SeaBattle::SeaBattle()
{
    listenerX = GetViewRange() / 2;
    listenerY = listenerX;
}

// Builds an ownerless convoy of gun towers at the town's position, which then fights like any
// other party. The first tower is made with the convoy and the loop starts at 1, so strength level
// 3 gives three towers, and levels 0 and 1 both give one.
std::uint16_t SeaBattle::MakeTownDefence(std::uint8_t townIndex)
{
    const CStadt* stadt = World::GetStadt(townIndex);
    const auto addTower = []
    {
        const std::uint16_t ship = World::AddSchiff(World::None8, World::None8, SCHIFF_KANONENTURM);
        World::GetSchiff(ship)->cannons = CSchiff::TypeValues(SCHIFF_KANONENTURM).gunPorts;
        return ship;
    };
    const std::uint16_t konvoi =
        World::AddKonvoi(stadt->WholeX(), stadt->WholeY(), World::None8, World::None8, addTower(), CONVOY_TOWN);
    CKonvoi* c = World::GetKonvoi(konvoi);
    c->SetFlagNation(stadt->nation);
    c->AddCaptain(0xFFFF);
    for (std::uint32_t level = 1; level < stadt->strengthLevel; ++level)
        c->AddSchiff(addTower());
    return konvoi;
}

// Returns true only if a player takes part and the battle now waits for a decision. False means
// either that a player's trader is already in another battle or that the battle was resolved here
// without players.
bool SeaBattle::Init(std::uint16_t battle, std::uint16_t attacker, std::uint16_t defender, std::uint16_t townArgument)
{
    // Only the low byte counts, so 65535 becomes 255; an index at or above the town count means a
    // battle between convoys.
    const std::uint8_t townIndex = static_cast<std::uint8_t>(townArgument);
    const bool townBattle = townIndex < World::GetTownCount();

    const std::uint16_t defenderArgument = defender;
    if (townBattle)
        defender = MakeTownDefence(townIndex);

    battleIndex = battle;
    stepCounter = 0;
    sideHits = {0, 0};
    town = townIndex;
    parties = {attacker, defender};
    firstParty = 0;
    // Party values of 2 mean nobody yet, and 65535 stands for no ship or convoy.
    winner = 2;
    choice = {2, 2};
    openingChoice = {0, 0};
    chosenShip = {65535, 65535};
    prizeConvoy = 65535;
    prizeShips = 65535;
    chosenShipCrew = {0, 0};
    chosenShipCannons = {0, 0};
    restarted = 0;
    townTaken = 0;
    state = SEABATTLE_STATE_WAITING;
    listenerX = GetViewRange() / 2;
    listenerY = listenerX;
    if (townBattle)
        LoadCollisionMap(townIndex);
    // Looked up only after a town's defence has replaced the defender, so d is the tower convoy in
    // a town battle.
    CKonvoi* a = World::GetLiveKonvoi(attacker);
    CKonvoi* d = World::GetLiveKonvoi(defender);
    if (a != nullptr)
    {
        x = FixedPoint16::FromInt(a->WholeX());
        y = FixedPoint16::FromInt(a->WholeY());
    }

    // A town's defence made for a set-up that fails would stay behind, ownerless and off the chart.
    const auto fail = [&]
    {
        if (townBattle)
            World::DeleteKonvoi(defender);
        return false;
    };

    bool defenderPlayer = false;
    TakeIntoBattle(defender);
    if (IsPlayerConvoy(d))
    {
        // A trader can be in one battle at a time. The convoy has already been taken off the sea,
        // so it goes back before the set-up is given up.
        if (World::FindBattleFor(d->owner) != World::None16)
        {
            BackToSea(defender);
            return fail();
        }
        choice[1] = 1;
        defenderPlayer = true;
    }

    bool attackerPlayer = false;
    TakeIntoBattle(attacker);
    if (IsPlayerConvoy(a))
    {
        if (World::FindBattleFor(a->owner) != World::None16)
        {
            BackToSea(attacker);
            if (!townBattle)
                BackToSea(defender);
            else
                BackToSea(defenderArgument);
            return fail();
        }
        choice[0] = 1;
        attackerPlayer = true;
        GetNetGame().PostMessage(MessageBattle, a->owner, BattleUnsigned(a->WholeX()), BattleUnsigned(a->WholeY()),
                                 ShownFlag(d));
    }
    // One message per battle is enough: with two players the attacker's has already been posted
    // above.
    if (defenderPlayer && !attackerPlayer)
        GetNetGame().PostMessage(MessageBattle, d->owner, BattleUnsigned(d->WholeX()), BattleUnsigned(d->WholeY()),
                                 ShownFlag(a));

    onePlayer = attackerPlayer && defenderPlayer ? 0 : 1;
    if (attackerPlayer && defenderPlayer)
    {
        // A choice of 1 means the party has still to confirm the end, 2 that nothing more is
        // awaited from it. Continue dissolves a battle of two players only when both stand at 2.
        choice = {1, 1};
        if (IsLocalTrader(a->owner))
            GetNetGame().PostNotification(NotificationTwoPlayers, battleIndex, defender, 0);
        if (IsLocalTrader(d->owner))
            GetNetGame().PostNotification(NotificationTwoPlayers, battleIndex, attacker, 0);
    }
    else if (!attackerPlayer && !defenderPlayer)
    {
        choice = {2, 2};
        ResolveWithoutPlayer();
        return false;
    }
    else
    {
        // After the swap the player is party 0 whether he attacked or was attacked. Who comes
        // first is kept apart from this, in firstParty.
        if (defenderPlayer)
            std::swap(parties[0], parties[1]);
        const CKonvoi* player = World::GetLiveKonvoi(parties[0]);
        const CKonvoi* other = World::GetLiveKonvoi(parties[1]);
        if (townBattle)
        {
            if (IsLocalTrader(player->owner))
            {
                const CHaendler* trader = World::GetHaendler(player->owner);
                // Two answers packed into one value: 1 for a reputation above 30 and 2 for a
                // shipwrecked convoy, so a shipwrecked player with reputation 45 sends 3.
                std::uint32_t c = trader->GetReputationInTown(town) > 30 ? 1 : 0;
                if ((player->flags & KONVOI_FLAG_SHIPWRECKED) != 0)
                    c += 2;
                GetNetGame().PostNotification(NotificationTownBattle, battleIndex, town, c);
            }
        }
        else
        {
            // The other party hunts the player if it follows his convoy or has it as an order
            // target. It then becomes the first party, until the player decides to fight.
            const bool hunted =
                other != nullptr && (other->followTarget == parties[0] || other->IsOrderTarget(parties[0]));
            if (hunted)
                firstParty = 1;
            if (IsLocalTrader(player->owner))
                GetNetGame().PostNotification(hunted ? NotificationHunted : NotificationEncounter, battleIndex,
                                              parties[1], 0);
        }
        choice[1] = 2;
    }

    choice[0] = 1;
    BattleStartState = 2;
    // Only a game without a network session is paused while the player decides.
    if (!GetNetGame().IsNetworkSession())
        GetNetGame().Pause();
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Queries

std::uint8_t SeaBattle::GetFirstPartyTrader() const
{
    // The guard keeps 1 - firstParty within the two entries of parties, here and in the queries
    // below.
    if (firstParty > 1)
        return 255;
    const CKonvoi* c = World::GetLiveKonvoi(parties[firstParty]);
    return c != nullptr ? c->owner : std::uint8_t{255};
}

std::uint8_t SeaBattle::GetSecondPartyTrader() const
{
    if (firstParty > 1)
        return 255;
    const CKonvoi* c = World::GetLiveKonvoi(parties[1 - firstParty]);
    return c != nullptr ? c->owner : std::uint8_t{255};
}

// The argument counts from the first party and is no index into parties: with firstParty 1, which
// = 0 returns parties[1].
std::uint16_t SeaBattle::GetPartyConvoy(std::uint8_t which) const
{
    if (firstParty > 1)
        return 65535;
    return parties[which == 0 ? firstParty : 1 - firstParty];
}

std::uint8_t SeaBattle::GetPartyChoice(std::uint8_t which) const
{
    if (firstParty > 1)
        return 2;
    return choice[which == 0 ? firstParty : 1 - firstParty];
}

bool SeaBattle::IsTownBattle() const
{
    return town < World::GetTownCount();
}

bool SeaBattle::IsViewed() const
{
    return g_pInGameController != nullptr && g_pInGameController->GetMode() == 2 &&
           g_pInGameController->GetBattleIndex() == battleIndex;
}

// Returns -1 when no opposing ship is left that fights without withdrawing. Otherwise it returns 1
// if the local side is 1, sideHits[1] is below 3 and the first party is a pirate or has the owner
// class flag, and 0 in the remaining cases.
std::int32_t SeaBattle::GetPlayerPartyStatus() const
{
    const std::uint32_t local = GetNetGame().GetLocalTraderIndex();
    const std::uint8_t localSide = ships[0] != nullptr && ships[0]->owner == local ? 1 : 0;
    std::int32_t others = 0;
    for (const BattleShip* ship : ships)
    {
        // Ships fill the array from the front, so the first null ends the walk; a gap would hide
        // the ships behind it.
        if (ship == nullptr)
            break;
        if (ship->side != localSide && (ship->flags & (BATTLESHIP_WITHDRAWING | BattleNotFighting)) == 0)
            ++others;
    }
    if (others == 0)
        return -1;
    if (localSide == 1 && sideHits[1] < 3)
    {
        const CKonvoi* first = firstParty <= 1 ? World::GetLiveKonvoi(parties[firstParty]) : nullptr;
        return first != nullptr && ((first->flags & KONVOI_FLAG_OWNER_CLASS_8) != 0 || first->kind == CONVOY_PIRATE ||
                                    first->kind == CONVOY_UNIQUE_PIRATE)
                   ? 1
                   : 0;
    }
    return 0;
}

// Returns 2 for a trader who owns neither convoy, which callers must test before using the result
// as an index.
std::uint8_t SeaBattle::PartyOf(std::uint8_t trader) const
{
    for (std::uint8_t p = 0; p < 2; ++p)
    {
        const CKonvoi* c = World::GetLiveKonvoi(parties[p]);
        if (c != nullptr && c->owner == trader)
            return p;
    }
    return 2;
}

bool SeaBattle::IsLocalTrader(std::uint8_t trader) const
{
    return trader == GetNetGame().GetLocalTraderIndex();
}

// Runs for whichever trader owns the party, but posts only if that is the local one, so callers
// need no check of their own.
void SeaBattle::PostToPartyOwner(std::uint8_t party, std::uint8_t kind, std::uint32_t b, std::uint32_t c)
{
    const CKonvoi* konvoi = World::GetLiveKonvoi(parties[party]);
    if (konvoi != nullptr && IsLocalTrader(konvoi->owner))
        GetNetGame().PostNotification(kind, battleIndex, b, c);
}

// ---------------------------------------------------------------------------------------------------------------
// Decisions

void SeaBattle::HandleOpeningChoice(std::uint8_t trader, std::uint8_t decision)
{
    // Decisions count only while the battle waits, so a late or repeated one cannot restart the
    // selection or dissolve twice.
    if (state != SEABATTLE_STATE_WAITING)
        return;
    if (onePlayer == 0)
    {
        const std::uint8_t party = PartyOf(trader);
        if (party > 1)
            return;
        openingChoice[party] = decision;
        // Zero means undecided. A party may still change its decision until the other has made
        // one.
        if (openingChoice[0] == 0 || openingChoice[1] == 0)
            return;
        // Decision 1 is to fight. Two fighters go to the selection and none dissolves the battle;
        // with one of each the battle enters the escaping state, from which Continue leads to the
        // selection.
        const int fighting = (openingChoice[0] == 1) + (openingChoice[1] == 1);
        if (fighting == 2)
            EnterSelect();
        else if (fighting == 0)
            Dissolve(true);
        else
            TryEscape();
        return;
    }
    switch (decision)
    {
    case 1:
        // A hunted player who takes up the fight becomes the first party himself.
        if (firstParty == 1)
            firstParty = 0;
        EnterSelect();
        break;
    case 2:
        Dissolve(true);
        break;
    case 3:
        EnterNews();
        break;
    case 4:
        TryEscape();
        break;
    case 9:
        if (IsTownBattle())
        {
            // Town and convoy are copied before Dissolve, and the battle is deleted last, after
            // the final use of its members.
            const std::uint8_t townIndex = town;
            const std::uint16_t konvoi = parties[0];
            Dissolve(true);
            EnterTownAfterBattle(townIndex, konvoi);
            World::DeleteBattle(battleIndex);
        }
        break;
    default:
        break;
    }
}

void SeaBattle::EnterTownAfterBattle(std::uint8_t townIndex, std::uint16_t konvoi)
{
    CKonvoi* c = World::GetLiveKonvoi(konvoi);
    CStadt* stadt = World::GetStadt(townIndex);
    if (c == nullptr || stadt == nullptr)
        return;
    const std::uint8_t trader = c->owner;
    c->PutIntoTown(townIndex);
    stadt->EnterTown(trader);
    // The convoy enters the town for any trader, but the screen changes only for the local one.
    if (IsLocalTrader(trader) && g_pInGameController != nullptr)
    {
        g_pInGameController->SetCurrentTown(townIndex);
        g_pInGameController->SetMode(1);
    }
}

void SeaBattle::EnterSelect()
{
    state = SEABATTLE_STATE_SELECT;
    if (onePlayer != 0)
        PostToPartyOwner(0, BattleNotificationSelectShip, parties[0], restarted != 0 ? 1 : 0);
}

void SeaBattle::EnterNews()
{
    state = SEABATTLE_STATE_NEWS;
    if (onePlayer == 0)
        return;
    const CKonvoi* player = World::GetLiveKonvoi(parties[0]);
    const CKonvoi* other = World::GetLiveKonvoi(parties[1]);
    std::uint32_t news = 65535;
    // A nation above 3, including the 255 of a vanished convoy, gives news without a look at the
    // reputation. For nations 0 to 3 the player needs a reputation level above 1; otherwise the
    // news stays 65535.
    const std::uint8_t nation = other != nullptr ? other->flagNation : 255;
    const CHaendler* trader =
        player != nullptr && player->owner < World::GetHaendlerCount() ? World::GetHaendler(player->owner) : nullptr;
    // The log book is the world's: every machine purges it alike, and only the local player is told.
    if (nation > 3 || (trader != nullptr && trader->GetReputationLevel(nation) > 1))
        news = CNachrichtenListe::Get().PurgeExpired();
    PostToPartyOwner(0, NotificationNews, parties[1], news);
}

// With two players this only sets the state. A single player escapes with one chance in four, and
// on failure the state remains until Continue opens the selection.
void SeaBattle::TryEscape()
{
    state = SEABATTLE_STATE_ESCAPING;
    if (onePlayer == 0)
        return;
    SimRandom random;
    // Seeding from the game time makes the draw repeatable: the same time gives the same result.
    // The 1 keeps the seed from being zero.
    random.Seed(World::GetGameTime() | 1);
    if ((random.Next() & 3) == 0)
    {
        // The event goes out before the dissolution, while the parties and their copies still
        // stand.
        SendWorldEvent(EVENT_SEABATTLE_END, parties[0], parties[1], partyCopies[0], partyCopies[1]);
        Dissolve(true);
        return;
    }
    PostToPartyOwner(0, NotificationEscapeFailed, parties[1], 0);
}

void SeaBattle::SendShipHome()
{
    CKonvoi* c = World::GetLiveKonvoi(parties[0]);
    if (c == nullptr)
        return;
    c->RecomputeRoute(true);
    // The eight directions are spread over headings 0 to 28 in steps of 4, so direction 5 gives
    // 20. It is set after the route so that this heading stands.
    c->heading = static_cast<std::uint8_t>((GetNetGame().GetTownSeaDirection(town) & 7) * 4);
}

// Moves the battle on once a player has seen the current result. States without a case of their
// own dissolve the battle.
void SeaBattle::Continue(std::uint8_t trader)
{
    switch (state)
    {
    case SEABATTLE_STATE_ESCAPING:
        EnterSelect();
        break;
    case SEABATTLE_STATE_NEWS:
    case SEABATTLE_STATE_ENDED:
        if (onePlayer == 0)
        {
            const std::uint8_t party = PartyOf(trader);
            if (party < 2)
                choice[party] = 2;
            if (choice[0] == 2 && choice[1] == 2)
                Dissolve(true);
            break;
        }
        {
            // The conclusion takes the sunk ships out of the chain without counting them off: the chain tells.
            const CKonvoi* player = World::GetLiveKonvoi(parties[0]);
            // The town is party 1, so this is a lost attack with at least one ship left: the
            // player gets another round instead of the end.
            if (IsTownBattle() && winner == 1 && player != nullptr &&
                World::GetLiveSchiff(player->firstShip) != nullptr)
            {
                Restart();
                break;
            }
        }
        if (IsTownBattle())
            SendShipHome();
        Dissolve(true);
        break;
    case SEABATTLE_STATE_RAIDING:
        Conclude();
        break;
    case SEABATTLE_STATE_TOWN_RAIDING:
        SendShipHome();
        Conclude();
        break;
    case SEABATTLE_STATE_TOWN_CAPTURE:
    {
        const std::uint8_t townIndex = town;
        const std::uint16_t konvoi = parties[0];
        Conclude();
        EnterTownAfterBattle(townIndex, konvoi);
        World::DeleteBattle(battleIndex);
        break;
    }
    case SEABATTLE_STATE_DISSOLVED:
        // Already dissolved, waiting for the step that deletes it: a second dissolution would count its losses
        // twice.
        break;
    default:
        Dissolve(true);
        break;
    }
}

// Applies to battles with a single player. Another trader's call or a ship outside the convoy is
// ignored, whereas a ship that no longer lives dissolves the battle.
void SeaBattle::ChooseShip(std::uint8_t trader, std::uint16_t ship)
{
    // The choice belongs to the selection: before it the opening decision is missing, after it the fight is on.
    if (state != SEABATTLE_STATE_SELECT)
        return;
    CKonvoi* player = World::GetLiveKonvoi(parties[0]);
    if (onePlayer == 0 || player == nullptr || player->owner != trader)
        return;
    CSchiff* chosen = World::GetLiveSchiff(ship);
    if (chosen == nullptr)
    {
        Dissolve(true);
        return;
    }
    if (chosen->convoy != parties[0] || !player->HasShip(ship))
        return;
    chosenShip[0] = ship;
    // Exactly one ship ends up with both flags, as the others are cleared. UpdateShipStats must
    // follow the flags, and the chosen ship's cannons and crew are read after it so that they
    // include what it changed.
    for (CSchiff* s : player->GetShips())
    {
        const bool isChosen = s == chosen;
        s->fullCannons = isChosen;
        s->fullCrew = isChosen;
    }
    player->UpdateShipStats();
    chosenShipCannons[0] = chosen->cannons;
    chosenShipCrew[0] = chosen->crew;
    StartFight();
}

// ---------------------------------------------------------------------------------------------------------------
// Steps

void SeaBattle::Step(std::uint32_t battleSteps)
{
    // The state is tested before each step, so a fight that ends halfway through leaves the
    // remaining steps unused, and deletion waits for a later call.
    if (state == SEABATTLE_STATE_RUNNING)
    {
        for (std::uint32_t i = 0; i < battleSteps && state == SEABATTLE_STATE_RUNNING; ++i)
            RunStep();
        return;
    }
    // The test relies on the order of the states: one added after SEABATTLE_STATE_ENDED would be
    // deleted here too.
    if (state == SEABATTLE_STATE_ENDED_WAITING || state > SEABATTLE_STATE_ENDED)
        World::DeleteBattle(battleIndex);
}

// The order matters: side figures are taken first, then all ships update, then contacts are worked
// out, and only then does any ship think, so each decides on finished movement. The blocks under
// viewed run only where the battle is on screen, so nothing that each battle needs belongs in
// them.
void SeaBattle::RunStep()
{
    ++stepCounter;
    const bool viewed = IsViewed();
    if (viewed)
    {
        if (IWorldManagerTiming* manager = GetNetGame().GetWorldManagerTiming())
        {
            manager->Step();
            manager->BeginFrame();
        }
    }
    UpdateSideStats();
    if (viewed)
    {
        SituationSoundPlayer* sounds = g_pSituationSoundPlayer;
        if (IShipsScene* scene = GetShipsScene())
        {
            scene->Update();
            const CSplash* splash = scene->Splash();
            if (splash != nullptr && splash->IsSet() && sounds != nullptr)
                sounds->PlayBattleSound(23, 60,
                                        BattleUnsigned(GetPan(static_cast<std::int32_t>(splash->Position()[0]))));
        }
        // The C library's generator: it changes nothing but the sound.
        if (NWin32::Rand() % 500 == 0 && sounds != nullptr)
            sounds->PlayBattleSound(41, 50, 63);
    }
    for (BattleShip* ship : ships)
    {
        if (ship == nullptr)
            break;
        ship->Update();
    }
    UpdateContacts();
    for (BattleShip* ship : ships)
    {
        if (ship == nullptr)
            break;
        ship->Think();
    }
    CountSides();
}

// The fight ends when a side's count is exactly 0. A fighting ship adds 100 and one still going
// down takes off 1, so 200 against -1 goes on until the last wreck reaches progress 250; then 200
// against 0 makes the first party the winner. If both are 0, side 1 wins.
bool SeaBattle::CountSides()
{
    std::int32_t count[2] = {0, 0};
    for (const BattleShip* ship : ships)
    {
        if (ship == nullptr)
            break;
        if (ship->side > 1)
            continue;
        if ((ship->flags & BATTLESHIP_SINKING) != 0 && ship->sinkProgress < 250)
            count[ship->side] -= 1;
        else if ((ship->flags & BattleNotFighting) == 0)
            count[ship->side] += 100;
    }
    if (count[0] != 0 && count[1] != 0)
        return false;
    // Counts are by side, but winner holds a party index, hence the conversion through firstParty.
    winner = static_cast<std::uint8_t>(count[1] < count[0] ? firstParty : 1 - firstParty);
    EndFight();
    return true;
}

// Rebuilds the figures from nothing at each step, over ships still fighting, so a ship that sinks
// or strikes drops out of its side's maxima and centre at the next step.
void SeaBattle::UpdateSideStats()
{
    sideStrength = {0, 0};
    sideMaxCrew = {0, 0};
    sideMaxBoarders = {0, 0};
    sideMaxCannons = {0, 0};
    sideMaxSpeed = {0, 0};
    std::int32_t sumX[2] = {0, 0}, sumY[2] = {0, 0}, count[2] = {0, 0};
    for (const BattleShip* ship : ships)
    {
        if (ship == nullptr || ship->side > 1 || (ship->flags & BattleNotFighting) != 0)
            continue;
        const std::uint8_t side = ship->side;
        sideStrength[side] += ship->GetStrength();
        sumX[side] += static_cast<std::int16_t>(ship->x >> 16);
        sumY[side] += static_cast<std::int16_t>(ship->y >> 16);
        ++count[side];
        if (const CSchiff* record = World::GetLiveSchiff(ship->shipIndex & 0xFFFF))
        {
            const std::int16_t crew = record->crew;
            // Each sailor who finds a weapon counts twice: 40 sailors with 25 weapons make 65, and
            // with 60 weapons 80, since spare weapons add nothing.
            const std::int16_t boarders =
                static_cast<std::int16_t>(crew + (record->weaponUnits < crew ? record->weaponUnits : crew));
            if (crew > sideMaxCrew[side])
                sideMaxCrew[side] = crew;
            if (boarders > sideMaxBoarders[side])
                sideMaxBoarders[side] = boarders;
            if (record->cannons > sideMaxCannons[side])
                sideMaxCannons[side] = record->cannons;
        }
        if (ship->speed > sideMaxSpeed[side])
            sideMaxSpeed[side] = ship->speed;
    }
    const std::int32_t half = GetViewRange() / 2;
    for (int side = 0; side < 2; ++side)
    {
        // A side without fighting ships gets the middle of the view range, which also avoids
        // dividing by zero.
        sideCentroidX[side] = count[side] != 0 ? sumX[side] / count[side] : half;
        sideCentroidY[side] = count[side] != 0 ? sumY[side] / count[side] : half;
    }
}
