/*
 * Keeps a convoy's own record in order: emptying its slot, writing and reading it in a save, and
 * holding its mission tags, its follow target and its ship chain. Ships, captains and convoys
 * refer to one another by table index, with 0xFFFF for none, and the links are resolved through
 * World at each use. The totals over the ships, such as capacity, crew, speed and load, are
 * derived values: RecalcCapacity rebuilds them from the chain, and RemoveSchiff calls it after
 * taking a ship out. Save and ReadRecord are two halves of one byte layout and have to change
 * together.
 */
#include "Konvoi.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "Captain.h"
#include "Haendler.h"
#include "MissionHandler.h"
#include "Nation.h"
#include "NetGame.h"
#include "RecordGuard.h"
#include "Schiff.h"
#include "Stadt.h"
#include "World.h"
#include "WorldSignals.h"

#include <algorithm>

namespace
{
const char* const KonvoiSourceFile = "Simulation\\Konvoi";
const char* const KonvoiSection = "Konvois";
// The fixed part of the record before the mission tags, and the order after them.
constexpr std::uint32_t FixedSize = 319;
} // namespace

// Base classes are built before members, so state does not yet hold its initial 255 when it is
// passed here; the base constructor cannot rely on its value.
CKonvoi::CKonvoi() : SeaObject(state) {}

CKonvoi::~CKonvoi() = default;

void CKonvoi::Clear()
{
    // Each deletion resets autoorder; a deletion that does not must not keep us here.
    while (World::IsAutoorderIndex(autoorder))
    {
        const std::uint16_t before = autoorder;
        World::DeleteAutoorder(autoorder);
        if (autoorder == before)
            break;
    }

    cargoValue = 0;
    capacity = 0;
    baseSpeed = 0;
    load = 0;
    spareCannons = 0;
    cannonSlots = 0;
    crew = 0;
    spareCrew = 0;
    shipCount = 0;
    condition = 0;
    // Has to run before kind is reset below: SetFollowTarget gives up the claim on a prey only
    // while kind still names a pirate. With kind already 255 the prey would stay marked as claimed
    // and other hunters would pass it by.
    SetFollowTarget(0xFFFF);
    cargo.fill(0);
    firstShip = 0xFFFF;
    nextOfOwner = 0xFFFF;
    pendingEvent = 0xFFFF;
    captain = 0xFFFF;
    owner = 255;
    town = 255;
    state = 255;
    stateCounter = 255;
    arrivalTime = 0;
    autoRoute = false;
    routeLoops = false;
    enteredTown = false;
    hostility = 0;
    weapons.fill(0);
    cargoPrice.fill(0);
    weaponPrice.fill(0);
    kind = 255;
    flagNation = 255;
    kindArgument = 255;
    flagshipType = 255;
    destinationTown = 255;
    treasure = 0;

    // Missions that watch the convoy learn of its end before their watches go.
    for (SeaEventWatch* watch = eventWatches; watch;)
    {
        // The successor is read before the event goes out, so the loop does not depend on this
        // watch still existing once the mission has dealt with the event.
        SeaEventWatch* next = watch->next;
        if (watch->mask & EVENT_CONVOY_DISBAND)
        {
            MissionEvent event{};
            event.words[0] = MissionEvent::KindWorldEvent;
            event.words[1] = EVENT_CONVOY_DISBAND;
            // Clear does not reset index, so it still names the convoy here. A mission that looks
            // the convoy up during this event finds owner, town and kind already emptied, but the
            // mission tags, flags and name still in place.
            event.words[2] = index;
            MissionHandler::Get().SendEvent(watch->instance, event);
        }
        watch = next;
    }
    ClearEventWatches();

    missionTags.clear();
    missionTagCount = 0;
    flags = 0;
    name = 0xFFFF;
    autoRouteOption = false;
    foodDebt = 0;
    rumDebt = 0;
    nextActionTime = 0;
    battleImmuneUntil = 0;
    sightedConvoys.clear();
    contactConvoys.clear();
    ignoredConvoys.clear();
    order.Reset();
    encounterDelay = 0;
    firstCaptive = 0xFFFF;
    lastStormHit = 0;
    morale = ClearedMorale;
    autoRouteSum1 = 0;
    autoRouteSum2 = 0;
    autoRouteStart = 0;
    lastTown = 255;
}

