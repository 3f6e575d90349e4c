/*
 * Runs the persons who stand in towns: how they are made, saved, named, bargained with and sent
 * away. A person carries a deal, filled slot by slot and worked off by transfers, and heads a
 * chain of missions linked through the mission instances. Finished deals and end dates are passed
 * to the mission code as events. The outcome is kept in offerTaken, leavesWhenTaken and endDate,
 * from which ShouldLeave decides whether the person goes. As those events can move the person
 * table, code that runs after them works from the saved index.
 */
#include "NPC.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "Haendler.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "Namensregister.h"
#include "RecordGuard.h"
#include "SimRandom.h"
#include "World.h"

#include <algorithm>

SigC::Signal1<void, std::uint16_t> NPCChanged;

namespace
{
const char* const NPCSourceFile = "Simulation\\NPC";
const char* const NPCSection = "NPCs";

// Saves before this version gave daughters first names outside the female range.
constexpr std::uint32_t FirstVersionWithFemaleNames = 100;
// First names for women are picked as a number modulo 30 plus this base, so they run from 134 to
// 163.
constexpr std::uint8_t FemaleNameBase = 134;
// First and family names from this value on are drawn from the name registry.
constexpr std::uint8_t RegistryPick = 230;
constexpr std::uint8_t NoFamilyName = 100;

// Whole units of a thousandth amount.
std::int32_t WholeUnits(std::int32_t amount)
{
    // Cuts down to full thousands, so 2750 gives 2000; zero and negative amounts give 0.
    return amount > 0 ? amount / 1000 * 1000 : 0;
}
} // namespace

CNPC::CNPC()
{
    gossip.clear();
    Reset();
}

void CNPC::Reset()
{
    index = 65535;
    type = 255;
    female = 0;
    firstName = familyName = town = location = portrait = gossipPosition = 255;
    missionHead = 65535;
    currentTrader = boundTrader = 255;
    offerTaken = leavesWhenTaken = 0;
    endDate = 0;
    pendingEvent = 65535;
    seed = 0;
    flags = 0;
    dialogState = 0;
    dialogEnds = 0;
    dialogMarks = 0;
    captives.clear();
    captiveCursor = 0;
    gossip.clear();
    gossip.shrink_to_fit();
    currentGossip = {};
    offeredNations = 0;
    loopCursor = 0;
    ResetDeal();
}

// The order and widths must match Load. Dialog state, captives and gossip are not written, so they
// are back at their starting values after a load.
void CNPC::Save(CByteWriter& out) const
{
    out.U16(index);
    out.U16(next);
    out.U8(type);
    out.U8(female);
    out.U8(portrait);
    out.U8(firstName);
    out.U8(familyName);
    out.U8(town);
    out.U8(location);
    out.U8(nation);
    out.U16(missionHead);
    out.U8(currentTrader);
    out.U8(boundTrader);
    out.U8(offerTaken);
    out.U8(leavesWhenTaken);
    out.U32(endDate);
    out.U16(pendingEvent);
    out.U32(seed);
    out.U32(flags);
    out.U8(dealCount);
    out.U8(dealMode);
    out.Bytes(dealItems.data(), dealItems.size());
    for (const auto* values : {&dealProgress, &dealTarget, &dealExtra})
    {
        for (std::int32_t v : *values)
            out.I32(v);
    }
}

