// The shipyard's sale and repair in the in-game controller, and the panel pair of convoys and ships that they and
// the conversation's convoy choice show. Every list is taken from the world anew in each frame, so that a convoy
// or ship the world removed leaves it; the slots only issue commands.
#include "CInGameController.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "CommandRecord.h"
#include "CommandType.h"
#include "Drawable.h"
#include "Haendler.h"
#include "InGameFunctions.h"
#include "Konvoi.h"
#include "LibraryGlobals.h"
#include "NetGame.h"
#include "PanelPairController.h"
#include "Schiff.h"
#include "Stadt.h"
#include "TemplateZentraleScreen.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "WerftSchiffReparaturScreen.h"
#include "WerftSchiffVerkaufenScreen.h"
#include "World.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace
{
// RegisterDialog on opening and UnregisterDialog on closing must be given the same name, so both
// take it from this constant.
constexpr const char* kSaleDialog = "OpenWerftSchiffVerkaufen";
constexpr const char* kRepairDialog = "OpenWerftSchiffReparatur";
// Indexed by ship type, as is the crew table below: a ship of type 0 shows "(8)" cannons and "(4)"
// sailors. ShipPanelEntry tests the type against the size of this table only, so the two tables
// must keep the same length.
constexpr std::array<std::int32_t, 12> kYardCannons = {8, 14, 16, 20, 16, 28, 36, 40, 46, 50, 10, 40};
constexpr std::array<std::int32_t, 12> kYardMinCrew = {4, 6, 6, 8, 8, 10, 10, 10, 12, 14, 6, 10};

// The number is printed into a narrow buffer and each char is then widened on its own, so the
// format may hold only plain ASCII and must take exactly one int. The longest result in use,
// "(-2147483648)", is 13 characters and fits; snprintf would cut anything beyond 31.
std::u16string YardNumber(const char* format, std::int32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::uint32_t YardLocalTrader()
{
    return GetNetGame().GetLocalTraderIndex();
}

const CHaendler* YardLocalHaendler()
{
    // The index is checked while it still has 32 bits, before the cast to 16. An index outside the
    // trader table gives null, which OnSellShip and the repair list both test for.
    const std::uint32_t trader = YardLocalTrader();
    return trader < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(trader)) : nullptr;
}

// The repair the town asks for a ship alone, as the ship's own request prices it.
std::int32_t YardShipRepairPrice(const CSchiff& ship, std::uint8_t town)
{
    // A ship whose owner the world does not return costs nothing. Otherwise the price depends on
    // the missing hull points and on the owner's standing in the town: with maxHull 1000 and hull
    // 750, the town is asked for the price of 250 points.
    const CHaendler* owner = World::GetHaendler(ship.owner);
    if (owner == nullptr)
        return 0;
    return CStadt::RepairPrice(static_cast<std::int64_t>(ship.maxHull) - ship.hull,
                               owner->GetReputationLevelInTown(town));
}
// The chosen entry of the panel pair, to choose it again after the list changed: the first when it is gone or
// nothing was chosen.
struct SPanelChoice
{
    // Remembers the choice by its number and kind, because an index means nothing once entries
    // were added, removed or sorted. It must be built before the list is touched. With nothing
    // chosen, index is negative and value and ship stay 0 and false.
    explicit SPanelChoice(const PanelPairController& pair)
        : index(pair.GetCurrentIndex()), value(index >= 0 ? pair.GetEntryValue(index) : 0),
          ship(index >= 0 && pair.IsShipEntry(index))
    {
    }
    void Restore(PanelPairController& pair) const
    {
        if (pair.GetEntryCount() == 0 || StillChosen(pair))
            return;
        // A ship and a convoy can carry the same number, so the stored kind decides which lookup
        // is used: SelectById for ships, SelectByKey for convoys.
        const bool found = index >= 0 && (ship ? pair.SelectById(value) : pair.SelectByKey(value));
        if (!found)
            pair.SelectIndex(0);
    }
    // Nothing to choose again: the side menu is not told a second time.
    bool StillChosen(const PanelPairController& pair) const
    {
        // Number and kind must both match. Comparing the number alone would take convoy 5 for ship
        // 5.
        const std::int32_t now = pair.GetCurrentIndex();
        return index >= 0 && now >= 0 && pair.GetEntryValue(now) == value && pair.IsShipEntry(now) == ship;
    }
    // The order of these fields matters: members are initialised in the order of their
    // declaration, and value and ship are both worked out from index.
    std::int32_t index;
    std::int32_t value;
    bool ship;
};
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The panel pair

void CInGameController::CreatePanelPair(ScreenController& screen)
{
    // The old pair is destroyed before the new one is built; the assignment alone would construct
    // the new pair while the old one still existed. There is a single pair for the sale, the
    // repair and the convoy choice, so whoever opens last owns it, and the refresh methods check
    // the owner before touching it.
    m_panelPair.reset();
    m_panelPair = std::make_unique<PanelPairController>(&screen);
}

void CInGameController::DeletePanelPair()
{
    m_panelPair.reset();
}

bool CInGameController::ShipPanelEntry(std::uint16_t ship, PanelEntry& entry)
{
    // The entry is left untouched and false comes back when the ship is no longer alive, so a
    // caller may add the entry only on true.
    const CSchiff* s = World::GetLiveSchiff(ship);
    if (s == nullptr)
        return false;
    entry = PanelEntry{};
    entry.kind = PanelPairController::Kind0;
    entry.id = ship;
    FormatShipTypeNameChecked(entry.name, s->type);
    // Types from 12 upwards have no row in the two tables; they show "(0)" in both places, and
    // nothing is read past the end.
    const bool known = s->type < kYardCannons.size();
    entry.cannonsText = YardNumber("(%d)", known ? kYardCannons[s->type] : 0);
    entry.sailorsText = YardNumber("(%d)", known ? kYardMinCrew[s->type] : 0);
    entry.shipType = s->type;
    entry.condition = GetPercentOfMaximum(s);
    return true;
}

bool CInGameController::ConvoyPanelEntry(std::uint16_t convoy, PanelEntry& entry) const
{
    const CKonvoi* c = World::GetLiveKonvoi(convoy);
    if (c == nullptr)
        return false;
    // The convoy is pictured by its first ship. That ship can be missing even though the convoy
    // lives, and the type is then 255, the same value the repair page starts from.
    const CSchiff* lead = World::GetLiveSchiff(c->firstShip);
    entry = PanelEntry{};
    entry.kind = PanelPairController::Kind1;
    entry.id = convoy;
    entry.name = GetConvoyNameEntry(convoy, 0).name;
    entry.shipCountText = YardNumber("%d", c->shipCount);
    entry.sailorsText = YardNumber("%d", c->crew);
    entry.cannonsText = YardNumber("%d", c->weapons[5]);
    entry.shipType = lead != nullptr ? lead->type : 255;
    entry.condition = GetConvoyStatusByte(c);
    entry.extra = c->captain;
    return true;
}

void CInGameController::MergeShipEntries(std::vector<std::uint16_t> ships)
{
    if (!m_panelPair)
        return;
    // Brings the ship entries in line with the wanted list by difference instead of rebuilding
    // them: with 3 and 7 listed and 7 and 9 wanted, 3 is removed, 9 is added and 7 keeps its
    // entry. Convoy entries are not touched. The list comes by value because it is filtered and
    // sorted here.
    PanelPairController& pair = *m_panelPair;
    const SPanelChoice chosen(pair);
    // Only what the world still holds is listed.
    std::erase_if(ships, [](std::uint16_t s) { return World::GetLiveSchiff(s) == nullptr; });
    // The numbers are copied out first, so that the removals below go by ship number and not by an
    // index into a list that is shrinking.
    std::vector<std::uint16_t> listed;
    for (std::int32_t i = 0; i < pair.GetEntryCount(); ++i)
        if (pair.IsShipEntry(i))
            listed.push_back(static_cast<std::uint16_t>(pair.GetEntryValue(i)));
    // Sorting is needed twice over: unique drops only neighbouring duplicates, and binary_search
    // works only on sorted ranges. Duplicates do arrive when a ship chain loops, since the walks
    // that fill the list stop only after a number of steps.
    std::sort(ships.begin(), ships.end());
    ships.erase(std::unique(ships.begin(), ships.end()), ships.end());
    std::sort(listed.begin(), listed.end());
    bool changed = false;
    for (std::uint16_t value : listed)
        if (!std::binary_search(ships.begin(), ships.end(), value))
        {
            pair.RemoveKind0Entry(value);
            changed = true;
        }
    for (std::uint16_t value : ships)
        if (!std::binary_search(listed.begin(), listed.end(), value))
        {
            PanelEntry e;
            if (ShipPanelEntry(value, e))
                pair.AddKind0Entry(e.id, e.name, e.cannonsText, e.sailorsText, e.shipType, e.condition);
            changed = true;
        }
    // The selection is touched only if an entry came or went. A pass that finds the same ships
    // leaves the player's choice alone.
    if (changed)
        chosen.Restore(pair);
}

void CInGameController::MergeConvoyEntries(std::vector<std::uint16_t> convoys)
{
    if (!m_panelPair)
        return;
    PanelPairController& pair = *m_panelPair;
    // Same procedure as MergeShipEntries, applied to the convoy entries, with one addition at the
    // end: the chosen convoy's texts are brought up to date.
    const SPanelChoice chosen(pair);
    std::erase_if(convoys, [](std::uint16_t c) { return World::GetLiveKonvoi(c) == nullptr; });
    std::vector<std::uint16_t> listed;
    for (std::int32_t i = 0; i < pair.GetEntryCount(); ++i)
        if (pair.IsKind1Entry(i))
            listed.push_back(static_cast<std::uint16_t>(pair.GetEntryValue(i)));
    std::sort(convoys.begin(), convoys.end());
    convoys.erase(std::unique(convoys.begin(), convoys.end()), convoys.end());
    std::sort(listed.begin(), listed.end());
    bool changed = false;
    for (std::uint16_t value : listed)
        if (!std::binary_search(convoys.begin(), convoys.end(), value))
        {
            pair.RemoveKind1Entry(value);
            changed = true;
        }
    for (std::uint16_t value : convoys)
        if (!std::binary_search(listed.begin(), listed.end(), value))
        {
            PanelEntry e;
            if (ConvoyPanelEntry(value, e))
                pair.AddKind1Entry(e.id, e.name, e.shipCountText, e.sailorsText, e.cannonsText, e.shipType,
                                   e.condition, e.extra);
            changed = true;
        }
    PanelEntry fresh;
    // The convoy chosen on entry is rewritten with present values on every call, even if no entry
    // came or went, so its crew, ship count and condition follow the world. A chosen ship is
    // skipped here, and so is a convoy the removals above took out, because the lookup then fails.
    if (chosen.index >= 0 && !chosen.ship && pair.SelectByKey(chosen.value) &&
        ConvoyPanelEntry(static_cast<std::uint16_t>(chosen.value), fresh))
        pair.UpdateKind1Entry(fresh.id, fresh.name, fresh.shipCountText, fresh.sailorsText, fresh.cannonsText,
                              fresh.shipType, fresh.condition, fresh.extra);
    if (changed)
        chosen.Restore(pair);
}

void CInGameController::SortPanelEntries()
{
    if (!m_panelPair)
        return;
    PanelPairController& pair = *m_panelPair;
    // Sorting can move the chosen entry to another index. The choice is therefore taken before the
    // sort and looked up again by number and kind after it.
    const SPanelChoice chosen(pair);
    pair.Sort();
    chosen.Restore(pair);
}

void CInGameController::PanelNext()
{
    if (m_panelPair)
        m_panelPair->Next();
}

void CInGameController::PanelPrevious()
{
    if (m_panelPair)
        m_panelPair->Previous();
}

std::int32_t CInGameController::PanelIndex() const
{
    // Without a pair the answer is -1, the same as for no choice, so callers need just one test
    // for a negative index. PanelCount likewise gives 0.
    return m_panelPair ? m_panelPair->GetCurrentIndex() : -1;
}

std::int32_t CInGameController::PanelCount() const
{
    return m_panelPair ? m_panelPair->GetEntryCount() : 0;
}

void CInGameController::PanelSelectIndex(std::int32_t index)
{
    if (m_panelPair)
        m_panelPair->SelectIndex(index);
}

void CInGameController::PanelSelectConvoy(std::uint32_t convoy)
{
    // Looks among the convoys by their number, not by position. The result is dropped; the callers
    // choose entry 0 beforehand, so that a choice has been made even if this convoy is not a
    // candidate.
    if (m_panelPair)
        m_panelPair->SelectByKey(static_cast<std::int32_t>(convoy));
}

bool CInGameController::PanelIsShip(std::int32_t index) const
{
    return m_panelPair && index >= 0 && index < m_panelPair->GetEntryCount() && m_panelPair->IsShipEntry(index);
}

std::uint32_t CInGameController::PanelValue(std::int32_t index) const
{
    // A missing pair or an index outside the list gives 0xFFFF. Otherwise the number is that of a
    // ship or of a convoy, and PanelIsShip must be asked which table it belongs to.
    if (!m_panelPair || index < 0 || index >= m_panelPair->GetEntryCount())
        return 0xFFFF;
    return static_cast<std::uint32_t>(m_panelPair->GetEntryValue(index));
}

// ---------------------------------------------------------------------------------------------------------------
// The sale

void CInGameController::OpenWerftSchiffVerkaufen()
{
    RegisterDialog(kSaleDialog);
    CloseWerftSchiffVerkaufen();
    m_saleScreen = std::make_unique<CWerftSchiffVerkaufenScreen>(1);
    m_saleScreen->Init(m_shipyardCentre ? m_shipyardCentre->GetScreen() : nullptr);
    m_saleScreen->SellClicked.connect(SigC::slot(*this, &CInGameController::OnSellShip));
    m_saleScreen->NextClicked.connect(SigC::slot(*this, &CInGameController::OnSaleNext));
    m_saleScreen->PreviousClicked.connect(SigC::slot(*this, &CInGameController::OnSalePrevious));
    if (m_shipyardCentre)
        m_shipyardCentre->AttachSubScreen(*m_saleScreen);
    CreatePanelPair(*m_saleScreen);
    // The page must be initialised before this point, since the panels are placed at its list
    // anchor.
    m_panelPair->SetPosition(m_saleScreen->GetListAnchor());
    // No ship has been shown yet on this page; ShowSalePicture compares against this number to
    // skip needless redraws.
    m_lastSaleShip = 0xFFFF;
    // Opening takes two passes. The first fills the list, so that there is an entry to choose. The
    // second is forced, because the first may already have recorded the same ship as shown, and
    // picture and price would then be skipped.
    RefreshWerftSchiffVerkaufen(false);
    if (PanelCount() > 0)
        PanelSelectIndex(0);
    RefreshWerftSchiffVerkaufen(true);
}

void CInGameController::CloseWerftSchiffVerkaufen()
{
    if (!m_saleScreen)
        return;
    UnregisterDialog(kSaleDialog);
    // The panels live in the page's tree: they go before it.
    DeletePanelPair();
    RetireScreen(m_saleScreen);
}

void CInGameController::RefreshWerftSchiffVerkaufen(bool force)
{
    // The pair may by now belong to the repair page or to the convoy choice. Without the owner
    // test, this refresh would put the convoy's ships into the other page's list.
    if (!m_saleScreen || !m_panelPair || m_panelPair->GetOwner() != m_saleScreen.get())
        return;
    std::vector<std::uint16_t> ships;
    if (const CKonvoi* convoy = World::GetLiveKonvoi(GetPlayerConvoy()))
    {
        std::uint16_t s = convoy->firstShip;
        // The chain ends at the first number without a living ship. The step limit ends the walk
        // even if a ship links back to an earlier one; the repeats collected by then are dropped
        // in MergeShipEntries.
        for (std::uint32_t steps = 0; steps <= World::GetSchiffTableSize(); ++steps)
        {
            const CSchiff* ship = World::GetLiveSchiff(s);
            if (ship == nullptr)
                break;
            ships.push_back(s);
            s = ship->next;
        }
        // A convoy's last ship is not for sale.
        if (ships.size() <= 1)
            ships.clear();
    }
    // The order counts: the arrows depend on the index the choice has after sorting, and the
    // picture on the ship then chosen.
    MergeShipEntries(ships);
    SortPanelEntries();
    SetSaleButtons();
    ShowSalePicture(force);
}

void CInGameController::SetSaleButtons()
{
    if (!m_saleScreen)
        return;
    const std::int32_t count = PanelCount();
    m_saleScreen->SetSellEnabled(count > 0);
    if (count == 0)
    {
        m_saleScreen->ShowShip(false);
        m_saleScreen->SetLeftEnabled(false);
        m_saleScreen->SetRightEnabled(false);
        return;
    }
    m_saleScreen->ShowShip(true);
    // The arrows stop at the ends of the list. With three ships, index 0 allows only right, index
    // 1 both and index 2 only left; with a single ship both are off.
    m_saleScreen->SetLeftEnabled(PanelIndex() != 0);
    m_saleScreen->SetRightEnabled(PanelIndex() != count - 1);
}

void CInGameController::ShowSalePicture(bool force)
{
    const std::int32_t chosen = PanelIndex();
    if (!m_saleScreen || chosen < 0)
        return;
    const auto ship = static_cast<std::uint16_t>(PanelValue(chosen));
    const CSchiff* s = World::GetLiveSchiff(ship);
    const CStadt* town =
        m_currentTown < World::GetTownCount() ? World::GetStadt(static_cast<std::uint8_t>(m_currentTown)) : nullptr;
    // Picture and price are worked out only when another ship is chosen or the caller forces it,
    // since the refresh asks again and again for the same ship.
    if (s == nullptr || (!force && ship == m_lastSaleShip))
        return;
    m_lastSaleShip = ship;
    m_saleScreen->SetShipType(s->type);
    if (!force)
        m_saleScreen->ClearShip();
    // 0xFFFFFFFF stands for no price, whether the town is missing or the town itself answers so.
    // OnSellShip refuses to sell at that value.
    const std::uint32_t price = town ? town->GetShipSalePrice(ship, YardLocalTrader() & 0xFFFF) : 0xFFFFFFFFu;
    m_saleScreen->SetPriceText(YardNumber("%d", static_cast<std::int32_t>(price)));
}

void CInGameController::OnSaleNext()
{
    PanelNext();
    SetSaleButtons();
    // Not forced: if the step left the same ship chosen, the picture stays as it is.
    ShowSalePicture(false);
}

void CInGameController::OnSalePrevious()
{
    PanelPrevious();
    SetSaleButtons();
    ShowSalePicture(false);
}

void CInGameController::OnSellShip()
{
    const std::int32_t chosen = PanelIndex();
    const CHaendler* trader = YardLocalHaendler();
    const CStadt* town =
        m_currentTown < World::GetTownCount() ? World::GetStadt(static_cast<std::uint8_t>(m_currentTown)) : nullptr;
    // Trader, town, choice and ship are all looked up again at the click, because the world may
    // have changed since the list was last filled.
    if (chosen < 0 || trader == nullptr || town == nullptr)
        return;
    const auto ship = static_cast<std::uint16_t>(PanelValue(chosen));
    if (World::GetLiveSchiff(ship) == nullptr)
        return;
    const std::uint32_t price = town->GetShipSalePrice(ship, static_cast<std::uint16_t>(trader->ownIndex));
    if (price == 0xFFFFFFFFu)
        return;
    // This only sends the command with the price just asked for; it does not take the ship out of
    // the list. The choice steps back first, and the forced refresh at the end then rebuilds list,
    // buttons and price from the world as it stands.
    trader->IssueSellShip(m_currentTown, ship, static_cast<std::int32_t>(price));
    PanelPrevious();
    SetSaleButtons();
    ShowSalePicture(false);
    RefreshWerftSchiffVerkaufen(true);
}

// ---------------------------------------------------------------------------------------------------------------
// The repair

void CInGameController::OpenWerftSchiffReparatur()
{
    RegisterDialog(kRepairDialog);
    CloseWerftSchiffReparatur();
    m_repairScreen = std::make_unique<CWerftSchiffReparaturScreen>(1);
    m_repairScreen->Init(m_shipyardCentre ? m_shipyardCentre->GetScreen() : nullptr);
    m_repairScreen->RepairClicked.connect(SigC::slot(*this, &CInGameController::OnRepair));
    if (m_shipyardCentre)
        m_shipyardCentre->AttachSubScreen(*m_repairScreen);
    CreatePanelPair(*m_repairScreen);
    m_panelPair->SetPosition(m_repairScreen->GetListAnchor());
    m_lastRepairEntry = 0xFFFF;
    RefreshWerftSchiffReparatur(false);
    // Entry 0 is chosen first as a fallback, then the player's own convoy if there is one. Its
    // lookup may find nothing, for instance when that convoy is not waiting in this town.
    if (PanelCount() > 0)
        PanelSelectIndex(0);
    if (GetPlayerConvoy() != 0xFFFF)
        PanelSelectConvoy(GetPlayerConvoy());
    RefreshWerftSchiffReparatur(true);
}

void CInGameController::CloseWerftSchiffReparatur()
{
    if (!m_repairScreen)
        return;
    UnregisterDialog(kRepairDialog);
    DeletePanelPair();
    RetireScreen(m_repairScreen);
}

void CInGameController::RefreshWerftSchiffReparatur(bool force)
{
    if (!m_repairScreen || !m_panelPair || m_panelPair->GetOwner() != m_repairScreen.get())
        return;
    const CHaendler* trader = YardLocalHaendler();
    std::vector<std::uint16_t> convoys, ships;
    // Without a trader or a valid town both lists stay empty. The merges then clear the panels,
    // and the method leaves at the empty-list test below before the town is needed.
    if (trader != nullptr && m_currentTown < World::GetTownCount())
    {
        const std::uint16_t convoyCount = World::GetKonvoiTableSize();
        std::uint16_t k = trader->firstKonvoi;
        // Follows the owner's chain of convoys to the first number without a living one; the step
        // limit ends a chain that loops. Only convoys waiting in this very town are offered.
        for (std::uint32_t steps = 0; steps <= convoyCount; ++steps)
        {
            const CKonvoi* c = World::GetLiveKonvoi(k);
            if (c == nullptr)
                break;
            if (c->town == m_currentTown && c->state == WARTEND)
                convoys.push_back(k);
            k = c->nextOfOwner;
        }
        const std::uint16_t shipCount = World::GetSchiffTableSize();
        std::uint16_t s = trader->firstShip;
        for (std::uint32_t steps = 0; steps <= shipCount; ++steps)
        {
            const CSchiff* ship = World::GetLiveSchiff(s);
            if (ship == nullptr)
                break;
            // Only ships sailing without a living convoy are listed one by one. Those in a convoy
            // are repaired through the convoy's entry and would otherwise be offered twice.
            if (ship->town == m_currentTown && World::GetLiveKonvoi(ship->convoy) == nullptr && ship->state == 0)
                ships.push_back(s);
            s = ship->nextOfOwner;
        }
    }
    MergeShipEntries(ships);
    MergeConvoyEntries(convoys);
    SortPanelEntries();

    const std::int32_t count = PanelCount();
    // Switched on first and off again below for an empty list or a whole hull, so a button
    // disabled in an earlier pass comes back when a damaged entry is chosen.
    m_repairScreen->SetRepairEnabled(true);
    if (count == 0)
    {
        m_repairScreen->ShowShip(false);
        m_repairScreen->SetRepairEnabled(false);
        return;
    }
    m_repairScreen->ShowShip(true);
    const std::int32_t chosen = PanelIndex();
    if (chosen < 0)
        return;
    const std::uint32_t value = PanelValue(chosen);
    const bool ship = PanelIsShip(chosen);
    // The index is within range here: entries exist only if the town passed the test above, since
    // the merges remove everything otherwise.
    const CStadt* town = World::GetStadt(static_cast<std::uint8_t>(m_currentTown));
    // For a lone ship the days stay 0, because only the price is worked out. A convoy has both
    // filled in by the town's GetRepairCost.
    std::int32_t cost = 0, days = 0;
    std::int32_t hull = 100;
    std::uint8_t type = 255;
    if (ship)
    {
        const CSchiff* s = World::GetLiveSchiff(static_cast<std::uint16_t>(value));
        if (s == nullptr)
            return;
        cost = YardShipRepairPrice(*s, static_cast<std::uint8_t>(m_currentTown));
        hull = GetPercentOfMaximum(s);
        type = s->type;
    }
    else
    {
        const CKonvoi* c = World::GetLiveKonvoi(static_cast<std::uint16_t>(value));
        if (c == nullptr)
            return;
        town->GetRepairCost(cost, days, static_cast<std::uint16_t>(value), true);
        hull = c->condition;
        if (const CSchiff* lead = World::GetLiveSchiff(c->firstShip))
            type = lead->type;
    }
    std::u16string text;
    FormatCostHighlighted(text, cost, days);
    // The kind is joined to the number so that ship 5 and convoy 5 count as different entries;
    // comparing numbers alone would keep the old picture when changing between them.
    const std::uint32_t entry = value | (ship ? ShipKey : ConvoyKey);
    if (force || entry != m_lastRepairEntry)
    {
        m_lastRepairEntry = entry;
        m_repairScreen->SetShipType(type);
        if (!force)
            m_repairScreen->ClearShip();
    }
    // Unlike the picture, the text is set on every pass, so the cost follows the world while the
    // same entry stays chosen. At 99 percent the cost is shown; from 100 on the good-repair text
    // takes its place and the button goes off.
    if (hull < 100)
        m_repairScreen->SetPriceText(text);
    else
    {
        m_repairScreen->SetPriceText(NK2dLib::g_pApplication ? NK2dLib::g_pApplication->GetString(NTextIds::ShipyardInGoodRepair)
                                                            : std::u16string());
        m_repairScreen->SetRepairEnabled(false);
    }
}

void CInGameController::OnRepair()
{
    const std::int32_t chosen = PanelIndex();
    if (chosen < 0)
        return;
    const std::uint32_t value = PanelValue(chosen);
    // A lone ship sends its own request. A convoy goes through the general town command below,
    // with its number as the argument.
    if (PanelIsShip(chosen))
    {
        if (const CSchiff* s = World::GetLiveSchiff(static_cast<std::uint16_t>(value)))
            s->RequestRepair(static_cast<std::uint16_t>(value));
        return;
    }
    if (World::GetLiveKonvoi(static_cast<std::uint16_t>(value)) == nullptr)
        return;
    CommandRecord command;
    // Reset comes before the assignments, so that fields not set here do not go out with chance
    // contents.
    command.Reset();
    command.type = CmdConvoyTownAction;
    command.a1 = value;
    command.a2 = 0;
    IssueCommand(command);
}