// Has to equal the number of bytes Save writes. The 319 fixed bytes are all the plain fields,
// including the 4-byte tag count and the 11 bytes after the tags (flags, both debts, lastTown).
// The tags are counted from the list and not from missionTagCount, because Save writes the list.
std::uint32_t CKonvoi::GetSaveSize()
{
    return FixedSize + MissionTag::SaveSize * static_cast<std::uint32_t>(missionTags.size()) +
           CKonvoiAuftrag::SaveSize + static_cast<std::uint32_t>(SeaObject::GetSaveSize());
}

// Writes the newest layout, including the fields that ReadRecord expects only from certain
// versions on. A new field needs its place here, the same place in ReadRecord behind a version
// test, and its bytes added to FixedSize.
void CKonvoi::Save(CByteWriter& out)
{
    // States above FLIEHEND are 16 and the cleared 255. The stop comes before the first field is
    // written, so that the whole record describes the convoy after it.
    if (state > FLIEHEND)
        StopMoving();

    out.U32(capacity);
    out.U32(baseSpeed);
    out.I32(load);
    out.U32(arrivalTime);
    out.U32(lastStormHit);
    out.U32(nextActionTime);
    out.U32(battleImmuneUntil);
    out.U16(cannonSlots);
    out.I16(spareCannons);
    out.U16(crew);
    out.I16(spareCrew);
    out.U8(shipCount);
    out.U8(condition);
    out.U16(followTarget);
    out.U16(nextInTown);
    out.U16(firstShip);
    out.U16(nextOfOwner);
    out.U8(owner);
    out.U8(town);
    out.U16(pendingEvent);
    out.U16(name);
    out.U8(state);
    out.U8(stateCounter);
    out.U8(autoRoute ? 1 : 0);
    out.U8(routeLoops ? 1 : 0);
    out.U8(enteredTown ? 1 : 0);
    out.U8(autoRouteOption ? 1 : 0);
    out.U8(hostility);
    out.U16(captain);
    out.U32(autoRouteSum1);
    out.U32(autoRouteSum2);
    out.U32(autoRouteStart);
    out.I32(cargoValue);
    out.I32(morale);
    out.U16(autoorder);
    for (std::int32_t v : cargo)
        out.I32(v);
    for (std::int32_t v : weapons)
        out.I32(v);
    for (std::uint32_t v : cargoPrice)
        out.U32(v);
    for (std::uint32_t v : weaponPrice)
        out.U32(v);
    out.U8(kind);
    out.U8(flagNation);
    out.U8(kindArgument);
    out.U8(flagshipType);
    out.U8(destinationTown);
    out.I16(homePoint[0]);
    out.I16(homePoint[1]);
    out.U16(firstCaptive);
    out.I32(treasure);
    // The list is the truth; the count follows it.
    missionTagCount = static_cast<std::uint32_t>(missionTags.size());
    out.U32(missionTagCount);
    for (const MissionTag& tag : missionTags)
    {
        out.U8(tag.kind);
        out.U32(tag.value);
        out.U8(tag.byte);
        out.U16(tag.key);
        out.U8(tag.keyByte);
    }
    out.U32(flags);
    // Rum goes before food, the reverse of the order in the class. Both are 16 bits wide, so a
    // swap on one side only would exchange the debts without any size check noticing.
    out.I16(rumDebt);
    out.I16(foodDebt);
    out.U8(lastTown);
    order.Save(out);
    SeaObject::Save(out);
}