void CNPC::Load(CByteReader& in, std::uint32_t version)
{
    CNPC read;
    ReadRecordOrThrow(NPCSourceFile, NPCSection,
                      [&]
                      {
                          read.index = in.U16();
                          read.next = in.U16();
                          read.type = in.U8();
                          read.female = in.U8();
                          read.portrait = in.U8();
                          read.firstName = in.U8();
                          read.familyName = in.U8();
                          read.town = in.U8();
                          read.location = in.U8();
                          read.nation = in.U8();
                          read.missionHead = in.U16();
                          in.U8(); // the conversation does not survive a load
                          read.boundTrader = in.U8();
                          read.offerTaken = in.U8();
                          read.leavesWhenTaken = in.U8();
                          read.endDate = in.U32();
                          read.pendingEvent = in.U16();
                          read.seed = in.U32();
                          read.flags = in.U32();
                          read.dealCount = in.U8();
                          read.dealMode = in.U8();
                          in.Bytes(read.dealItems.data(), read.dealItems.size());
                          for (auto* values : {&read.dealProgress, &read.dealTarget, &read.dealExtra})
                          {
                              for (std::int32_t& v : *values)
                                  v = in.I32();
                          }
                      });
    // The deal arrays hold four slots and three modes; anything else would be read past them.
    if (read.dealCount > DealSlots || read.dealMode > DealGives)
        throw CExeptInfo(NPCSourceFile, NPCSection);
    // The new first name comes from the clock: game time 65 gives 65 % 30 + 134 = 139. The family
    // name is that of the trader whose spouse she is, so the traders and the game time must be in
    // place before persons load.
    if (version < FirstVersionWithFemaleNames && read.type == NPC_TYPE_DAUGHTER)
    {
        read.firstName = static_cast<std::uint8_t>(World::GetGameTime() % 30 + FemaleNameBase);
        for (std::uint16_t t = 0; t < World::GetHaendlerCount(); ++t)
        {
            const CHaendler* husband = World::GetHaendler(t);
            if (husband != nullptr && husband->spouse == read.index)
                read.familyName = husband->familyName;
        }
    }
    read.currentTrader = 255;
    // These fields are not in the record; they are carried over from the live person, as the
    // assignment below would otherwise reset them.
    read.answerCount = answerCount;
    read.proposalAmount = proposalAmount;
    read.instanceCursor = instanceCursor;
    read.celebrationCost = celebrationCost;
    read.celebrationDate = celebrationDate;
    *this = std::move(read);
}

bool CNPC::Create(std::uint8_t newType, std::uint8_t first, std::uint8_t family, std::uint8_t isFemale,
                  std::uint8_t inTown, std::uint8_t ofNation, std::uint32_t endsAt, std::uint8_t leaves,
                  std::uint8_t at)
{
    // Checked before anything is written, so a refused call leaves the person as it was. The end
    // date must not have passed even for types that replace it further down.
    if (inTown >= World::GetTownCount() || at > NPC_LOCAT_PALACE || endsAt < World::GetGameTime())
        return false;
    SimRandom& random = SimRandom::GetWorld();
    // Each Next call moves the world's generator on, so adding, dropping or reordering draws here
    // changes the numbers that later callers get.
    seed = random.Next();
    nation = ofNation;
    firstName = first;
    familyName = family;
    CNamensregister& names = CNamensregister::Get();
    // A first name of 230 or more asks the registry for a name by nation and the low byte of the
    // seed; for a woman the first name is then replaced by one from the female range. A given
    // first name is kept as it is.
    if (first >= RegistryPick)
    {
        names.PickPersonName(firstName, familyName, seed & 0xFF, nation);
        if (isFemale == 1)
            firstName = static_cast<std::uint8_t>(random.Next() % 30 + FemaleNameBase);
    }
    if (familyName >= RegistryPick)
        familyName = static_cast<std::uint8_t>(CNamensregister::GetNationNameIndex(nation, seed));
    town = inTown;
    leavesWhenTaken = leaves;
    location = at;
    type = newType;
    female = isFemale;
    endDate = endsAt;
    // The portrait ranges do not overlap for nations 0 to 3: governors 4 to 7, mission persons 34
    // to 37, daughters 39 to 48, and 38 for the rest.
    switch (type)
    {
    case NPC_TYPE_MISSION:
        portrait = static_cast<std::uint8_t>(34 + (random.Next() & 3));
        break;
    case NPC_TYPE_GOVERNOR:
        portrait = static_cast<std::uint8_t>(4 + nation);
        break;
    case NPC_TYPE_DAUGHTER:
        portrait = static_cast<std::uint8_t>(39 + random.Next() % 10);
        break;
    default:
        portrait = 38;
        break;
    }
    offerTaken = 0;
    // Celebs and governors ignore the caller's place, end date and leaving rule. The 0 does not
    // send a celeb away, because ShouldLeave skips the date check for that type.
    if (type == NPC_TYPE_CELEB)
    {
        leavesWhenTaken = 0;
        location = NPC_LOCAT_MARKET;
        endDate = 0;
    }
    else if (type == NPC_TYPE_GOVERNOR)
    {
        location = NPC_LOCAT_PALACE;
        endDate = Never;
        leavesWhenTaken = 0;
    }
    return true;
}

