// The front end's screens drawn on the offscreen device over the sample world: each control's look at its
// rectangle, the choice lists' rows, the logos read by the image library, and the game start and the credits;
// every frame is kept as a PNG beside the test folder after a failure or when VENDRAL_KEEP_FRAMES is set.

#include "ScreenFrameKit.h"

#include "CInGameController.h"
#include "CreditsScreen.h"
#include "DynamicImg.h"
#include "GameStartScreen.h"
#include "GraphicDetailsScreen.h"
#include "HallOfFame.h"
#include "HauptmenuScreen.h"
#include "MenuNavigator.h"
#include "MenuPublicSpielEinstellungenScreen.h"
#include "NetGame.h"
#include "OptionenScreen.h"
#include "Options.h"
#include "PrivateSpielEinstellungenScreen.h"
#include "SampleScreens.h"
#include "SaveGameInfo.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace
{
using NSampleWorld::NLayout::SRect;

constexpr std::uint32_t kAnchorBlue = 0x1A3A8Au;

class FrontEndFrameTest : public ScreenFrameKit
{
protected:
    void SetUp() override
    {
        ScreenFrameKit::SetUp();
        if (HasFatalFailure())
            return;
        // The sample world's text table, which the rig's application does not read.
        std::ifstream table(std::filesystem::path(VENDRAL_SAMPLE_WORLD) / "sloca" / "Scripts" / "Global.res",
                            std::ios::binary);
        m_texts.assign(std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>());
        ASSERT_TRUE(m_app->LoadStringTableFromMemory("FrontEndFrameTest", m_texts.data(),
                                                     static_cast<std::uint32_t>(m_texts.size())));
        EXPECT_EQ(m_app->GetString(5112), u"Back");
        m_savedInfo = g_SaveGameInfo;
        g_SaveGameInfo = SaveGameInfo();
        m_savedLevels = CMenuPublicSpielEinstellungenScreen::nationUnlockLevels;
        CMenuPublicSpielEinstellungenScreen::FillNationUnlockLevels();
        m_controller = std::make_unique<CInGameController>();
    }
    void TearDown() override
    {
        m_controller.reset();
        Frame();
        m_app->UnloadStringTableFromMemory("FrontEndFrameTest");
        GetNetGame().CloseSession();
        GetNetGame().GetOutgoing().Clear();
        CMenuPublicSpielEinstellungenScreen::nationUnlockLevels = m_savedLevels;
        g_SaveGameInfo = m_savedInfo;
        g_PendingGameKind = 0;
        g_PendingGameName.clear();
        ScreenFrameKit::TearDown();
    }
    void Shot(const std::string& name)
    {
        // The pointer away from every control, so that none shows its hover look.
        MoveMouse(795, 595);
        Frame();
        Grab();
        KeepWhole(name);
    }
    static int Area(const SRect& rect) { return rect.width * rect.height; }
    MenuNavigator* Open(std::int32_t menu)
    {
        m_controller->SetMenuMode(menu);
        m_controller->OpenMenuNavigator();
        return m_controller->GetMenuNavigator();
    }

    std::unique_ptr<CInGameController> m_controller;
    std::vector<char> m_texts;
    SaveGameInfo m_savedInfo;
    std::array<std::array<std::int8_t, 4>, 4> m_savedLevels{};
};

TEST_F(FrontEndFrameTest, TheTitleMenuShowsItsPanelBetweenTheTwoShadedBars)
{
    MenuNavigator* navigator = Open(1);
    ASSERT_NE(navigator, nullptr);
    ASSERT_NE(navigator->GetMainMenu(), nullptr);
    ASSERT_NE(navigator->GetMainMenu()->GetScreen(), nullptr);
    Shot("frontend_title_menu");
    const std::uint32_t panel = LookColour(ELook::Panel);
    const SRect middle{170, 20, 100, 100};
    EXPECT_EQ(Count(middle, panel), Area(middle)) << "the panel between the bars";
    for (const SRect& bar : {SRect{20, 20, 100, 100}, SRect{680, 20, 100, 100}})
    {
        EXPECT_EQ(Count(bar, panel), 0) << "shaded";
        const std::uint32_t shaded = At(bar.x + 10, bar.y + 10);
        EXPECT_LT(shaded & 0xFF, panel & 0xFF) << "darker";
        EXPECT_GT(shaded & 0xFF, 0u) << "not black";
    }
}

TEST_F(FrontEndFrameTest, TheScenarioChoiceShowsItsRowsByTheirTemplates)
{
    MenuNavigator* navigator = Open(4);
    ASSERT_NE(navigator, nullptr);
    ASSERT_NE(navigator->GetPublicSettings(), nullptr);
    Shot("frontend_scenario_and_nation");
    // No scenario file: scenario 0 chosen, the others locked; of its nations only 3 open, and chosen.
    const std::uint32_t selected = NSampleWorld::FrontEndColours::kRowSelected & 0xFFFFFFu;
    const std::uint32_t locked = NSampleWorld::FrontEndColours::kRowLocked & 0xFFFFFFu;
    const SRect firstScenario{40, 60, 220, 24};
    const SRect secondScenario{40, 84, 220, 24};
    EXPECT_GT(Count(firstScenario, selected), Area(firstScenario) / 2);
    EXPECT_GT(Count(secondScenario, locked), Area(secondScenario) / 2);
    const SRect fourthNation{40, 272, 220, 24};
    const SRect firstNation{40, 200, 220, 24};
    EXPECT_GT(Count(fourthNation, selected), Area(fourthNation) / 2);
    EXPECT_GT(Count(firstNation, locked), Area(firstNation) / 2);
    const SRect next{620, 530, 140, 36};
    EXPECT_GT(Count(next, LookColour(ELook::ButtonNeutral)), Area(next) / 2);
}

TEST_F(FrontEndFrameTest, ThePlayerSettingsOfferTheSquareLogosInOrderAndCopyTheChosenOne)
{
    // The sample data's logos on the disk, with one the image library cannot read.
    const std::filesystem::path logos = std::filesystem::current_path() / "logos";
    std::filesystem::create_directories(logos);
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(VENDRAL_SAMPLE_WORLD) / "smain" / "logos"))
        std::filesystem::copy_file(entry.path(), logos / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    std::ofstream(logos / "broken.bmp") << "not a picture";
    ASSERT_EQ(HostGame(1, u"SinglePlayerGame"), 1u);

    MenuNavigator* navigator = Open(5);
    ASSERT_NE(navigator, nullptr);
    CPrivateSpielEinstellungenScreen* screen = navigator->GetPrivateSettings();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetLogos(), (std::vector<std::string>{"anchor", "compass", "crown", "dolphin"}))
        << "sorted, without the 64 x 32 banner and the unreadable file";
    EXPECT_EQ(screen->GetLogoIndex(), 0);
    screen->OnLogoPrev();
    EXPECT_EQ(screen->GetLogoIndex(), 3) << "from the first to the last";
    screen->OnLogoNext();
    EXPECT_EQ(screen->GetLogoIndex(), 0) << "from the last to the first";
    // The fade of 750 ms.
    for (int frame = 0; frame < 60; ++frame)
        Frame(16);
    Shot("frontend_player_settings");
    const SRect logoRing{540, 110, 64, 8};
    EXPECT_EQ(Count(logoRing, kAnchorBlue), Area(logoRing)) << "the anchor logo's ring";
    const SRect firstName{60, 80, 300, 28};
    EXPECT_GT(Count(firstName, LookColour(ELook::Field)), Area(firstName) / 2);

    ASSERT_TRUE(screen->Apply());
    EXPECT_EQ(g_SaveGameInfo.pictureName, "anchor");
    const std::string picture = "run/" + std::to_string(GetNetGame().GetOwnNumber()) + ".bmp";
    ASSERT_TRUE(std::filesystem::exists(picture)) << picture;
    EXPECT_EQ(std::filesystem::file_size(picture), std::filesystem::file_size(logos / "anchor.bmp"));
}

