// Mission opcodes for persons and for reaching other missions.
//
// Person fields the rows name by role, as the person record holds them:
//
// | role              | field                         |
// |-------------------|-------------------------------|
// | mission field     | `missionHead`                 |
// | trader            | `boundTrader`                 |
// | end date          | `endDate`                     |

#include "Haendler.h"
#include "MissionEvent.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "MissionOpcodes.h"
#include "MissionProgram.h"
#include "NPC.h"
#include "Stadt.h"
#include "World.h"

#include <initializer_list>

namespace NMissionOpcodes
{
namespace
{
// Gives null for an index outside the table, so the opcodes can treat a bad index and an absent
// person alike. The test comes before the cast, since 65536 would otherwise name person 0.
CNPC* PersonAt(std::int32_t index)
{
    return index >= 0 && index < World::GetNPCTableSize() ? World::GetNPC(static_cast<std::uint16_t>(index)) : nullptr;
}

// Brings a byte field to the mission's width, with 0xFF becoming -1.
std::int32_t PersonSigned8(std::uint32_t value)
{
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(value));
}

// Does the same for 16-bit links and indices, so an empty link of 0xFFFF reads as -1.
std::int32_t PersonSigned16(std::uint32_t value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

// 0xFFFF is left out because it marks the end of a chain, not a slot. Callers still have to test
// for null, as a slot in range may have no instance.
MissionInstance* SlotAt(std::int32_t slot)
{
    return slot >= 0 && slot < 0xFFFF ? MissionHandler::Get().GetInstance(static_cast<std::uint16_t>(slot)) : nullptr;
}

// The trader must exist before it is narrowed to a byte: 256 would otherwise ask about trader 0.
bool OffersOpenMission(const CNPC& person, std::int32_t trader)
{
    return trader >= 0 && trader < World::GetHaendlerCount() &&
           person.HasOpenMission(static_cast<std::uint8_t>(trader));
}

// Answers 1 as soon as one person in the town's chain is at the given location and has an open
// mission for the trader. An unknown town, an unknown trader or an empty chain gives 0.
std::int32_t TownOffers(std::int32_t townIndex, std::int32_t trader, std::uint8_t location)
{
    const CStadt* town = townIndex >= 0 && townIndex < World::GetTownCount()
                             ? World::GetStadt(static_cast<std::uint8_t>(townIndex))
                             : nullptr;
    if (town == nullptr)
        return 0;
    std::uint32_t steps = 0;
    for (std::uint16_t n = town->firstNPC; const CNPC* person = World::GetNPC(n); n = person->next)
    {
        // A chain longer than the whole person table must contain a loop, so the walk is cut off
        // there.
        if (++steps > World::GetNPCTableSize())
            break;
        if (person->location == location && OffersOpenMission(*person, trader))
            return 1;
    }
    return 0;
}

// Counts the instances in the handler's active list that belong to the trader and run the given
// program. The trader is compared by its low byte alone, so 256 counts for trader 0, whereas 255
// exceeds any valid index and gives 0 as long as there are no more than 255 traders.
std::int32_t CountRunning(std::int32_t trader, std::int32_t programId)
{
    if (static_cast<std::uint8_t>(trader) >= World::GetHaendlerCount())
        return 0;
    MissionHandler& handler = MissionHandler::Get();
    std::int32_t count = 0;
    std::uint32_t steps = 0;
    for (std::uint16_t s = handler.GetActiveHead(); const MissionInstance* instance = handler.GetSlot(s);
         s = instance->listLink)
    {
        if (++steps > handler.GetInstanceCount())
            break;
        // Variable 2 is where an instance keeps its trader; opcode 250 reads the same one.
        if (static_cast<std::uint8_t>(instance->GetVariable(2)) == static_cast<std::uint8_t>(trader) &&
            static_cast<std::int32_t>(instance->programId) == programId)
            ++count;
    }
    return count;
}

// Reads a variable of another instance. The program is needed for its variable count, which bounds
// the index. A result of -1 can therefore mean either a failed lookup or a stored -1.
std::int32_t VariableOf(std::int32_t slot, std::int32_t index)
{
    const MissionInstance* other = SlotAt(slot);
    const MissionProgram* program =
        other != nullptr ? MissionHandler::Get().GetInstanceProgram(static_cast<std::uint16_t>(slot)) : nullptr;
    // The cast also catches negative indices: -1 becomes 4294967295, which is beyond the variable
    // count.
    if (program == nullptr || program->VariableCount() <= static_cast<std::uint32_t>(index))
        return -1;
    return other->GetVariable(static_cast<std::uint32_t>(index));
}
// Calls step for the governor of each town of the nation, skipping towns without one. A person who
// governs two such towns is visited twice, so step has to tolerate repetition. The counter is
// eight bits wide, so the town count must stay at 255 or below for the loop to end.
template <class Step> void ForEachGovernor(std::int32_t nation, Step step)
{
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
    {
        const CStadt* town = World::GetStadt(t);
        CNPC* governor = town != nullptr && town->nation == nation ? PersonAt(town->governor) : nullptr;
        if (governor != nullptr)
            step(*governor);
    }
}

// Follows offerLink from the given head and reports whether the slot is in that chain. An index
// for which GetSlot gives null, such as an end mark, ends the walk.
bool ChainHolds(std::uint16_t head, std::uint16_t slot)
{
    MissionHandler& handler = MissionHandler::Get();
    std::uint32_t steps = 0;
    for (std::uint16_t s = head; const MissionInstance* instance = handler.GetSlot(s); s = instance->offerLink)
    {
        if (s == slot)
            return true;
        // Counted after the comparison, so the slot is still found if it is the last one the limit
        // allows.
        if (++steps > handler.GetInstanceCount())
            break;
    }
    return false;
}

// A governor whose chain already holds the slot keeps it as it is: linking the slot in again would make the
// chain run into itself.
void OfferToGovernors(std::int32_t nation, std::int32_t slot)
{
    MissionInstance* instance = SlotAt(slot);
    if (instance == nullptr)
        return;
    const auto s = static_cast<std::uint16_t>(slot);
    ForEachGovernor(nation,
                    [&](CNPC& governor)
                    {
                        if (ChainHolds(governor.missionHead, s))
                            return;
                        // The slot goes in at the front, and the old head must be saved in its
                        // link before the head is overwritten. With head 5 and slot 3, the link of
                        // 3 becomes 5 and the head becomes 3.
                        instance->offerLink = governor.missionHead;
                        governor.missionHead = s;
                    });
}

// The slot's link is taken once: every governor whose chain runs through the slot continues with what followed
// it, not with the 0xFFFF of an earlier unlink.
void WithdrawFromGovernors(std::int32_t nation, std::int32_t slot)
{
    MissionHandler& handler = MissionHandler::Get();
    if (slot < 0 || slot >= handler.GetInstanceCount())
        return;
    const auto s = static_cast<std::uint16_t>(slot);
    MissionInstance* instance = handler.GetSlot(s);
    if (instance == nullptr)
        return;
    // Copied once before the loop, so that each governor is given the same successor.
    const std::uint16_t following = instance->offerLink;
    ForEachGovernor(nation,
                    [&](CNPC& governor)
                    {
                        // link points at the field that leads to the current slot: first the
                        // governor's head, later an offerLink. The head and the middle of the
                        // chain thus need no separate cases. In 4, 3, 9, withdrawing 3 writes 9
                        // into the link of 4; if 3 is the head, 9 goes into missionHead.
                        std::uint16_t* link = &governor.missionHead;
                        std::uint32_t steps = 0;
                        while (*link != s)
                        {
                            MissionInstance* at = handler.GetSlot(*link);
                            // The chain ended without the slot, or runs in a circle; this governor
                            // is left unchanged and the next one is tried.
                            if (at == nullptr || ++steps > handler.GetInstanceCount())
                                return;
                            link = &at->offerLink;
                        }
                        *link = following;
                    });
    // An unlinked slot carries the end mark, which opcode 249 then reports as -1.
    instance->offerLink = 0xFFFF;
}

// Sends a world event to one slot: word 0 is the kind, word 1 the event bits, and the caller's
// words follow from word 2. Words not given stay zero. The slot is narrowed without a test, so
// callers check its range first.
std::uint32_t SendTo(std::int32_t slot, std::uint32_t bits, std::initializer_list<std::uint32_t> words)
{
    MissionEvent event{};
    event.words[0] = MissionEvent::KindWorldEvent;
    event.words[1] = bits;
    std::size_t i = 2;
    for (std::uint32_t w : words)
        event.words[i++] = w;
    return MissionHandler::Get().SendEvent(static_cast<std::uint16_t>(slot), event);
}
} // namespace

// Several cases write a default first and overwrite it if the lookup succeeds, so the result
// variable never keeps a stale value.
Outcome Persons(std::uint32_t op, const Operands& x)
{
    const std::int32_t* a = x.a;
    Results put(x);
    // Looked up for every opcode, even where a0 is a slot, a town or a nation. The lookup is
    // harmless there, as it is range-checked and those cases do not use the pointer.
    CNPC* person = PersonAt(a[0]);
    MissionHandler& handler = MissionHandler::Get();
    // Tests the range alone; unlike SlotAt it does not tell whether an instance exists there.
    const auto validSlot = [](std::int32_t slot) { return slot >= 0 && slot < 0xFFFF; };
    switch (op)
    {
    // Both name numbers are packed into one value: first name 3 and family name 20 give 788.
    // Opcode 228 splits it the same way, 788 >> 8 being 3 and the low byte 20.
    case 124: return put(a[1], person ? person->firstName * 256 + person->familyName : -1);
    case 228:
        if (person)
        {
            person->firstName = static_cast<std::uint8_t>(a[1] >> 8);
            person->familyName = static_cast<std::uint8_t>(a[1]);
        }
        return put;
    case 125: return put(a[1], person ? PersonSigned8(person->town) : -1);
    case 126:
    {
        const CStadt* town = person ? World::GetStadt(person->town) : nullptr;
        return put(a[1], town ? town->nation : -1);
    }
    case 242: put(a[1], -1); return person ? put(a[1], PersonSigned8(person->type)) : put;
    case 331: put(a[1], -1); return person ? put(a[1], PersonSigned8(person->portrait)) : put;
    case 332:
        if (person)
            person->SetPortrait(static_cast<std::uint8_t>(a[1]));
        return put;
    case 244:
        // Answers for mission persons alone; opcode 367 gives the end date of a person of any
        // type.
        return put(a[1], person && person->type == NPC_TYPE_MISSION ? static_cast<std::int32_t>(person->endDate) : -1);
    case 367: put(a[1], -1); return person ? put(a[1], static_cast<std::int32_t>(person->endDate)) : put;
    case 248: put(a[1], -1); return person ? put(a[1], PersonSigned16(person->missionHead)) : put;
    case 368:
        // Restricted to daughters, since it replaces the head outright and drops whatever chain
        // hung there. A slot out of range empties the field.
        if (person && person->type == NPC_TYPE_DAUGHTER)
            person->missionHead =
                a[1] >= 0 && a[1] < handler.GetInstanceCount() ? static_cast<std::uint16_t>(a[1]) : 0xFFFF;
        return put;
    case 141:
        if (person && a[1] >= 0 && a[1] < CNPC::DealItemLimit)
            person->AddDealItem(static_cast<std::uint8_t>(a[1]), a[2], a[3]);
        return put;
    case 185:
    {
        put(a[2], 0);
        std::int32_t first = 0;
        // One value of the deal slot is wanted, so the other outputs are passed as null. The 0
        // written above stands if the person or the deal slot is missing.
        if (person && a[1] >= 0 && person->GetDealSlot(static_cast<std::uint8_t>(a[1]), nullptr, &first, nullptr, nullptr))
            return put(a[2], first);
        return put;
    }
    case 186:
        if (person)
            person->ResetDeal();
        return put;
    case 142:
        // The first mode set wins: with mode 1 in place, a later call with 2 changes nothing.
        // Values other than 1 and 2 are ignored.
        if (person && (a[1] == 1 || a[1] == 2) && person->dealMode == CNPC::DealNone)
            person->dealMode = static_cast<std::uint8_t>(a[1]);
        return put;
    case 188:
        if (person)
            person->FinishMission();
        return put;
    case 211:
        // Applies just to persons at location 0, the location that opcode 393 searches.
        if (person && person->location == 0)
            person->KeepForever();
        return put;
    case 365:
        if (person)
            person->SetFlag2(a[1] == 1);
        return put;
    case 187:
        // Tells the listeners by index that the person changed; the field setters above do not
        // emit this themselves.
        if (person)
            NPCChanged.emit(person->index);
        return put;
    case 266:
        return put(a[4], -1)(a[4],
                             PersonSigned16(handler.CreateTavernPerson(x.instance.slotId, static_cast<std::uint8_t>(a[0]),
                                                                 a[1], a[2], static_cast<std::uint32_t>(a[3]))));
    case 255:
        if (person)
            person->SetBoundTraderIfUnset(static_cast<std::uint8_t>(a[1]));
        return put;
    // 392 asks one person, whereas 393 and 407 search a whole town, at location 0 and location 1
    // respectively.
    case 392: put(a[2], 0); return person ? put(a[2], OffersOpenMission(*person, a[1]) ? 1 : 0) : put;
    case 393: return put(a[2], 0)(a[2], TownOffers(a[0], a[1], 0));
    case 407: return put(a[2], 0)(a[2], TownOffers(a[0], a[1], 1));

    case 285: return put(a[0], PersonSigned16(x.instance.slotId));
    case 267:
        return put(a[2], PersonSigned16(handler.StartMission(x.instance.slotId, static_cast<std::uint8_t>(a[1]),
                                                       static_cast<std::uint16_t>(a[0]))));
    case 240: put(a[1], -1); return SlotAt(a[0]) ? put(a[1], PersonSigned8(SlotAt(a[0])->GetVariable(0))) : put;
    case 250: put(a[1], -1); return SlotAt(a[0]) ? put(a[1], PersonSigned8(SlotAt(a[0])->GetVariable(2))) : put;
    case 249: put(a[1], -1); return SlotAt(a[0]) ? put(a[1], PersonSigned16(SlotAt(a[0])->offerLink)) : put;
    case 263: return put(a[2], -1)(a[2], VariableOf(a[0], a[1]));
    case 369: return put(a[2], 0)(a[2], CountRunning(a[0], a[1]));
    case 394:
    {
        const std::uint16_t head = handler.GetGlobalListHead();
        // A head outside the instance range means an empty list and is reported as -1.
        return put(a[0], head < handler.GetInstanceCount() ? head : -1);
    }
    case 245:
        if (validSlot(a[0]))
            SendTo(a[0], EVENT_NPC_FEEDBACK, {static_cast<std::uint32_t>(a[1])});
        return put;
    case 264:
        if (validSlot(a[0]))
            SendTo(a[0], EVENT_MISSION_NOTIFY,
                   {x.instance.slotId, x.instance.programId, static_cast<std::uint32_t>(a[1]),
                    static_cast<std::uint32_t>(a[2])});
        return put;
    case 254:
        // The range test comes first, so AnswerOffer is not called for a slot that would be cut to
        // 16 bits. A refused answer and a bad slot both give 0.
        return put(a[3], validSlot(a[0]) && handler.AnswerOffer(static_cast<std::uint16_t>(a[0]),
                                                               static_cast<std::uint8_t>(a[1]),
                                                               static_cast<std::uint32_t>(a[2]), 1)
                             ? 1
                             : 0);
    case 256:
        // Without a person the offer still ends: only the person's own chain is left alone.
        if (validSlot(a[0]))
            handler.DetachFromNpc(static_cast<std::uint16_t>(a[0]), a[1] >= 0 && a[1] < 0xFFFF
                                                                        ? static_cast<std::uint16_t>(a[1])
                                                                        : std::uint16_t{0xFFFF});
        return put;
    case 342: OfferToGovernors(a[0], a[1]); return put;
    case 343: WithdrawFromGovernors(a[0], a[1]); return put;
    case 334:
        handler.ScheduleActivation(static_cast<std::uint16_t>(a[0]), static_cast<std::uint32_t>(a[1]));
        return put;
    // The slot is the caller's own, so a mission cannot remove another one's scheduled events this
    // way.
    case 103: handler.RemoveScheduledEvent(x.instance.slotId, static_cast<std::uint16_t>(a[0])); return put;
    case 335: return put(a[0], 1);
    case 177:
        // Memory past the programs' store is fatal for the instance that asks, as a broken instruction is.
        if (static_cast<std::uint32_t>(a[0]) <= MissionHandler::MaxArrayElements &&
            static_cast<std::uint32_t>(a[0]) > MissionInstance::MaxProgramValues - MissionInstance::ValuesInUse())
            return Outcome::Abort;
        return put(a[1], handler.AllocArray(static_cast<std::uint32_t>(a[0])));
    case 178:
        // The value is stored with its bits unchanged, without narrowing, so what opcode 179
        // passes in as negative can come back negative.
        return put(a[2], static_cast<std::int32_t>(handler.GetArrayValue(static_cast<std::uint16_t>(a[0]),
                                                                         static_cast<std::uint32_t>(a[1]))));
    case 179:
        handler.SetArrayValue(static_cast<std::uint16_t>(a[0]), static_cast<std::uint32_t>(a[1]),
                              static_cast<std::uint32_t>(a[2]));
        return put;
    case 180: handler.FreeArray(static_cast<std::uint16_t>(a[0])); return put;
    case 193: return put(a[1], handler.GetRunningCount(static_cast<std::uint16_t>(a[0])));
    default: return Outcome::Unknown;
    }
}
} // namespace NMissionOpcodes
