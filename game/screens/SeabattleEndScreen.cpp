/*
 * Fills and arranges the result screen of a sea battle from the values its opener passes in.
 * SetResult comes first because SetShip leaves early on result 2; SetShip and SetGoods then record
 * their drawables in m_shipDrawables, m_goodsRows and m_emptyFrames. FinalLayout reads those lists
 * to decide which block has to move, so it comes last. The lists hold plain pointers: the clones
 * are destroyed by DestroyGoodsRows or go with the screen, and Close empties the lists.
 */
#include "SeabattleEndScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "ColorStatic.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "LibraryGlobals.h"
#include "LibraryStrings.h"
#include "ScreenText.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "TextTable.h"

#include <cstdio>

namespace
{
// The number goes in by printf rules: "BE_Ware_%02i_Icon" with 3 gives "BE_Ware_03_Icon". The
// buffer holds 63 characters, and a longer name is cut rather than overrunning it.
std::string EndScreenName(const char* format, int n)
{
    char name[64];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

void MoveDrawableBy(NK2dLib::CDrawable* drawable, std::int32_t dx, std::int32_t dy)
{
    if (!drawable)
        return;
    const NK2dLib::CScreenPoint at = drawable->GetPosition();
    drawable->SetPosition(at.x + dx, at.y + dy);
}

void ShowEndDrawable(NK2dLib::CDrawable* drawable, bool shown)
{
    if (drawable)
        drawable->SetVisible(shown);
}
} // namespace

CSeabattleEndScreen::CSeabattleEndScreen(int) {}

void CSeabattleEndScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "seabattleend_800x600.screen"))
        return;
    for (int type = 1; type <= 14; ++type)
        ShowEndDrawable(FindControl(EndScreenName("BE_SchiffsTyp_%02i", type)), false);
    for (int ware = 1; ware <= 20; ++ware)
        ShowEndDrawable(FindControl(EndScreenName("BE_Ware_%02i_Icon", ware)), false);
    if (auto* ok = FindControl<NK2dLib::CButton>("BE_Ok"))
        ok->ConnectClicked(SigC::slot(*this, &CSeabattleEndScreen::EmitClosed), false);
    // These stay hidden until a setter shows them; BE_WareTxt and BE_GoodFrame serve only as
    // models for the clones of SetGoods.
    for (const char* name : {"BE_WareTxt", "BE_AddWaren", "BE_KanonenIcn", "BE_Besatzung_Icn", "BE_LineShip",
                             "BE_LineGoods", "BE_GoodFrame", "BE_GeldTxt"})
        ShowEndDrawable(FindControl(name), false);
}

void CSeabattleEndScreen::Close()
{
    // Lets FinalLayout run once more after the next Init, which loads the layout afresh.
    m_laidOut = false;
    // The rows' clones go with the screen drawable.
    m_goodsRows.clear();
    m_emptyFrames.clear();
    m_shipDrawables.clear();
    ScreenController::Close();
}

void CSeabattleEndScreen::SetResult(std::int32_t result)
{
    // Kept before the range check, since SetShip compares it with 2; a value outside 0 to 2 leaves
    // the earlier message standing.
    m_result = result;
    constexpr std::uint32_t messages[] = {NTextIds::BattleEndSunk, NTextIds::BattleEndReleased,
                                          NTextIds::BattleEndTaken};
    if (result < 0 || result > 2)
        return;
    m_message = NTextTable::Get(messages[result]);
    ShowScreenText(FindControl("BE_Message"), m_message);
}

