#include "TownCommands.h"

#include "Captain.h"
#include "CommandRecord.h"
#include "CommandTable.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "FixedPoint16.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "InGameController.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "MissionEvent.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "NetGame.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "TavernDice.h"
#include "Value32.h"
#include "Ware.h"
#include "WatchEvents.h"
#include "World.h"
#include "WorldSignals.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace
{
// Building codes, by building kind.
constexpr std::array<std::uint8_t, 28> BuildingCodes = {71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84,
                                                        85, 63, 64, 65, 66, 67, 68, 60, 62, 61, 41, 0,  39, 5};
constexpr std::uint8_t LastWareBusiness = 14;
constexpr std::uint32_t TicksPerMonth = 30 * 512;

CStadt* TownCommandTownAt(std::uint32_t town)
{
    return town < World::GetTownCount() ? World::GetStadt(static_cast<std::uint8_t>(town)) : nullptr;
}

CHaendler* TownCommandTraderAt(std::uint32_t trader)
{
    return trader < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(trader)) : nullptr;
}

CHaendler* HumanTraderAt(std::uint32_t trader)
{
    CHaendler* h = TownCommandTraderAt(trader);
    return h != nullptr && h->IsPlayerHouse() ? h : nullptr;
}

// A chronicle entry of a town and its nation: the town sends it, and its text names both.
CNachricht TownMessage(std::uint16_t type, std::uint8_t town)
{
    CNachricht message;
    message.type = type;
    message.senderKind = 0;
    message.senderA = town;
    message.senderB = World::GetStadt(town)->nation;
    message.parameters[0] = town;
    message.parameters[1] = message.senderB;
    return message;
}

// ---- Type 41: a building, by kind or by its code.
void ConstructBuilding(CommandRecord& r)
{
    const std::uint8_t townIndex = r.GetU8(4);
    CStadt* town = TownCommandTownAt(townIndex);
    if (town == nullptr)
        return;
    std::uint8_t kind = r.GetU8(6);
    const std::uint8_t x = r.GetU8(7);
    const std::uint8_t y = r.GetU8(8);
    std::uint8_t variant = r.GetU8(9);
    if (r.GetU8(10) != 0)
    {
        const auto at = std::find(BuildingCodes.begin(), BuildingCodes.end(), kind);
        if (at == BuildingCodes.end())
            return;
        kind = static_cast<std::uint8_t>(at - BuildingCodes.begin());
        if (kind <= LastWareBusiness)
            variant = static_cast<std::uint8_t>(town->population + town->stock.amount[NWare::GETREIDE] + y +
                                                World::GetGameTime());
    }
    if (kind == CStadt::StandType)
        town->PlaceStand(r.GetU8(5), x, y, variant);
    else
        town->ConstructBuilding(r.GetU8(5), x, y, variant, kind);
}

// ---- Type 42: a stand comes down and its entry goes back to the free list.
void ClearBuildingSlot(CommandRecord& r)
{
    CStadt* town = TownCommandTownAt(r.a1);
    if (town == nullptr || r.a2 >= town->buildings.size() || town->buildings[r.a2].type != CStadt::StandType)
        return;
    // A client clears only its own house's stand.
    if (!SenderActsFor(town->buildings[r.a2].owner))
        return;
    const auto slot = static_cast<std::uint16_t>(r.a2);
    std::uint16_t* link = &town->firstBuilding;
    std::size_t steps = 0;
    while (*link != slot && *link < town->buildings.size() && steps++ < town->buildings.size())
        link = &town->buildings[*link].next;
    if (*link != slot)
        return;
    BuildingEntry& e = town->buildings[slot];
    *link = e.next;
    town->square.ClearArea(e.row, e.col);
    e.row = e.col = e.owner = e.type = 255;
    e.daysLeft = 0;
    e.variant = 0;
    e.next = town->firstFreeEntry;
    town->firstFreeEntry = slot;
    r.SetU16(8, slot);
}

// A machine reports a town that a convoy of its player's house has come in sight of; the report travels a few
// frames, in which the convoy sails on, so twice the sight counts.
bool TownNearHouse(const CStadt& town, std::uint32_t trader)
{
    constexpr std::int64_t ReachSquared = 4 * 90000;
    for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
    {
        const CKonvoi* c = World::GetLiveKonvoi(k);
        if (c == nullptr || c->owner != trader)
            continue;
        const std::int64_t dx = std::int64_t{c->WholeX()} - town.WholeX();
        const std::int64_t dy = std::int64_t{c->WholeY()} - town.WholeY();
        if (c->town == town.ownIndex || dx * dx + dy * dy < ReachSquared)
            return true;
    }
    return false;
}