// Reads the record twice. If it is damaged, the exception comes out of the trial read, before any
// field of this convoy has changed.
void CKonvoi::Load(CByteReader& in, std::uint32_t version)
{
    // A damaged record must not leave the convoy half read: a scratch convoy reads it first.
    {
        // The trial read advances this copy only, so the second read starts again at the beginning
        // of the record.
        CByteReader trial = in;
        CKonvoi scratch;
        scratch.ReadRecord(trial, version);
    }
    ReadRecord(in, version);
}

// Takes the fields in exactly the order and widths of Save. Called directly, it can leave the
// convoy partly filled when it throws; Load guards against that.
void CKonvoi::ReadRecord(CByteReader& in, std::uint32_t version)
{
    ReadRecordOrThrow(KonvoiSourceFile, KonvoiSection,
                      [&]
                      {
                          capacity = in.U32();
                          baseSpeed = in.U32();
                          load = in.I32();
                          arrivalTime = in.U32();
                          lastStormHit = in.U32();
                          nextActionTime = in.U32();
                          battleImmuneUntil = in.U32();
                          cannonSlots = in.U16();
                          spareCannons = in.I16();
                          crew = in.U16();
                          spareCrew = in.I16();
                          shipCount = in.U8();
                          condition = in.U8();
                          // Stored directly and not through SetFollowTarget: the claim mark on a
                          // prey is part of the prey's own saved flags, and the prey may not have
                          // been loaded yet.
                          followTarget = in.U16();
                          nextInTown = in.U16();
                          firstShip = in.U16();
                          nextOfOwner = in.U16();
                          owner = in.U8();
                          town = in.U8();
                          pendingEvent = in.U16();
                          name = in.U16();
                          state = in.U8();
                          stateCounter = in.U8();
                          autoRoute = in.U8() != 0;
                          routeLoops = in.U8() != 0;
                          enteredTown = in.U8() != 0;
                          // An older record has no byte here, so nothing may be read for it;
                          // taking one would shift every later field. Version 105 gives false,
                          // version 106 reads the byte.
                          autoRouteOption = version >= VersionAutoRouteOption ? in.U8() != 0 : false;
                          hostility = in.U8();
                          captain = in.U16();
                          autoRouteSum1 = in.U32();
                          autoRouteSum2 = in.U32();
                          // Records before version 4 carry no start time; for them the count
                          // begins at the game time of loading.
                          autoRouteStart = version >= VersionAutoRouteStart ? in.U32() : World::GetGameTime();
                          // The constant names the last version without the field, hence the
                          // strict comparison: version 24 gets the default of 300000, version 25
                          // reads the value.
                          cargoValue = version > LastVersionWithoutCargoValue ? in.I32() : DefaultCargoValue;
                          morale = in.I32();
                          autoorder = in.U16();
                          for (std::int32_t& v : cargo)
                              v = in.I32();
                          for (std::int32_t& v : weapons)
                              v = in.I32();
                          for (std::uint32_t& v : cargoPrice)
                              v = in.U32();
                          for (std::uint32_t& v : weaponPrice)
                              v = in.U32();
                          kind = in.U8();
                          flagNation = in.U8();
                          kindArgument = in.U8();
                          flagshipType = in.U8();
                          destinationTown = in.U8();
                          homePoint[0] = in.I16();
                          homePoint[1] = in.I16();
                          firstCaptive = in.U16();
                          treasure = in.I32();

                          // A convoy never holds more than five tags; a larger count is a damaged save.
                          const std::uint32_t count = in.U32();
                          // The count is checked before it is multiplied or looped over, so the
                          // size asked for below stays within five tags and cannot overflow.
                          CheckSavedCount(count, MaxMissionTags, KonvoiSourceFile, KonvoiSection);
                          in.Require(MissionTag::SaveSize * count);
                          // The convoy may already hold tags when it is loaded, and they would
                          // otherwise stay in front of the loaded ones.
                          missionTags.clear();
                          for (std::uint32_t i = 0; i < count; ++i)
                          {
                              MissionTag tag;
                              tag.kind = in.U8();
                              tag.value = in.U32();
                              tag.byte = in.U8();
                              tag.key = in.U16();
                              tag.keyByte = in.U8();
                              // In their saved order, so that saving what was loaded gives the same bytes.
                              missionTags.push_back(tag);
                          }
                          missionTagCount = count;

                          flags = in.U32();
                          rumDebt = in.I16();
                          foodDebt = in.I16();
                          lastTown = in.U8();
                          order.Load(in);
                          SeaObject::Load(in, version);
                      });
}