void CSeabattleEndScreen::SetShip(std::int32_t type, std::int32_t sailors, std::int32_t cannons)
{
    if (m_result == 2)
        return;
    // Starting afresh keeps a second call from listing a drawable twice, which FinalLayout would
    // then move twice.
    m_shipDrawables.clear();
    for (int picture = 1; picture <= 14; ++picture)
        ShowEndDrawable(FindControl(EndScreenName("BE_SchiffsTyp_%02i", picture)), false);
    std::u16string text;
    FormatText6666(text, cannons);
    if (NK2dLib::CDrawable* cannonText = FindControl("BE_KanonenTxt"))
    {
        ShowScreenText(cannonText, text);
        m_shipDrawables.push_back(cannonText);
    }
    FormatText6664(text, sailors);
    if (NK2dLib::CDrawable* sailorText = FindControl("BE_BesatzungTxt"))
    {
        ShowScreenText(sailorText, text);
        m_shipDrawables.push_back(sailorText);
    }
    for (const char* name : {"BE_KanonenIcn", "BE_Besatzung_Icn", "BE_LineShip"})
        if (NK2dLib::CDrawable* drawable = FindControl(name))
        {
            drawable->SetVisible(true);
            m_shipDrawables.push_back(drawable);
        }
    // Types count from 0 and pictures from 1: type 0 shows BE_SchiffsTyp_01, type 13
    // BE_SchiffsTyp_14. Without such a picture the rest of the ship line still stands.
    if (NK2dLib::CDrawable* picture = FindControl(EndScreenName("BE_SchiffsTyp_%02i", type + 1)))
    {
        picture->SetVisible(true);
        m_shipDrawables.push_back(picture);
    }
}

void CSeabattleEndScreen::SetMoney(std::int32_t money)
{
    NK2dLib::CDrawable* line = FindControl("BE_GeldTxt");
    if (!line)
        return;
    std::u16string amount;
    FormatMoney(amount, money);
    ShowScreenText(line, NTextTable::Format(NTextIds::BattleEndMoney, NTextTable::Format(NTextIds::AmountA, amount)));
    // FinalLayout moves this line only while it is visible, so the money has to be set before it.
    line->SetVisible(money > 0);
}

NK2dLib::CDrawable* CSeabattleEndScreen::CloneControl(const std::string& name, std::uint32_t slot)
{
    NK2dLib::CDrawable* model = FindControl(name);
    NK2dLib::CDrawable* screen = GetScreen();
    if (!model || !screen || !NK2dLib::g_pDrawableFactory)
        return nullptr;
    auto* parent = dynamic_cast<NK2dLib::CDrawable*>(model->GetParent());
    // The slot number keeps the names apart, BE_GoodFrame_0 to BE_GoodFrame_3, and sharing the
    // model's parent keeps both in the same coordinates.
    NK2dLib::CDrawable* clone = NK2dLib::g_pDrawableFactory->CloneDrawable(
        model->GetClassName(), EndScreenName((name + "_%i").c_str(), static_cast<int>(slot)),
        parent ? parent : screen, model);
    if (!clone)
        return nullptr;
    clone->Create();
    return clone;
}

void CSeabattleEndScreen::DestroyGoodsRows()
{
    // The rows hold plain pointers, so each drawable is destroyed before the vector forgets it;
    // clearing alone would leave the clones on the screen.
    for (const std::unique_ptr<EndGoodsRow>& row : m_goodsRows)
        for (NK2dLib::CDrawable* drawable : {row->icon, row->amount, row->frame})
            if (drawable)
                drawable->Destroy();
    m_goodsRows.clear();
    for (NK2dLib::CDrawable* frame : m_emptyFrames)
        if (frame)
            frame->Destroy();
    m_emptyFrames.clear();
}