// ---- Type 43: the missions watching the town hear of the discovery even when the trader knew it already.
void DiscoverTown(CommandRecord& r)
{
    CStadt* town = TownCommandTownAt(r.a1);
    CHaendler* trader = TownCommandTraderAt(r.a2);
    if (town == nullptr || trader == nullptr)
        return;
    // Rank and mission events only for a town the house has reached: every machine marks the towns in sight of
    // every player's convoy, and a host's machine would report those its clients' convoys found as its own.
    if (trader->IsPlayerHouse() && !TownNearHouse(*town, r.a2))
        return;
    NotifyWatchers(*town, EVENT_TOWN_FOUND, r.a1, r.a2);
    if (trader->KnowsTown(r.a1))
        return;
    trader->MarkTownKnown(r.a1);
    if (trader->IsPlayerHouse())
    {
        // Setting the bit afresh announces the town to the interface.
        town->ClearSituationFlags(STADT_SITUATION_KNOWN);
        town->SetSituationFlags(STADT_SITUATION_KNOWN);
    }
    trader->AddRankPoints(FixedPoint16::FromRaw(0x3333));
}

// ---- Type 44: a founded town that still wants a name asks its founder when he comes in.
void EnterTown(CommandRecord& r)
{
    CStadt* town = TownCommandTownAt(r.a1);
    if (town == nullptr || HumanTraderAt(r.a2) == nullptr)
        return;
    town->EnterTown(static_cast<std::uint16_t>(r.a2));
    if (town->ownerTrader != r.a2 || (town->situation & STADT_SITUATION_EVENT_20) == 0)
        return;
    World::GetKontor(static_cast<std::uint16_t>(r.a2), static_cast<std::uint8_t>(r.a1), true);
    NetGame& session = GetNetGame();
    if (!session.IsNetworkSession())
        session.Pause();
    if (session.GetLocalTraderIndex() != 0)
        World::Signals().traderEnteredTown.emit(r.a1);
}

// ---- Type 45: a captain joins a human trader, or is released by an invalid one.
void SetCaptainOwner(CommandRecord& r)
{
    CCaptain* captain = World::GetLiveCaptain(r.a1);
    // The owner is a byte: a wider word would land on a trader by its low byte.
    if (captain == nullptr || r.a2 > 0xFF)
        return;
    if (TownCommandTraderAt(r.a2) != nullptr &&
        (HumanTraderAt(r.a2) == nullptr || TownCommandTraderAt(captain->owner) != nullptr))
        return;
    captain->owner = static_cast<std::uint8_t>(r.a2);
}

// ---- Type 46: the loan is paid out now and its payoff queued.
void TakeLoan(CommandRecord& r)
{
    const GameTime due = World::GetGameTime() + static_cast<GameTime>(r.GetU16(12)) * TicksPerMonth;
    CEreignis* entry = CEreignisListe::Get().Add(due);
    if (entry == nullptr)
        return;
    entry->type = EREIGNIS_LOAN_PAYOFF;
    const std::uint32_t words[4] = {r.a1, r.a2, r.a3, r.a4};
    for (std::size_t i = 0; i < 4; ++i)
        entry->SetU32(4 * i, words[i]);
    entry->SetU8(13, 0);
    World::PayOutLoan(entry);
}

