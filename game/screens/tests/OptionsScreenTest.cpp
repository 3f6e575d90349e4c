// The options and their graphics details panel over the sample world's layouts.

#include "FrontEndFixture.h"

#include "Button.h"
#include "DeviceCapabilities.h"
#include "GraphicDetailsScreen.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "OptionenScreen.h"
#include "PergamentAllgemeinScreen.h"
#include "ScrollObject.h"
#include "Slider.h"
#include "TextBox.h"
#include "World.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// Device capabilities that allow the detail level asked for.
class CScriptedDevice : public IDeviceCapabilities
{
public:
    // The level is 0, 1 or 2 in these tests and stays fixed for the object's life.
    explicit CScriptedDevice(std::uint8_t level) : m_level(level) {}
    // The level is turned into the capability bits from which the game derives it again: none for
    // 0, the dot product for 1, and bump mapping as well for 2.
    std::uint32_t GetTextureOpCaps() override
    {
        if (m_level == 0)
            return 0;
        return m_level == 1 ? TexOpDotProduct3 : TexOpDotProduct3 | TexOpBumpEnvMap;
    }

private:
    std::uint8_t m_level;
};

// Options, world and session are shared objects that outlive a test, so SetUp puts the first two
// back to their starting state and TearDown takes the scripted device out of the session.
class OptionsScreenTest : public FrontEndFixture
{
protected:
    void SetUp() override
    {
        FrontEndFixture::SetUp();
        if (HasFatalFailure())
            return;
        std::vector<STestText> texts;
        // Each text is loaded by its id alone, and the tests then expect the id's digits on the
        // screen, such as 6407.
        for (std::uint32_t id : {5112u, 6405u, 6406u, 6407u, 6411u, 7228u, 7231u})
            texts.push_back({id});
        LoadTexts(texts);
        World::Reset();
        // Assigning a fresh object brings every setting back to its default, whatever the test
        // before has changed.
        Options::Get() = Options();
    }
    void TearDown() override
    {
        controller.reset();
        // The scripted devices are local variables of the tests. If an assertion leaves a test
        // early, the session would otherwise keep a pointer to an object that is gone.
        GetNetGame().SetDeviceCapabilities(nullptr);
        World::Reset();
        FrontEndFixture::TearDown();
    }

    // Gives null if the front end does not open, so callers check the result before using it. Menu
    // 7 is the options screen.
    COptionenScreen* OpenOptions(bool inGame)
    {
        MenuNavigator* navigator = OpenFrontEnd(0);
        if (!navigator)
            return nullptr;
        // Set before the menu is shown, because the screen arranges its buttons differently over a
        // game than from the title.
        navigator->SetInGame(inGame);
        navigator->ShowMenu(7);
        return navigator->GetOptions();
    }
    // The frame without elapsed time lets changes still waiting take effect before the click. A
    // failed assertion leaves only this helper, and the calling test goes on.
    void Press(const ScreenController& screen, const std::string& name)
    {
        auto* button = screen.FindControl<CButton>(name);
        ASSERT_NE(button, nullptr) << name;
        Frame(0);
        ClickOn(*button);
    }
    static std::int32_t SliderValue(const ScreenController& screen, const std::string& name)
    {
        auto* slider = screen.FindControl<CSlider>(name);
        // No slider here has a value of -1, so a missing control fails the comparison instead of
        // crashing the test.
        return slider ? slider->GetValue() : -1;
    }
};

TEST_F(OptionsScreenTest, TheSampleLayoutsHoldEveryControlTheScreensBind)
{
    OpenFrontEnd(0);
    ExpectCompleteLayout([] { return new COptionenScreen; });
}

