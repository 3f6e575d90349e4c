// The mission programs' treasure maps, convoys and log-book messages, changed directly in the world.
//
// Fields the operations name by role, as the records hold them:
//
// | role                                  | field                                        |
// |---------------------------------------|----------------------------------------------|
// | map: found pieces, owner, value, key  | `MapMask`, `MapOwner`, `MapValue`, `MapBit`  |
// | ship: the two marks                   | `fullCannons`, `fullCrew`                    |
// | convoy: harbour mark                  | flag `KONVOI_FLAG_MISSION_RAIDER`            |
// | message: kind                         | `type`                                       |
// | message: flag byte (bits 6 and 7)     | the high bits of `month`                     |
// | message: text                         | `text2`, the body of the text kinds          |

#include "Captain.h"
#include "Haendler.h"
#include "InGameController.h"
#include "Konvoi.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "MissionProgram.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "NetGame.h"
#include "Schiff.h"
#include "Seamarker.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "TextTable.h"
#include "World.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// NewMap treats the two kinds alike except for the value: a map of kind 2 gets it written, a map
// of kind 5 keeps that field as the new marker has it.
constexpr std::uint8_t TreasureMapKind = 2;
constexpr std::uint8_t PlainMapKind = 5;
// Nine pieces take bits 0 to 8 of the mask, so a complete map reads 2^9 - 1 = 511.
constexpr std::uint16_t AllPieces = 511;
constexpr std::uint16_t MissionMessageKind = 100;
// Bit 6 of a message's `month`. Months up to 12 need four bits, so the mark shares the byte with
// them, and it has to be set and cleared by masking rather than by assignment.
constexpr std::uint8_t FailedBit = 0x40;
constexpr std::uint32_t SuccessText = NTextIds::MissionSucceeded;
constexpr std::uint32_t FailureText = NTextIds::MissionFailed;
constexpr std::uint32_t AmountText = NTextIds::MissionAmount;

// Gives null for an index past the table and for a marker without map data, so the operations can
// pass a program's operand unchecked and test one pointer.
CSeamarker* MapAt(std::uint16_t index)
{
    CSeamarker* marker = index < World::GetSeamarkerTableSize() ? World::GetSeamarker(index) : nullptr;
    return marker != nullptr && marker->GetMapData() != nullptr ? marker : nullptr;
}

// The pieces a map cannot hide its key under: rows and columns the marker lies too close to the chart's edge for.
std::uint16_t ExcludedPieces(std::int32_t x, std::int32_t y)
{
    // Piece p lies in row p / 3 and column p % 3. A small y rules out rows 1 and 2 (bits 3 to 8)
    // or just row 2, a small x does the same with the columns. At x = 200, y = 100 the mask is
    // 0x1F8 | 0x124 = 0x1FC, which leaves pieces 0 and 1. Bit 0 is in none of the four masks, so
    // at least piece 0 remains.
    std::uint16_t mask = 0;
    if (y < 165)
        mask |= 0x1F8;
    else if (y < 275)
        mask |= 0x1C0;
    if (x < 165)
        mask |= 0x1B6;
    else if (x < 275)
        mask |= 0x124;
    return mask;
}

// Returns the marker's index, or -1 for an unknown owner, a full table or no hideout. The owner is
// checked before a marker is taken, so that refusal has nothing to give back.
std::int32_t NewMap(std::uint8_t kind, std::uint8_t owner, std::uint32_t value)
{
    if (owner >= World::GetHaendlerCount())
        return -1;
    const std::uint16_t index = World::AddSeamarker();
    CSeamarker* marker = index < World::GetSeamarkerTableSize() ? World::GetSeamarker(index) : nullptr;
    if (marker == nullptr)
        return -1;
    // Without a free hideout the marker goes back to the pool rather than stay active unplaced.
    if (!marker->PlaceAtHideout(kind, 255, 0xFFFFFFFFu))
    {
        World::RemoveSeamarker(index);
        return -1;
    }
    // Layout of the map data: bytes 0 and 1 hold the mask of found pieces, byte 2 the owner, bytes
    // 4 to 7 the value and byte 8 the key piece. The mask starts empty.
    marker->SetDataU16(0, 0);
    marker->data[2] = owner;
    if (kind == TreasureMapKind)
        marker->SetDataU32(4, value);
    // The exclusions depend on the marker's position, so this has to follow PlaceAtHideout.
    const std::uint16_t excluded = ExcludedPieces(marker->WholeX(), marker->WholeY());
    std::uint8_t key = 0;
    // Draws again until the piece is allowed. The loop ends because ExcludedPieces leaves piece 0
    // open. The number of draws varies with the position, and they come from the world's
    // generator, so each retry shifts the later draws of the world.
    do
        key = static_cast<std::uint8_t>(SimRandom::GetWorld().Next() % 9);
    while ((excluded >> key & 1) != 0);
    marker->data[8] = key;
    marker->AddDiscoverer(owner);
    return index;
}