// ---- Type 48: a trader's building comes down, a trading post's through the post's chain of its kind.
void RemoveBuilding(CommandRecord& r)
{
    CStadt* town = TownCommandTownAt(r.a1);
    if (town == nullptr || r.a2 >= town->buildings.size())
        return;
    const auto slot = static_cast<std::uint16_t>(r.a2);
    BuildingEntry& e = town->buildings[slot];
    CKontor* post = r.a3 <= 0xFFFF ? World::GetKontorByIndex(static_cast<std::uint16_t>(r.a3)) : nullptr;
    if (post == nullptr || post->owner >= World::GetHaendlerCount())
    {
        if (e.owner == r.a4)
            town->RemoveBuilding(slot);
        return;
    }
    if (post->owner != r.a4 || post->town != r.a1 || e.owner != r.a4)
        return;
    // The last office of a post holds its store: it stays.
    if (e.type >= CKontor::OfficeType &&
        std::uint32_t{post->storageCapacity} + post->storageInBuilding <= CKontor::StoragePerOffice)
        return;
    std::uint16_t* link = e.type < CKontor::FirstHouseType ? &post->firstBusiness
                          : e.type < CKontor::OfficeType   ? &post->firstHouse
                                                           : &post->firstOffice;
    std::size_t steps = 0;
    while (*link != slot && *link < town->buildings.size() && steps++ < town->buildings.size())
        link = &town->buildings[*link].next;
    if (*link != slot)
        return;
    *link = e.next;
    e.next = town->firstBuilding;
    town->firstBuilding = slot;
    post->Recalculate();
    town->RemoveBuilding(slot);
}

// ---- Type 80: a town situation and the next town event. The town's mood is its allowed quality of life, the
// mood class its situation level and the class hold its marker.
constexpr std::int16_t MoodUnit = 256;

void QueueSituationReset(std::uint8_t townIndex, std::uint32_t bits, std::uint32_t duration)
{
    if (CEreignis* reset = CEreignisListe::Get().Add(World::GetGameTime() + duration))
    {
        reset->type = EREIGNIS_RESETSTADTSITUATION;
        reset->SetU32(0, bits);
        reset->SetU8(4, townIndex);
    }
}

std::int32_t MoodWhole(const CStadt& town)
{
    return static_cast<std::int8_t>(static_cast<std::uint16_t>(town.mood) >> 8);
}

void DemandEvent(CStadt& town, std::uint8_t townIndex, std::uint32_t duration)
{
    CNachricht message = TownMessage(301, townIndex);
    CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message);
    town.SetSituationFlags(STADT_SITUATION_DEMAND);
    QueueSituationReset(townIndex, STADT_SITUATION_DEMAND, duration);
    town.mood = static_cast<std::int16_t>(town.mood + 11 * MoodUnit);
    const std::int32_t whole = MoodWhole(town);
    town.moodLevel = static_cast<std::uint8_t>(whole >= 10 ? whole / 10 : 0);
}

void WantEvent(CStadt& town, std::uint8_t townIndex, std::uint32_t duration)
{
    CNachricht message = TownMessage(300, townIndex);
    CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message);
    town.SetSituationFlags(STADT_SITUATION_EVENT_2);
    QueueSituationReset(townIndex, STADT_SITUATION_EVENT_2, duration);
    const std::int32_t whole = MoodWhole(town);
    if (whole >= 20)
    {
        town.mood = 20 * MoodUnit;
        town.levelHold = 1;
        town.moodLevel = 2;
    }
    else if (whole > 10)
    {
        town.mood = static_cast<std::int16_t>(town.mood - 10 * MoodUnit);
        if (town.moodLevel > 0)
            --town.moodLevel;
    }
}

void ScheduleTownEvent(CommandRecord& r)
{
    const GameTime now = World::GetGameTime();
    const GameTime at = std::max<GameTime>(r.a1, now + 1);
    const std::uint8_t kind = r.GetU8(12);
    const std::uint8_t townIndex = r.GetU8(13);
    CStadt* town = TownCommandTownAt(townIndex);
    const bool acts = town != nullptr && static_cast<std::int32_t>(r.a2) > 0;
    if (CEreignis* entry = CEreignisListe::Get().Add(at))
    {
        entry->type = EREIGNIS_CONTROLEREIGNIS;
        entry->SetU8(0, kind);
        entry->SetU8(1, townIndex);
    }
    if (acts && kind == 0)
        DemandEvent(*town, townIndex, r.a2);
    else if (acts && kind == 1)
        WantEvent(*town, townIndex, r.a2);
    else if (acts && kind == 3)
    {
        CNachricht message = TownMessage(311, townIndex);
        CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message);
        for (std::uint8_t w : {NWare::TABAK, NWare::WEIN, NWare::EISEN, NWare::KERAMIK, NWare::KLEIDUNG})
            town->stock.amount[w] = 0;
    }
    else if (acts && kind == 4)
    {
        CNachricht message = TownMessage(312, townIndex);
        CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message);
        town->SetStrengthLevel(static_cast<std::int8_t>(town->strengthLevel / 2));
        town->cash = 0;
        town->stock.amount[NWare::RUM] = 0;
    }
    // Kind 2 prepares the unique pirate's entry 313 and shows it nowhere: it changes nothing.
}