// Puts the tag at the head of the list. Returns false and changes nothing when five tags are held
// or the pair of key and keyByte is already there.
bool CKonvoi::AddMissionTag(const MissionTag& tag)
{
    if (missionTags.size() >= MaxMissionTags)
        return false;
    for (const MissionTag& t : missionTags)
    {
        // The kind is not compared: a tag with the same key and keyByte but another kind is
        // refused too. RemoveMissionTag relies on this, as it erases only the first match for the
        // pair.
        if (t.key == tag.key && t.keyByte == tag.keyByte)
            return false;
    }
    missionTags.insert(missionTags.begin(), tag);
    missionTagCount += 1;
    return true;
}

bool CKonvoi::RemoveMissionTag(std::uint16_t key, std::uint8_t keyByte)
{
    auto it = std::find_if(missionTags.begin(), missionTags.end(),
                           [&](const MissionTag& t) { return t.key == key && t.keyByte == keyByte; });
    if (it == missionTags.end())
        return false;
    missionTags.erase(it);
    missionTagCount -= 1;
    return true;
}

// Unlike adding and removing, this also compares the kind, so a tag with the right key and keyByte
// but another kind does not count.
bool CKonvoi::HasMissionTag(std::uint16_t key, std::uint8_t kindOfTag, std::uint8_t keyByte) const
{
    return std::any_of(missionTags.begin(), missionTags.end(),
                       [&](const MissionTag& t)
                       { return t.key == key && t.kind == kindOfTag && t.keyByte == keyByte; });
}

// Changes the followed convoy and, for the two pirate kinds, moves KONVOI_FLAG_CLAIMED from the
// old prey to the new. The flag sits on the prey, so a hunter sees at once whether another has
// taken it. Other kinds follow without setting or heeding it. An index that leads to no live
// convoy ends the following.
void CKonvoi::SetFollowTarget(std::uint16_t target)
{
    if (target == followTarget)
        return;
    if (flags & KONVOI_FLAG_SHIPWRECKED)
    {
        followTarget = 0xFFFF;
        return;
    }
    const bool claims = kind == CONVOY_PIRATE || kind == CONVOY_UNIQUE_PIRATE;
    CKonvoi* previous = World::GetKonvoi(followTarget);
    CKonvoi* next = World::GetKonvoi(target);
    // A kind of 255 marks an emptied slot, which counts as no target even though the table returns
    // it.
    if (next && next->kind != 255)
    {
        if (!claims)
        {
            followTarget = target;
            return;
        }
        // Two hunters never share a prey.
        if (next->flags & KONVOI_FLAG_CLAIMED)
            return;
        if (previous)
            previous->flags &= ~KONVOI_FLAG_CLAIMED;
        next->flags |= KONVOI_FLAG_CLAIMED;
        followTarget = target;
        return;
    }
    if (claims && previous)
        previous->flags &= ~KONVOI_FLAG_CLAIMED;
    followTarget = 0xFFFF;
}

CStadt* CKonvoi::GetStadt() const
{
    return World::GetStadt(town);
}

CHaendler* CKonvoi::GetHaendler() const
{
    return World::GetHaendler(owner);
}

