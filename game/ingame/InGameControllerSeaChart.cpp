// The in-game controller's sea chart: its creation with the world's signals and the ambient signs' timers, the
// markers, signs and route lines it keeps in step with the world, the clicks it turns into convoy commands, and
// the random signs on the open sea.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "BattleTableEntry.h"
#include "CInGameController.h"
#include "CommandRecord.h"
#include "CommandType.h"
#include "GrosseSeekarteScreen.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "LibraryGlobals.h"
#include "Namensregister.h"
#include "NavData.h"
#include "NetGame.h"
#include "Rand.h"
#include "Schiff.h"
#include "SeaWorld.h"
#include "Seamarker.h"
#include "SeekarteStadt.h"
#include "SidemenuMinimapScreen.h"
#include "SituationSounds.h"
#include "Stadt.h"
#include "TextIds.h"
#include "TextTable.h"
#include "TimerEntry.h"
#include "TimerManager.h"
#include "Unwetter.h"
#include "World.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace
{
// Squared distance from a convoy within which a click asks it to search its route again.
constexpr std::int64_t kRecomputeDistanceSquared = 400;
// Passed to SnapToWater when a click on land has to be moved to water; the search for sea markers
// does not use it.
constexpr std::int32_t kSeamarkerSearchRadius = 100;
constexpr std::uint32_t kSignFadeInterval = 30;
// A sign's life is this base plus a random part below the spread, so 20000 to 79999 ms.
constexpr std::uint32_t kSignLifeBase = 20000;
constexpr std::uint32_t kSignLifeSpread = 60000;
constexpr std::uint32_t kRoamingSpread = 2000;
// Upper end of the identifiers asked for when convoys at sea are collected; it is cast to a signed
// 16-bit value there, so it must stay at or below 32767.
constexpr std::uint16_t kSeaObjectRangeEnd = 10000;

// The user words of the chart's own timers; the signs' timers carry their identifier.
constexpr std::uint32_t kChartTimerUser = 0x10000;

// The one source of chance for the chart. Callers that need a non-negative remainder cast the
// result to unsigned before taking the modulo.
std::int32_t ChartRand()
{
    return NWin32::Rand();
}

// The clicks here change no convoy themselves: they fill a command record and hand it to
// IssueCommand. Reset comes first so that fields not set below hold no leftovers; arguments a
// command does not need are passed as 0.
void IssueSeaChartCommand(std::uint32_t type, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3, std::uint32_t a4)
{
    CommandRecord command;
    command.Reset();
    command.type = type;
    command.a1 = a1;
    command.a2 = a2;
    command.a3 = a3;
    command.a4 = a4;
    IssueCommand(command);
}

// Takes the handle by reference and clears it in every case, so a second call on the same handle
// does nothing. Without a timer manager there is nothing to kill, but the handle is still
// forgotten.
void KillChartTimer(NK2dLib::CTimerEntry*& timer)
{
    if (timer && NK2dLib::g_pTimerManager)
        NK2dLib::g_pTimerManager->KillTimer(timer);
    timer = nullptr;
}

// The storm's sign: kind and size by the storm's kind.
void StormSign(const CUnwetter& storm, std::uint32_t& kind, std::int32_t& width, std::int32_t& height)
{
    // The callers halve the size to get the offset that centres the sign on the storm: 128 by 118
    // gives 64 and 59, 98 by 57 gives 49 and 28.
    if (storm.stormKind == CUnwetter::KindStorm)
    {
        kind = CInGameController::SignStorm;
        width = 128;
        height = 118;
    }
    else
    {
        kind = CInGameController::SignCalm;
        width = 98;
        height = 57;
    }
}

// Adding and removing a marker's sign both go through this mapping, as the chart finds a sign by
// its kind and identifier together. Type 10 has no case of its own and takes the default.
std::uint32_t SeamarkerSignKind(std::uint8_t type)
{
    switch (type)
    {
    case 1:
        return CInGameController::SignNamedMarker;
    case 7:
        return CInGameController::SignMarker7;
    case 8:
        return CInGameController::SignMarker8;
    case 9:
        return CInGameController::SignMarker9;
    default:
        return CInGameController::SignOtherMarker;
    }
}

// Group 5 of the name register holds the town names; GetNameCount is asked with the same 5 where
// the markers are made.
std::u16string ChartTownName(std::uint8_t town)
{
    std::u16string name;
    CNamensregister::Get().GetName(5, town, name);
    return name;
}
} // namespace

// Gives 0, 0 for kind 0 or without a chart, and the corner of the chosen sea area if the sign has
// no room in it.
void CInGameController::GetSeaChartScreenPos(std::uint32_t kind, std::int32_t& x, std::int32_t& y)
{
    RandomSeaPointForKind(kind, x, y);
}

// ---------------------------------------------------------------------------------------------------------------
// Creating and closing the chart