// ---- Type 81
void SetNationRelation(CommandRecord& r)
{
    const std::uint8_t a = r.GetU8(6) & 3;
    const std::uint8_t b = r.GetU8(7) & 3;
    const auto relation = static_cast<std::uint8_t>(r.a2 % 3);
    World::SetNationRelation(a, b, relation);
    CNachricht message = CNachricht::RelationNews(a, b, relation);
    CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message);
}

// ---- Type 82: a name, six characters a command.
// A client names only a town that its own house founded: it begins the name while the town waits for one, and
// its later pieces can only continue it.
bool SenderNamesFoundedTown(const CStadt& town, std::uint8_t position)
{
    return CommandSender() == 0 ||
           (SenderActsFor(town.ownerTrader) && (position != 0 || (town.situation & STADT_SITUATION_EVENT_20) != 0));
}

// A client's new name for its convoy takes the place of the old one where no other convoy shares that entry, so
// that renaming again and again cannot use up the list every house's convoys are named from.
std::uint16_t NewConvoyName(const CKonvoi& c, std::u16string_view text)
{
    CNamensregister& names = CNamensregister::Get();
    if (CommandSender() == 0 || c.name >= names.GetNameCount(2))
        return names.AddName(2, text);
    for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
    {
        const CKonvoi* other = World::GetLiveKonvoi(k);
        if (other != nullptr && other != &c && other->name == c.name)
            return names.AddName(2, text);
    }
    names.ReplaceListName(c.name, text);
    return c.name;
}

void SetName(CommandRecord& r)
{
    std::u16string text;
    for (std::size_t at = 4; at < 16 && r.GetU16(at) != 0; at += 2)
        text.push_back(static_cast<char16_t>(r.GetU16(at)));
    const std::uint16_t target = r.GetU16(16);
    r.SetU16(16, 0);
    const std::uint8_t kind = r.GetU8(18);
    const std::uint8_t position = r.GetU8(19);
    CNamensregister& names = CNamensregister::Get();
    if (kind == 1)
    {
        CKonvoi* c = World::GetLiveKonvoi(target);
        if (c == nullptr || !SenderActsFor(c->owner))
            return;
        if (position == 0)
            c->name = NewConvoyName(*c, text);
        else
            names.AppendToListName(c->name, position, text);
    }
    else if (kind == 2)
    {
        if (!GetNetGame().IsNetworkSession())
            GetNetGame().Resume();
        CStadt* town = TownCommandTownAt(target);
        if (town == nullptr || !SenderNamesFoundedTown(*town, position))
            return;
        town->ClearSituationFlags(STADT_SITUATION_EVENT_20);
        if (position == 0)
            town->AssignFoundedName(text);
        else
            names.AppendToListName(town->nameIndex, position, text);
    }
}

// ---- Type 97: the active trader. A trader's slot is the byte the statistics block was reset with; the same
// byte then marks the selected house.
void SelectTrader(CommandRecord& r)
{
    CHaendler* chosen = HumanTraderAt(r.a1);
    if (chosen == nullptr || chosen->GetStatistics() == nullptr || chosen->GetStatistics()->slotByte >= 4)
        return;
    for (std::uint16_t t = 0; t < World::GetHaendlerCount(); ++t)
        if (CHaendlerStatistik* stats = World::GetHaendler(t)->GetStatistics())
            stats->slotByte = t == r.a1 ? 1 : 0;
    if (g_pInGameController != nullptr)
        g_pInGameController->RestartInterface(r.a1 == GetNetGame().GetLocalTraderIndex());
}

// ---- Type 112
void FoundTown(CommandRecord& r)
{
    const std::uint8_t trader = r.GetU8(9);
    if (HumanTraderAt(trader) != nullptr)
        World::FoundTown(trader, r.GetU8(8));
}

// ---- Type 47
void RemoveExpiredPeople(CommandRecord& r)
{
    if (CStadt* town = TownCommandTownAt(r.a1))
        town->CheckNPCs();
}