TEST_F(OptionsScreenTest, TheDisplayModeTogglesAndTheTextsShowTheSettings)
{
    // Both arrows toggle between 0 and 1. A stored 2 counts as switched on without being 1, so the
    // first press leads to 1 and only the second to 0.
    Options::Get().viewSwitch = 2;
    Options::Get().tooltips = 0;
    COptionenScreen* options = OpenOptions(false);
    ASSERT_NE(options, nullptr);
    // 6407 stands for a setting that is off and 6411 for one that is on. Tooltips were set to 0
    // above, while autosave still has its default.
    EXPECT_EQ(TextOf(*options, "OP_AkTooltips"), u"6407");
    EXPECT_EQ(TextOf(*options, "OP_AkAutoSave"), u"6411");
    Press(*options, "OP_AuflDec");
    EXPECT_EQ(Options::Get().viewSwitch, 1) << "a stored 2 becomes 1";
    EXPECT_EQ(TextOf(*options, "OP_AkRes"), u"6406");
    Press(*options, "OP_AuflDec");
    EXPECT_EQ(Options::Get().viewSwitch, 0);
    EXPECT_EQ(TextOf(*options, "OP_AkRes"), u"6405");
    Press(*options, "OP_AuflInc");
    EXPECT_EQ(Options::Get().viewSwitch, 1);
    Press(*options, "OP_TooltipsInc");
    EXPECT_EQ(Options::Get().tooltips, 1);
    EXPECT_EQ(TextOf(*options, "OP_AkTooltips"), u"6411");
    Press(*options, "OP_AutosaveDec");
    EXPECT_EQ(Options::Get().autoSave, 0);
    EXPECT_EQ(TextOf(*options, "OP_AkAutoSave"), u"6407");
}

TEST_F(OptionsScreenTest, TheOverallLevelFollowsTheSumOfTheDetails)
{
    struct SCase
    {
        std::uint8_t water, ships, particles;
        std::int32_t level;
    };
    // The three details are added up: 5 and 6 give level 2, 3 and 4 give level 1, and less gives
    // 0. So 2, 2, 1 is still 2, but 1, 1, 0 with its sum of 2 is 0.
    const SCase cases[] = {{2, 2, 2, 2}, {2, 2, 1, 2}, {1, 1, 1, 1}, {2, 1, 1, 1}, {1, 1, 0, 0}, {0, 0, 0, 0}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.water * 100 + c.ships * 10 + c.particles);
        EXPECT_EQ(COptionenScreen::GraphicsLevel(c.water, c.ships, c.particles), c.level);
        // Stored before the screen opens, since the slider takes its first value from the settings
        // at that time.
        Options::Get().detailLevel = c.water;
        Options::Get().detailSetting2 = c.ships;
        Options::Get().detailSetting3 = c.particles;
        COptionenScreen* options = OpenOptions(false);
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(SliderValue(*options, "OP_SliderGrafik"), c.level);
        // Closed in each round, so the next case opens a new screen that reads the new settings.
        controller->CloseMenuNavigator();
    }
}

TEST_F(OptionsScreenTest, ThePresetsComeFromTheMenuIniWithWaterCappedByTheDevice)
{
    struct SCase
    {
        const char* what;
        const char* ini; // null: no file
        std::int32_t level;
        std::uint8_t deviceLevel;
        std::uint8_t water, ships, particles;
    };
    const char* const variants = "[GrafikDetailsStufe_high]\r\nWasserdetails=high\r\nSchiffdetails=mid\r\n"
                                 "Partikel=h\r\n[GrafikDetailsStufe_low]\r\nWasserdetails=max\r\nSchiffdetails=\r\n"
                                 "Partikel=l\r\n";
    // Level 2 reads the section ending in high, level 0 the one ending in low. In the first case
    // water asks for 2 and the device allows 1, so 1 is stored, while ships and particles ignore
    // the device. A word may be shortened to its first letter, as h and l show.
    const SCase cases[] = {{"high with a device of level 1", variants, 2, 1, 1, 1, 2},
                           {"max unchanged, empty is low", variants, 0, 2, 2, 0, 0},
                           {"no file: all low", nullptr, 2, 2, 0, 0, 0}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Back to the defaults, so a value left by the case before cannot pass for one that was
        // loaded.
        Options::Get() = Options();
        CScriptedDevice device(c.deviceLevel);
        GetNetGame().SetDeviceCapabilities(&device);
        // A case without its own text gets an ini with an unrelated section only, so none of the
        // preset's keys can be found and all three details become 0.
        MountSampleWorld({{"scripts/menu.ini", c.ini ? c.ini : "[Other]\r\n"}});
        COptionenScreen::LoadPreset(c.level);
        EXPECT_EQ(Options::Get().detailLevel, c.water);
        EXPECT_EQ(Options::Get().detailSetting2, c.ships);
        EXPECT_EQ(Options::Get().detailSetting3, c.particles);
        // The device ends with this round of the loop, so the session lets go of it first.
        GetNetGame().SetDeviceCapabilities(nullptr);
    }
}