void CInGameController::CreateSeaChart()
{
    // An old chart must go first: its connections to the world's signals would otherwise stay, and
    // each handler would run twice for one signal.
    CloseSeaChart();
    m_seaChart = std::make_unique<CGrosseSeekarteScreen>(1);
    m_seaChart->Init(nullptr);
    // A chart made behind an open dialog keeps its input until the register passes from 0 to 1 again.
    m_rememberedMarkers = {0xFFFF, 0xFFFF};
    CGrosseSeekarteScreen& chart = *m_seaChart;
    // These connections sit on the chart's own signals and end with it, so they are not kept. The
    // world's signals below outlive the chart, which is why theirs are stored for CloseSeaChart to
    // disconnect.
    chart.ConnectConvoysClicked(SigC::slot(*this, &CInGameController::OnConvoyMarkerClicked));
    chart.ConnectSeaClicked(SigC::slot(*this, &CInGameController::OnSeaChartAction));
    chart.ConnectTownClicked(SigC::slot(*this, &CInGameController::OnTownMarkerClicked));
    chart.miniSelectionChosen.connect(SigC::slot(*this, &CInGameController::OnSeaChartListPick));
    chart.minimapCentre.connect(SigC::slot(*this, &CInGameController::OnMinimapCentre));
    chart.seaSignAnimationFinished.connect(SigC::slot(*this, &CInGameController::OnSeaSignFinished));
    // The other ships on the chart are heard by their distance from the view's centre.
    chart.viewMoved.connect(SigC::slot(*this, &CInGameController::OnChartViewMoved));
    // The signal tells only of later moves, so the starting view is reported once by hand.
    const NK2dLib::CScreenPoint origin = chart.GetViewOrigin();
    OnChartViewMoved(origin.x, origin.y);

    WorldSignals& world = World::Signals();
    m_chartConnections.push_back(world.stormShown.connect(SigC::slot(*this, &CInGameController::OnStormAdded)));
    m_chartConnections.push_back(world.stormHidden.connect(SigC::slot(*this, &CInGameController::OnStormRemoved)));
    m_chartConnections.push_back(world.stormMoved.connect(SigC::slot(*this, &CInGameController::OnStormMoved)));
    m_chartConnections.push_back(SeamarkerShown.connect(SigC::slot(*this, &CInGameController::OnSeamarkerAdded)));
    m_chartConnections.push_back(SeamarkerHidden.connect(SigC::slot(*this, &CInGameController::OnSeamarkerRemoved)));
    m_chartConnections.push_back(world.homeTownSet.connect(SigC::slot(*this, &CInGameController::OnTownAdded)));
    chart.SendToBack();

    // Three single-shot timers with the user words 0x10000 to 0x10002. Sign records use their
    // 16-bit identifier as user word, so the two ranges cannot meet.
    for (std::size_t i = 0; i < 3; ++i)
        m_chartTimers[i] = StartSignTimer(RandomSignDelay(), false, kChartTimerUser + static_cast<std::uint32_t>(i));
    // A timer of 0 ms is refused: the roaming signs would never start.
    m_chartTimers[3] =
        StartSignTimer(std::max<std::uint32_t>(1, static_cast<std::uint32_t>(ChartRand()) % kRoamingSpread), false,
                       kChartTimerUser + 3);
    // SyncTownMarkers returns at once while this is set, so it has to be 0 before the call at the
    // end.
    m_townsPlaced = 0;
    m_roamingSigns = 0;

    // The storms the old chart was told of tell the new one on their next tick; the markers the world shows on
    // the chart are placed at once, as they tell a chart only when they come into sight.
    World::ResetStormsShown();
    // The used markers form a chain by index. A link outside the table ends the walk, and the step
    // count ends it after one table's length even if the chain should run in a circle.
    const std::uint16_t size = World::GetSeamarkerTableSize();
    std::uint16_t marker = World::GetSeamarkerUsedChain();
    for (std::uint32_t steps = 0; marker < size && steps < size; ++steps)
    {
        const CSeamarker* m = World::GetSeamarker(marker);
        if (!m)
            break;
        // Kind 1 is placed whether it is shown or not, kinds 7 to 10 only while shown; other kinds
        // get no sign here.
        if (m->kind == 1 || (m->shown && m->kind >= 7 && m->kind <= 10))
            AddSeamarkerSign(marker);
        marker = m->nextMarker;
    }
    // The towns are there from the start: the clock stands while the player's convoy lies in a town, so waiting
    // for the next tick would leave the player nothing to sail to.
    SyncTownMarkers();
}

// May be called with no chart open: connections and timers are cleared before the test for the
// chart. The world is disconnected first, so that none of its signals reaches a handler while the
// chart is being taken down.
void CInGameController::CloseSeaChart()
{
    for (SigC::Connection& connection : m_chartConnections)
        connection.disconnect();
    m_chartConnections.clear();
    StopSeaChartTimers();
    m_townsPlaced = 0;
    if (!m_seaChart)
        return;
    // With no chart there is no view centre to measure the other ships' distance from.
    CSituationSoundPlayer::Get().SetChartCentre(std::nullopt);
    m_seaChart->Close();
    m_seaChart.reset();
}

// Takes the view's origin and adds half the visible size to get the centre: origin 1000, 600 with
// 800 by 600 visible gives 1400, 900. Dividing by 2.0 keeps the half pixel of an odd size.
void CInGameController::OnChartViewMoved(std::int32_t x, std::int32_t y)
{
    if (!m_seaChart)
        return;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    m_seaChart->GetVisibleArea(left, top, width, height);
    CSituationSoundPlayer::Get().SetChartCentre(std::pair<double, double>(x + width / 2.0, y + height / 2.0));
}