void CNPC::FormatName(std::u16string& out) const
{
    const CNamensregister& names = CNamensregister::Get();
    names.GetName(8, firstName, out);
    if (familyName == NoFamilyName)
        return;
    std::u16string family;
    names.GetName(9, familyName, family);
    out += u' ';
    out += family;
}

bool CNPC::HasCurrentTrader() const
{
    return currentTrader < World::GetHaendlerCount();
}

bool CNPC::HasPendingEvent() const
{
    // A dispatched entry goes back to the pool as type none, even where no one cleared the person's index.
    const CEreignis* entry = CEreignisListe::Get().GetEntry(pendingEvent);
    return entry != nullptr && entry->type != EREIGNIS_NONE;
}

// Nobody leaves during a conversation, and only celebs, mission persons and type 4 leave at all.
// They go once the offer is taken and marked to end their stay; apart from celebs also when the
// end date has passed, and mission persons also when their mission chain is empty.
bool CNPC::ShouldLeave() const
{
    if (HasCurrentTrader() || (type != NPC_TYPE_CELEB && type != NPC_TYPE_MISSION && type != 4))
        return false;
    if (offerTaken != 0 && leavesWhenTaken != 0)
        return true;
    if (type != NPC_TYPE_CELEB && endDate < World::GetGameTime())
        return true;
    return type == NPC_TYPE_MISSION && missionHead == 65535;
}

void CNPC::SetBoundTraderIfUnset(std::uint8_t trader)
{
    if (boundTrader >= World::GetHaendlerCount())
        boundTrader = trader;
}

bool CNPC::SetFlag2(bool on)
{
    flags = on ? flags | 4u : flags & ~4u;
    return on;
}

// ---- The deal

void CNPC::ResetDeal()
{
    dealCount = 0;
    dealItems.fill(0);
    dealProgress.fill(0);
    dealTarget.fill(0);
    dealExtra.fill(0);
    dealMode = DealNone;
    flags &= ~1u;
}

// The mode must be set after ResetDeal and before the first item, or the item is dropped. Progress
// runs in opposite directions: an asking deal counts up from 0 to the target, a giving deal counts
// down from the amount to 0. Bit 0 of flags marks that the deal has items.
void CNPC::AddDealItem(std::uint8_t item, std::int32_t amount, std::int32_t extra)
{
    if (dealCount >= DealSlots || item >= DealItemLimit || dealMode == DealNone || dealMode > DealGives)
        return;
    dealItems[dealCount] = item;
    dealProgress[dealCount] = dealMode == DealAsks ? 0 : amount;
    dealTarget[dealCount] = amount;
    dealExtra[dealCount] = extra;
    flags |= 1u;
    ++dealCount;
}

bool CNPC::GetDealSlot(std::uint8_t slot, std::uint8_t* item, std::int32_t* progress, std::int32_t* target,
                       std::int32_t* extra) const
{
    if (slot >= dealCount || slot >= DealSlots)
        return false;
    if (item)
        *item = dealItems[slot];
    if (progress)
        *progress = dealProgress[slot];
    if (target)
        *target = dealTarget[slot];
    if (extra)
        *extra = dealExtra[slot];
    return true;
}

