/*
 * Steps through the ships of one convoy and shows the type, picture and loot amounts of the
 * current one. SetConvoy starts it: RebuildList collects and sorts the ship indices and Show fills
 * the controls, which Init must have bound before. Previous and Next move m_current and call Show
 * again. An m_current of -1 stands for no ship and turns stepping and dividing into no-ops. The
 * divide button only emits the ship's index; acting on it is left to the connected slots.
 */
#include "SchatzkisteScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "Haendler.h"
#include "InGameController.h"
#include "Konvoi.h"
#include "LibraryGlobals.h"
#include "NetGame.h"
#include "Schiff.h"
#include "SchiffsListeScreen.h"
#include "ScreenText.h"
#include "SideMenuScreen.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "WerftSchiff.h"
#include "World.h"

#include <algorithm>
#include <string>

namespace
{
constexpr std::uint32_t kLootTextId = NTextIds::TreasureChestLoot;

// The ship list's rank of the ship's type: the highest is shown first.
std::uint8_t ChestRank(std::uint32_t ship)
{
    // A missing record or an unknown type ranks 0, the lowest value the return type can hold, so
    // no ship sorts behind it.
    const CSchiff* record = World::GetSchiff(static_cast<std::uint16_t>(ship & 0xFFFF));
    return record && record->type < CSchiffsListeScreen::TypeCount ? CSchiffsListeScreen::ListRank[record->type] : 0;
}

// An amount in its shadowed outline, followed by the gold coin, then back to the text's own colours.
std::u16string ChestAmount(std::int32_t amount)
{
    std::u16string money;
    FormatMoney(money, amount);
    return u"<o:0xFF000000><wc:0x64FFFF58><wt:SHADOW_OUTLINE>" + money +
           u" <g:INTEXT_GOLD_800x600.screen><o:0xFF140A05><wc:0x41FDF1C8>";
}

void ConnectChestButton(NK2dLib::CButton* button, const SigC::Slot0<void>& slot)
{
    if (button)
        button->ConnectClicked(slot, false);
}
} // namespace

CSchatzkisteScreen::CSchatzkisteScreen(int) {}

void CSchatzkisteScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "schatzkiste_800x600.screen"))
        return;
    ConnectChestButton(FindControl<NK2dLib::CButton>("SK_BtnAufteilen"),
                       SigC::slot(*this, &CSchatzkisteScreen::EmitDivide));
    auto* previous = FindControl<NK2dLib::CButton>("SK_Prev");
    auto* next = FindControl<NK2dLib::CButton>("SK_Next");
    ConnectChestButton(previous, SigC::slot(*this, &CSchatzkisteScreen::Previous));
    ConnectChestButton(next, SigC::slot(*this, &CSchatzkisteScreen::Next));
    m_prevButton = previous;
    m_nextButton = next;
    m_textElement = FindControl("SK_Text");
    m_typeElement = FindControl("SK_Typ");
    m_shipElement = FindControl<CWerftSchiff>("SK_Ship");
}

void CSchatzkisteScreen::Close()
{
    // With -1 here, Previous, Next and EmitDivide do nothing until SetConvoy is called again. The
    // control pointers are dropped before the base class closes the screen they were looked up in.
    m_current = -1;
    m_convoy = nullptr;
    m_typeElement = nullptr;
    m_textElement = nullptr;
    m_shipElement = nullptr;
    m_prevButton = nullptr;
    m_nextButton = nullptr;
    ScreenController::Close();
}

void CSchatzkisteScreen::SetConvoy(const CKonvoi* convoy)
{
    // The convoy is only pointed to, not owned, so it has to stay alive until another one is set
    // or the screen closes.
    m_convoy = convoy;
    RebuildList();
}

SigC::Connection CSchatzkisteScreen::ConnectDivide(const SigC::Slot1<void, std::uint32_t>& slot)
{
    return divideSignal.connect(slot);
}