// Each slot's clones are shifted right by dx, the widths of the frames before it plus 5 each:
// frames 60 wide stand at 0, 65, 130 and 195 from the template. With two wares, slots 0 and 1
// become goods rows and slots 2 and 3 empty frames.
void CSeabattleEndScreen::SetGoods(const std::vector<std::pair<std::int32_t, std::int32_t>>& goods,
                                   std::int32_t barrels)
{
    DestroyGoodsRows();
    if (NK2dLib::CDrawable* barrelLine = FindControl("BE_AddWaren"))
    {
        barrelLine->SetVisible(barrels > 0);
        std::u16string count;
        NK2dLib::FormatWString(count, u"%d <g:INTEXT_BARREL_800x600.screen>", barrels);
        ShowScreenText(barrelLine, NTextTable::Format(NTextIds::BattleEndBarrels, count));
    }
    std::int32_t dx = 0;
    std::size_t next = 0;
    for (std::uint32_t slot = 0; slot < GoodsSlots; ++slot)
    {
        auto row = std::make_unique<EndGoodsRow>();
        row->frame = CloneControl("BE_GoodFrame", slot);
        MoveDrawableBy(row->frame, dx, 0);
        ShowEndDrawable(row->frame, true);
        if (next >= goods.size())
        {
            // An empty slot: its frame only, which is no goods row.
            if (auto* frame = dynamic_cast<CColorStatic*>(row->frame))
                frame->SetColor(EmptyFrameColour);
            // Kept apart from m_goodsRows, whose emptiness tells FinalLayout that there are no
            // goods.
            m_emptyFrames.push_back(row->frame);
            dx += (row->frame ? row->frame->GetRect().right - row->frame->GetRect().left : 0) + 5;
            continue;
        }
        {
            const auto [ware, units] = goods[next++];
            row->icon = CloneControl(EndScreenName("BE_Ware_%02i_Icon", ware + 1), slot);
            if (!row->icon)
            {
                // The slot is skipped without moving on.
                if (row->frame)
                    row->frame->Destroy();
                // The ware is used up and dx stays, so the next slot takes this place and the row
                // ends up one frame shorter.
                continue;
            }
            ShowEndDrawable(row->icon, true);
            MoveDrawableBy(row->icon, dx, 0);
            row->amount = CloneControl("BE_WareTxt", slot);
            ShowEndDrawable(row->amount, true);
            MoveDrawableBy(row->amount, dx, 0);
            std::u16string text;
            NK2dLib::FormatWString(text, u"%i", units);
            ShowScreenText(row->amount, text);
        }
        dx += (row->frame ? row->frame->GetRect().right - row->frame->GetRect().left : 0) + 5;
        m_goodsRows.push_back(std::move(row));
    }
    ShowEndDrawable(FindControl("BE_LineGoods"), true);
}

void CSeabattleEndScreen::FinalLayout()
{
    if (m_laidOut)
        return;
    // Set before the tests below, so a call that moves nothing also counts as the one layout.
    m_laidOut = true;
    const bool goods = !m_goodsRows.empty();
    const bool ship = !m_shipDrawables.empty();
    // With both blocks, or with neither, the loaded positions stay as they are.
    if (goods == ship)
        return;
    if (goods)
    {
        for (const std::unique_ptr<EndGoodsRow>& row : m_goodsRows)
            for (NK2dLib::CDrawable* drawable : {row->icon, row->amount, row->frame})
                MoveDrawableBy(drawable, 0, -25);
        for (NK2dLib::CDrawable* frame : m_emptyFrames)
            MoveDrawableBy(frame, 0, -25);
        for (const char* name : {"BE_AddWaren", "BE_GeldTxt"})
            if (NK2dLib::CDrawable* line = FindControl(name); line && line->IsVisible())
                MoveDrawableBy(line, 0, -25);
        MoveDrawableBy(FindControl("BE_LineGoods"), 0, -25);
    }
    else
        for (NK2dLib::CDrawable* drawable : m_shipDrawables)
            MoveDrawableBy(drawable, 0, 35);
    for (const char* name : {"BE_Frame1", "BE_Frame2"})
        if (NK2dLib::CDrawable* frame = FindControl(name))
        {
            // Down 15 and 30 less in height brings both edges in by 15: a frame from 100 to 400
            // then runs from 115 to 385.
            MoveDrawableBy(frame, 0, 15);
            const NK2dLib::CScreenRect& rect = frame->GetRect();
            frame->SetSize(rect.right - rect.left, rect.bottom - rect.top - 30);
        }
}
