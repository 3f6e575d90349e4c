/*
 * Keeps a list of ship entries in a side menu, each a drawable created under the screen and paired
 * with its ship number. Adding or removing an entry sorts the list by a rank taken from the ship's
 * live world record, then places the drawables in that order. The type passed in by the caller
 * affects only what the entry displays, not where it stands. A click on an entry is passed on as
 * shipClicked with the ship number.
 */
#include "SidemenuSchiffslisteScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "DrawableFactory.h"
#include "LibraryGlobals.h"
#include "Schiff.h"
#include "SchiffListeSchiff.h"
#include "World.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace NK2dLib;

namespace
{
// The list's own order of the ship types, the higher first: 13, 9, 8, 11, 7, 6, 5, 10, 4, 3, 2, 1, 0, 12.
constexpr std::int32_t kTypeRanks[14] = {1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 6, 10, 0, 13};
constexpr std::int32_t kStartX = 10;
constexpr std::int32_t kStartY = 10;
constexpr std::int32_t kColumnGap = 3;
constexpr std::int32_t kRowGap = 1;

// A ship the world no longer holds goes below every type.
std::int32_t RankOf(std::uint32_t ship)
{
    // The range test comes before the cast, which would otherwise turn 0x10005 into ship 5.
    const CSchiff* record = ship <= 0xFFFF ? World::GetLiveSchiff(static_cast<std::uint16_t>(ship)) : nullptr;
    // A type beyond the table also gets -1, which lies below the lowest rank, the 0 of type 12.
    if (!record || record->type >= std::size(kTypeRanks))
        return -1;
    return kTypeRanks[record->type];
}
} // namespace

void CSidemenuSchiffslisteScreen::Init(CDrawable* parent)
{
    LoadScreen(parent, "scripts/Sidemenu_Schiffsliste_800x600.screen");
}

void CSidemenuSchiffslisteScreen::Close()
{
    // The entries hold plain pointers to drawables under the screen, so they are dropped before
    // the base class closes it.
    m_entries.clear();
    ScreenController::Close();
}

void CSidemenuSchiffslisteScreen::AddEntry(std::uint32_t ship, std::int32_t type, std::int32_t bar, std::int32_t info,
                                           const std::u16string&)
{
    CDrawable* screen = GetScreen();
    // A ship number is listed once; for one already present the call changes nothing, and new
    // values go through UpdateEntry.
    if (!screen || !g_pDrawableFactory ||
        std::any_of(m_entries.begin(), m_entries.end(), [ship](const SEntry& e) { return e.ship == ship; }))
        return;
    char name[48];
    // The number is padded to two digits: ship 5 gives "SM_SchiffsListe_Schiff_05", ship 123 ends
    // in "_123".
    std::snprintf(name, sizeof name, "SM_SchiffsListe_Schiff_%02d", static_cast<int>(ship));
    auto* entry =
        dynamic_cast<CSchiffListeSchiff*>(g_pDrawableFactory->CreateDrawable("CSchiffListeSchiff", name, screen));
    if (!entry)
        return;
    m_entries.push_back({entry, ship});
    entry->SetShip(type);
    entry->SetBarValue(bar);
    entry->SetInfoValue(info);
    entry->Create();
    // Captures the ship number by value, so the click still names the right ship after sorting has
    // moved the entry.
    entry->Clicked.connect([this, ship] { shipClicked.emit(static_cast<std::int32_t>(ship)); });
    Sort();
    Layout();
}

void CSidemenuSchiffslisteScreen::UpdateEntry(std::uint32_t ship, std::int32_t type, std::int32_t bar,
                                              std::int32_t info, const std::u16string&)
{
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [ship](const SEntry& e) { return e.ship == ship; });
    if (found == m_entries.end())
        return;
    // Values are written in place without sorting, so a ship whose rank has changed keeps its
    // position for now.
    found->drawable->SetShip(type);
    found->drawable->SetBarValue(bar);
    found->drawable->SetInfoValue(info);
}

void CSidemenuSchiffslisteScreen::RemoveEntry(std::uint32_t ship)
{
    bool removed = false;
    for (auto it = m_entries.begin(); it != m_entries.end();)
    {
        if (it->ship != ship)
        {
            ++it;
            continue;
        }
        // Destroyed before the erase, which discards the list's pointer to it; erase then returns
        // the next entry to look at.
        it->drawable->Destroy();
        it = m_entries.erase(it);
        removed = true;
    }
    Sort();
    if (removed)
        Layout();
}

std::int32_t CSidemenuSchiffslisteScreen::GetShipIndexAt(std::int32_t position) const
{
    if (position < 0 || position >= GetCount())
        return -1;
    // Positions follow the sorted order, with 0 the highest rank; the result is the ship number,
    // and -1 means no such position.
    return static_cast<std::int32_t>(m_entries[static_cast<std::size_t>(position)].ship);
}

CSchiffListeSchiff* CSidemenuSchiffslisteScreen::GetEntry(std::int32_t position) const
{
    if (position < 0 || position >= GetCount())
        return nullptr;
    return m_entries[static_cast<std::size_t>(position)].drawable;
}

bool CSidemenuSchiffslisteScreen::Contains(std::uint32_t ship) const
{
    // Compares the low 16 bits only, so 0x10005 matches ship 5, while SelectShip, UpdateEntry and
    // RemoveEntry compare the whole number.
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [ship](const SEntry& e) { return (e.ship & 0xFFFF) == (ship & 0xFFFF); });
}

void CSidemenuSchiffslisteScreen::SelectShip(std::uint32_t ship)
{
    for (const SEntry& entry : m_entries)
        if (entry.ship == ship)
            entry.drawable->SetSelected(true);
}

void CSidemenuSchiffslisteScreen::DeselectAll()
{
    for (const SEntry& entry : m_entries)
        entry.drawable->SetSelected(false);
}

// Stable, so that entries of one rank keep the order they were added in, the same in every frame.
void CSidemenuSchiffslisteScreen::Sort()
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const SEntry& a, const SEntry& b) { return RankOf(a.ship) > RankOf(b.ship); });
}

void CSidemenuSchiffslisteScreen::Layout()
{
    const CDrawable* screen = GetScreen();
    if (!screen)
        return;
    const std::int32_t height = std::abs(screen->GetRect().Height());
    std::int32_t x = kStartX;
    std::int32_t y = kStartY;
    for (const SEntry& entry : m_entries)
    {
        const std::int32_t h = std::abs(entry.drawable->GetRect().Height());
        const std::int32_t w = std::abs(entry.drawable->GetRect().Width());
        // An entry must end at height - 1 or above. With a height of 200 and entries 100 wide and
        // 40 high, four stand at y 10, 51, 92 and 133; the fifth would end at 214, so it moves to
        // x 113, y 10.
        if (y + h > height - 1)
        {
            x = kStartX + w + kColumnGap;
            y = kStartY;
        }
        entry.drawable->SetPosition(x, y);
        y += h + kRowGap;
    }
}