TEST_F(FrontEndFrameTest, TheGameStartShowsItsWheelAndTheCreditsTheirBox)
{
    MenuNavigator* navigator = Open(10);
    ASSERT_NE(navigator, nullptr);
    ASSERT_NE(navigator->GetGameStart(), nullptr);
    Shot("frontend_game_start");
    const SRect wheel{340, 240, 120, 120};
    EXPECT_EQ(Count(wheel, LookColour(ELook::Frame)), Area(wheel));
    // The failure's parchment over it, centred.
    navigator->GetGameStart()->ShowError(1);
    Shot("frontend_game_start_failed");
    // 200 high for its short text, at (200, 200); below its text lies its plain ground.
    const SRect parchment{230, 270, 340, 60};
    EXPECT_EQ(Count(parchment, LookColour(ELook::Field)), Area(parchment)) << "the parchment at (200, 200)";
    EXPECT_EQ(Count(SRect{190, 140, 10, 320}, LookColour(ELook::Panel)), 3200) << "the page left of it";
    m_controller->CloseMenuNavigator();

    navigator = Open(8);
    ASSERT_NE(navigator, nullptr);
    ASSERT_NE(navigator->GetCredits(), nullptr);
    // The box fades in over 192 ticks of 7 ms; the page starts below it.
    for (int tick = 0; tick < 200; ++tick)
        Frame(7);
    Shot("frontend_credits");
    const SRect boxInside{210, 110, 380, 40};
    const std::uint32_t boxColour = At(boxInside.x, boxInside.y);
    EXPECT_EQ(Count(boxInside, boxColour), Area(boxInside)) << "one colour over the box";
    EXPECT_NE(boxColour, LookColour(ELook::Panel)) << "the box over the panel";
    const SRect back{340, 520, 120, 32};
    EXPECT_GT(Count(back, LookColour(ELook::ButtonNeutral)), Area(back) / 2);

    // A pixel every 15 ms: the first lines are up in the box, drawn in it and not over the panel around it.
    for (int tick = 0; tick < 250; ++tick)
        Frame(15);
    Shot("frontend_credits_scrolling");
    const SRect box{200, 100, 400, 380};
    int dark = 0;
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x)
            dark += (At(x, y) & 0xFF) < 0x60 ? 1 : 0;
    EXPECT_GT(dark, 500) << "the lines' letters in the box";
    for (const SRect& around : {SRect{0, 0, 800, 100}, SRect{0, 100, 200, 380}, SRect{600, 100, 200, 380}})
        EXPECT_EQ(Count(around, LookColour(ELook::Panel)), Area(around));
}
TEST_F(FrontEndFrameTest, TheMenusThatLeadBackAndTheDemoEndShowTheirBackControl)
{
    // Loading: a centred 640 x 480 panel with the back control at its foot.
    for (std::int32_t menu : {2})
    {
        ASSERT_NE(Open(menu), nullptr) << menu;
        Shot("frontend_menu_" + std::to_string(menu));
        const SRect back{80 + 260, 60 + 420, 120, 32};
        EXPECT_GT(Count(back, LookColour(ELook::ButtonNeutral)), Area(back) / 2) << menu;
        m_controller->CloseMenuNavigator();
    }
    ASSERT_NE(Open(14), nullptr);
    Shot("frontend_demo_end");
    const SRect escape{340, 520, 120, 32};
    EXPECT_GT(Count(escape, LookColour(ELook::ButtonNeutral)), Area(escape) / 2);
}