TEST_F(OptionsScreenTest, TheSamplePresetsMoveTheDetailsPanelsSliders)
{
    COptionenScreen* options = OpenOptions(false);
    ASSERT_NE(options, nullptr);
    ASSERT_NE(options->GetDetails(), nullptr);
    auto* overall = options->FindControl<CSlider>("OP_SliderGrafik");
    ASSERT_NE(overall, nullptr);
    overall->SetValue(0, true);
    // The handler is called directly after the slider is set. It loads the preset and passes the
    // three details on to the panel.
    options->OnGraphicsLevel(0);
    EXPECT_EQ(Options::Get().detailLevel, 0);
    // Compared with the stored settings and not with fixed numbers: what matters is that panel and
    // settings agree after the preset is loaded.
    EXPECT_EQ(options->GetDetails()->GetWaterSlider()->GetValue(), Options::Get().detailLevel);
    EXPECT_EQ(options->GetDetails()->GetShipSlider()->GetValue(), Options::Get().detailSetting2);
    EXPECT_EQ(options->GetDetails()->GetParticleSlider()->GetValue(), Options::Get().detailSetting3);
}

TEST_F(OptionsScreenTest, FromTheTitleOnlyBackLeadsOutAndSitsWhereLeavingWas)
{
    COptionenScreen* options = OpenOptions(false);
    ASSERT_NE(options, nullptr);
    // The three buttons are searched for only after a frame, when their removal has been carried
    // out.
    Frame(0);
    for (const char* gone : {"OP_Beenden", "OP_Speichern", "OP_Laden"})
        EXPECT_EQ(g_pWindowManager->FindDrawable(gone), nullptr) << gone;
    auto* back = options->FindControl<CButton>("OP_Back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPosition().x, 330);
    EXPECT_EQ(back->GetPosition().y, 354);
    // The caption is compared in slots 0 to 4, so that none of them keeps another text.
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(back->GetText(slot), u"5112");
    Press(*options, "OP_Back");
    EXPECT_EQ(Navigator()->GetShownMenu(), 1);
    m_sink.Clear();
}

TEST_F(OptionsScreenTest, OverAGameSaveNeedsATownViewAndTheDisplayModeNoBattle)
{
    COptionenScreen* options = OpenOptions(true);
    ASSERT_NE(options, nullptr);
    auto* save = options->FindControl<CButton>("OP_Speichern");
    ASSERT_NE(save, nullptr);
    // Only saving depends on the town view. Loading stays possible, and the display mode can be
    // changed because no battle is running.
    EXPECT_FALSE(save->IsEnabled()) << "no town view";
    EXPECT_TRUE(options->FindControl<CButton>("OP_Laden")->IsEnabled());
    EXPECT_TRUE(options->FindControl<CButton>("OP_AuflDec")->IsEnabled());
    EXPECT_TRUE(options->FindControl<CButton>("OP_AuflInc")->IsEnabled());
    Press(*options, "OP_Laden");
    EXPECT_EQ(Navigator()->GetShownMenu(), 2);
}

TEST_F(OptionsScreenTest, BackOverAGameReturnsThere)
{
    COptionenScreen* options = OpenOptions(true);
    ASSERT_NE(options, nullptr);
    options->OnBack();
    // The navigator is asked for afresh, as the screen pointer from above must not be used once
    // the front end is closed.
    EXPECT_EQ(Navigator(), nullptr) << "menu 11 leaves the front end";
}

TEST_F(OptionsScreenTest, ConfirmedLeavingClosesTheSessionAndOpensTheGameEndOrTitle)
{
    for (bool goal : {false, true})
    {
        SCOPED_TRACE(goal);
        World::Reset();
        ASSERT_EQ(GetNetGame().HostGame(1, u"SinglePlayerGame"), 1u);
        // The world was reset just before, so the trader added here has index 0, which is the
        // index given to the session below.
        CHaendler& house = *World::GetHaendler(World::AddHaendler());
        house.CreateStatistics();
        // The statistics must exist before they can be reset, and the flag is set after the reset
        // so that it keeps this case's value.
        house.GetStatistics()->Reset(0);
        house.GetStatistics()->goalFlag = goal;
        GetNetGame().SetLocalTraderIndex(0);
        COptionenScreen* options = OpenOptions(true);
        ASSERT_NE(options, nullptr);
        Press(*options, "OP_Beenden");
        ASSERT_NE(controller->GetPergamentDialog(), nullptr) << "the question";
        // Stands for the confirmed answer to the question. The handler is called directly and the
        // dialog has to be gone afterwards.
        options->OnLeaveConfirmed();
        EXPECT_EQ(controller->GetInterfaceState(), 5);
        // Own numbers from 8 up mean that the player has no place in a session.
        EXPECT_GE(GetNetGame().GetOwnNumber(), 8u) << "the session closed";
        EXPECT_EQ(controller->GetPergamentDialog(), nullptr);
        ASSERT_NE(Navigator(), nullptr);
        EXPECT_EQ(Navigator()->GetOptions(), nullptr);
        EXPECT_EQ(Navigator()->GetNextMenu(), 0);
        // The goal flag alone decides here: with it the menu mode is 12, without it 1.
        EXPECT_EQ(controller->GetMenuMode(), goal ? 12 : 1);
        EXPECT_EQ(controller->GetLayoutMode(), 2);
        controller->CloseMenuNavigator();
    }
}

TEST_F(OptionsScreenTest, TheVolumeSlidersReachTheMusicPlayerAndClosingWritesTheFile)
{
    COptionenScreen* options = OpenOptions(false);
    ASSERT_NE(options, nullptr);
    auto* music = options->FindControl<CSlider>("OP_SliderMusik");
    ASSERT_NE(music, nullptr);
    // Emptied first, so that a volume found later comes from the step below and not from opening
    // the screen.
    m_music.streamVolumes.clear();
    // The value is set to 8 and then moved by a step, as a player would do it. The step to 9 must
    // reach the setting and the music player, which gets the converted volume.
    music->SetValue(8, true);
    music->StepForward();
    EXPECT_EQ(Options::Get().musicVolume, 9);
    ASSERT_FALSE(m_music.streamVolumes.empty());
    EXPECT_EQ(m_music.streamVolumes.back(), Options::SliderToVolume(9));
    auto* speed = options->FindControl<CSlider>("OP_SliderSpiel");
    ASSERT_NE(speed, nullptr);
    speed->SetValue(1, true);
    speed->StepForward();
    EXPECT_EQ(Options::Get().gameSpeed, 2);

    std::filesystem::create_directories("save");
    // A file left by an earlier run would make the check for its existence pass without anything
    // having been written.
    std::filesystem::remove("save/options.sav");
    controller->CloseMenuNavigator();
    ASSERT_TRUE(std::filesystem::exists("save/options.sav"));
    EXPECT_EQ(std::filesystem::file_size("save/options.sav"), Options::FileSize);
    // Read into a separate object that starts with the defaults, so the 9 can only come from the
    // file.
    Options reread;
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.musicVolume, 9);
}

