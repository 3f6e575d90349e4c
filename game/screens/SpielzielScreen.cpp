/*
 * Puts the local trader's progress into two texts of a small layout. Init binds the two controls
 * once; Update then reads the trader, his statistics, the game setup and the event list anew on
 * each call and writes both texts, so nothing from an earlier call needs to be reset.
 */
#include "SpielzielScreen.h"

#include "EreignisListe.h"
#include "GameSetup.h"
#include "GameTime.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "LibraryGlobals.h"
#include "NetGame.h"
#include "ScreenText.h"
#include "TextIds.h"
#include "World.h"

#include <cstdio>
#include <string>

namespace
{
constexpr std::uint32_t kGoalScreenTextId = NTextIds::GameGoalProgress;

// Widens byte by byte, which is right only for ASCII such as the digits, blanks and slash passed
// here.
std::u16string GoalPanelText(const char* text)
{
    return std::u16string(text, text + std::char_traits<char>::length(text));
}
} // namespace

void CSpielzielScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "Spielziel_800x600.screen"))
        return;
    m_goalText = FindControl("SZ_Ziel");
    m_nextGoalText = FindControl("SZ_Naechstes_Ziel");
}

void CSpielzielScreen::Close() {}

void CSpielzielScreen::Update()
{
    // The index is checked at 32 bits before the cast below: 65536 cut to 16 bits would name
    // trader 0.
    const std::uint32_t index = GetNetGame().GetLocalTraderIndex();
    if (index >= World::GetHaendlerCount())
        return;
    const CHaendler* trader = World::GetHaendler(static_cast<std::uint16_t>(index));
    const CHaendlerStatistik* goal = trader ? trader->GetStatistics() : nullptr;
    if (!goal)
        return;
    std::u16string advice;
    trader->GetAdviceText(advice);
    ShowScreenText(m_nextGoalText, advice);

    char progress[32];
    // Three towns taken of a target of five read "3 / 5".
    std::snprintf(progress, sizeof progress, "%i / %i", goal->townsTaken, GameSetupTable::Chosen().targetTowns);
    // Without the queued end of the game there is no deadline to show: the progress stands alone.
    std::u16string year;
    const CEreignisListe& events = CEreignisListe::Get();
    // The predicate accepts every entry, so the event type alone decides.
    const std::uint16_t end = events.Find(EREIGNIS_SPIELENDE, [](const CEreignis&) { return true; });
    if (const CEreignis* entry = events.GetEntry(end))
    {
        std::uint8_t day = 0;
        std::uint8_t month = 0;
        std::uint16_t endYear = 0;
        GameTimeToDate(entry->due, day, month, endYear);
        char text[16];
        std::snprintf(text, sizeof text, "%d", endYear);
        year = GoalPanelText(text);
    }
    // A named string, so that its buffer outlives the FormatString call.
    const std::u16string progressText = GoalPanelText(progress);
    if (NK2dLib::g_pApplication)
        ShowScreenText(m_goalText, NK2dLib::g_pApplication->FormatString(kGoalScreenTextId, progressText.c_str(),
                                                                         year.c_str(), nullptr));
}
