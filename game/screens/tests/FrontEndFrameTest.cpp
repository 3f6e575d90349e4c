// The front end's screens drawn on the offscreen device over the sample world: each control's look at its
// rectangle, the choice lists' rows, the logos read by the image library, and the game start and the credits;
// every frame is kept as a PNG beside the test folder after a failure or when VENDRAL_KEEP_FRAMES is set.

#include "ScreenFrameKit.h"

#include "ByteWriter.h"
#include "CInGameController.h"
#include "CreditsScreen.h"
#include "DynamicImg.h"
#include "EditBox.h"
#include "GameStartScreen.h"
#include "GameTime.h"
#include "GraphicDetailsScreen.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "HallOfFame.h"
#include "HauptmenuScreen.h"
#include "MenuNavigator.h"
#include "MenuPublicSpielEinstellungenScreen.h"
#include "NetGame.h"
#include "OptionenScreen.h"
#include "Options.h"
#include "Paths.h"
#include "PrivateSpielEinstellungenScreen.h"
#include "SampleScreens.h"
#include "SaveFileWriter.h"
#include "SaveGameInfo.h"
#include "SpielstandLadenMenuScreen.h"
#include "World.h"
#include "game/session/tests/ArchiveFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace
{
using NSampleWorld::NLayout::SRect;

// The exact colour of the anchor logo's ground outside its ring. The player settings test wants
// all 64 pixels of an 8 x 8 corner in it, so a new sample logo needs a new value here.
constexpr std::uint32_t kAnchorBlue = 0x1A3A8Au;

// Opens menus of the front end through a real in-game controller, draws them offscreen and
// compares pixel counts in fixed rectangles with the sample world's colours. The path is the same
// throughout: Open sets a menu mode and returns the navigator, Shot draws and grabs a frame, and
// the checks then count colours in that picture. Rectangles are in the pixels of an 800 x 600
// page, so a moved control in a sample layout has to be followed here. SetUp and TearDown save and
// restore the globals that the screens write, which keeps one test's choices out of the next.
class FrontEndFrameTest : public ScreenFrameKit
{
protected:
    void SetUp() override
    {
        ScreenFrameKit::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is asked for
        // here before m_app is used.
        if (HasFatalFailure())
            return;
        // The sample world's text table, which the rig's application does not read.
        std::ifstream table(std::filesystem::path(VENDRAL_SAMPLE_WORLD) / "sloca" / "Scripts" / "Global.res",
                            std::ios::binary);
        // The bytes are held in a member and not in a local, so the pointer handed to the string
        // table stays valid until TearDown unloads the table under the same name.
        m_texts.assign(std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>());
        ASSERT_TRUE(m_app->LoadStringTableFromMemory("FrontEndFrameTest", m_texts.data(),
                                                     static_cast<std::uint32_t>(m_texts.size())));
        // A probe that the right table was read: a wrong file would otherwise show up later as odd
        // pixels in the button checks.
        EXPECT_EQ(m_app->GetString(5112), u"Back");
        m_savedInfo = g_SaveGameInfo;
        g_SaveGameInfo = SaveGameInfo();
        // The unlock levels are a static table of the screen class, so they are copied before the
        // next line fills them.
        m_savedLevels = CMenuPublicSpielEinstellungenScreen::nationUnlockLevels;
        CMenuPublicSpielEinstellungenScreen::FillNationUnlockLevels();
        m_controller = std::make_unique<CInGameController>();
    }
    // Undoes SetUp in the reverse sense: the controller goes first, and a frame runs without it
    // while the texts are still loaded. Only then are the table, the session and the globals put
    // back, so no menu is left that could still ask for them.
    void TearDown() override
    {
        m_controller.reset();
        Frame();
        m_app->UnloadStringTableFromMemory("FrontEndFrameTest");
        GetNetGame().CloseSession();
        GetNetGame().GetOutgoing().Clear();
        CMenuPublicSpielEinstellungenScreen::nationUnlockLevels = m_savedLevels;
        g_SaveGameInfo = m_savedInfo;
        // The player settings leave a pending game behind when they continue, so kind and name go
        // back to 0 and empty for the next test.
        g_PendingGameKind = 0;
        g_PendingGameName.clear();
        ScreenFrameKit::TearDown();
    }
    // Draws and grabs the picture that the pixel checks read. A check after a change on the screen
    // needs a new Shot first, since the grab shows the state of its own frame. The name becomes
    // that of the kept picture.
    void Shot(const std::string& name)
    {
        // The pointer away from every control, so that none shows its hover look.
        MoveMouse(795, 595);
        Frame();
        Grab();
        KeepWhole(name);
    }
    // The pixel count of a rectangle, the measure for the checks. Equality with it asks for a
    // plain surface; a fraction leaves room for lettering and borders, as with a 140 x 36 button,
    // where more than 2520 of 5040 pixels must have the button's colour.
    static int Area(const SRect& rect) { return rect.width * rect.height; }
    // The mode has to be set before the navigator opens, since that is what selects the first
    // menu. The navigator stays the controller's and is gone after CloseMenuNavigator, so callers
    // check the result for null and fetch it anew after closing.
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
    // A patch of 100 x 100 between the bars: all 10000 pixels must be the plain panel, so a bar
    // that reaches too far inwards fails here.
    const SRect middle{170, 20, 100, 100};
    EXPECT_EQ(Count(middle, panel), Area(middle)) << "the panel between the bars";
    // The two patches mirror each other on the 800-pixel page: the left one begins 20 pixels from
    // its edge, and the right one ends at 780, 20 pixels from the other.
    for (const SRect& bar : {SRect{20, 20, 100, 100}, SRect{680, 20, 100, 100}})
    {
        EXPECT_EQ(Count(bar, panel), 0) << "shaded";
        // The shade is a blend over the panel, so no fixed colour is expected. One pixel's low
        // byte must lie between black and the panel's own, which shows that the panel still shines
        // through.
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
    // Rows are 24 pixels high and the nation list begins at y = 200, so the fourth row lies at 200
    // + 3 * 24 = 272. In the scenario list the second row follows the first at 60 + 24 = 84 in the
    // same way.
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
    // The logos are laid out under the working directory, where the screen looks for them.
    // Existing copies are overwritten, so a folder left by an earlier run does no harm.
    std::filesystem::create_directories(logos);
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(VENDRAL_SAMPLE_WORLD) / "logos"))
        std::filesystem::copy_file(entry.path(), logos / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    std::ofstream(logos / "broken.bmp") << "not a picture";
    // The session must exist before the settings are applied, because the copied picture is named
    // after the player's own number in it.
    ASSERT_EQ(HostGame(1, u"SinglePlayerGame"), 1u);

    MenuNavigator* navigator = Open(5);
    ASSERT_NE(navigator, nullptr);
    CPrivateSpielEinstellungenScreen* screen = navigator->GetPrivateSettings();
    ASSERT_NE(screen, nullptr);
    // The list also fixes the indices used below: anchor is 0 and dolphin is 3, so the step back
    // from 0 has to arrive at 3.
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
    // The 60 frames of 16 ms before this make 960 ms, more than the fade lasts; a picture taken
    // earlier would show the logo still blended with what lies behind it.
    Shot("frontend_player_settings");
    // The anchor's ground in the corner outside its ring.
    const SRect logoCorner{540, 110, 8, 8};
    EXPECT_EQ(Count(logoCorner, kAnchorBlue), Area(logoCorner)) << "the anchor logo's ground";
    const SRect firstName{60, 80, 300, 28};
    EXPECT_GT(Count(firstName, LookColour(ELook::Field)), Area(firstName) / 2);

    // Apply stores the logo's name and writes the picture into the run folder. The logo is back at
    // index 0 after the two steps, so the anchor is what must arrive there.
    ASSERT_TRUE(screen->Apply());
    EXPECT_EQ(g_SaveGameInfo.pictureName, "anchor");
    const std::string picture = "run/" + std::to_string(GetNetGame().GetOwnNumber()) + ".bmp";
    ASSERT_TRUE(std::filesystem::exists(picture)) << picture;
    // Equal sizes stand for a complete copy; the bytes themselves are not compared.
    EXPECT_EQ(std::filesystem::file_size(picture), std::filesystem::file_size(logos / "anchor.bmp"));
}

TEST_F(FrontEndFrameTest, TheGameStartShowsItsWheelAndTheCreditsTheirBox)
{
    MenuNavigator* navigator = Open(10);
    ASSERT_NE(navigator, nullptr);
    ASSERT_NE(navigator->GetGameStart(), nullptr);
    Shot("frontend_game_start");
    const SRect wheel{340, 240, 120, 120};
    // The wheel is round and drawn with soft edges, so the test asks for shares of its 14400
    // pixels: more than 1800 near the hull's colour and more than 3600 of bare page.
    EXPECT_GT(CountNear(wheel, NSampleWorld::kPaintedHull), Area(wheel) / 8) << "the wheel's wood";
    EXPECT_GT(Count(wheel, LookColour(ELook::Panel)), Area(wheel) / 4) << "the page between its spokes";
    // The failure's parchment over it, centred.
    navigator->GetGameStart()->ShowError(1);
    Shot("frontend_game_start_failed");
    // 200 high for its short text, at (200, 200); below its text lies its plain ground.
    const SRect parchment{230, 270, 340, 60};
    EXPECT_EQ(Count(parchment, LookColour(ELook::Field)), Area(parchment)) << "the parchment at (200, 200)";
    // The strip of 10 x 320 ends at x = 199, right beside the parchment's left edge at 200. All
    // its 3200 pixels must still be page, which catches a parchment that is too wide or off
    // centre.
    EXPECT_EQ(Count(SRect{190, 140, 10, 320}, LookColour(ELook::Panel)), 3200) << "the page left of it";
    // The first navigator is closed before another menu is opened on the same controller; the old
    // pointer must not be used after this.
    m_controller->CloseMenuNavigator();

    navigator = Open(8);
    ASSERT_NE(navigator, nullptr);
    ASSERT_NE(navigator->GetCredits(), nullptr);
    // The box fades in over 192 ticks of 7 ms; the page starts below it.
    for (int tick = 0; tick < 200; ++tick)
        Frame(7);
    // 200 ticks of 7 ms are 1400 ms, past the 1344 ms of the fade, so the box has its final colour
    // while the text has hardly moved up.
    Shot("frontend_credits");
    const SRect boxInside{210, 110, 380, 40};
    // The box's colour is taken from its own corner pixel, and two checks give it meaning: the
    // whole strip shares it, and it differs from the panel's.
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
    // Counts pixels whose low byte is below 0x60 as letters. After 250 ticks of 15 ms, 3750 ms,
    // the text has risen by about 250 pixels, enough for several lines inside the box.
    int dark = 0;
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x)
            dark += (At(x, y) & 0xFF) < 0x60 ? 1 : 0;
    EXPECT_GT(dark, 500) << "the lines' letters in the box";
    // The strips above, left and right of the box must be untouched panel, so text drawn outside
    // its box fails. The part below is left out because the back button stands there.
    for (const SRect& around : {SRect{0, 0, 800, 100}, SRect{0, 100, 200, 380}, SRect{600, 100, 200, 380}})
        EXPECT_EQ(Count(around, LookColour(ELook::Panel)), Area(around));
}
TEST_F(FrontEndFrameTest, TheDemoEndShowsItsBackControl)
{
    ASSERT_NE(Open(14), nullptr);
    Shot("frontend_demo_end");
    const SRect escape{340, 520, 120, 32};
    EXPECT_GT(Count(escape, LookColour(ELook::ButtonNeutral)), Area(escape) / 2);
}

