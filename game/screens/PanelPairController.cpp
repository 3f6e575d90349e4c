/*
 * Keeps a list of ship and convoy entries and mirrors its current one on one of two panels. The
 * state that counts is the list and the index m_current, which is -1 for none; the methods change
 * these and then call Refresh, which alone decides what panel to show and fills it. Entries are
 * looked up by kind and id together, so a ship and a convoy may share an id. Adding an entry does
 * not select it.
 */
#include "PanelPairController.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "GKSExceptionIdxOOB.h"
#include "GebaeudeKonvoiAuswahlScreen.h"
#include "GebaeudeSchiffsauswahlScreen.h"
#include "InGameController.h"
#include "ScreenController.h"
#include "SideMenuScreen.h"

#include <array>
#include <utility>

namespace
{
// Indexed by ship type: type 5 has rank 7 and type 10 rank 6. Type 13 has the highest rank and
// sorts first among the ships; type 12 has rank 0 and sorts last.
constexpr std::array<std::uint8_t, PanelPairController::ShipTypes> kPanelShipRanks = {1, 2,  3, 4,  5, 7, 8,
                                                                                      9, 11, 12, 6, 10, 0, 13};

// Calls Show or Hide only on a real change, so repeated refreshes do not show a visible panel
// again.
void ShowPanel(ScreenController& panel, bool shown)
{
    if (panel.IsVisible() == shown)
        return;
    if (shown)
        panel.Show();
    else
        panel.Hide();
}

// The side menu of the running game selects the ship, -1 none.
void SelectPanelShipInSideMenu(std::int32_t ship)
{
    if (CSideMenuScreen* side = g_pInGameController ? g_pInGameController->GetSideMenu() : nullptr)
        side->SelectShip(ship);
}
} // namespace

// Without an owner the panels are initialised with a null parent. Both start hidden, because
// m_current is -1 until something is selected.
PanelPairController::PanelPairController(ScreenController* owner)
    : m_kind1Panel(std::make_unique<CGebaeudeKonvoiAuswahlScreen>()),
      m_kind0Panel(std::make_unique<CGebaeudeSchiffsauswahlScreen>()), m_owner(owner)
{
    NK2dLib::CDrawable* parent = owner ? owner->GetScreen() : nullptr;
    m_kind1Panel->Init(parent);
    m_kind0Panel->Init(parent);
    // Nothing is current yet.
    ShowPanel(*m_kind1Panel, false);
    ShowPanel(*m_kind0Panel, false);
}

// The panels are closed before they are deleted. Clearing the side menu's selection comes last, as
// it needs neither panels nor entries.
PanelPairController::~PanelPairController()
{
    m_kind1Panel->Close();
    m_kind1Panel.reset();
    m_kind0Panel->Close();
    m_kind0Panel.reset();
    m_entries.clear();
    SelectPanelShipInSideMenu(-1);
}

std::uint8_t PanelPairController::ShipTypeRank(std::uint32_t shipType)
{
    return shipType < kPanelShipRanks.size() ? kPanelShipRanks[shipType] : 0;
}

// Returns the position in the list, or -1. Append keeps kind and id unique, so the first match is
// the only one.
std::int32_t PanelPairController::Find(std::uint32_t kind, std::int32_t id) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->kind == kind && m_entries[i]->id == id)
            return static_cast<std::int32_t>(i);
    return -1;
}

// A duplicate is dropped and the existing entry keeps its data. No refresh is needed: the new
// entry goes to the end, where m_current cannot point yet.
void PanelPairController::Append(PanelEntry entry)
{
    if (Find(entry.kind, entry.id) < 0)
        m_entries.push_back(std::make_unique<PanelEntry>(std::move(entry)));
}

void PanelPairController::AddKind0Entry(std::int32_t id, const std::u16string& name, const std::u16string& cannons,
                                        const std::u16string& sailors, std::uint32_t shipType,
                                        std::int32_t condition)
{
    // The braces fill PanelEntry by position, sailors before cannons, while the parameters come
    // cannons first. Both are strings, so the compiler would not notice a mix-up.
    Append({Kind0, id, name, {}, sailors, cannons, shipType, condition, 0});
}

void PanelPairController::AddKind1Entry(std::int32_t id, const std::u16string& name, const std::u16string& shipCount,
                                        const std::u16string& sailors, const std::u16string& cannons,
                                        std::uint32_t shipType, std::int32_t condition, std::int32_t extra)
{
    Append({Kind1, id, name, shipCount, sailors, cannons, shipType, condition, extra});
}

void PanelPairController::UpdateKind1Entry(std::int32_t id, const std::u16string& name,
                                           const std::u16string& shipCount, const std::u16string& sailors,
                                           const std::u16string& cannons, std::uint32_t shipType,
                                           std::int32_t condition, std::int32_t extra)
{
    // The entry is replaced as a whole at its old position, so the order and m_current stay valid.
    // An unknown id changes nothing.
    const std::int32_t i = Find(Kind1, id);
    if (i < 0)
        return;
    *m_entries[static_cast<std::size_t>(i)] = {Kind1, id, name, shipCount, sailors, cannons, shipType, condition, extra};
    Refresh();
}

void PanelPairController::Remove(std::uint32_t kind, std::int32_t id)
{
    const std::int32_t i = Find(kind, id);
    if (i < 0)
        return;
    // The index is not moved along with its entry: with A, B, C and B current at 1, removing A
    // makes C current. Removing the last entry while it is current leaves none.
    m_entries.erase(m_entries.begin() + i);
    if (m_current >= GetEntryCount())
        m_current = -1;
    Refresh();
}