void CSchatzkisteScreen::RebuildList()
{
    // A convoy taken away leaves no ship of the old one to divide on.
    m_ships.clear();
    m_current = -1;
    if (!m_convoy)
        return;
    // The table size is also the end mark of the chain: the walk stops at the first index that is
    // not below it.
    const std::uint32_t size = World::GetSchiffTableSize();
    // A chain that loops ends after as many steps as the table has ships.
    for (std::uint32_t index = m_convoy->firstShip; index < size && m_ships.size() < size;
         index = World::GetSchiff(static_cast<std::uint16_t>(index))->next)
        m_ships.push_back(index);
    // The sort is stable, so ships of equal rank keep their order in the convoy's chain.
    std::stable_sort(m_ships.begin(), m_ships.end(),
                     [](std::uint32_t a, std::uint32_t b) { return ChestRank(a) > ChestRank(b); });
    // A convoy without ships shows none rather than the first of an empty list.
    m_current = m_ships.empty() ? -1 : 0;
    Show();
}

void CSchatzkisteScreen::Previous()
{
    if (m_current < 1)
        return;
    --m_current;
    Show();
}

void CSchatzkisteScreen::Next()
{
    // The size is made signed before 1 is subtracted, so an empty list gives -1 and not a huge
    // unsigned number. With three ships the step from 2 is refused, since 2 >= 3 - 1.
    if (m_current < 0 || m_current >= static_cast<std::int32_t>(m_ships.size()) - 1)
        return;
    ++m_current;
    Show();
}

void CSchatzkisteScreen::EmitDivide()
{
    // Without a ship shown ship 0 of the world, which may be anyone's, is not named.
    if (m_current < 0 || m_current >= static_cast<std::int32_t>(m_ships.size()))
        return;
    divideSignal.emit(GetCurrentShip());
}

std::uint32_t CSchatzkisteScreen::GetCurrentShip() const
{
    if (m_current < 0 || m_current >= static_cast<std::int32_t>(m_ships.size()))
        return 0;
    // Ship indices are 16 bits wide in the world's lookups; the mask keeps the emitted number to
    // the same range.
    return m_ships[static_cast<std::size_t>(m_current)] & 0xFFFF;
}

void CSchatzkisteScreen::EnableArrow(NK2dLib::CDrawable* arrow, bool enabled) const
{
    if (!arrow)
        return;
    arrow->SetEnabled(enabled);
}

void CSchatzkisteScreen::Show()
{
    const CSchiff* ship = nullptr;
    if (m_current >= 0 && m_current < static_cast<std::int32_t>(m_ships.size()))
        ship = World::GetSchiff(static_cast<std::uint16_t>(GetCurrentShip()));
    // Without a ship both arrows are switched off, and the texts, the picture and the side menu
    // are left as they are.
    if (!ship)
    {
        EnableArrow(m_prevButton, false);
        EnableArrow(m_nextButton, false);
        return;
    }
    const std::uint32_t index = GetCurrentShip();
    std::u16string typeName;
    FormatShipTypeNameChecked(typeName, ship->type);
    ShowScreenText(m_typeElement, typeName);
    if (m_shipElement)
        m_shipElement->SetShipType(ship->type);
    if (CSideMenuScreen* side = g_pInGameController ? g_pInGameController->GetSideMenu() : nullptr)
        side->SelectShip(static_cast<std::int32_t>(index));

    // The amounts start at 0 and stay so when the local trader's index is outside the table; the
    // text then shows zero amounts.
    std::int32_t loot = 0;
    std::int32_t ownShare = 0;
    std::int32_t sailorShare = 0;
    std::int32_t score = 0;
    const std::uint32_t trader = GetNetGame().GetLocalTraderIndex();
    if (trader < World::GetHaendlerCount())
        World::GetHaendler(static_cast<std::uint16_t>(trader))
            ->CalcLootShares(static_cast<std::uint16_t>(index), loot, ownShare, sailorShare, score);
    // The first amount is the score alone, the second adds the own share: a score of 200 and a
    // share of 300 give 200 and 500.
    const std::u16string a = ChestAmount(score);
    const std::u16string b = ChestAmount(ownShare + score);
    if (NK2dLib::g_pApplication)
        ShowScreenText(m_textElement,
                       NK2dLib::g_pApplication->FormatString(kLootTextId, a.c_str(), b.c_str(), nullptr));

    // Each arrow is off at its own end of the list. With a single ship m_current is both 0 and the
    // last index, so both are off.
    EnableArrow(m_nextButton, m_current != static_cast<std::int32_t>(m_ships.size()) - 1);
    EnableArrow(m_prevButton, m_current != 0);
}