TEST_F(FrontEndFrameTest, TheGameEndAndTheHallOfFameShowTheirFieldsAndButtons)
{
    // The hall of fame is one shared object, so it is copied and replaced by an empty one; the
    // rows then depend on the two entries added here.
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

    // The highlight counts from 0, so 1 marks the second entry, the one whose row is checked for
    // its frame at the end.
    HallOfFame::Get().SetHighlight(1);
    ASSERT_NE(Open(13), nullptr);
    Shot("frontend_hall_of_fame");
    // The picture is already grabbed, so the shared table can go back before the pixel checks.
    HallOfFame::Get() = savedHall;
    const SRect back{320, 530, 160, 36};
    EXPECT_GT(Count(back, LookColour(ELook::ButtonNeutral)), Area(back) / 2);
    // Rows are 38 pixels high. The strip begins at 80 + 38 * 4 = 232, below the rows that could
    // hold the two entries, and a tenth of it may be lines or borders.
    const SRect emptyRows{70, 80 + 38 * 4, 660, 200};
    EXPECT_GT(Count(emptyRows, LookColour(ELook::Field)), Area(emptyRows) * 9 / 10) << "rows 4 to 10 are empty";
    // The second row is framed: its boxes' background over the field.
    const SRect framedName{90, 80 + 38 * 2 + 4, 100, 4};
    EXPECT_EQ(Count(framedName, LookColour(ELook::Field)), 0);
}