// Needs a valid ship and a convoy lying in a town; otherwise nothing happens. The ship goes to the
// head of the town's ship list, while its crew and cannons stay with the convoy as spares. The
// convoy may be deleted in here, so a caller must not count on its fields afterwards.
void CKonvoi::RemoveSchiff(std::uint16_t ship)
{
    CSchiff* schiff = World::GetSchiff(ship);
    CStadt* stadt = World::GetStadt(town);
    if (!schiff || !stadt)
        return;
    std::uint32_t guard = 0;
    // Points at the field that holds the index, either firstShip or the next of the ship before,
    // so the first ship is unlinked in the same way as a later one.
    std::uint16_t* link = &firstShip;
    for (; *link != ship; link = &World::GetSchiff(*link)->next)
    {
        // Tested before the loop steps on, since the step reads next through this pointer. The
        // counter ends the search in a chain that runs in a circle: no chain can be longer than
        // the ship table.
        if (!World::GetSchiff(*link) || ++guard > World::GetSchiffTableSize())
            return; // not in this convoy
    }
    *link = schiff->next;
    // Only now may next be overwritten, since the chain has just been closed over the ship with
    // its old value.
    schiff->next = stadt->firstShip;
    stadt->firstShip = ship;
    schiff->town = town;
    spareCannons = static_cast<std::int16_t>(spareCannons + schiff->cannons);
    spareCrew = static_cast<std::int16_t>(spareCrew + schiff->crew);
    schiff->cannons = 0;
    schiff->crew = 0;
    schiff->weaponUnits = 0;
    schiff->convoy = 0xFFFF;
    schiff->state = 0;

    // Kept aside because deleting the convoy empties owner, and the house's list has to be rebuilt
    // in either case.
    const std::uint8_t formerOwner = owner;
    // A convoy in transfer may be without ships for a while and is kept; RecalcCapacity copes with
    // an empty chain.
    if (World::GetSchiff(firstShip) || (flags & KONVOI_FLAG_IN_TRANSFER))
        RecalcCapacity();
    else
    {
        // The last ship has gone: the captain waits in the tavern, and the convoy is no more.
        if (CCaptain* c = World::GetCaptain(captain))
        {
            // Read first, because the next line hangs the captain into the town's list through the
            // same field.
            const std::uint16_t next = c->next;
            c->next = stadt->firstCaptain;
            stadt->firstCaptain = captain;
            // The high bit marks the place as a town: town 5 gives 0x8005.
            c->place = static_cast<std::uint16_t>(0x8000 | town);
            captain = next;
        }
        // Sent before the deletion, while town and owner still hold their values.
        if (IsLocalPlayers())
            World::Signals().konvoiChanged.emit(town, index);
        World::DeleteKonvoi(index);
    }
    if (CHaendler* h = World::GetHaendler(formerOwner))
        h->RebuildConvoyList();
}

