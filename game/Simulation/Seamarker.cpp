/*
 * Places markers on the sea and lets them react to convoys. Init or PlaceAtHideout sets kind,
 * position and expiry and links the marker into g_SeaList, whose order by x lets the trigger
 * searches stop early. TickAtSea then drives it: expiry first, chart signals next, and last the
 * search for a convoy, whose arrival finishes a map, calls a guard patrol or notifies the mission
 * watchers. Remove tells the watchers and takes the marker out of the world. The layout of the
 * 16-byte data block depends on the kind.
 */
#include "Seamarker.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "MissionEvent.h"
#include "NachrichtenListe.h"
#include "NetGame.h"
#include "RecordGuard.h"
#include "SeaListHead.h"
#include "SimRandom.h"
#include "UPReport.h"
#include "Verstecke.h"
#include "WatchEvents.h"
#include "World.h"

#include <cstdlib>

SigC::Signal1<void, std::uint16_t> SeamarkerShown;
SigC::Signal1<void, std::uint16_t> SeamarkerHidden;

namespace
{
const char* const SeamarkerSourceFile = "Simulation\\Seamarker";
const char* const SeamarkerSection = "Seamarker";

constexpr std::uint32_t EVENT_SEAMARKER_REMOVED = 0x400000;
constexpr std::int32_t GuardReach = 400;

bool IsMissionTrigger(std::uint8_t kind)
{
    return kind == 3 || kind == 4 || (kind >= 7 && kind <= 10);
}

bool ShowsOnChart(std::uint8_t kind)
{
    return kind >= 7 && kind <= 10;
}
} // namespace

CSeamarker::CSeamarker()
{
    Reset();
}

CSeamarker::~CSeamarker()
{
    ClearEventWatches();
}

// Position, list links, id and nextMarker are left alone, so a reset marker keeps its place in the
// chains it is linked into.
void CSeamarker::Reset()
{
    kind = 0;
    hideout = 255;
    discovererCount = 0;
    discoverers.fill(0);
    targetConvoy = 65535;
    expiry = 4294967295u;
    missionWord = 65535;
    radius = 0;
    data.fill(0);
    text = u"NO TEXT";
    shown = false;
    triggered = false;
    ClearEventWatches();
}