// Moves goods or money between the person and the talking trader and returns the amount moved
// after all limits. Items above ItemMoney have no stock to change; only their progress is booked.
// When the last slot is settled, the deal is completed from here.
std::uint16_t CNPC::DealTransfer(std::uint8_t item, std::int32_t amount, std::uint16_t reference)
{
    const std::uint8_t count = std::min(dealCount, DealSlots);
    const auto found = std::find(dealItems.begin(), dealItems.begin() + count, item);
    if (found == dealItems.begin() + count || !HasCurrentTrader() || dealMode == DealNone || dealMode > DealGives)
        return 0;
    // Completing the deal runs mission code that may move the person table; the index outlives the record.
    const std::uint16_t me = index;
    const std::size_t slot = static_cast<std::size_t>(found - dealItems.begin());
    CHaendler& trader = *World::GetHaendler(currentTrader);
    // Only the talking trader's own convoy or post takes part; any other reference moves nothing.
    CKonvoi* convoy = nullptr;
    CKontor* post = nullptr;
    if (reference < World::GetKonvoiTableSize())
    {
        convoy = World::GetLiveKonvoi(reference);
        if (convoy == nullptr || convoy->owner != currentTrader)
            return 0;
    }
    else
    {
        // References beyond the convoy table name a post by their low 15 bits, so 0x8003 means
        // post 3.
        const std::uint16_t postIndex = reference & 0x7FFF;
        post = postIndex < World::GetKontorTableSize() ? World::GetKontorByIndex(postIndex) : nullptr;
        if (post == nullptr || post->owner != currentTrader)
            return 0;
    }
    if (amount < 0)
        amount = 0;
    if (dealMode == DealGives)
    {
        amount = std::min(amount, dealProgress[slot]);
        if (item < ItemMoney)
        {
            if (convoy != nullptr)
            {
                // A convoy loads only whole units that fit: room for 2750 takes 2000, and the rest
                // stays in the deal for a later call. A post has no such limit here.
                amount = std::min(amount, WholeUnits(convoy->GetFreeCapacity()));
                convoy->AddCargo(item, amount);
            }
            else
                post->AddGoodsAtNoCost(item, amount);
        }
        else if (item == ItemMoney)
        {
            trader.money += amount;
            trader.BookReward(amount);
        }
        dealProgress[slot] -= amount;
        // All slots are summed, unused ones too; that works because ResetDeal leaves them at 0.
        // The 64-bit sum cannot overflow.
        std::int64_t left = 0;
        for (std::int32_t p : dealProgress)
            left += p;
        if (left == 0)
            CompleteDeal(item);
    }
    else
    {
        amount = std::min(amount, dealTarget[slot] - dealProgress[slot]);
        if (amount < 0)
            amount = 0;
        if (item < ItemMoney)
        {
            const std::int32_t held = convoy != nullptr ? convoy->cargo[item] : post->stock.amount[item];
            amount = std::min(amount, WholeUnits(held));
            if (convoy != nullptr)
                convoy->RemoveCargo(item, amount);
            else
                post->RemoveGoods(item, amount);
        }
        else if (item == ItemMoney && amount > 0)
        {
            // Money is paid in full or not at all: a trader who cannot afford the amount pays
            // nothing, and progress stays.
            if (World::CanAfford(currentTrader, amount))
            {
                trader.money -= amount;
                trader.BookReward(-amount);
            }
            else
                amount = 0;
        }
        dealProgress[slot] += amount;
        bool done = true;
        // An asking deal is done only when every slot in use has reached its target, not just the
        // one served now.
        for (std::uint8_t s = 0; s < count; ++s)
            done = done && dealProgress[s] >= dealTarget[s];
        if (done)
            CompleteDeal(item);
    }
    NPCChanged.emit(me);
    return static_cast<std::uint16_t>(amount);
}

void CNPC::EndCelebration()
{
    if (type != NPC_TYPE_CELEB)
        return;
    pendingEvent = 65535;
    endDate = World::GetGameTime();
    boundTrader = 255;
    // With offerTaken cleared the celeb stays in town, free for another trader, since ShouldLeave
    // releases a celeb only after a taken offer.
    offerTaken = 0;
    ResetDeal();
    // The line of a booked celebration would find no event now; the conversation ends here on every machine
    // rather than when one machine's screen asks for the line.
    if (dialogState == NPC_TOPIC_MSTATE_FEEDB)
        dialogState = NPC_DIALOG_OVER;
    NPCChanged.emit(index);
}

// ---- Missions

std::uint16_t CNPC::FindMissionFor(std::uint8_t trader) const
{
    if (trader >= World::GetHaendlerCount())
        return 65535;
    MissionHandler& handler = MissionHandler::Get();
    std::uint32_t steps = 0;
    for (std::uint16_t i = missionHead; const MissionInstance* instance = handler.GetInstance(i);
         i = instance->GetOfferLink())
    {
        if (instance->GetTrader() == trader || instance->GetTrader() == 255)
            return i;
        if (++steps > handler.GetInstanceCount())
            break;
    }
    return 65535;
}