// A record of type 65535 counts as no message. Other types pass, so callers that want a mission
// message still compare with MissionMessageKind.
CNachricht* MissionMessageAt(std::uint16_t index)
{
    CNachricht* message = CNachrichtenListe::Get().GetRecord(index);
    return message != nullptr && message->type != 65535 ? message : nullptr;
}

const SchiffTypeValues& Values(const CSchiff& ship)
{
    return CSchiff::TypeValues(ship.type);
}

// A multiple of the capacity between 1 and range times: 12 gun ports with a range of 7 give 12, 24
// and so on up to 84. One draw of the world's generator per call.
std::int32_t Draws(std::int32_t capacity, std::uint32_t range)
{
    return capacity * static_cast<std::int32_t>(SimRandom::GetWorld().Next() % range + 1);
}

// The captain of a mission convoy: drawn at level 10 for the nation, named by the argument or at random.
void GiveCaptain(CKonvoi& convoy, std::uint8_t nation, std::uint16_t captainArgument)
{
    const std::uint16_t index = World::AddCaptain();
    if (CCaptain* captain = World::GetLiveCaptain(index))
        captain->InitRandom(10, nation, captainArgument);
    convoy.AddCaptain(index);
}

// A new convoy of the mission kind in the town, or at sea outside one.
CKonvoi* NewConvoy(std::uint8_t town, std::int16_t x, std::int16_t y, std::uint16_t ship)
{
    // A valid town wins over x and y, which then go unused. The ship must exist already, since
    // AddKonvoi takes it as the convoy's first. The result is null when no live convoy came of it,
    // and the caller then has to deal with the ship.
    const CStadt* stadt = town < World::GetTownCount() ? World::GetStadt(town) : nullptr;
    const std::uint16_t index =
        stadt != nullptr ? World::AddKonvoi(stadt->WholeX(), stadt->WholeY(), town, 255, ship, CONVOY_MISSION)
                         : World::AddKonvoi(x, y, 255, 255, ship, CONVOY_MISSION);
    return World::GetLiveKonvoi(index);
}

// A convoy made in a harbour raids from there: an ownerless kind-2 fleet with its harbour mark.
void MakeRaider(CKonvoi& convoy)
{
    // The kind goes through World::SetKonvoiKind, the flag is set directly. Both are needed: the
    // raid of opcode 231 passes over a convoy that lacks either one.
    World::SetKonvoiKind(convoy.index, CONVOY_AI_TRADER);
    convoy.flags |= KONVOI_FLAG_MISSION_RAIDER;
}
} // namespace

bool MissionHandler::MayCreate()
{
    // A table has room when its free head points inside it, or when it may still grow because its
    // size is below the ceiling. Ships, convoys and NPCs must each have room for one more entry.
    // This is no promise for a whole fleet, so the makers still check what AddSchiff returns.
    const auto room = [](std::uint16_t freeHead, std::uint16_t size)
    { return freeHead < size || size < MissionTableCeiling; };
    return room(World::GetSchiffFreeHead(), World::GetSchiffTableSize()) &&
           room(World::GetKonvoiFreeHead(), World::GetKonvoiTableSize()) &&
           room(World::GetNPCFreeHead(), World::GetNPCTableSize());
}

SimRandom MissionHandler::TimeSeededRandom()
{
    // A generator of its own leaves the world's sequence untouched. The seed is the game time with
    // its lowest bit set, so it is never zero, and times 100 and 101 both seed with 101. Two calls
    // at the same game time therefore draw the same numbers.
    SimRandom random;
    random.Seed(World::GetGameTime() | 1u);
    return random;
}

std::int32_t MissionHandler::CreateTreasureMap(std::uint8_t owner, std::uint32_t value)
{
    return NewMap(TreasureMapKind, owner, value);
}

std::int32_t MissionHandler::CreatePlainTreasureMap(std::uint8_t owner)
{
    return NewMap(PlainMapKind, owner, 0);
}