// Rebuilds the totals from the ship chain and the spares, then settles hostility by kind, and last
// the load. It also changes its sources: cannons beyond a ship's gun ports become spares, and a
// pirate or buccaneer kind that does not fit its owner becomes an AI trader.
void CKonvoi::RecalcCapacity()
{
    capacity = 0;
    cannonSlots = 0;
    std::int32_t cannonStock = spareCannons;
    // Start value for the minimum over the ships; a convoy without ships keeps it.
    baseSpeed = 0x7FFFFFFF;
    std::int32_t crewSum = spareCrew;
    shipCount = 0;
    // Type 0 is the start value for the search. Only a strictly higher rank replaces it, so among
    // ships of equal rank the earlier one in the chain decides.
    flagshipType = 0;
    std::int64_t hullSum = 0;
    std::int64_t maxSum = 0;
    std::uint32_t guard = 0;
    for (std::uint16_t s = firstShip; CSchiff* schiff = World::GetSchiff(s); s = schiff->next)
    {
        if (++guard > World::GetSchiffTableSize())
            break;
        const SchiffTypeValues& values = CSchiff::TypeValues(schiff->type);
        ++shipCount;
        capacity += values.capacityFactor * 2000u;
        cannonSlots = static_cast<std::uint16_t>(cannonSlots + values.gunPorts);
        // The ship's full count is added before the surplus is moved, so the total stays right.
        // With 2 spares and a ship of 10 cannons and 8 ports, the stock is 12; afterwards 4 are
        // spare and 8 aboard, still 12.
        cannonStock += schiff->cannons;
        if (schiff->cannons > values.gunPorts)
        {
            spareCannons = static_cast<std::int16_t>(spareCannons + (schiff->cannons - values.gunPorts));
            schiff->cannons = values.gunPorts;
        }
        crewSum += schiff->crew;
        if (values.rank > CSchiff::TypeValues(flagshipType).rank)
            flagshipType = schiff->type;
        baseSpeed = std::min(baseSpeed, schiff->GetSpeed());
        hullSum += schiff->hull;
        maxSum += schiff->maxHull;
    }
    crew = static_cast<std::uint16_t>(crewSum);
    weapons[CannonKind] = cannonStock;
    // The hulls are summed in 16.16 as they are kept, so that a small ship's hundredth is no whole point; only a
    // convoy without ships has no maximum to measure by.
    if (maxSum >= 100)
        condition = static_cast<std::uint8_t>(std::clamp<std::int64_t>(hullSum / (maxSum / 100), 0, 255));
    else
    {
        condition = 100;
        // Keeps the capacity from being 0: without ships it becomes 1.
        capacity |= 1;
    }

    const CHaendler* h = World::GetHaendler(owner);
    // A missing trader h means an ownerless fleet. Kinds not named here keep the hostility they
    // have.
    switch (kind)
    {
    case CONVOY_AI_TRADER:
    case CONVOY_TRANSPORT:
    case CONVOY_TREASURE:
        hostility = 0;
        break;
    case CONVOY_PIRATE:
        if (!h)
            hostility = 0x20;
        else if (h->IsPlayerHouse())
            hostility = 0xFF;
        else
        {
            // The change of kind lasts: the next call takes the peaceful case above.
            kind = CONVOY_AI_TRADER;
            hostility = 0;
        }
        break;
    case CONVOY_BUCCANEER:
        if (!h)
        {
            // Also guards the lookup below, whose result is used without a null test: only nations
            // 0 to 3 reach it.
            if (flagNation > 3)
                hostility = 0x20;
            else
            {
                // The four low bits stand for nations 0 to 3, set where the flag's nation is at
                // war with them. At war with 0 and 2, the result is 0xF0 + 1 + 4 = 0xF5.
                std::uint8_t bits = 0xF0;
                for (std::uint8_t n = 0; n < 4; ++n)
                {
                    if (World::GetNation(flagNation)->IsAtWarWith(n))
                        bits = static_cast<std::uint8_t>(bits | (1u << n));
                }
                hostility = bits;
            }
        }
        else if (!h->IsPlayerHouse())
        {
            kind = CONVOY_AI_TRADER;
            hostility = 0;
        }
        break;
    // Any owner turns this kind into a trader, a player's house included, unlike the two kinds
    // above.
    case CONVOY_UNIQUE_PIRATE:
        if (!h)
            hostility = 0x20;
        else
        {
            kind = CONVOY_AI_TRADER;
            hostility = 0;
        }
        break;
    case CONVOY_PLAYER_PIRATE:
        // Keeps the bits of the four nations and drops the upper ones: 0xF5 becomes 0x05.
        hostility &= 0x0F;
        break;
    default:
        break;
    }

    std::int32_t wares = 0;
    for (std::int32_t amount : cargo)
        wares += amount;
    // Goods count in thousandths of a cargo unit and a cannon fills a whole unit, hence the 1000.
    // Goods of 12500 and 8 cannons make 20500. Spare cannons weigh as much as mounted ones; the
    // other weapon kinds add nothing.
    load = wares + 1000 * cannonStock;
}