void CSeamarker::SetDataU16(std::size_t at, std::uint16_t v)
{
    data[at] = static_cast<std::uint8_t>(v);
    data[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void CSeamarker::SetDataU32(std::size_t at, std::uint32_t v)
{
    SetDataU16(at, static_cast<std::uint16_t>(v));
    SetDataU16(at + 2, static_cast<std::uint16_t>(v >> 16));
}

// RecordSize includes the two bytes of the text length; each character adds two more, so the
// default text of seven makes 43 + 14 = 57 bytes on top of the base object.
std::uint32_t CSeamarker::GetSaveSize()
{
    return static_cast<std::uint32_t>(SeaObject::GetSaveSize()) + RecordSize + 2 * static_cast<std::uint32_t>(text.size());
}

void CSeamarker::Save(CByteWriter& out) const
{
    SeaObject::Save(out);
    out.U8(kind);
    out.U8(hideout);
    out.U16(nextMarker);
    out.U16(id);
    out.U8(discovererCount);
    out.Bytes(discoverers.data(), discoverers.size());
    out.U32(expiry);
    out.U16(missionWord);
    out.I16(radius);
    out.U16(targetConvoy);
    out.Bytes(data.data(), data.size());
    out.U16(static_cast<std::uint16_t>(text.size()));
    for (char16_t c : text)
        out.U16(c);
}

void CSeamarker::LoadRecord(CByteReader& in, std::uint32_t version)
{
    SeaObject::Load(in, version);
    kind = in.U8();
    hideout = in.U8();
    nextMarker = in.U16();
    id = in.U16();
    discovererCount = in.U8();
    in.Bytes(discoverers.data(), discoverers.size());
    expiry = in.U32();
    missionWord = in.U16();
    radius = in.I16();
    targetConvoy = in.U16();
    in.Bytes(data.data(), data.size());
    const std::uint16_t length = in.U16();
    in.Require(2 * static_cast<std::size_t>(length));
    text.resize(length);
    for (char16_t& c : text)
        c = in.U16();
    // Cleared so that the next step at sea signals a visible marker of kinds 7 to 10 to the chart
    // again.
    shown = false;
    triggered = false;
}

void CSeamarker::Load(CByteReader& in, std::uint32_t version)
{
    // The record is read once aside, so that a refused one leaves this marker untouched.
    const std::size_t start = in.Offset();
    ReadRecordOrThrow(SeamarkerSourceFile, SeamarkerSection,
                      [&]
                      {
                          CSeamarker probe;
                          probe.LoadRecord(in, version);
                          if (probe.kind > MaxKind || probe.discovererCount > MaxDiscoverers)
                              throw CExeptInfo(SeamarkerSourceFile, SeamarkerSection);
                          in.Seek(start);
                          LoadRecord(in, version);
                      });
}

// Bit 255 lies outside the 16-bit mask, so TickAtSea cannot finish a map whose block has not been
// filled in since.
void CSeamarker::ResetMapBlock()
{
    data.fill(0);
    data[2] = 255;
    data[8] = 255;
    SetDataU16(10, 65535);
}

// Follows the world's chain of used markers; offset 4 holds the nation of a kind-6 marker.
// Counting steps against the table size ends the walk even if the chain runs in a circle.
template <class Each> void CSeamarker::ForEachGuardNeighbour(std::int16_t px, std::int16_t py, Each each)
{
    const std::uint16_t size = World::GetSeamarkerTableSize();
    std::uint32_t steps = 0;
    for (std::uint16_t m = World::GetSeamarkerUsedChain(); CSeamarker* other = World::GetSeamarker(m);
         m = other->nextMarker)
    {
        if (++steps > size)
            break;
        if (other == this || other->kind != 6 || other->DataU32(4) != DataU32(4) ||
            other->discoverers[0] != discoverers[0])
            continue;
        if (std::abs(other->WholeX() - px) <= GuardReach && std::abs(other->WholeY() - py) <= GuardReach)
            each(*other);
    }
}

// The data block is cleared here, so a map or report block can be filled in only afterwards. The
// discoverers are kept, and for kind 6 they must be entered before the call, because the neighbour
// count compares the first one. A kind above 10 changes nothing.
bool CSeamarker::Init(std::uint8_t newKind, std::int16_t px, std::int16_t py, std::uint32_t expiresAt)
{
    if (newKind > MaxKind)
        return false;
    if (newKind == 0)
    {
        Reset();
        return false;
    }
    kind = newKind;
    // Only the whole part is replaced: with px 100 a raw x of 0x00058000 becomes 0x00648000.
    x = FixedPoint16::FromRaw(static_cast<std::int32_t>(static_cast<std::uint32_t>(px) << 16 | (x.Raw() & 0xFFFF)));
    y = FixedPoint16::FromRaw(static_cast<std::int32_t>(static_cast<std::uint32_t>(py) << 16 | (y.Raw() & 0xFFFF)));
    expiry = expiresAt;
    data.fill(0);
    const GameTime now = World::GetGameTime();
    switch (kind)
    {
    case 1:
        data[0] = hideout;
        break;
    case 2:
        ResetMapBlock();
        radius = 40;
        break;
    case 5:
        ResetMapBlock();
        SetDataU32(4, SimRandom::GetWorld().Next());
        radius = 50;
        break;
    case 6:
    {
        radius = 400;
        // The low two bits of the expiry pick the nation: an expiry of 4102 gives 2.
        SetDataU32(4, expiresAt & 3);
        SetDataU32(8, now + ((now & 3) + 4) * 256);
        std::uint32_t neighbours = 0;
        // Counted once, at placement; markers already standing keep their own count. TickAtSea
        // needs more than 2, so three matching neighbours must stand here already.
        ForEachGuardNeighbour(px, py, [&](CSeamarker&) { ++neighbours; });
        SetDataU32(0, neighbours);
        break;
    }
    default:
        break;
    }
    InsertSorted(&g_SeaList);
    if (kind == 1)
        SeamarkerShown.emit(id);
    return true;
}

// The parameter is a report index for kind 1 and a hideout index for kinds 2, 4 and 5. Any other
// kind finds no place, which resets the marker and returns false.
bool CSeamarker::PlaceAtHideout(std::uint8_t newKind, std::uint8_t parameter, std::uint32_t expiresAt)
{
    std::uint16_t px = 0, py = 0;
    bool placed = false;
    if (newKind == 1)
    {
        const CUPReport* report = parameter < World::UPReportCount ? World::GetUPReportRecord(parameter) : nullptr;
        const CKonvoi* convoy = report != nullptr ? World::GetLiveKonvoi(report->konvoi) : nullptr;
        if (convoy != nullptr)
        {
            px = static_cast<std::uint16_t>(convoy->WholeX());
            py = static_cast<std::uint16_t>(convoy->WholeY());
            hideout = parameter;
            placed = true;
        }
    }
    else if (newKind == 2 || newKind == 4 || newKind == 5)
    {
        if (parameter < g_Verstecke.count)
        {
            placed = g_Verstecke.TakePosition(parameter, px, py);
            // Kinds 2 and 4 may stand at a hideout that TakePosition does not yield; kind 5 fails
            // instead.
            if (!placed && newKind != 5)
                placed = g_Verstecke.GetPosition(parameter, px, py);
            hideout = parameter;
        }
        else
        {
            // An index outside the table asks for a free hideout. The world generator is drawn
            // from in this branch alone.
            const std::uint8_t free = g_Verstecke.TakeFree(SimRandom::GetWorld().Next());
            placed = free < g_Verstecke.count && g_Verstecke.GetPosition(free, px, py);
            hideout = free;
        }
    }
    if (!placed)
    {
        Reset();
        return false;
    }
    return Init(newKind, static_cast<std::int16_t>(px), static_cast<std::int16_t>(py), expiresAt);
}

// FindTrigger recognises KnownToAll only as the sole entry, so no trader may be added after it. A
// full list takes nothing more, and a duplicate is stored twice.
void CSeamarker::AddDiscoverer(std::uint8_t trader)
{
    if (discovererCount >= MaxDiscoverers)
        return;
    if (trader == KnownToAll)
    {
        discoverers.fill(0);
        discoverers[0] = KnownToAll;
        discovererCount = 1;
        return;
    }
    discoverers[discovererCount++] = trader;
}

// Kind 1 must stay out of the release, since its hideout field holds a report index. The callers
// here return straight afterwards without touching the marker again.
void CSeamarker::Remove()
{
    if (kind >= 2 && kind <= 4 && hideout < g_Verstecke.count)
    {
        std::uint16_t px = 0, py = 0;
        g_Verstecke.GetPosition(hideout, px, py);
        g_Verstecke.Release(hideout, px, py);
    }
    NotifyWatchers(*this, EVENT_SEAMARKER_REMOVED, id);
    World::RemoveSeamarker(id);
}

SeaObject* CSeamarker::FindTrigger()
{
    // The edge is outside: with radius 40, a convoy 24 and 32 away gives 576 + 1024 = 1600, which
    // does not trigger. A radius of 0 matches nothing.
    const std::int32_t r2 = std::int32_t{radius} * radius;
    auto triggers = [&](SeaObject* o)
    {
        if (!o->IsKonvoi())
            return false;
        const CKonvoi& convoy = static_cast<const CKonvoi&>(*o);
        const std::int32_t ddx = convoy.WholeX() - WholeX(), ddy = convoy.WholeY() - WholeY();
        if (convoy.autoRoute || ddx * ddx + ddy * ddy >= r2)
            return false;
        if (targetConvoy != 65535)
            return convoy.index == targetConvoy;
        if (discoverers[0] == KnownToAll && discovererCount == 1)
            return convoy.kind == CONVOY_PLAYER && (convoy.flags & KONVOI_FLAG_OWNER_CLASS_8) == 0;
        for (std::uint8_t d = 0; d < discovererCount && d < MaxDiscoverers; ++d)
        {
            if (discoverers[d] == convoy.owner)
                return true;
        }
        return false;
    };
    // The first object at the radius or beyond ends the walk. Larger x is searched first, so the
    // convoy found need not be the nearest.
    for (SeaObject* o = nextInList; o && o->WholeX() < WholeX() + radius; o = o->nextInList)
    {
        if (triggers(o))
            return o;
    }
    for (SeaObject* o = prevInList; o && o->prevInList && o->WholeX() > WholeX() - radius; o = o->prevInList)
    {
        if (triggers(o))
            return o;
    }
    return nullptr;
}

// Tests a square instead of a circle, and only convoys of the first discoverer. The reputation
// bound depends on the side: below 21 after the marker in the list, below 1 before it, so a
// reputation of 10 triggers only on the side after.
SeaObject* CSeamarker::FindGuardTrigger()
{
    const std::uint32_t nation = DataU32(4);
    auto triggers = [&](SeaObject* o, std::int32_t below)
    {
        if (!o->IsKonvoi())
            return false;
        const CKonvoi& convoy = static_cast<const CKonvoi&>(*o);
        const CHaendler* owner = World::GetHaendler(convoy.owner);
        return std::abs(convoy.WholeY() - WholeY()) < radius && convoy.owner == discoverers[0] && !convoy.autoRoute &&
               owner != nullptr && owner->GetReputation(nation) < below;
    };
    for (SeaObject* o = nextInList; o && o->WholeX() - WholeX() < radius; o = o->nextInList)
    {
        if (triggers(o, 21))
            return o;
    }
    for (SeaObject* o = prevInList; o && o->prevInList && WholeX() - o->WholeX() < radius; o = o->prevInList)
    {
        if (triggers(o, 1))
            return o;
    }
    return nullptr;
}

// The owner of the map is rewarded, whichever convoy arrived: kind 2 pays money and rank points,
// kind 5 founds a town at the hideout.
void CSeamarker::FinishMap(const CKonvoi& convoy)
{
    const std::uint8_t owner = MapOwner();
    CHaendler* h = World::GetHaendler(owner);
    // A map without a trader to profit has nobody to tell either.
    if (h == nullptr)
        return;
    const std::uint32_t value = MapValue();
    const std::uint16_t convoyIndex = convoy.index;
    const std::int16_t cx = static_cast<std::int16_t>(convoy.WholeX());
    const std::int16_t cy = static_cast<std::int16_t>(convoy.WholeY());
    CNachricht message;
    message.SetConvoySender(convoyIndex);
    if (kind == 2)
    {
        h->money += static_cast<std::int32_t>(value);
        h->BookReward(static_cast<std::int32_t>(value));
    }
    else
    {
        World::FoundTown(owner, hideout);
        h = World::GetHaendler(owner);
    }
    CNachrichtenListe::Get().Remove(owner, DataU16(10));
    GetNetGame().PostMessage(kind == 2 ? 4 : 24, owner, static_cast<std::uint32_t>(static_cast<std::int32_t>(cx)),
                             static_cast<std::uint32_t>(static_cast<std::int32_t>(cy)), convoyIndex);
    message.type = kind == 2 ? 14 : 4;
    if (kind == 2)
        message.SetU32(0, value);
    CNachrichtenListe::Get().Add(owner, message);
    // Integer division makes steps of five ranks: rank 4 gives 3 points, rank 12 gives 3 * (2 + 1)
    // = 9.
    if (kind == 2)
        h->AddRankPoints(FixedPoint16::FromInt(3 * (h->GetRank() / 5 + 1)));
    h->StepCappedCounter();
    if (kind == 2)
        GetNetGame().PostNotification(53, owner, value, 0);
    Remove();
}

void CSeamarker::TickAtSea()
{
    // A marker still acts at the very time of its expiry and goes on the first step after it;
    // 4294967295 is never passed.
    if (expiry < World::GetGameTime())
    {
        Remove();
        return;
    }
    if (kind == 0)
    {
        Unlink();
        Reset();
        return;
    }
    if (ShowsOnChart(kind) && visible != shown)
    {
        shown = visible;
        if (shown)
            SeamarkerShown.emit(id);
        else
            SeamarkerHidden.emit(id);
    }
    if (discovererCount == 0)
        return;
    if (kind == 6)
    {
        if (DataU32(0) <= 2)
            return;
        const SeaObject* found = FindGuardTrigger();
        if (found == nullptr)
            return;
        const auto& convoy = static_cast<const CKonvoi&>(*found);
        triggered = true;
        SetDataU32(12, convoy.index);
        World::SpawnGuardPatrol(static_cast<std::uint8_t>(DataU32(4)), convoy.index);
        // One patrol answers for the whole zone.
        ForEachGuardNeighbour(static_cast<std::int16_t>(WholeX()), static_cast<std::int16_t>(WholeY()),
                              [](CSeamarker& other) { other.expiry = 0; });
        // The neighbours leave on their next step through their expiry of 0. This marker stays
        // until its own expiry, and the zero count keeps it from calling a second patrol.
        SetDataU32(0, 0);
        return;
    }
    if (kind == 1)
        return;
    SeaObject* found = FindTrigger();
    if (found == nullptr)
        return;
    const CKonvoi& convoy = static_cast<const CKonvoi&>(*found);
    triggered = true;
    if (kind == 2 || kind == 5)
    {
        // Mask 5 with bit 2 passes, with bit 1 the marker stays and waits. The & 15 keeps the
        // shift in range, and bits from 16 up are then refused.
        if ((MapMask() >> (MapBit() & 15) & 1) == 0 || MapBit() >= 16)
            return;
        FinishMap(convoy);
        return;
    }
    if (IsMissionTrigger(kind))
    {
        // Comes before Remove, so watchers hear of the arrival before the removal.
        NotifyWatchers(*this, EVENT_SEAMARKER_TRIGGER, id, convoy.index);
        Remove();
    }
}
