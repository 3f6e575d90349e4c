/*
 * Keeps a progress bar over each ship of side 1 it was given and moves it with the ship. Init has
 * to come before SetBattle, because AddBar does nothing without the screen the bars are created
 * under. Update then reads each ship's hull record every frame, sets the bar and places it through
 * the caller's projection. An entry whose ship is lost stays in the list with both pointers null
 * until Close empties it.
 */
#include "TownBattleCanonInfoScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "BattleShip.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "LibraryGlobals.h"
#include "HullPercent.h"
#include "KonvoiZustand.h"
#include "Schiff.h"
#include "SeaBattleBase.h"
#include "World.h"

#include <cstdio>

CTownBattleCanonInfoScreen::CTownBattleCanonInfoScreen(int) {}

CTownBattleCanonInfoScreen::~CTownBattleCanonInfoScreen()
{
    // Runs while m_bars still exists; after an earlier Close the list is simply empty.
    Close();
}

void CTownBattleCanonInfoScreen::Init(NK2dLib::CDrawable*)
{
    if (!NK2dLib::g_pDrawableFactory)
        return;
    NK2dLib::CDrawable* screen = NK2dLib::g_pDrawableFactory->CreateDrawable("CScreen", "TownBattleCanonInfo", nullptr);
    if (!screen)
        return;
    screen->Create();
    screen->SetPosition(0, 0);
    screen->SetSize(1000, 1000);
    SetScreen(screen);
}

void CTownBattleCanonInfoScreen::Close()
{
    while (!m_bars.empty())
    {
        // The entry leaves the list before its bar is destroyed, so the list holds no bar already
        // on its way out. Entries emptied by RemoveBar have no bar left to destroy.
        std::unique_ptr<CanonBarEntry> entry = std::move(m_bars.front());
        m_bars.erase(m_bars.begin());
        if (entry->bar)
            entry->bar->Destroy();
    }
    ScreenController::Close();
}

void CTownBattleCanonInfoScreen::SetBattle(std::uint16_t battle)
{
    m_battle = battle;
    // The cast gives null for a missing battle and for one of another type; the number is kept
    // either way.
    const auto* entry = dynamic_cast<const SeaBattleBase*>(World::GetSeaBattle(battle));
    if (!entry)
        return;
    for (std::uint32_t slot = 0; slot < SeaBattleBase::SlotCount; ++slot)
    {
        const BattleShip* ship = entry->GetShip(slot);
        if (!ship)
            break;
        if (ship->side == 1)
            AddBar(*ship);
    }
}

void CTownBattleCanonInfoScreen::AddBar(const BattleShip& ship)
{
    if (FindBar(&ship) || !GetScreen() || !NK2dLib::g_pDrawableFactory)
        return;
    char name[40];
    std::snprintf(name, sizeof name, "Kanonenprogressbar_%02d", static_cast<int>(ship.slot));
    auto* bar = dynamic_cast<CKonvoiZustand*>(
        NK2dLib::g_pDrawableFactory->CreateDrawable("CKonvoiZustand", name, GetScreen()));
    if (!bar)
        return;
    bar->Create();
    bar->SetVertical(0);
    // Update hands over a percentage, so 100 is a full bar.
    bar->SetMaximum(100);
    bar->SetStyle(3);
    bar->SetSize(BarWidth, BarHeight);
    bar->SetPosition(0, 0);
    auto entry = std::make_unique<CanonBarEntry>();
    entry->bar = bar;
    // Only the address is kept and Update reads through it, so the ship must stay where it is as
    // long as the entry names it.
    entry->ship = &ship;
    m_bars.push_back(std::move(entry));
}

CTownBattleCanonInfoScreen::CanonBarEntry* CTownBattleCanonInfoScreen::FindBar(const BattleShip* ship)
{
    // Emptied entries hold a null ship, so a search for null would otherwise find one of them.
    if (!ship)
        return nullptr;
    for (const std::unique_ptr<CanonBarEntry>& entry : m_bars)
        if (entry->ship == ship)
            return entry.get();
    return nullptr;
}

void CTownBattleCanonInfoScreen::RemoveBar(const BattleShip* ship)
{
    CanonBarEntry* entry = FindBar(ship);
    if (!entry)
        return;
    // The library deletes a destroyed drawable only after the frame: hidden, it is not drawn in this one.
    if (entry->bar)
    {
        entry->bar->SetVisible(false);
        entry->bar->Destroy();
    }
    // The entry is emptied and not erased: Update calls this from inside its loop over m_bars, and
    // erasing would invalidate that loop's iterator.
    entry->bar = nullptr;
    entry->ship = nullptr;
}

void CTownBattleCanonInfoScreen::Update(float zoom, const TBattleToScreen& toScreen)
{
    if (!World::GetSeaBattle(m_battle))
        return;
    for (const std::unique_ptr<CanonBarEntry>& entry : m_bars)
    {
        const BattleShip* ship = entry->ship;
        if (!ship)
            continue;
        const CSchiff* record = World::GetSchiff(static_cast<std::uint16_t>(ship->shipIndex));
        // A ship without a record counts as hull 0 and loses its bar below.
        const std::int32_t hull = record ? record->hull : 0;
        entry->bar->SetValue(record ? HullPercent(record->hull, record->maxHull) : 0);
        // Tested ahead of the zoom, so a lost gun's bar goes even while the view has no usable
        // zoom.
        if (hull <= 0)
        {
            RemoveBar(ship);
            continue;
        }
        // A view that has not set its zoom yet would divide by zero.
        if (!(zoom > 0.0f) || !toScreen)
            continue;
        const NK2dLib::CScreenRect& rect = entry->bar->GetRect();
        const float w = static_cast<float>(rect.right - rect.left);
        const float h = static_cast<float>(rect.bottom - rect.top);
        float sx = 0.0f;
        float sy = 0.0f;
        toScreen(*ship, sx, sy);
        // The zoom cancels out of the half size, so only the gap of 100 depends on it. With a 40
        // by 7 bar, zoom 2 and a ship at (500, 300), x is 500 - 20 = 480 and y is 300 - 50 - 3.5 =
        // 246.5, cut to 246.
        const float x = sx - w * zoom * 0.5f / zoom;
        const float y = sy - 100.0f / zoom - h * zoom * 0.5f / zoom;
        entry->bar->SetPosition(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    }
}