TEST_F(FrontEndFrameTest, TheLoadAndSaveMenusShowTheirRowsDescriptionAndButtons)
{
    for (int i = 0; i < 14; ++i)
        ASSERT_TRUE(NSaveFiles::WriteSaveFile("Harbour " + std::to_string(i) + ".brq",
                                              NSaveFiles::Block(i % 2 ? u"Maria" : u"Jan"), 10, i));
    // 31 + 28 + 6 = 65 days after the year's first tick, the start of 7 March 1630, gives the
    // world a date for the screens.
    World::StartNewWorld(FirstTickOfYear(1630) + (31 + 28 + 6) * TicksPerDay);
    // The screen at (80, 60); its list at (20, 56) inside, 370 x 300 with a 24-pixel header and rows.
    const SRect list{80 + 20, 60 + 56, 350, 300};
    for (std::int32_t menu : {2, 3})
    {
        SCOPED_TRACE(menu);
        MenuNavigator* navigator = Open(menu);
        ASSERT_NE(navigator, nullptr);
        CSpielstandLadenMenuScreen* screen = navigator->GetLoadSave();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->GetEntries().size(), 14u);
        // Selecting row 1 leaves row 0 in its normal look, so one picture shows both row
        // templates. The count of entries is asserted before, because the row must exist.
        screen->SelectRow(1, true);
        Shot(menu == 2 ? "frontend_load_menu" : "frontend_save_menu");
        // This strip and the row strips after it are 4 pixels high and lie 2 below the upper edge,
        // above the lettering, so that exact equality can be asked for.
        const SRect header{list.x + 10, list.y + 2, 100, 4};
        EXPECT_EQ(Count(header, 0xFF6A5030u), Area(header)) << "the header's colour";
        const SRect normal{list.x + 120, list.y + 24 + 2, 60, 4};
        EXPECT_EQ(Count(normal, 0xFFF4F0E0u), Area(normal)) << "row 0 from template 1";
        const SRect selected{list.x + 120, list.y + 48 + 2, 60, 4};
        EXPECT_EQ(Count(selected, NSampleWorld::FrontEndColours::kRowSelected), Area(selected))
            << "row 1 from template 2";
        const SRect bar{80 + 20 + 350 + 2, 60 + 56 + 24, 16, 200};
        // Track and handle have different colours, and the handle's length follows the number of
        // rows; their sum is therefore what the check uses.
        EXPECT_GT(Count(bar, LookColour(ELook::Field)) + Count(bar, LookColour(ELook::ButtonNeutral)),
                  Area(bar) * 3 / 4)
            << "fourteen rows: the scroll bar";
        int letters = 0;
        for (int y = list.y + 24; y < list.y + 48; ++y)
            for (int x = list.x; x < list.x + 150; ++x)
                letters += (At(x, y) & 0xFF) < 0x60 ? 1 : 0;
        EXPECT_GT(letters, 40) << "the name in row 0";
        const SRect description{80 + 404 + 2, 60 + 56 + 2, 4, 290};
        EXPECT_EQ(Count(description, LookColour(ELook::Field)), Area(description));
        const SRect nameField{80 + 20 + 2, 60 + 370 + 2, 4, 26};
        // Comparing the match with menu == 3 tests both directions at once: the field must fill
        // its strip when saving and must not when loading.
        EXPECT_EQ(Count(nameField, LookColour(ELook::Field)) == Area(nameField), menu == 3)
            << "the name field only in save mode";
        for (const SRect& button : {SRect{80 + 20, 60 + 434, 140, 32}, SRect{80 + 330, 60 + 434, 140, 32},
                                    SRect{80 + 480, 60 + 434, 140, 32}})
            EXPECT_GT(Count(button, LookColour(ELook::ButtonNeutral)), Area(button) / 2);
        m_controller->CloseMenuNavigator();
    }
    std::filesystem::remove_all("save");
}