TEST_F(OptionsScreenTest, TheWaterSliderIsCutToTheDeviceLevel)
{
    struct SCase
    {
        std::uint8_t level;
        std::uint8_t stored;
        std::int32_t shown;
    };
    // A stored level above the device's is shown as 0 and not as the highest one allowed: 2 on a
    // device of level 1 gives 0. A stored level within the limit is shown unchanged.
    for (const SCase c : {SCase{1, 2, 0}, SCase{1, 1, 1}, SCase{0, 2, 0}, SCase{2, 2, 2}})
    {
        SCOPED_TRACE(c.level * 10 + c.stored);
        CScriptedDevice device(c.level);
        GetNetGame().SetDeviceCapabilities(&device);
        Options::Get().detailLevel = c.stored;
        COptionenScreen* options = OpenOptions(false);
        ASSERT_NE(options, nullptr);
        ASSERT_NE(options->GetDetails(), nullptr);
        CSlider* water = options->GetDetails()->GetWaterSlider();
        ASSERT_NE(water, nullptr);
        // The slider is as wide as the steps it offers, 80 pixels each: 80 for level 0, 160 for
        // level 1 and the full 240 for level 2.
        EXPECT_EQ(water->GetRect().Width(), 240 / 3 * (c.level + 1));
        EXPECT_EQ(water->GetMinimum(), 0);
        EXPECT_EQ(water->GetMaximum(), c.level);
        EXPECT_EQ(water->GetValue(), c.shown);
        // The screen closes while the device still exists, and only then is the device taken out
        // of the session.
        controller->CloseMenuNavigator();
        GetNetGame().SetDeviceCapabilities(nullptr);
    }
}