// Collects the trader's incomplete maps and picks one of them, or returns None when there are
// none. With unchanged maps, repeated calls at one game time give the same map, because the
// generator is seeded from the time.
std::uint16_t MissionHandler::PickOpenTreasureMap(std::uint8_t trader)
{
    if (trader >= World::GetHaendlerCount())
        return None;
    std::vector<std::uint16_t> open;
    std::uint32_t steps = 0;
    // The chain holds plain markers too: the walk passes them and looks at the maps among them.
    for (std::uint16_t i = World::GetSeamarkerUsedChain(); i < World::GetSeamarkerTableSize();)
    {
        const CSeamarker* m = World::GetSeamarker(i);
        // The step count stops a chain that loops back on itself: no walk needs more steps than
        // the table has entries.
        if (m == nullptr || ++steps > World::GetSeamarkerTableSize())
            break;
        if (MapAt(i) != nullptr && m->MapOwner() == trader && m->MapMask() != AllPieces)
            open.push_back(i);
        i = m->nextMarker;
    }
    if (open.empty())
        return None;
    SimRandom random = TimeSeededRandom();
    return open[random.Next() % open.size()];
}

std::int32_t MissionHandler::PickMissingPiece(std::uint16_t marker)
{
    const CSeamarker* map = MapAt(marker);
    if (map == nullptr || map->MapMask() == AllPieces)
        return -1;
    // A working copy: the key bit set below steers this choice and is not stored in the map. With
    // key piece 4 and nothing found, the copy is 16 and the draw is among the eight other pieces.
    std::uint16_t found = map->MapMask();
    // A fresh map never sends the player to its key piece first.
    if (found == 0 && map->MapBit() < 9)
        found = static_cast<std::uint16_t>(1u << map->MapBit());
    std::vector<std::int32_t> missing;
    for (std::int32_t p = 0; p < 9; ++p)
        if ((found >> p & 1) == 0)
            missing.push_back(p);
    // A mask with bits above the ninth can differ from 511 and still miss no piece. Without this
    // test the modulo below would divide by zero.
    if (missing.empty())
        return -1;
    return missing[SimRandom::GetWorld().Next() % missing.size()];
}

void MissionHandler::RevealPiece(std::uint16_t marker, std::uint32_t piece)
{
    CSeamarker* map = MapAt(marker);
    // The shift binds tighter than the OR, so piece 3 adds 8 to the mask, and revealing a piece
    // twice changes nothing. The status hint below is set even when the map or the piece was
    // refused.
    if (map != nullptr && piece < 9)
        map->SetDataU16(0, static_cast<std::uint16_t>(map->MapMask() | 1u << piece));
    if (g_pInGameController != nullptr)
        g_pInGameController->SetStatusHint(2, 0);
}

void MissionHandler::EquipShip(std::uint16_t ship, std::uint8_t cannonMode, std::uint8_t crewMode)
{
    CSchiff* s = World::GetLiveSchiff(ship);
    if (s == nullptr)
        return;
    const SchiffTypeValues& v = Values(*s);
    // Mode 2 gives half and mode 3 the full number. Other modes leave the ship without cannons but
    // with its minimum crew. Halves round down, so 9 gun ports give 4 cannons. The convoy's totals
    // are not recalculated here, so callers do that afterwards.
    s->cannons = cannonMode == 2 ? v.gunPorts / 2 : cannonMode == 3 ? v.gunPorts : 0;
    s->crew = crewMode == 2 ? v.maxCrew / 2 : crewMode == 3 ? v.maxCrew : v.minCrew;
}

std::uint16_t MissionHandler::CreateMissionConvoy(std::uint8_t town, std::int16_t x, std::int16_t y, std::uint8_t type,
                                                  std::uint8_t cannonMode, std::uint8_t crewMode, std::uint8_t nation,
                                                  std::uint16_t captainArgument)
{
    // Checked before anything is made, so a refusal leaves the world as it was.
    if (!MayCreate())
        return None;
    if (type >= SCHIFF_TYPE_COUNT)
        type = SCHIFF_PINASSE;
    // Unknown towns become 255, so that NewConvoy and the raider test at the end agree on whether
    // the convoy is at sea.
    if (town >= World::GetTownCount())
        town = 255;
    const std::uint16_t ship = World::AddSchiff(town, 255, type);
    if (ship == World::None16)
        return None;
    CKonvoi* convoy = NewConvoy(town, x, y, ship);
    if (convoy == nullptr)
    {
        // The ship was made first and would be left without a convoy, so it is taken out again.
        World::DetachSchiff(ship);
        return None;
    }
    EquipShip(ship, cannonMode, crewMode);
    CSchiff& s = *World::GetSchiff(ship);
    // Both marks are set whatever the two modes asked for.
    s.fullCannons = true;
    s.fullCrew = true;
    convoy->flagNation = nation;
    GiveCaptain(*convoy, nation, captainArgument);
    const std::int32_t capacity = Values(s).gunPorts;
    // The order of the kinds decides which draw goes to which weapon, so reordering them changes
    // the outcome for the same random sequence. Kind 0 is not drawn: it gets the type's maximum
    // crew, even if crewMode gave the ship fewer men.
    for (std::uint32_t kind : {2u, 3u, 4u})
        convoy->AddWeapons(kind, Draws(capacity, 7));
    convoy->AddWeapons(0, Values(s).maxCrew);
    convoy->RecalcCapacity();
    if (town != 255)
        MakeRaider(*convoy);
    return convoy->index;
}