// ---- Type 49: a player's convoy sails out of the town.
void TownTraderAction(CommandRecord& r)
{
    CStadt* town = TownCommandTownAt(r.a1);
    if (town != nullptr && HumanTraderAt(r.a2) != nullptr)
        town->LeaveTown(static_cast<std::uint16_t>(r.a2));
}

// ---- Type 88
void BuyLetterOfMarque(CommandRecord& r)
{
    if (CHaendler* trader = TownCommandTraderAt(r.a1))
        trader->BuyLetterOfMarque(r.GetU8(8), r.GetU8(12), static_cast<std::int32_t>(r.a4));
}

// ---- Type 89
void BuyShip(CommandRecord& r)
{
    if (CHaendler* trader = TownCommandTraderAt(r.a1))
        trader->BuyShip(r.GetU8(12), r.GetU16(8), static_cast<std::int32_t>(r.a4));
}

// ---- Type 90
void SellShip(CommandRecord& r)
{
    // The shipyard pays at most what it offers for the ship now, whatever the sender priced: every machine
    // bounds the price alike, so an honest price stands and a lying one gains nothing.
    const CStadt* town = TownCommandTownAt(r.GetU8(12));
    CHaendler* trader = r.a1 <= 0xFFFF ? TownCommandTraderAt(r.a1) : nullptr;
    if (town == nullptr || trader == nullptr)
        return;
    const std::uint32_t offer = town->GetShipSalePrice(r.GetU16(8), static_cast<std::uint16_t>(r.a1));
    if (offer == 0xFFFFFFFFu)
        return;
    const std::int64_t price =
        std::clamp<std::int64_t>(std::min<std::int64_t>(static_cast<std::int32_t>(r.a4), offer), 0, INT32_MAX);
    trader->SellShip(r.GetU8(12), r.GetU16(8), static_cast<std::int32_t>(price));
}

// ---- Type 91: only the no-money sound of the local player comes of it.
void CheckMoney(CommandRecord& r)
{
    if (TownCommandTraderAt(r.GetU8(4)) != nullptr)
        World::CanAfford(r.GetU8(4), static_cast<std::int32_t>(r.a3));
}

// ---- Type 93
void BuyKontorRight(CommandRecord& r)
{
    const std::uint8_t trader = r.GetU8(4);
    CHaendler* buyer = TownCommandTraderAt(trader);
    const auto price = static_cast<std::int32_t>(r.a2);
    if (buyer != nullptr && TownCommandTownAt(r.GetU8(5)) != nullptr && World::CanAfford(trader, price))
        buyer->BuyKontorRight(r.GetU8(5), price);
}

// ---- Type 94
void SellKontor(CommandRecord& r)
{
    CHaendler* seller = TownCommandTraderAt(r.GetU8(4));
    // Only a post the seller holds is sold.
    if (seller != nullptr && TownCommandTownAt(r.GetU8(5)) != nullptr && seller->HasKontorIn(r.GetU8(5)))
        seller->SellKontorRight(r.GetU8(5), r.GetU8(6), static_cast<std::int32_t>(r.a2));
}

// ---- Type 95
void ResetStatistics(CommandRecord& r)
{
    CHaendler* trader = TownCommandTraderAt(r.a1);
    if (trader != nullptr && trader->GetStatistics() != nullptr)
        trader->ResetStatistics();
}

// ---- Type 96: winnings and losses of the games of chance.
// A player's own machine rolls the dice of its games and sends what they win or lose. A client's word for its
// dice is not taken: every machine rolls them alike from the world's generator as the command runs. A negative
// amount is the bet of a first roll, whose five dice fall at once; an amount of 0 is the second roll, a3 naming
// the dice held (bits 0-4) and a doubled stake (bit 8); the hand that falls pays as the tavern pays.
constexpr std::uint32_t DiceBanTicks = 10 * 512;
constexpr std::uint32_t DiceHeld = 0x1F, DiceDoubled = 0x100;

void RollClientDice(CHaendler::SDiceBook& book, std::uint32_t held)
{
    SimRandom& random = SimRandom::GetWorld();
    for (std::size_t die = 0; die < book.faces.size(); ++die)
    {
        if ((held >> die & 1u) == 0)
            book.faces[die] = static_cast<std::uint8_t>(random.Next() % 6 + 1);
    }
}