void PanelPairController::RemoveKind0Entry(std::int32_t id)
{
    Remove(Kind0, id);
}

void PanelPairController::RemoveKind1Entry(std::int32_t id)
{
    Remove(Kind1, id);
}

// The common path of both public selections; the kind decides which of two equal ids is meant.
bool PanelPairController::Select(std::uint32_t kind, std::int32_t id)
{
    const std::int32_t i = Find(kind, id);
    if (i < 0)
        return false;
    m_current = i;
    Refresh();
    return true;
}

bool PanelPairController::SelectById(std::int32_t ship)
{
    return Select(Kind0, ship);
}

bool PanelPairController::SelectByKey(std::int32_t convoy)
{
    return Select(Kind1, convoy);
}

// From none (-1) it moves to the first entry if there is one. At the last entry, or in an empty
// list, it neither moves nor refreshes.
std::int32_t PanelPairController::Next()
{
    if (m_current < GetEntryCount() - 1)
    {
        ++m_current;
        Refresh();
    }
    return m_current;
}

// Stops at 0 and does not go back to none; from -1 it stays at -1.
std::int32_t PanelPairController::Previous()
{
    if (m_current > 0)
    {
        --m_current;
        Refresh();
    }
    return m_current;
}

// In an empty list an index of 0 or more gives a count - 1 of -1, which is again none.
std::int32_t PanelPairController::SelectIndex(std::int32_t index)
{
    if (index < 0)
        m_current = -1;
    else if (index >= GetEntryCount())
        m_current = GetEntryCount() - 1;
    else
        m_current = index;
    Refresh();
    return m_current;
}

// The checked access behind the public getters; the exception carries the count and the offending
// index.
const PanelEntry& PanelPairController::At(std::int32_t index) const
{
    if (index < 0 || index >= GetEntryCount())
        throw CGKSExceptionIdxOOB(GetEntryCount(), index);
    return *m_entries[static_cast<std::size_t>(index)];
}

std::int32_t PanelPairController::GetEntryValue(std::int32_t index) const
{
    return At(index).id;
}

bool PanelPairController::IsShipEntry(std::int32_t index) const
{
    return At(index).kind == Kind0;
}

bool PanelPairController::IsKind1Entry(std::int32_t index) const
{
    return At(index).kind == Kind1;
}

const PanelEntry& PanelPairController::GetEntry(std::int32_t index) const
{
    return At(index);
}

// The hidden panel is moved too, so switching between ship and convoy does not change the place.
void PanelPairController::SetPosition(const NK2dLib::CScreenPoint& point)
{
    m_kind1Panel->MoveTo(point);
    m_kind0Panel->MoveTo(point);
    m_position = point;
}

// Each place from the front takes, of the entries from it on, a ship before a convoy and the higher rank among
// ships, swapping as it compares.
void PanelPairController::Sort()
{
    // Equal entries may change their order: with ships of types 0, 0 and 1 the third swaps with
    // the first, which puts the former first one last. Since m_current stays, the refresh after a
    // swap shows whatever entry now stands at that index.
    bool moved = false;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        for (std::size_t j = i; j < m_entries.size(); ++j)
        {
            const PanelEntry& at = *m_entries[i];
            const PanelEntry& other = *m_entries[j];
            const bool shipFirst = at.kind == Kind1 && other.kind == Kind0;
            const bool higherRank = at.kind == Kind0 && other.kind == Kind0 &&
                                    ShipTypeRank(at.shipType) < ShipTypeRank(other.shipType);
            if (shipFirst || higherRank)
            {
                std::swap(m_entries[i], m_entries[j]);
                moved = true;
            }
        }
    if (moved)
        Refresh();
}

// Hiding does not touch m_current, so showing again brings back the same entry. The hidden state
// is not stored: a later Refresh with a current entry shows its panel again.
void PanelPairController::SetVisible(bool visible)
{
    if (visible)
    {
        Refresh();
        return;
    }
    ShowPanel(*m_kind1Panel, false);
    ShowPanel(*m_kind0Panel, false);
}

// An index outside the list hides both panels. Only a ship changes the side menu's selection; with
// a convoy or no entry it stays as it was.
void PanelPairController::Refresh()
{
    if (m_current < 0 || m_current >= GetEntryCount())
    {
        ShowPanel(*m_kind1Panel, false);
        ShowPanel(*m_kind0Panel, false);
        return;
    }
    const PanelEntry& entry = *m_entries[static_cast<std::size_t>(m_current)];
    if (entry.kind == Kind1)
    {
        ShowPanel(*m_kind1Panel, true);
        ShowPanel(*m_kind0Panel, false);
        m_kind1Panel->SetConvoy(entry.name, entry.shipCountText, entry.sailorsText, entry.cannonsText,
                                entry.shipType, entry.condition, entry.extra);
        return;
    }
    ShowPanel(*m_kind0Panel, true);
    ShowPanel(*m_kind1Panel, false);
    // The ship panel takes the cannons before the sailors, the convoy panel the sailors before the
    // cannons.
    m_kind0Panel->SetShip(entry.name, entry.cannonsText, entry.sailorsText, entry.shipType, entry.condition);
    SelectPanelShipInSideMenu(entry.id);
}