// Stops the chart's timers and those of each sign record, then drops the records. The records hold
// bare handles, so clearing them without killing the timers would leave the repeating fade timers
// running. The signs on the chart itself are not touched.
void CInGameController::StopSeaChartTimers()
{
    for (NK2dLib::CTimerEntry*& timer : m_chartTimers)
        KillChartTimer(timer);
    for (const std::unique_ptr<SSeaSignRecord>& record : m_signRecords)
    {
        KillChartTimer(record->lifeTimer);
        KillChartTimer(record->fadeTimer);
    }
    m_signRecords.clear();
    m_roamingSigns = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Markers

std::int32_t CInGameController::GetConvoyMarkerState(std::uint16_t convoy) const
{
    // The state is judged from the current convoy's side: 0xFFFF asks about that convoy itself,
    // and a convoy outside its group yields -1.
    const std::uint16_t current = CurrentConvoy();
    const CKonvoi* own = World::GetLiveKonvoi(current);
    const std::uint16_t index = convoy == 0xFFFF ? current : convoy;
    const CKonvoi* other = World::GetLiveKonvoi(index);
    if (!own || !other || !own->IsInGroup(index))
        return -1;
    // Only conditions 0 to 4 have a marker state; a higher one is reported as -1, like a convoy
    // that is not live.
    return other->condition <= 4 ? other->condition : -1;
}

// The convoy is remembered even while no chart is open; only the highlight needs one.
void CInGameController::ShowCurrentConvoy(std::uint16_t convoy)
{
    m_shownConvoy = convoy;
    if (m_seaChart)
        m_seaChart->HighlightConvoyMarker(convoy, GetConvoyMarkerState(convoy));
}

// Places the towns once per chart. The flag is set before the work and reset only when a chart is
// created or closed, so later calls cost nothing.
void CInGameController::SyncTownMarkers()
{
    if (!m_seaChart || m_townsPlaced)
        return;
    m_townsPlaced = 1;
    const std::uint8_t towns = World::GetTownCount();
    // A town whose index lies beyond the register's names is still placed, but its marker is told
    // that it has no name entry.
    const std::uint32_t names = CNamensregister::Get().GetNameCount(5);
    // A marker stands on its town, on the land, not on the anchorage off it where convoys come in.
    for (std::uint8_t t = 0; t < towns; ++t)
        if (const CStadt* town = World::GetStadt(t))
            m_seaChart->AddTownMarker(ChartTownName(t), t, town->GetPositionX(), town->GetPositionY(), 0, 5,
                                      t < names, town->nation);
    // A second pass, because both calls change markers that the first pass must have added
    // already.
    for (std::uint8_t t = 0; t < towns; ++t)
    {
        ApplyTownSituation(t);
        ApplyOwnConvoyCount(t);
    }
}

// Brings size, situation and nation of a town's marker up to date, but only for a town the local
// trader knows; any other keeps the look it was added with.
void CInGameController::ApplyTownSituation(std::uint8_t town)
{
    if (!m_seaChart || town >= World::GetTownCount() || !LocalTraderValid())
        return;
    const CHaendler* trader = World::GetHaendler(static_cast<std::uint16_t>(GetNetGame().GetLocalTraderIndex()));
    const CStadt* t = World::GetStadt(town);
    if (!t || !trader->KnowsTown(town))
        return;
    // The upper bounds belong to the lower class, except the last: 1000 is class 0 and 1001 class
    // 1, 3000 is class 2, 3999 class 3, and 4000 already class 4.
    const std::uint16_t population = t->population;
    const std::int32_t sizeClass = population <= 1000   ? 0
                                   : population <= 2000 ? 1
                                   : population <= 3000 ? 2
                                   : population < 4000  ? 3
                                                        : 4;
    const std::uint32_t flags = t->situation;
    auto bit = [flags](int n) { return (flags & (1u << n)) != 0; };
    std::int32_t situation = -1;
    // The first that holds, in this order.
    constexpr std::pair<int, std::int32_t> kOrder[] = {{5, 0}, {4, 1}, {1, 2}, {2, 3}, {6, 5}, {3, 4}};
    // Several bits may be set at once, but the marker shows one situation. With bits 4 and 2 set,
    // bit 5 fails, bit 4 gives 1, and bit 2 is not looked at any more.
    for (const auto& [n, value] : kOrder)
        if (bit(n))
        {
            situation = value;
            break;
        }
    // Bit 8 takes precedence over bit 7; with neither set there is no second sign.
    const std::int32_t second = bit(8) ? 1 : bit(7) ? 0 : -1;
    // Bit 16 replaces the town's nation by 255, the value OnTownAdded also passes for a new town.
    const std::uint8_t nation = bit(16) ? 255 : t->nation;
    // The update sets the mission marker along with the rest, so its present state is read back
    // and passed on; otherwise a change of situation would switch it off.
    const CSeekarteStadt* marker = m_seaChart->FindTownMarker(town);
    m_seaChart->UpdateTownMarker(town, sizeClass, t->squareLayout, situation, second,
                                 marker && marker->GetMissionMarker(), nation);
}

// Counts afresh on each call by walking the local trader's convoys, so no running number can drift
// from the world.
void CInGameController::ApplyOwnConvoyCount(std::uint8_t town)
{
    if (!m_seaChart || town >= World::GetTownCount() || !LocalTraderValid())
        return;
    const CHaendler* trader = World::GetHaendler(static_cast<std::uint16_t>(GetNetGame().GetLocalTraderIndex()));
    std::int32_t count = 0;
    std::uint16_t convoy = trader->firstKonvoi;
    // The chain ends at the first index with no live convoy. The table's size limits the steps, so
    // a circular chain cannot hang the game.
    for (std::uint32_t steps = 0; steps < World::GetKonvoiTableSize(); ++steps)
    {
        const CKonvoi* k = World::GetLiveKonvoi(convoy);
        if (!k)
            break;
        if (k->town == town)
            ++count;
        convoy = k->nextOfOwner;
    }
    m_seaChart->SetTownMarkerState(town, count);
}

void CInGameController::OnTownSituation(std::uint8_t town)
{
    ApplyTownSituation(town);
}

void CInGameController::OnConvoyAtTown(std::uint32_t town, std::uint32_t)
{
    // The range is tested before the value is narrowed to 8 bits: 259 would otherwise be taken for
    // town 3.
    if (town < World::GetTownCount())
        ApplyOwnConvoyCount(static_cast<std::uint8_t>(town));
}

// Adds one town that appears during the game. It differs from SyncTownMarkers in passing 8 instead
// of 5 and 255 in place of the town's nation.
void CInGameController::OnTownAdded(std::uint8_t town)
{
    const CStadt* t = town < World::GetTownCount() ? World::GetStadt(town) : nullptr;
    if (!m_seaChart || !t)
        return;
    m_seaChart->AddTownMarker(ChartTownName(town), town, t->GetPositionX(), t->GetPositionY(), 0, 8,
                              town < CNamensregister::Get().GetNameCount(5), 255);
}

// Compares the convoys now in sight with the chart's markers, both ways: known ones are updated,
// new ones get a marker, markers without a convoy in sight are removed. The route lines of the
// selection follow at the end.
void CInGameController::SyncConvoyMarkers()
{
    if (!m_seaChart)
        return;
    // The call hands back an array that belongs to this method; the unique_ptr frees it on every
    // way out.
    std::uint16_t* collected = nullptr;
    const std::uint32_t count = CollectSeaObjectIdsInRange(collected, 0, static_cast<std::int16_t>(kSeaObjectRangeEnd));
    const std::unique_ptr<std::uint16_t[]> ids(collected);
    std::vector<std::uint16_t> visible(ids.get(), ids.get() + count);
    // The binary search over this list further down needs it sorted.
    std::sort(visible.begin(), visible.end());

    const std::uint16_t current = CurrentConvoy();
    CSituationSoundPlayer& sounds = CSituationSoundPlayer::Get();
    for (std::uint16_t id : visible)
    {
        const CKonvoi* k = World::GetLiveKonvoi(id);
        if (!k)
            continue;
        const std::int32_t x = k->WholeX();
        const std::int32_t y = k->WholeY();
        const std::int32_t flagKind = GetConvoyFlagKind(id);
        // The chart's own record decides between update and creation, so a convoy does not get a
        // second marker.
        if (m_seaChart->FindConvoyRecord(id))
        {
            m_seaChart->UpdateConvoyMarker(id, k, -1, flagKind);
            // Sounds and minimap positions follow only in mode 0; the marker on the chart is
            // updated in every mode.
            if (m_mode == 0)
            {
                // The player's own convoys are heard through the own-ship sound: reported here, the one the view
                // follows would hold the other ships' channel for itself, always at the centre.
                if (k->owner != GetNetGame().GetLocalTraderIndex())
                    sounds.PlayOtherShipSound(id, x, y);
                if (m_sideMinimap)
                    m_sideMinimap->SetMarkerPosition(id, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
            }
            continue;
        }
        m_seaChart->CreateConvoyMarker(id, k, -1, flagKind);
        // A new marker carries no highlight, so the current convoy's has to be given again when it
        // comes back into sight.
        if (id == current)
            m_seaChart->HighlightConvoyMarker(id, GetConvoyMarkerState(id));
        AddConvoyMarker(id);
    }
    // As with the collected identifiers, the array is this method's to free.
    std::uint16_t* marked = nullptr;
    const std::uint32_t markedCount = m_seaChart->GetConvoyMarkerIds(marked);
    const std::unique_ptr<std::uint16_t[]> markers(marked);
    // A marker may stay listed over several calls while it fades. The controller's
    // RemoveConvoyMarker, the counterpart of AddConvoyMarker above, is therefore skipped once a
    // removal is pending.
    for (std::uint32_t i = 0; i < markedCount; ++i)
        if (!std::binary_search(visible.begin(), visible.end(), markers[i]))
        {
            // A marker of a convoy that is leaving the sea fades out.
            if (!m_seaChart->IsConvoyRemovalPending(markers[i]))
                RemoveConvoyMarker(markers[i]);
            m_seaChart->RemoveConvoyMarker(markers[i], true);
        }

    // Route lines are drawn only while the automatic route flag is off.
    const bool routeLines = !GetAutoRouteFlag();
    // A selection key holds an index in its low 16 bits and its type in a bit above them. Ship
    // keys and other traders' convoys get no line.
    for (std::uint32_t key : m_selection)
        if (routeLines && (key & ConvoyKey) != 0 && IsOwnConvoy(key & 0xFFFF))
            ShowRouteLine(static_cast<std::uint16_t>(key & 0xFFFF));
    // Drops the lines of convoys no longer selected, or every line once the automatic route flag
    // is on.
    for (std::int32_t i = 0; i < m_seaChart->GetRouteMarkerCount(); ++i)
    {
        const std::uint16_t id = m_seaChart->GetRouteMarkerId(i);
        if (!routeLines || !IsConvoySelected(id))
            m_seaChart->QueueRouteRemoval(id);
    }
}

void CInGameController::ShowRouteLine(std::uint16_t convoy)
{
    const CKonvoi* k = World::GetLiveKonvoi(convoy);
    if (!m_seaChart || !k)
        return;
    // Looks for an existing line first, so that a convoy selected over many calls has its one line
    // updated instead of a new one added each time.
    bool shown = false;
    for (std::int32_t i = 0; i < m_seaChart->GetRouteMarkerCount() && !shown; ++i)
        shown = m_seaChart->GetRouteMarkerId(i) == convoy;
    if (shown)
        m_seaChart->UpdateRouteMarker(convoy, k->route);
    else
        m_seaChart->AddRouteMarker(convoy, k->route);
}

// Returns -1 for a convoy outside the current convoy's group. Nations above 4 share the last flag:
// 2 stays 2, 7 becomes 4.
std::int32_t CInGameController::GetConvoyFlagKind(std::uint16_t convoy) const
{
    const CKonvoi* own = World::GetLiveKonvoi(CurrentConvoy());
    const CKonvoi* other = World::GetLiveKonvoi(convoy);
    if (!own || !other || !own->IsInGroup(convoy))
        return -1;
    return std::min<std::int32_t>(other->GetNation(), 4);
}

// ---------------------------------------------------------------------------------------------------------------
// Clicks

void CInGameController::OnSeaChartAction(std::int32_t x, std::int32_t y, std::uint32_t flags)
{
    // Kept as the game has it: while the clock stands (a paused game) no click sets a course.
    if ((flags & 2) != 0 && World::GetGameTime() != m_lastGameTime)
        OnSeaChartClick(x, y, 2);
}

// Bit 1 clears the current town and closes its menu, bit 2 sends the selected convoys to the
// point; with both set, both happen in that order. The coordinates are world positions, not cells.
void CInGameController::OnSeaChartClick(std::int32_t x, std::int32_t y, std::uint32_t flags)
{
    if ((flags & 1) != 0)
    {
        m_currentTown = NoTown;
        CloseTownInfoMenu();
    }
    if ((flags & 2) == 0 || m_selection.empty())
        return;

    // With the automatic route flag a click on land is moved to water near by; without it the
    // target stays where the click fell and the test for water below turns it down.
    const bool autoRoute = GetAutoRouteFlag();
    CNavData& nav = NSeaWorld::Nav();
    std::int32_t targetX = x;
    std::int32_t targetY = y;
    if (autoRoute && !nav.IsWaterXY(x, y, 0))
    {
        // The nearest water the route search reaches.
        SeaPoint cell{static_cast<std::int16_t>(x / 8), static_cast<std::int16_t>(y / 8)};
        if (nav.SnapToWater(cell, kSeamarkerSearchRadius))
        {
            // Back from a cell to the pixel in its middle, a cell being 8 pixels wide: x = 1003
            // lies in cell 125 and becomes 125 * 8 + 4 = 1004.
            targetX = cell.x * 8 + 4;
            targetY = cell.y * 8 + 4;
        }
    }
    // Tested again on the final target, as the search may have moved it or found nothing.
    const bool water = nav.IsWaterXY(targetX, targetY, 0);

    // Several selected ships can belong to one convoy; this list keeps it from getting the same
    // command more than once.
    std::vector<std::uint16_t> done;
    bool toldNoWay = false;
    // The loop runs over a copy, so a change to the selection while commands are issued cannot
    // invalidate the iteration.
    const std::vector<std::uint32_t> keys = m_selection;
    for (std::uint32_t key : keys)
    {
        std::uint32_t index = key & 0xFFFF;
        // A ship cannot be sent alone: its key is resolved to the convoy it sails in.
        if ((key & ShipKey) != 0)
        {
            const CSchiff* ship = World::GetLiveSchiff(index);
            if (!ship)
                continue;
            index = ship->convoy;
        }
        CKonvoi* convoy = World::GetLiveKonvoi(index);
        const auto id = static_cast<std::uint16_t>(index);
        if (!convoy || std::find(done.begin(), done.end(), id) != done.end())
            continue;
        done.push_back(id);
        // Measured to the click itself, not to the moved target, and in 64 bits so that the
        // squares cannot overflow. An offset of 12 and 16 gives 400 and sets a course; 12 and 15
        // gives 369 and only asks for a new route.
        const std::int64_t dx = convoy->WholeX() - x;
        const std::int64_t dy = convoy->WholeY() - y;
        const bool own = IsOwnConvoy(id);
        if (dx * dx + dy * dy >= kRecomputeDistanceSquared)
        {
            // A course the route search cannot sail would leave the convoy aground short of it.
            const SeaPoint target{static_cast<std::int16_t>(targetX), static_cast<std::int16_t>(targetY)};
            const bool way = nav.HasSeaWay(convoy->WholePosition(), target);
            // One message per click is enough, however many of the player's convoys find no way.
            if (own && !way && !toldNoWay)
            {
                toldNoWay = true;
                AddChatLine(NTextTable::Get(NTextIds::NoCourseThere), 0);
            }
            // A way by sea is needed in either case; the automatic route flag only lifts the
            // demand that the target itself be water. The convoy must be the player's and ready to
            // sail.
            if ((water || autoRoute) && way && own && convoy->CheckReadyToSail())
            {
                IssueSeaChartCommand(CmdConvoySetCourse, id, 255, static_cast<std::uint32_t>(targetX),
                                     static_cast<std::uint32_t>(targetY));
                // A sign's kind stands in the top byte, so the loop steps by 0x01000000 through
                // the kinds 1 to 15.
                if (m_seaChart)
                    for (std::uint32_t kind = 0x01000000u; kind <= 0x0F000000u; kind += 0x01000000u)
                        m_seaChart->RemoveSeaSignsOfKind(kind);
            }
        }
        else if (own)
            IssueSeaChartCommand(CmdConvoyRecomputeRoute, id, 0, 0, 0);
        // Refreshed for each convoy handled, even if it got no command.
        if (m_seaChart)
            m_seaChart->UpdateConvoyMarker(id, convoy, -1, GetConvoyFlagKind(id));
    }
}

// Bit 1 enters the town and wins if both bits are set. Bit 2 sets a course to the town's WholeX
// and WholeY, not to the land position its marker stands on. It calls OnSeaChartClick directly, so
// the standing clock that blocks clicks on the open sea does not block this one.
void CInGameController::OnTownMarkerClicked(std::uint8_t town, std::uint32_t flags)
{
    const CStadt* t = town < World::GetTownCount() ? World::GetStadt(town) : nullptr;
    if (!t)
        return;
    if ((flags & 1) != 0)
        EnterTown(town);
    else if ((flags & 2) != 0)
        OnSeaChartClick(t->WholeX(), t->WholeY(), 2);
}

void CInGameController::OnConvoyMarkerClicked(const std::vector<std::uint16_t>& convoys, std::uint32_t flags)
{
    if (convoys.empty())
        return;
    // Markers can lie on top of each other; only the first convoy of the list counts.
    const std::uint16_t convoy = convoys.front();
    CSituationSoundPlayer::Get().PlayOwnShipSound();
    // A new route is asked for only if the clicked convoy is the current one; for others the click
    // just plays the sound.
    if ((flags & 2) != 0 && convoy == CurrentConvoy() && World::GetLiveKonvoi(convoy))
        IssueSeaChartCommand(CmdConvoyRecomputeRoute, convoy, 0, 0, 0);
}

// Only the convoy matters here; the first argument is ignored.
void CInGameController::OnSeaChartListPick(std::uint32_t, std::uint16_t convoy)
{
    SelectConvoy(convoy);
}

void CInGameController::OnMinimapCentre(std::int32_t x, std::int32_t y)
{
    if (!m_sideMinimap)
        return;
    m_sideMinimap->SetMinimapsDrawMode(1);
    m_sideMinimap->CenterMinimaps(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
}

// ---------------------------------------------------------------------------------------------------------------
// Battle, storm and sea-marker signs

void CInGameController::OnBattleBegun(std::uint32_t battle)
{
    // The range is tested before the index is narrowed to 16 bits, so that a large value cannot
    // wrap round to another battle.
    const BattleTableEntry* entry = battle < 0xFFFF ? World::GetBattle(static_cast<std::uint16_t>(battle)) : nullptr;
    if (!m_seaChart || !entry || !LocalTraderValid())
        return;
    // Only battles in which the local trader is a party get a sign; its tooltip names that
    // trader's own convoy, not the opponent's.
    const std::uint32_t local = GetNetGame().GetLocalTraderIndex();
    std::uint16_t convoy = 0xFFFF;
    if (entry->GetFirstPartyTrader() == local)
        convoy = entry->GetPartyConvoy(0);
    else if (entry->GetSecondPartyTrader() == local)
        convoy = entry->GetPartyConvoy(1);
    else
        return;
    // Added without an offset and then moved to the same place with one. The storm and marker
    // signs are placed in the same two steps.
    m_seaChart->AddSeaSign(SignBattle, battle, entry->WholeX(), entry->WholeY(), 0, 0);
    m_seaChart->MoveSeaSign(SignBattle, battle, entry->WholeX(), entry->WholeY(), 5, 5);
    std::u16string name;
    CNamensregister::Get().FormatName(false, convoy, name);
    m_seaChart->SetSeaSignTooltip(SignBattle, battle, name);
}

// Runs for each battle that ends, including those for which OnBattleBegun placed no sign.
void CInGameController::OnBattleEnded(std::uint32_t battle)
{
    if (m_seaChart)
        m_seaChart->RemoveSeaSign(SignBattle, battle);
}

void CInGameController::OnStormAdded(std::uint16_t storm)
{
    const CUnwetter* s = World::GetUnwetter(storm);
    if (!m_seaChart || !s)
        return;
    std::uint32_t kind = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    StormSign(*s, kind, width, height);
    // The storm's index serves as the sign's identifier within its kind.
    m_seaChart->AddSeaSign(kind, storm, s->WholeX(), s->WholeY(), 0, 0);
    m_seaChart->MoveSeaSign(kind, storm, s->WholeX(), s->WholeY(), width / 2, height / 2);
}

void CInGameController::OnStormRemoved(std::uint16_t storm)
{
    if (!m_seaChart)
        return;
    // While the storm can still be read, its kind tells which sign to remove.
    if (const CUnwetter* s = World::GetUnwetter(storm))
    {
        std::uint32_t kind = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        StormSign(*s, kind, width, height);
        m_seaChart->RemoveSeaSign(kind, storm);
        return;
    }
    // The storm is gone already: its sign is one of the two.
    m_seaChart->RemoveSeaSign(SignStorm, storm);
    m_seaChart->RemoveSeaSign(SignCalm, storm);
}

void CInGameController::OnStormMoved(std::uint16_t storm)
{
    const CUnwetter* s = World::GetUnwetter(storm);
    if (!m_seaChart || !s)
        return;
    std::uint32_t kind = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    StormSign(*s, kind, width, height);
    // The chart finds the sign by kind and index, so the kind worked out here must be the one it
    // was added under.
    m_seaChart->MoveSeaSign(kind, storm, s->WholeX(), s->WholeY(), width / 2, height / 2);
}

void CInGameController::AddSeamarkerSign(std::uint16_t marker)
{
    const CSeamarker* m = marker < World::GetSeamarkerTableSize() ? World::GetSeamarker(marker) : nullptr;
    if (!m_seaChart || !m)
        return;
    const std::uint32_t kind = SeamarkerSignKind(m->kind);
    // The marker's radius gives the offset: a radius of 50 moves the sign by 25 both ways.
    const std::int32_t half = m->radius / 2;
    m_seaChart->AddSeaSign(kind, marker, m->WholeX(), m->WholeY(), 0, 0);
    m_seaChart->MoveSeaSign(kind, marker, m->WholeX(), m->WholeY(), half, half);
    // Only the named kind carries a text of its own to show.
    if (kind == SignNamedMarker)
        m_seaChart->SetSeaSignTooltip(kind, marker, m->text);
}

void CInGameController::OnSeamarkerAdded(std::uint16_t marker)
{
    AddSeamarkerSign(marker);
}

// Works out the kind from the marker if it can still be read. If not, each of the five kinds
// SeamarkerSignKind can return is tried.
void CInGameController::OnSeamarkerRemoved(std::uint16_t marker)
{
    if (!m_seaChart)
        return;
    if (const CSeamarker* m = marker < World::GetSeamarkerTableSize() ? World::GetSeamarker(marker) : nullptr)
    {
        m_seaChart->RemoveSeaSign(SeamarkerSignKind(m->kind), marker);
        return;
    }
    for (std::uint32_t kind : {SignNamedMarker, SignMarker7, SignMarker8, SignMarker9, SignOtherMarker})
        m_seaChart->RemoveSeaSign(kind, marker);
}

// ---------------------------------------------------------------------------------------------------------------
// The ambient sea signs

std::uint32_t CInGameController::RandomSignDelay()
{
    // From 10000 to 609999 ms, so ten seconds to a little over ten minutes. The cast to unsigned
    // keeps the remainder from being negative.
    return static_cast<std::uint32_t>(ChartRand()) % 600000 + 10000;
}

// Picks a random spot in one of the open sea areas. On false the coordinates are still set: 0, 0
// without a chart, the area's corner if the sign does not fit.
bool CInGameController::RandomSeaPoint(std::int32_t& x, std::int32_t& y, const SSignExtent& extent) const
{
    x = 0;
    y = 0;
    if (!m_seaChart)
        return false;
    // The area is drawn by its index, not by its size, so a small one comes up about as often as a
    // large one.
    const SSeaRect& area = OpenSeaRects[static_cast<std::size_t>(ChartRand()) % OpenSeaRects.size()];
    const std::int32_t roomX = area.width - std::abs(extent.width);
    const std::int32_t roomY = area.height - std::abs(extent.height);
    x = area.x;
    y = area.y;
    // A sign as wide or as high as the area has no place in it.
    if (roomX <= 0 || roomY <= 0)
        return false;
    // The sign's extent is taken off the range: in an area 500 wide, a sign 100 wide gets an x
    // from area.x to area.x + 399. The test above keeps the divisor from being 0.
    x = area.x + ChartRand() % roomX;
    y = area.y + ChartRand() % roomY;
    return true;
}

void CInGameController::RandomSeaPointForKind(std::uint32_t kind, std::int32_t& x, std::int32_t& y) const
{
    x = 0;
    y = 0;
    if (kind == 0 || !m_seaChart)
        return;
    RandomSeaPoint(x, y, GetSeaSignExtent(kind));
}

// Measured from the chart's template for the kind, so it can be asked before any sign of that kind
// exists. The absolute values allow for a rectangle with its edges swapped.
CInGameController::SSignExtent CInGameController::GetSeaSignExtent(std::uint32_t kind) const
{
    NK2dLib::CScreenRect rect;
    if (m_seaChart)
        m_seaChart->GetSeaSignTemplateRect(kind, rect);
    return {std::abs(rect.Width()), std::abs(rect.Height())};
}

// The controller itself receives the timer, in OnTimer. An interval of 0 is raised to 1, and
// without a manager the result is null, which KillChartTimer accepts.
NK2dLib::CTimerEntry* CInGameController::StartSignTimer(std::uint32_t interval, bool repeating, std::uint32_t user)
{
    if (!NK2dLib::g_pTimerManager)
        return nullptr;
    return NK2dLib::g_pTimerManager->AddTimer(this, std::max<std::uint32_t>(interval, 1), repeating, false, user);
}

// Places a sign that lives for a while and then fades, with a record for its timers. It refuses a
// kind with anything below the top byte, and a new sign once the highest identifier has reached
// the limit.
bool CInGameController::AddSeaSign(std::uint32_t kind, std::int32_t x, std::int32_t y)
{
    if (!m_seaChart || (kind & 0x00FFFFFF) != 0)
        return false;
    // The new identifier is one above the highest in use, not the first gap: with 1 and 3 taken it
    // is 4. With no records it starts at 1.
    std::uint16_t highest = 0;
    for (const std::unique_ptr<SSeaSignRecord>& record : m_signRecords)
        highest = std::max(highest, record->id);
    if (highest >= MaxOccasionalSignId)
        return false;
    auto record = std::make_unique<SSeaSignRecord>();
    record->id = static_cast<std::uint16_t>(highest + 1);
    record->alpha = 255;
    record->fadingIn = 1;
    record->kind = kind;
    record->lifeTimer =
        StartSignTimer(kSignLifeBase + static_cast<std::uint32_t>(ChartRand()) % kSignLifeSpread, false, record->id);
    // The record lives on the heap and only its pointer moves into the list, so this reference
    // stays good after the move.
    SSeaSignRecord& added = *record;
    m_signRecords.push_back(std::move(record));
    m_seaChart->AddSeaSign(kind, added.id, x, y, 0, 0);
    added.fadeTimer = StartSignTimer(kSignFadeInterval, true, added.id);
    return true;
}

// Finds the record by address and destroys it; a reference the caller holds to it must not be used
// afterwards.
void CInGameController::RemoveSignRecord(const SSeaSignRecord* record)
{
    std::erase_if(m_signRecords, [record](const std::unique_ptr<SSeaSignRecord>& r) { return r.get() == record; });
}

void CInGameController::OnSeaSignFinished(std::uint32_t kind, std::uint32_t id)
{
    if (!m_seaChart)
        return;
    // A roaming sign does not end with its animation: it goes to a new random spot and plays
    // again. If no spot is found, it plays again where it is.
    if (kind == SignRoaming)
    {
        const SSignExtent extent = GetSeaSignExtent(kind);
        std::int32_t x = 0;
        std::int32_t y = 0;
        if (RandomSeaPoint(x, y, extent))
            m_seaChart->MoveSeaSign(kind, id, x, y, extent.width / 2, extent.height / 2);
        m_seaChart->PlaySeaSignAnimation(kind, id);
        return;
    }
    // Identifier and kind must both match. A sign without a record is left as it is.
    const auto found =
        std::find_if(m_signRecords.begin(), m_signRecords.end(),
                     [&](const std::unique_ptr<SSeaSignRecord>& r) { return r->id == id && r->kind == kind; });
    if (found == m_signRecords.end())
        return;
    // Both timers are killed while the record still holds their handles; erasing it first would
    // lose them.
    KillChartTimer((*found)->lifeTimer);
    KillChartTimer((*found)->fadeTimer);
    m_seaChart->RemoveSeaSign(kind, id);
    m_signRecords.erase(found);
}

// Tells timers apart by their handle, not their user word: first the chart's own, then the two of
// each sign record.
void CInGameController::OnTimer(NK2dLib::CTimerMessage& message)
{
    NK2dLib::CTimerEntry* timer = message.GetTimer();
    if (!timer)
        return;
    // A timer that has run out is the manager's to free: its handle is forgotten before anything else.
    for (std::size_t i = 0; i < m_chartTimers.size(); ++i)
    {
        if (m_chartTimers[i] != timer)
            continue;
        // Cleared before the handler runs, because the handler stores its next timer in the same
        // slot; clearing afterwards would wipe out the new handle.
        m_chartTimers[i] = nullptr;
        if (i == 2)
            OnOccasionalSignTimer();
        else if (i == 3)
            OnRoamingSignTimer();
        return;
    }
    for (const std::unique_ptr<SSeaSignRecord>& record : m_signRecords)
        if (record->lifeTimer == timer || record->fadeTimer == timer)
        {
            // The handler may erase this record from the list being walked, so the loop must end
            // here.
            OnSignRecordTimer(*record, timer);
            return;
        }
}

void CInGameController::OnOccasionalSignTimer()
{
    // The next timer is started before anything can fail, so a missing spot or a full list of
    // signs does not end the series.
    m_chartTimers[2] = StartSignTimer(RandomSignDelay(), false, kChartTimerUser + 2);
    if (!m_seaChart)
        return;
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (RandomSeaPoint(x, y, GetSeaSignExtent(SignOccasional)))
        AddSeaSign(SignOccasional, x, y);
}

void CInGameController::OnRoamingSignTimer()
{
    // No new timer is started once the limit is reached, which ends the series until a new chart
    // is created.
    if (m_roamingSigns >= MaxRoamingSigns)
        return;
    ++m_roamingSigns;
    m_chartTimers[3] =
        StartSignTimer(static_cast<std::uint32_t>(ChartRand()) % kRoamingSpread, false, kChartTimerUser + 3);
    if (!m_seaChart)
        return;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The count was raised above, so the identifiers run from 0.
    if (RandomSeaPoint(x, y, GetSeaSignExtent(SignRoaming)))
        m_seaChart->AddSeaSign(SignRoaming, m_roamingSigns - 1, x, y, 0, 0);
}

// Serves both timers of a sign: the end of its life starts the fading out, and each fade step
// changes the opacity until the sign is full or gone.
void CInGameController::OnSignRecordTimer(SSeaSignRecord& record, NK2dLib::CTimerEntry* timer)
{
    if (!m_seaChart)
        return;
    if (timer == record.lifeTimer)
    {
        record.lifeTimer = nullptr;
        // A single-shot timer, so the handle is just dropped. The fade timer is started only if
        // none is running, so that two never work on one record.
        if (!record.fadeTimer)
        {
            record.fadingIn = 0;
            record.fadeTimer = StartSignTimer(kSignFadeInterval, true, record.id);
        }
        return;
    }
    // Half the milliseconds the step stands for.
    const auto step = static_cast<std::int32_t>(timer->elapsed / 2);
    // At 30 ms a step changes the opacity by 15, so the way from 255 to 0 takes 17 steps, about
    // half a second. A late timer makes a larger step, which keeps the duration about the same.
    if (record.fadingIn)
    {
        record.alpha = static_cast<std::int16_t>(std::min<std::int32_t>(record.alpha + step, 255));
        if (record.alpha >= 255)
            KillChartTimer(record.fadeTimer);
    }
    else
    {
        record.alpha = static_cast<std::int16_t>(std::max<std::int32_t>(record.alpha - step, 0));
        if (record.alpha <= 0)
        {
            // The sign is removed from the chart before the record that holds its kind and
            // identifier. The return is needed: the record no longer exists, and the colour line
            // below would read it.
            KillChartTimer(record.fadeTimer);
            KillChartTimer(record.lifeTimer);
            m_seaChart->RemoveSeaSign(record.kind, record.id);
            RemoveSignRecord(&record);
            return;
        }
    }
    // The opacity goes into the top byte over white: 120 gives 0x78FFFFFF. The limits above keep
    // it within 0 to 255, so it fits the byte.
    m_seaChart->SetSeaSignColour(record.kind, record.id, static_cast<std::uint32_t>(record.alpha) << 24 | 0x00FFFFFFu);
}