// A game saved and loaded again through the menus over it, with the player's clicks and keys through the window
// layer: the world comes back as it was saved.
TEST_F(FrontEndFrameTest, AGameSavedThroughTheMenusLoadsBackThroughThem)
{
    // The options are global and take part in the menus, so the test works on defaults and puts
    // the player's set back at the end.
    const Options savedOptions = Options::Get();
    Options::Get() = Options();
    World::Reset();
    World::StartNewWorld(FirstTickOfYear(1630) + (31 + 28 + 6) * TicksPerDay);
    CHaendler& house = *World::GetHaendler(World::AddHaendler());
    // The statistics must be created before they can be reset, and both come before the first
    // checksum, so that the saved world is complete.
    house.CreateStatistics();
    house.GetStatistics()->Reset(0);
    ASSERT_EQ(GetNetGame().HostGame(1, u"SinglePlayerGame"), 1u);
    // Index 0 is the trader just added to the fresh world. The last checks expect it again after
    // loading.
    GetNetGame().SetLocalTraderIndex(0);
    // Writes the whole world into memory and reduces it to a CRC-32. Equal sums then mean that the
    // same bytes would be saved, without comparing the world's parts one by one.
    const auto worldCrc = []
    {
        CByteWriter out;
        World::Save(out);
        return FixtureCrc32(std::string(out.Data().begin(), out.Data().end()));
    };
    const std::uint32_t saved = worldCrc();

    m_controller->OpenInGameMenu();
    MenuNavigator* navigator = m_controller->GetMenuNavigator();
    ASSERT_NE(navigator, nullptr);
    ASSERT_NE(navigator->GetOptions(), nullptr);
    // Without a town view the options' save button is disabled: its handler stands in for the press.
    navigator->GetOptions()->OnSave();
    CSpielstandLadenMenuScreen* menu = navigator->GetLoadSave();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->IsSaving());
    Shot("frontend_save_menu_over_a_game");
    // The screen at (80, 60): the name field at (20, 370), 370 x 30; the ready button at (480, 434), 140 x 32.
    Click(80 + 200, 60 + 385);
    Frame();
    // The default name goes on either side of the caret.
    for (int i = 0; i < 12; ++i)
    {
        // Backspace removes what stands before the caret and Delete what stands after it. Twelve
        // of each clear a name wherever the click put the caret, as long as neither side is longer
        // than 12 characters.
        Key(SDL_SCANCODE_BACKSPACE);
        Key(SDL_SCANCODE_DELETE);
    }
    Key(SDL_SCANCODE_K, "k");
    Key(SDL_SCANCODE_E, "e");
    Key(SDL_SCANCODE_Y, "y");
    Frame();
    ASSERT_EQ(menu->GetNameEdit()->text, u"key") << "typed through the window layer";
    // (630, 510) lies inside the ready button, which spans x 560 to 700 and y 494 to 526.
    Click(80 + 550, 60 + 450);
    Frame();
    EXPECT_EQ(m_controller->GetMenuNavigator(), nullptr) << "back in the game";
    ASSERT_TRUE(NWin32::FileExists("save/key.brq"));

    // The world changes, then the save comes back through options, load menu, row and ready.
    World::StartNewWorld(FirstTickOfYear(1640));
    // Without this check the final comparison could pass although nothing was loaded, because the
    // world might still have been the saved one.
    ASSERT_NE(worldCrc(), saved);
    m_controller->OpenInGameMenu();
    navigator = m_controller->GetMenuNavigator();
    ASSERT_NE(navigator, nullptr);
    Shot("frontend_options_over_a_game_to_load");
    // The options at (80, 100): the load button at (170, 354), 140 x 32.
    Click(80 + 240, 100 + 370);
    Frame();
    // The navigator is the same object as before the click; it has exchanged the options for the
    // load menu, so the menu pointer must be fetched again.
    menu = navigator->GetLoadSave();
    ASSERT_NE(menu, nullptr);
    ASSERT_FALSE(menu->IsSaving());
    // One entry means that row 0 can only be the game just saved, which makes the click on the
    // first row unambiguous.
    ASSERT_EQ(menu->GetEntries().size(), 1u);
    // Row 0 below the list's header: the list at (20, 56), the header 24 high.
    Click(80 + 60, 60 + 56 + 24 + 12);
    Frame();
    EXPECT_EQ(menu->GetSelectedRow(), 0);
    Shot("frontend_load_menu_over_a_game");
    Click(80 + 550, 60 + 450);
    Frame();
    EXPECT_EQ(m_controller->GetMenuNavigator(), nullptr) << "the game loaded";
    EXPECT_EQ(worldCrc(), saved) << "the world as it was saved";
    EXPECT_EQ(GetNetGame().GetLocalTraderIndex(), 0u);
    std::filesystem::remove_all("Save");
    Options::Get() = savedOptions;
    World::Reset();
}

