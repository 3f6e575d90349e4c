// The front end played alone, as the player does: the title menu, the options and back, the credits and back, the
// hall of fame and back, and the quit, with a screenshot of every screen compared with the stored one, no failed
// file open and no missing control.
#include "PlayFixture.h"

#include "SampleScreens.h"
#include "Win32Window.h"

#include <SDL.h>

namespace
{
NPlay::CPlayScript FrontEndScript()
{
    using NSampleWorld::ELook;
    NPlay::CPlayScript script;
    script.WaitFor("Hauptmenu")
        .WaitFrames(3)
        .Screenshot("title", {{"HM_Back", 200, 20, NPlay::LookColour(ELook::Panel)},
                              {"HM_Back", 600, 580, NPlay::LookColour(ELook::Panel)}})
        .Click("HM_BT_Optionen")
        .WaitFor("Optionen")
        .WaitFrames(3)
        .Screenshot("options", {{"OP_CaptionBg", 4, 4, NPlay::LookColour(ELook::Frame)},
                                {"OP_AkResField", 4, 4, NPlay::LookColour(ELook::Field)}})
        .Click("OP_Back")
        .WaitFor("Hauptmenu")
        .Click("HM_BT_Credits")
        .WaitFor("Credits")
        // The box fades in and the first lines scroll into it.
        .WaitFrames(150)
        .Screenshot("credits", {{"CR_Back", 20, 20, NPlay::LookColour(ELook::Panel)}})
        .Click("CR_Zurueck")
        .WaitFor("Hauptmenu")
        .Click("HM_BT_Ruhm")
        .WaitFor("Ruhmeshalle")
        .WaitFrames(3)
        .Screenshot("hall_of_fame", {{"RH_Back", 20, 20, NPlay::LookColour(ELook::Panel)},
                                     {"RH_Field", 4, 4, NPlay::LookColour(ELook::Field)}})
        .Click("RH_Zurueck")
        .WaitFor("Hauptmenu")
        .Click("HM_BT_Quit");
    return script;
}

class FrontEndPlay : public NPlay::PlayTest
{
};
} // namespace

TEST_F(FrontEndPlay, TitleOptionsCreditsHallOfFameAndQuit)
{
    NPlay::CAssetAudit audit;
    NPlay::CPlayRun run(Settings("frontend"));
    EXPECT_EQ(run.Run(FrontEndScript()), 0);
    EXPECT_TRUE(run.Finished());
    ExpectCleanRun(audit);
}

// The same script twice gives the same pictures to the byte: nothing of the run hangs on the wall clock, the
// host's generators or what the first run left behind.
TEST_F(FrontEndPlay, TwoRunsGiveTheSameScreenshots)
{
    std::vector<std::pair<std::string, NPlay::CPlayRun::SShot>> first;
    {
        NPlay::CPlayRun run(Settings("frontend", false));
        EXPECT_EQ(run.Run(FrontEndScript()), 0);
        first = run.Shots();
    }
    CloseRunWindow();
    NPlay::CPlayRun run(Settings("frontend", false));
    EXPECT_EQ(run.Run(FrontEndScript()), 0);
    ASSERT_EQ(run.Shots().size(), first.size());
    ASSERT_EQ(first.size(), 4u);
    for (std::size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ(run.Shots()[i].first, first[i].first);
        EXPECT_TRUE(run.Shots()[i].second.bgra == first[i].second.bgra) << first[i].first;
    }
}

// A display of another aspect than the picture (5:4 for 4:3): the picture is shown between bars and the player's
// clicks, made where the controls are seen, land on them.
TEST_F(FrontEndPlay, OnADisplayOfAnotherSizeAClickLandsOnTheControlUnderIt)
{
    NPlay::SRunSettings settings = Settings("frontend", false);
    settings.screenWidth = 1280;
    settings.screenHeight = 1024;
    NPlay::CPlayScript script;
    script.WaitFor("Hauptmenu")
        .Do("the window covers the display",
            []
            {
                int width = 0;
                int height = 0;
                SDL_GetWindowSize(NWin32::SdlWindowFromHwnd(g_hMainWindow), &width, &height);
                EXPECT_EQ(width, 1280);
                EXPECT_EQ(height, 1024);
            })
        .Click("HM_BT_Optionen")
        .WaitFor("Optionen")
        .Click("OP_Back")
        .WaitFor("Hauptmenu")
        .Click("HM_BT_Credits")
        .WaitFor("Credits")
        .Click("CR_Zurueck")
        .WaitFor("Hauptmenu")
        .Click("HM_BT_Quit");
    NPlay::CPlayRun run(settings);
    EXPECT_EQ(run.Run(script), 0);
    EXPECT_TRUE(run.Finished());
}