std::int32_t MissionHandler::AddMissionShip(std::uint16_t convoy, std::uint8_t type, std::uint8_t cannonMode,
                                            std::uint8_t crewMode)
{
    // Unlike CreateMissionConvoy, an unknown type is refused here and not replaced.
    CKonvoi* c = World::GetLiveKonvoi(convoy);
    // A full convoy would refuse the ship after it was made and armed: nothing is made for it.
    if (type >= SCHIFF_TYPE_COUNT || c == nullptr || c->GetShips().size() >= CKonvoi::MaxShips || !MayCreate())
        return -1;
    const std::uint16_t ship = World::AddSchiff(c->town, c->owner, type);
    if (ship == World::None16)
        return -1;
    EquipShip(ship, cannonMode, crewMode);
    const SchiffTypeValues& v = Values(*World::GetSchiff(ship));
    // Other cannon modes bring no weapons at all. With 10 gun ports, mode 2 adds 10 to 50 of each
    // drawn kind and mode 3 adds 10 to 100.
    if (cannonMode == 2 || cannonMode == 3)
    {
        const std::uint32_t range = cannonMode == 2 ? 5 : 10;
        for (std::uint32_t kind : {2u, 4u, 3u})
            c->AddWeapons(kind, Draws(v.gunPorts, range));
        c->AddWeapons(0, cannonMode == 2 ? v.maxCrew / 2 : v.maxCrew);
    }
    c->AddSchiff(ship);
    c->RecalcCapacity();
    return ship;
}

std::uint16_t MissionHandler::CreateMissionFleet(std::uint8_t town, std::int16_t x, std::int16_t y, std::uint8_t nation,
                                                 std::uint16_t captainArgument, std::uint8_t strength)
{
    // A fleet of no ships is no fleet: no convoy and no captain either.
    const std::uint32_t n = std::min<std::uint32_t>(strength, 9);
    if (n == 0 || !MayCreate())
        return None;
    if (town >= World::GetTownCount())
        town = 255;
    CKonvoi* convoy = nullptr;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        // The draw gives n - 1 to n + 2, so larger fleets also get higher types: one ship is of
        // type 0 to 3, six ships are of types 5 to 8, and with nine the clamp makes them all type
        // 8.
        const std::int32_t drawn = static_cast<std::int32_t>(SimRandom::GetWorld().Next() % 4 + n) - 1;
        const auto type = static_cast<std::uint8_t>(std::clamp(drawn, 0, 8));
        // Full tables make a smaller fleet, or none.
        const std::uint16_t ship = World::AddSchiff(town, 255, type);
        if (ship == World::None16)
            break;
        if (convoy == nullptr)
        {
            convoy = NewConvoy(town, x, y, ship);
            if (convoy == nullptr)
            {
                // This can happen with the first ship alone, so no finished part of a fleet is
                // lost by returning.
                World::DetachSchiff(ship);
                return None;
            }
        }
        else
        {
            convoy->AddSchiff(ship);
        }
        EquipShip(ship, 3, 3);
        const CSchiff& s = *World::GetSchiff(ship);
        for (std::uint32_t kind : {2u, 3u, 4u})
            convoy->AddWeapons(kind, Draws(Values(s).gunPorts, 10));
        // EquipShip has just set the crew to the maximum, so this has to come after it.
        convoy->AddWeapons(0, s.crew);
    }
    if (convoy == nullptr)
        return None;
    convoy->flagNation = nation;
    GiveCaptain(*convoy, nation, captainArgument);
    convoy->RecalcCapacity();
    if (town != 255)
        MakeRaider(*convoy);
    return convoy->index;
}