// The money a client's dice move, or nothing where the tavern would not let the game go on.
std::optional<std::int32_t> PlayClientDice(CHaendler& trader, const CommandRecord& r)
{
    CHaendler::SDiceBook& book = trader.dice;
    const auto now = static_cast<std::uint32_t>(World::GetGameTime());
    if (book.banned && ((now - book.banStart) & ~511u) >= DiceBanTicks)
    {
        const std::uint32_t answered = book.answered;
        book = {};
        book.answered = answered;
    }
    if (book.banned)
        return std::nullopt;
    const std::int32_t limit = trader.GetRank() + 1;
    const auto amount = static_cast<std::int32_t>(r.a2);
    if (amount < 0)
    {
        // A bet of hundreds up to the rank's thousands that the money covers, as the tavern's buttons allow; a
        // game left after its first roll loses its stake.
        if (amount < -limit * 1000 || amount > -100 || amount % 100 != 0 ||
            (amount == -100 ? trader.money < 100 : trader.money <= -amount))
            return std::nullopt;
        book.bet = -amount;
        book.winnings = WrappingAdd(book.winnings, amount);
        RollClientDice(book, 0);
        return amount;
    }
    // Only a first roll that shows nothing may be doubled.
    const bool doubled = (r.a3 & DiceDoubled) != 0;
    if (amount > 0 || book.bet == 0 || (r.a3 & ~(DiceHeld | DiceDoubled)) != 0 ||
        (doubled && EvaluateDiceHand(book.faces) != 0))
        return std::nullopt;
    RollClientDice(book, r.a3 & DiceHeld);
    const std::int32_t payout = DicePayout(EvaluateDiceHand(book.faces), book.bet, doubled ? 2 * book.bet : book.bet);
    book.bet = 0;
    book.winnings = WrappingAdd(book.winnings, payout);
    // A lucky run turns the house away for ten days.
    if (book.winnings >= limit * 5000)
    {
        book.banned = true;
        book.banStart = now;
    }
    return payout;
}

void AddMoney(CommandRecord& r)
{
    CHaendler* trader = TownCommandTraderAt(r.a1);
    if (trader == nullptr)
        return;
    auto amount = static_cast<std::int32_t>(r.a2);
    if (CommandSender() != 0)
    {
        const std::optional<std::int32_t> played = PlayClientDice(*trader, r);
        ++trader->dice.answered;
        trader->dice.taken = played.has_value();
        if (!played)
            return;
        amount = *played;
    }
    // No more than one game can move: the largest stake paid, or five of a kind on a doubled largest stake.
    else if (const std::int32_t limit = (trader->GetRank() + 1) * 1000; amount < -limit || amount > 6 * limit)
        return;
    trader->money = WrappingAdd(trader->money, amount);
    trader->BookGambling(amount);
}
} // namespace

void RegisterTownCommands(CCommandTable& table)
{
    table.Set(CmdTownConstructBuilding, &ConstructBuilding);
    table.Set(CmdTownClearBuildingSlot, &ClearBuildingSlot);
    table.Set(CmdTraderDiscoverTown, &DiscoverTown);
    table.Set(CmdTraderEnterTown, &EnterTown);
    table.Set(CmdCaptainSetOwner, &SetCaptainOwner);
    table.Set(CmdTakeLoan, &TakeLoan);
    table.Set(CmdTownRemoveBuilding, &RemoveBuilding);
    table.Set(CmdScheduleTownEvent, &ScheduleTownEvent);
    table.Set(CmdSetNationRelation, &SetNationRelation);
    table.Set(CmdSetName, &SetName);
    table.Set(CmdTraderSelect, &SelectTrader);
    table.Set(CmdFoundTown, &FoundTown);
    table.Set(CmdTownRemoveExpiredPeople, &RemoveExpiredPeople);
    table.Set(CmdTownTraderAction, &TownTraderAction);
    table.Set(CmdBuyLetterOfMarque, &BuyLetterOfMarque);
    table.Set(CmdBuyShip, &BuyShip);
    table.Set(CmdSellShip, &SellShip);
    table.Set(CmdTraderCheckMoney, &CheckMoney);
    table.Set(CmdBuyKontorRight, &BuyKontorRight);
    table.Set(CmdSellKontor, &SellKontor);
    table.Set(CmdResetTraderStatistics, &ResetStatistics);
    table.Set(CmdTraderAddMoney, &AddMoney);
}
