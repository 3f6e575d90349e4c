/*
 * Shows the result of a finished game and leads on from it. Init loads the layout, starts the menu
 * music and then runs Collect before FillTexts, because the texts are made from the members that
 * Collect fills. The flag goalReached decides the headline, the button's caption and the next
 * menu, 13 or 1, which Init hands to the navigator at once. OnContinue later turns the same
 * members into a hall of fame entry for a winner and then reports the screen closed.
 */
#include "SpielendeScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "CInGameController.h"
#include "GameSetup.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "HallOfFame.h"
#include "MenuNavigator.h"
#include "NetGame.h"
#include "SaveGameInfo.h"
#include "ScreenText.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "UPReport.h"
#include "World.h"

#include <cstdio>
#include <string>

namespace
{
// The local trader's record, null when the session's index lies beyond the world's traders.
CHaendler* LocalTrader()
{
    const std::uint32_t trader = GetNetGame().GetLocalTraderIndex();
    // Compared in 32 bits before the cast below, which would otherwise turn an index such as 65537
    // into 1.
    if (trader >= World::GetHaendlerCount())
        return nullptr;
    return World::GetHaendler(static_cast<std::uint16_t>(trader));
}

// Copies char by char without a code page, which is enough for the digits, signs, spaces and slash
// passed in here.
std::u16string Widened(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The number is padded to two digits, so 3 gives "SE_Out_03".
std::string OutputName(int number)
{
    char name[16];
    std::snprintf(name, sizeof name, "SE_Out_%02i", number);
    return name;
}

MenuNavigator* GameEndNavigator()
{
    CInGameController* controller = CInGameController::Get();
    return controller ? controller->GetMenuNavigator() : nullptr;
}
} // namespace

void CSpielendeScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "Spielende_800x600.screen"))
        return;
    auto* next = FindControl<NK2dLib::CButton>("SE_Weiter");
    if (next)
        next->ConnectClicked(SigC::slot(*this, &CSpielendeScreen::OnContinue), false);
    MenuNavigator* navigator = GameEndNavigator();
    if (navigator)
        navigator->StartMenuMusic();
    Collect();
    FillTexts();
    std::u16string caption;
    GetPlainText(goalReached ? NTextIds::HallOfFameCaption : NTextIds::MainMenuCaption, caption);
    if (next)
        next->SetText(caption);
    if (navigator)
        navigator->SetNextMenu(goalReached ? 13 : 1);
}

// Every value is reset first, so that leaving early without a trader shows no leftovers. The
// goal's target comes from the game setup and is set even then.
void CSpielendeScreen::Collect()
{
    rank = 0;
    wealth = 0;
    reportCount = 0;
    foundCount = 0;
    goalProgress = 0;
    goalTarget = GameSetupTable::Get(g_SaveGameInfo.setupRecord).targetTowns;
    attacksClass2 = 0;
    goalReached = false;
    const CHaendler* trader = LocalTrader();
    if (!trader)
        return;
    const std::uint32_t index = GetNetGame().GetLocalTraderIndex();
    rank = trader->GetRank();
    for (std::uint8_t report = 0; report < 20; ++report)
        if (const CUPReport* record = World::GetUPReport(report); record && record->trader == index)
            ++reportCount;
    foundCount = trader->cappedCounter;
    attacksClass2 = trader->attacksOnKind2;
    // Without statistics the wealth and progress stay 0 and the goal counts as missed, while the
    // rank and counters read above are kept.
    if (const CHaendlerStatistik* statistics = trader->GetStatistics())
    {
        wealth = static_cast<std::uint32_t>(statistics->CounterAt(CHaendlerStatistik::Assets));
        goalProgress = statistics->townsTaken;
        goalReached = statistics->goalFlag;
    }
}

void CSpielendeScreen::FillTexts()
{
    std::u16string text;
    GetPlainText(goalReached ? NTextIds::GameEndGoalReached : NTextIds::GameEndGoalMissed, text);
    ShowScreenText(FindControl("SE_ZielErreicht"), text);

    const auto output = [this](int number) { return FindControl(OutputName(number)); };
    NK2dLib::CDrawable* rankText = output(1);
    if (!rankText)
        return;
    text.clear();
    FormatLevelAndNumberText(text, rank);
    ShowScreenText(rankText, text);

    NK2dLib::CDrawable* wealthText = FindControl("SE_Wealthy");
    if (!wealthText)
        return;
    text.clear();
    FormatMoney(text, static_cast<std::int32_t>(wealth));
    ShowScreenText(wealthText, text);

    const std::int32_t counters[] = {attacksClass2, reportCount, foundCount};
    // Outputs 3, 4 and 5 take counters[0], [1] and [2]. A missing output ends the whole method:
    // without "SE_Out_04" the third is already shown, but the fourth, the fifth and the progress
    // in output 2 stay unset.
    for (int number = 3; number <= 5; ++number)
    {
        NK2dLib::CDrawable* counter = output(number);
        if (!counter)
            return;
        ShowScreenText(counter, Widened(std::to_string(counters[number - 3])));
    }

    NK2dLib::CDrawable* progress = output(2);
    if (!progress)
        return;
    char line[32];
    std::snprintf(line, sizeof line, "%i / %i", goalProgress, goalTarget);
    ShowScreenText(progress, Widened(line));
}

// The next menu was already chosen in Init, so only the entry is left to do. AddEntry's result
// goes straight to SetHighlight, and closing comes last, after the members have been read.
void CSpielendeScreen::OnContinue()
{
    if (goalReached)
    {
        HallOfFameEntry entry;
        entry.name = g_SaveGameInfo.firstName + u" " + g_SaveGameInfo.houseName;
        entry.score = static_cast<std::int32_t>(wealth);
        entry.valueA = static_cast<std::uint16_t>(goalProgress);
        if (const CHaendler* trader = LocalTrader())
            entry.valueB = static_cast<std::uint16_t>(trader->attacksOnKind0 + trader->attacksOnKind2 +
                                                      trader->attacksOnOthers);
        HallOfFame& hall = HallOfFame::Get();
        hall.SetHighlight(hall.AddEntry(entry));
    }
    EmitClosed();
}