TEST_F(FrontEndFrameTest, TheGameEndAndTheHallOfFameShowTheirFieldsAndButtons)
{
    const HallOfFame savedHall = HallOfFame::Get();
    HallOfFame::Get() = HallOfFame();
    HallOfFame::Get().AddEntry({u"Jan van Dijk", 1234567, 3, 10});
    HallOfFame::Get().AddEntry({u"Maria Sanchez", 654321, 5, 4});
    ASSERT_NE(Open(12), nullptr);
    Shot("frontend_game_end");
    const SRect field{170, 140, 220, 10};
    EXPECT_EQ(Count(field, LookColour(ELook::Field)), Area(field)) << "above the first label";
    const SRect next{320, 500, 160, 36};
    EXPECT_GT(Count(next, LookColour(ELook::ButtonNeutral)), Area(next) / 2);
    m_controller->CloseMenuNavigator();

    HallOfFame::Get().SetHighlight(1);
    ASSERT_NE(Open(13), nullptr);
    Shot("frontend_hall_of_fame");
    HallOfFame::Get() = savedHall;
    const SRect back{320, 530, 160, 36};
    EXPECT_GT(Count(back, LookColour(ELook::ButtonNeutral)), Area(back) / 2);
    const SRect emptyRows{70, 80 + 38 * 4, 660, 200};
    EXPECT_GT(Count(emptyRows, LookColour(ELook::Field)), Area(emptyRows) * 9 / 10) << "rows 4 to 10 are empty";
    // The second row is framed: its boxes' background over the field.
    const SRect framedName{90, 80 + 38 * 2 + 4, 100, 4};
    EXPECT_EQ(Count(framedName, LookColour(ELook::Field)), 0);
}