std::uint16_t MissionHandler::CreateConvoyOfKind(std::uint8_t kind, std::int16_t x, std::int16_t y, std::uint8_t last)
{
    // x fills the upper half and y the lower. The casts to 16 bits keep a negative y from
    // spreading its sign into x: x = 2, y = -1 packs to 0x0002FFFF.
    const std::uint32_t position =
        static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) << 16 | static_cast<std::uint16_t>(y);
    return World::CreateKonvoi(kind, last, position, 1, 1);
}

void MissionHandler::FinishMissionMessage(std::uint16_t slot, std::uint8_t trader, std::uint16_t message, bool success,
                                          bool append)
{
    CNachricht* m = MissionMessageAt(message);
    // The instance is tested here because its offer type is read further down.
    if (m == nullptr || m->type != MissionMessageKind || GetInstance(slot) == nullptr)
        return;
    // Both marks go first, so a message finished earlier as failed loses that mark; a new failure
    // sets it again below.
    m->month = static_cast<std::uint8_t>(m->month & ~(FailedBit | CNachricht::UnreadMark));
    CNachrichtenListe::Get().Touch(message);
    if (!append)
    {
        RefreshMessageHint(message);
        return;
    }
    m->text2 += NTextTable::Get(success ? SuccessText : FailureText);
    if (!success)
        m->month |= FailedBit;
    if (CHaendler* house = trader < World::GetHaendlerCount() ? World::GetHaendler(trader) : nullptr)
    {
        NetGame& net = GetNetGame();
        if (success)
        {
            // Success posts kind 2 and failure kind 3 to the trader. Success also steps the
            // trader's counter, and offer types 4 and 5 add a promotion point, each of its own
            // sort.
            net.PostMessage(2, trader, 0xFFFFFFFFu, 0xFFFFFFFFu, 65535);
            house->StepCappedCounter();
            const std::uint8_t offerType = GetInstance(slot)->GetOfferType();
            if (offerType == 4)
                house->AddPromotionPointA();
            else if (offerType == 5)
                house->AddPromotionPointB();
        }
        else
        {
            net.PostMessage(3, trader, 0xFFFFFFFFu, 0xFFFFFFFFu, 65535);
        }
    }
    RefreshMessageHint(message);
}

void MissionHandler::AppendAmountToMessage(std::uint16_t message, std::uint32_t amount)
{
    CNachricht* m = MissionMessageAt(message);
    if (m == nullptr || m->type != MissionMessageKind)
        return;
    // The number is formatted first and then set into the amount text as its argument. The
    // message's marks and the status hint stay as they are.
    std::u16string money;
    FormatTextWithNumber(NTextIds::AmountB, money, static_cast<std::int32_t>(amount));
    m->text2 += NTextTable::Format(AmountText, money);
}

void MissionHandler::AppendMissionText(std::uint16_t slot, std::uint16_t message, std::uint32_t text)
{
    CNachricht* m = MissionMessageAt(message);
    const MissionInstance* instance = GetInstance(slot);
    // Takes every text type, where SetMissionText and AppendAmountToMessage insist on kind 100.
    if (m == nullptr || !CNachricht::IsTextType(m->type) || instance == nullptr)
        return;
    m->text2 += instance->MissionText(text);
    CNachrichtenListe::Get().Touch(message);
    RefreshMessageHint(message);
}

void MissionHandler::SetMissionText(std::uint16_t slot, std::uint16_t message, std::uint32_t text)
{
    CNachricht* m = MissionMessageAt(message);
    const MissionInstance* instance = GetInstance(slot);
    if (m == nullptr || m->type != MissionMessageKind || instance == nullptr)
        return;
    m->SetText2(instance->MissionText(text));
    RefreshMessageHint(message);
}

void MissionHandler::RefreshMessageHint(std::uint16_t message)
{
    const CNachricht* m = MissionMessageAt(message);
    // The hint belongs to the player at this machine, so messages of other traders leave it alone.
    if (g_pInGameController == nullptr || m == nullptr || m->owner != GetNetGame().GetLocalTraderIndex())
        return;
    // Types 9 to 12 show hint 2, type 102 shows hint 3 and the rest, mission messages of kind 100
    // included, show hint 0.
    const std::uint32_t kind = m->type >= 9 && m->type <= 12 ? 2 : m->type == 102 ? 3 : 0;
    g_pInGameController->SetStatusHint(kind, static_cast<std::uint8_t>(message));
}