TEST_F(OptionsScreenTest, ThePanelOpensAndShutsAndIgnoresAPressDuringTheOppositeAnimation)
{
    COptionenScreen* options = OpenOptions(false);
    ASSERT_NE(options, nullptr);
    CGraphicDetailsScreen* details = options->GetDetails();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->GetPanelState(), CGraphicDetailsScreen::PanelClosed);
    options->OnDetails();
    EXPECT_EQ(details->GetPanelState(), CGraphicDetailsScreen::PanelOpening);
    // A request against the running movement is dropped and not kept for later: the panel goes on
    // to open fully and stays open until the button is pressed.
    options->OnCloseDetails();
    EXPECT_EQ(details->GetPanelState(), CGraphicDetailsScreen::PanelOpening) << "ignored while opening";
    // Eighty frames of 5 ms give the panel 400 ms to open. Closing is given 750 ms below.
    for (int tick = 0; tick < 80; ++tick)
        Frame(5);
    EXPECT_EQ(details->GetPanelState(), CGraphicDetailsScreen::PanelOpen);
    // Positions count from 0, so the open panel rests at the range less one.
    EXPECT_EQ(details->GetScroller()->GetPosition(), details->GetScroller()->GetRange() - 1);
    Press(*details, "GD_Close");
    EXPECT_EQ(details->GetPanelState(), CGraphicDetailsScreen::PanelClosing);
    options->OnDetails();
    EXPECT_EQ(details->GetPanelState(), CGraphicDetailsScreen::PanelClosing) << "ignored while closing";
    for (int tick = 0; tick < 150; ++tick)
        Frame(5);
    EXPECT_EQ(details->GetPanelState(), CGraphicDetailsScreen::PanelClosed);
    EXPECT_EQ(details->GetScroller()->GetPosition(), 0);
    // The scroller is hidden only when the closing has ended, not merely moved to 0.
    EXPECT_FALSE(details->GetScroller()->IsVisible());
}

TEST_F(OptionsScreenTest, LoweringTheParticlesMovesTheOverallSliderToMiddle)
{
    COptionenScreen* options = OpenOptions(false);
    ASSERT_NE(options, nullptr);
    // With the default settings the overall level is 2, the starting point for the steps below.
    ASSERT_EQ(SliderValue(*options, "OP_SliderGrafik"), 2);
    CSlider* particles = options->GetDetails()->GetParticleSlider();
    ASSERT_NE(particles, nullptr);
    // Two steps take the particles from 2 to 0. The sum falls from 6 to 4, and the overall slider
    // follows to 1 without being touched itself.
    particles->StepBack();
    particles->StepBack();
    EXPECT_EQ(Options::Get().detailSetting3, 0);
    EXPECT_EQ(SliderValue(*options, "OP_SliderGrafik"), 1);
    CSlider* ships = options->GetDetails()->GetShipSlider();
    ships->StepBack();
    EXPECT_EQ(Options::Get().detailSetting2, 1);
    EXPECT_EQ(SliderValue(*options, "OP_SliderGrafik"), 1) << "3 of 6";
}
} // namespace
