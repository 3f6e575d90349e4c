/*
 * Shows a trader's loot, shares and fortune as money texts and picks one picture by the
 * statistics' score. Init and SetTrader both end in Refresh, which waits until a trader and a
 * loaded screen are present, so the two may come in either order. The trader record is borrowed:
 * the page keeps a plain pointer and drops it in Close.
 */
#include "LogbuchVermoegenScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "ScreenText.h"
#include "StaticImg.h"
#include "TextFormatting.h"

#include <cstdio>

using namespace NK2dLib;

CLogbuchVermoegenScreen::CLogbuchVermoegenScreen(int) {}

void CLogbuchVermoegenScreen::Init(CDrawable* parent)
{
    if (LoadScreen(parent, "logbuch_vermoegen_800x600.screen"))
        Refresh();
}

void CLogbuchVermoegenScreen::Close()
{
    // Back to -1, or Refresh would find the old level unchanged after a reopening and leave the
    // new screen's picture unset.
    m_level = -1;
    m_trader = nullptr;
    ScreenController::Close();
}

void CLogbuchVermoegenScreen::SetTrader(const CHaendler* trader)
{
    m_trader = trader;
    Refresh();
}

std::int32_t CLogbuchVermoegenScreen::LevelOf(std::int32_t fortune)
{
    // The thresholds ascend, so the last one reached wins without an early exit: 65000 passes
    // indexes 0 to 3 and gives 3, while a negative amount passes none.
    std::int32_t level = -1;
    for (std::size_t i = 0; i < Thresholds.size(); ++i)
        if (fortune >= Thresholds[i])
            level = static_cast<std::int32_t>(i);
    return level;
}

std::string CLogbuchVermoegenScreen::PictureFile(std::int32_t number)
{
    char name[64];
    std::snprintf(name, sizeof name, "images\\menu\\logbuch_vermoegen_%02i.vyr", static_cast<int>(number));
    return name;
}

void CLogbuchVermoegenScreen::Refresh()
{
    if (!m_trader || !GetScreen())
        return;
    std::int32_t loot = 0;
    std::int32_t ownShare = 0;
    std::int32_t crewShare = 0;
    std::int32_t fortune = 0;
    m_trader->CalcLootShares(65535, loot, ownShare, crewShare, fortune);
    const std::pair<const char*, std::int32_t> amounts[] = {
        {"LV_AktuelleBeute", loot},
        {"LV_MatrosenAnteil", crewShare},
        {"LV_EigenerAnteil", ownShare},
        {"LV_Privatvermoegen", fortune},
    };
    for (const auto& [name, amount] : amounts)
    {
        std::u16string text;
        FormatMoney(text, amount);
        ShowScreenText(FindControl(name), text);
    }
    // A house without statistics has no fortune to picture.
    const CHaendlerStatistik* statistics = m_trader->GetStatistics();
    if (!statistics)
        return;
    // The picture follows the score in the statistics, not the fortune printed above. Levels count
    // from 0 and files from 1, so level 3 asks for "_04". On a fresh page a negative score equals
    // the starting level -1, and the layout's own picture stays.
    const std::int32_t level = LevelOf(statistics->score);
    if (level == m_level)
        return;
    m_level = level;
    m_lastPicture = PictureFile(level + 1);
    ++m_pictureLoads;
    if (auto* picture = FindControl<CStaticImg>("LV_Image"))
        picture->SetImageFile(m_lastPicture.c_str());
}