bool CNPC::HasOpenMission(std::uint8_t trader) const
{
    const MissionInstance* instance = MissionHandler::Get().GetInstance(FindMissionFor(trader));
    return instance != nullptr && instance->GetState() == MSTATE_OFFERING && !instance->IsExpired();
}

void CNPC::DetachAllMissions()
{
    MissionHandler& handler = MissionHandler::Get();
    std::uint32_t steps = 0;
    for (std::uint16_t i = missionHead; const MissionInstance* instance = handler.GetInstance(i);)
    {
        // The link is read before the detach, which may change it. Only a governor's chain is
        // followed to its end; for other types the loop stops after the first mission.
        const std::uint16_t following = instance->GetOfferLink();
        handler.DetachFromNpc(i, index);
        if (type != NPC_TYPE_GOVERNOR || ++steps > handler.GetInstanceCount())
            break;
        i = following;
    }
}

void CNPC::DetachExpiredMissions()
{
    if (type != NPC_TYPE_GOVERNOR || HasCurrentTrader())
        return;
    MissionHandler& handler = MissionHandler::Get();
    std::uint32_t steps = 0;
    for (std::uint16_t i = missionHead; const MissionInstance* instance = handler.GetInstance(i);)
    {
        const std::uint16_t following = instance->GetOfferLink();
        if (instance->IsExpired())
            handler.DetachFromNpc(i, index);
        if (++steps > handler.GetInstanceCount())
            break;
        i = following;
    }
}

// Sets every condition ShouldLeave asks for, so the person goes at once unless a trader is still
// talking to them; then the marks remain for a later check. The person must not be touched after
// RemoveNPC.
void CNPC::FinishMission()
{
    if (type != NPC_TYPE_MISSION)
        return;
    offerTaken = 1;
    leavesWhenTaken = 1;
    endDate = 0;
    if (ShouldLeave())
        World::RemoveNPC(index);
}

// Lifts the date and offer reasons for leaving, but a mission person with an empty mission chain
// still goes by ShouldLeave.
void CNPC::KeepForever()
{
    if (type != NPC_TYPE_MISSION)
        return;
    endDate = Never;
    offerTaken = 0;
    leavesWhenTaken = 0;
}

void CNPC::CompleteDeal(std::uint16_t argument)
{
    if (type != NPC_TYPE_MISSION)
        return;
    MissionEvent event;
    event.words[0] = MissionEvent::KindDealCompleted;
    event.words[1] = index;
    event.words[2] = argument;
    // The mission's code may make new persons and move the table: after it the person is reached afresh.
    const std::uint16_t me = index;
    MissionHandler::Get().SendEvent(missionHead, event);
    CNPC* found = World::GetNPC(me);
    CNPC& self = found != nullptr ? *found : *this;
    // Set after the event, so these marks override whatever the mission's code wrote to them,
    // including a KeepForever.
    self.offerTaken = 1;
    self.leavesWhenTaken = 1;
}

void CNPC::OnEndDate(std::uint16_t instance)
{
    // The mission's code may make new persons and move the table: after it the person is reached afresh.
    const std::uint16_t me = index;
    offerTaken = 1;
    if (MissionHandler::Get().GetInstance(instance) != nullptr)
    {
        // Cleared before the event is sent; doing it afterwards would wipe an entry that the
        // mission's code had just planned for this person.
        pendingEvent = 65535;
        MissionEvent event;
        event.words[0] = MissionEvent::KindEndDate;
        MissionHandler::Get().SendEvent(instance, event);
    }
    CNPC* found = World::GetNPC(me);
    CNPC& self = found != nullptr ? *found : *this;
    if ((self.type == NPC_TYPE_CELEB || self.type == 4) && self.dialogState == NPC_TOPIC_MSTATE_FEEDB &&
        !self.HasPendingEvent())
        self.dialogState = NPC_DIALOG_OVER;
    // Listeners hear of the change only if the person stays.
    if (self.ShouldLeave())
        World::RemoveNPC(me);
    else
        NPCChanged.emit(me);
}