TEST_F(FrontEndFrameTest, TheOptionsShowTheirRowsAndTheDetailsPanelSlidesOutBelow)
{
    const Options savedOptions = Options::Get();
    Options::Get() = Options();
    for (bool inGame : {false, true})
    {
        SCOPED_TRACE(inGame);
        MenuNavigator* navigator = Open(0);
        ASSERT_NE(navigator, nullptr);
        navigator->SetInGame(inGame);
        navigator->ShowMenu(7);
        COptionenScreen* options = navigator->GetOptions();
        ASSERT_NE(options, nullptr);
        Shot(inGame ? "frontend_options_in_game" : "frontend_options");
        // The screen at (80, 100).
        const SRect leaveOrBack{80 + 330, 100 + 354, 140, 32};
        EXPECT_GT(Count(leaveOrBack, LookColour(ELook::ButtonNeutral)), Area(leaveOrBack) / 2);
        const SRect save{80 + 20, 100 + 354, 140, 32};
        const SRect load{80 + 170, 100 + 354, 140, 32};
        EXPECT_EQ(Count(save, LookColour(ELook::ButtonDisabled)) > Area(save) / 2, inGame)
            << "over a game without a town view the save button is disabled";
        EXPECT_EQ(Count(load, LookColour(ELook::ButtonNeutral)) > Area(load) / 2, inGame);
        const SRect displayField{80 + 340, 100 + 52, 20, 24};
        EXPECT_GT(Count(displayField, LookColour(ELook::Field)), 0);
        const SRect below{80, 100 + 400, 200, 100};
        EXPECT_LT(Count(below, LookColour(ELook::Panel)), Area(below) / 2) << "the panel shut";

        options->OnDetails();
        for (int tick = 0; tick < 80; ++tick)
            Frame(5);
        ASSERT_NE(options->GetDetails(), nullptr);
        EXPECT_EQ(options->GetDetails()->GetPanelState(), CGraphicDetailsScreen::PanelOpen);
        Shot(inGame ? "frontend_options_details_in_game" : "frontend_options_details");
        const SRect panel{80, 100 + 400, 200, 100};
        EXPECT_GT(Count(panel, LookColour(ELook::Panel)), Area(panel) / 2) << "the panel out below";
        const SRect waterTrack{80 + 300 + 20, 100 + 400 + 10, 200, 12};
        EXPECT_GT(Count(waterTrack, LookColour(ELook::Field)), Area(waterTrack) / 3);
        m_controller->CloseMenuNavigator();
    }
    Options::Get() = savedOptions;
}
} // namespace