TEST_F(FrontEndFrameTest, TheOptionsShowTheirRowsAndTheDetailsPanelSlidesOutBelow)
{
    const Options savedOptions = Options::Get();
    Options::Get() = Options();
    // Both passes use the same rectangles; what differs is whether a game lies behind the options,
    // and with it the save and load buttons.
    for (bool inGame : {false, true})
    {
        SCOPED_TRACE(inGame);
        // Mode 0 opens the navigator without the options, so that the in-game flag is set before
        // ShowMenu(7) builds them. The other order would build the screen for the wrong case.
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
        // In both passes the expected value is inGame itself: the load button must be drawn as
        // usable over a game and must not be in the front end.
        EXPECT_EQ(Count(load, LookColour(ELook::ButtonNeutral)) > Area(load) / 2, inGame);
        const SRect displayField{80 + 340, 100 + 52, 20, 24};
        EXPECT_GT(Count(displayField, LookColour(ELook::Field)), 0);
        const SRect below{80, 100 + 400, 200, 100};
        // Taken before the details are opened, this shows that the area is not panel by itself;
        // the same rectangle has to turn into panel below.
        EXPECT_LT(Count(below, LookColour(ELook::Panel)), Area(below) / 2) << "the panel shut";

        options->OnDetails();
        for (int tick = 0; tick < 80; ++tick)
            Frame(5);
        ASSERT_NE(options->GetDetails(), nullptr);
        // 80 frames of 5 ms give the panel 400 ms to slide. Its state is checked before the
        // picture, so a panel still moving is told apart from one drawn wrongly.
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
