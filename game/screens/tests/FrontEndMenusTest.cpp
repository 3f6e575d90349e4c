// The title menu and the two new-game screens over the sample world's layouts.

#include "FrontEndFixture.h"

#include "Button.h"
#include "ColorGradient.h"
#include "FileVersionInfo.h"
#include "PolyTextButton.h"
#include "EditBox.h"
#include "GameSetup.h"
#include "HauptmenuScreen.h"
#include "ListBox.h"
#include "MenuPublicSpielEinstellungenScreen.h"
#include "PrivateSpielEinstellungenScreen.h"
#include "SampleScreens.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "WindowManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// Drives the title menu and the two new-game screens without looking at pixels: it opens a menu,
// clicks buttons or calls their handlers, and reads back controls, the chosen rows and the globals
// the screens store into. The path under test runs from the title menu (1) over scenario and
// nation (4) to the player settings (5) and the game start (10). What is unlocked comes from
// scenario.dat in the working directory, so a test writes that file before it opens menu 4. Texts
// appear as their string numbers, which makes the expected values independent of a language.
class FrontEndMenusTest : public FrontEndFixture
{
protected:
    void SetUp() override
    {
        FrontEndFixture::SetUp();
        // Copied before the fill, because the table is static and outlives the test.
        m_savedLevels = CMenuPublicSpielEinstellungenScreen::nationUnlockLevels;
        CMenuPublicSpielEinstellungenScreen::FillNationUnlockLevels();
    }
    void TearDown() override
    {
        CMenuPublicSpielEinstellungenScreen::nationUnlockLevels = m_savedLevels;
        // With an error code, removing a file that a test did not write is no failure and throws
        // nothing.
        std::error_code ignored;
        std::filesystem::remove("scenario.dat", ignored);
        FrontEndFixture::TearDown();
    }

    // Finds a button by its layout name, runs a frame so that the window layer knows the current
    // screen, and clicks it. A missing button fails the test but returns from this helper alone,
    // so the caller goes on.
    void Click(const ScreenController& screen, const std::string& name)
    {
        auto* button = screen.FindControl<CButton>(name);
        ASSERT_NE(button, nullptr) << name;
        Frame(0);
        ClickOn(*button);
    }
    // The scenario file with the highest unlocked scenario and the unlock level, as the game writes it (its two
    // words masked); another size than 8 bytes is refused.
    static void WriteScenarioFile(std::uint8_t scenarios, std::uint8_t level, std::size_t size = 8)
    {
        // Each value is XORed into the low byte of its word. For scenarios 7 and level 5 the words
        // become 0x5A3C96E6 and 0xC3A5718E.
        const std::uint32_t words[2] = {0x5A3C96E1u ^ scenarios, 0xC3A5718Bu ^ level};
        std::string bytes;
        // The low byte goes first, whatever the byte order of the machine: 0x5A3C96E6 is written
        // as E6 96 3C 5A.
        for (std::uint32_t word : words)
            for (int shift = 0; shift < 32; shift += 8)
                bytes += static_cast<char>(word >> shift);
        // Size 9 appends a zero byte and a smaller size cuts the end off, which gives a file of
        // the wrong length with otherwise proper contents.
        bytes.resize(size, '\0');
        std::ofstream("scenario.dat", std::ios::binary | std::ios::trunc) << bytes;
    }
    // Widens the decimal digits one by one; this is enough because digits and the minus sign are
    // plain ASCII.
    static std::u16string Number(int value)
    {
        const std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    }
    // The template a row's cell was made from, by its background.
    static std::int32_t RowKind(const CListBox& list, std::int32_t row)
    {
        // An entry that is missing or not a text box gives -1, which no expected row holds, so it
        // shows up as a mismatch and not as a crash.
        const auto* cell = dynamic_cast<const CTextBox*>(list.GetEntry(0, row));
        if (!cell)
            return -1;
        // The kinds are 0 for an open row, 1 for the chosen one and 2 for a locked one. {1, 2, 2,
        // 0} thus reads: first row chosen, two locked, the last one open.
        switch (cell->GetBackgroundColor())
        {
        case NSampleWorld::FrontEndColours::kRowNormal:
            return 0;
        case NSampleWorld::FrontEndColours::kRowSelected:
            return 1;
        case NSampleWorld::FrontEndColours::kRowLocked:
            return 2;
        default:
            return -1;
        }
    }
    // Gathers the kinds from the top row down. A list that was not found gives an empty vector, so
    // the comparison in the test fails without a null access.
    static std::vector<std::int32_t> RowKinds(const CListBox* list)
    {
        std::vector<std::int32_t> kinds;
        if (list)
            for (std::int32_t row = 0; row < list->GetRowCount(); ++row)
                kinds.push_back(RowKind(*list, row));
        return kinds;
    }

    std::array<std::array<std::int8_t, 4>, 4> m_savedLevels{};
};

// Passes factories and not finished screens, so that the helper creates each screen itself while
// it watches the controls being bound. Menu 0 opens the front end first, without one of these
// screens.
TEST_F(FrontEndMenusTest, TheSampleLayoutsHoldEveryControlTheMenusBind)
{
    OpenFrontEnd(0);
    ExpectCompleteLayout([] { return new CHauptmenuScreen; });
    ExpectCompleteLayout([] { return new CMenuPublicSpielEinstellungenScreen; });
    ExpectCompleteLayout([] { return new CPrivateSpielEinstellungenScreen; });
}

TEST_F(FrontEndMenusTest, EachTitleButtonLeadsToOneMenuAfterTheTitleMenuHasGone)
{
    struct SCase
    {
        const char* button;
        std::int32_t menu;
    };
    // The numbers are the menus that must be shown after the click. 6 is the exception: quitting
    // shows no menu but closes the navigator, and the loop treats it apart.
    const SCase cases[] = {{"HM_BT_LADEN", 2},   {"HM_BT_SinglePlayer", 4}, {"HM_BT_Optionen", 7},
                           {"HM_BT_Credits", 8}, {"HM_BT_Ruhm", 13},        {"HM_BT_Quit", 6}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.button);
        // A session left from the single player case would make the check on the own number pass
        // or fail for the wrong reason, so each case begins without one.
        GetNetGame().CloseSession();
        MenuNavigator* navigator = OpenFrontEnd(1);
        ASSERT_NE(navigator, nullptr);
        ASSERT_NE(navigator->GetMainMenu(), nullptr);
        Click(*navigator->GetMainMenu(), c.button);
        if (c.menu == 6)
        {
            EXPECT_EQ(Navigator(), nullptr);
            // The navigator is gone after quitting, but the controller keeps mode 6, from which
            // its owner can tell that the player wants to leave.
            EXPECT_EQ(controller->GetMenuMode(), 6);
            continue;
        }
        // The navigator must survive the change of menus; it is the title menu inside it that
        // goes.
        ASSERT_EQ(Navigator(), navigator);
        EXPECT_EQ(navigator->GetMainMenu(), nullptr);
        EXPECT_EQ(navigator->GetShownMenu(), c.menu);
        // An own number below 8 means that a session is running. Both sides are compared, so a
        // missing session in menu 4 fails as well as an extra one elsewhere.
        EXPECT_EQ(GetNetGame().GetOwnNumber() < 8, c.menu == 4) << "only single player starts the session";
        // One more frame runs before the search by name, so that the window manager has dealt with
        // the closed menu's controls.
        Frame(0);
        EXPECT_EQ(g_pWindowManager->FindDrawable("HM_BT_Quit"), nullptr);
        controller->CloseMenuNavigator();
    }
    // The last case leaves mode 6 behind, which must not reach the fixture's clean-up.
    controller->SetMenuMode(0);
}

TEST_F(FrontEndMenusTest, TheTitleMenuShowsTheVersionLineAndShadesBothBars)
{
    MenuNavigator* navigator = OpenFrontEnd(1);
    ASSERT_NE(navigator, nullptr);
    const CHauptmenuScreen* menu = navigator->GetMainMenu();
    ASSERT_NE(menu, nullptr);
    auto* version = menu->FindControl<CTextBox>("HM_VERSION");
    ASSERT_NE(version, nullptr);
    const std::string fileVersion = FileVersionInfo::Get().GetFileVersion();
    // 7229 is the string number of the line's text, followed by a space and the file version. The
    // version is read at run time, so a new one needs no change here.
    EXPECT_EQ(version->GetText(), u"7229 " + std::u16string(fileVersion.begin(), fileVersion.end()));
    EXPECT_EQ(version->GetGap(), -1.0f) << "measured again";
    auto* left = menu->FindControl<CColorGradient>("HM_Balken_left");
    auto* right = menu->FindControl<CColorGradient>("HM_Balken_right");
    ASSERT_TRUE(left && right);
    // 0x7D in the top byte over black is a little under half opaque, 125 of 255. The left bar runs
    // from this shade to nothing and the right bar from nothing to the shade, so the two mirror
    // each other.
    EXPECT_EQ(left->GetStartColor(), 0x7D000000u);
    EXPECT_EQ(left->GetBackgroundColor(), 0u);
    EXPECT_EQ(right->GetStartColor(), 0u);
    EXPECT_EQ(right->GetBackgroundColor(), 0x7D000000u);
    for (const char* name : {"HM_BT_LADEN", "HM_BT_SinglePlayer", "HM_BT_Optionen", "HM_BT_Credits", "HM_BT_Ruhm",
                             "HM_BT_Quit"})
    {
        auto* button = menu->FindControl<CPolyTextButton>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->IsGlowEnabled()) << name;
    }
}

TEST_F(FrontEndMenusTest, ATitleMenuWithoutItsLayoutResetsNoSessionAndStartsNoMusic)
{
    MountScreens({{"other_800x600.screen", NSampleWorld::NLayout::Screen("Other", 10, 10)}});
    // The session is opened first, so that the test can see whether the title menu closes it. With
    // its layout the menu would reset the session.
    ASSERT_EQ(HostGame(1, u"SinglePlayerGame"), 1u);
    // The sample world's title layout is hidden by a patch that names it with nothing loadable.
    MountSampleWorld({{"scripts/hauptmenu_800x600.screen", "not a layout"}});
    MenuNavigator* navigator = OpenFrontEnd(1);
    ASSERT_NE(navigator, nullptr);
    ASSERT_NE(navigator->GetMainMenu(), nullptr);
    // The menu object exists although its layout could not be loaded, so users of the title menu
    // have to expect a null screen.
    EXPECT_EQ(navigator->GetMainMenu()->GetScreen(), nullptr);
    EXPECT_LT(GetNetGame().GetOwnNumber(), 8u) << "the session stays";
    EXPECT_TRUE(m_sounds.calls.empty());
    m_sink.Clear();
}

// ---------------------------------------------------------------------------------------------------------------
// Scenario and nation

TEST_F(FrontEndMenusTest, TheUnlockedScenariosAndLevelDecideTheOpenRowsAndTheChoice)
{
    // One case holds what the file unlocks, the record stored from an earlier choice, and the
    // scenario, nation and row kinds that must follow from them.
    struct SCase
    {
        const char* name;
        std::uint8_t scenarios;
        std::uint8_t level;
        std::uint8_t storedRecord;
        std::int32_t scenario;
        std::int32_t nation;
        std::vector<std::int32_t> scenarioRows;
        std::vector<std::int32_t> nationRows;
    };
    // In the first case 7 lies beyond the last scenario, 3: the screen keeps 7 as read but chooses
    // 3. In the second, the stored nation 1 needs level 3 and the file gives 2, so the choice
    // falls to the first open nation, 0.
    const SCase cases[] = {
        // Record 0 holds nation 3; scenario 3's nations need 5, 3, 3, 5.
        {"every scenario unlocked", 7, 5, 0, 3, 3, {0, 0, 0, 1}, {0, 0, 0, 1}},
        // Record 2 holds nation 1 of scenario 0, which needs 3.
        {"level 2 in scenario 0", 0, 2, 2, 0, 0, {1, 2, 2, 2}, {1, 2, 2, 0}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // File and stored record must be in place before the menu opens, because the screen takes
        // its first choice from them then.
        WriteScenarioFile(c.scenarios, c.level);
        g_SaveGameInfo.setupRecord = c.storedRecord;
        MenuNavigator* navigator = OpenFrontEnd(4);
        ASSERT_NE(navigator, nullptr);
        const CMenuPublicSpielEinstellungenScreen* screen = navigator->GetPublicSettings();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->GetUnlockedScenarios(), c.scenarios);
        EXPECT_EQ(screen->GetUnlockLevel(), c.level);
        EXPECT_EQ(screen->GetScenario(), c.scenario);
        EXPECT_EQ(screen->GetNation(), c.nation);
        EXPECT_EQ(RowKinds(screen->FindControl<CListBox>("EM_AvailSzenarios")), c.scenarioRows);
        EXPECT_EQ(RowKinds(screen->FindControl<CListBox>("EM_Nation")), c.nationRows);
        // Continue exists as two controls, a usable one and a disabled twin; with a nation chosen
        // the first must show and the second must be off.
        EXPECT_TRUE(screen->FindControl<CDrawable>("EM_Weiter")->IsVisible());
        EXPECT_FALSE(screen->FindControl<CDrawable>("EM_WeiterDisabled")->IsEnabled());
        controller->CloseMenuNavigator();
    }
}

TEST_F(FrontEndMenusTest, AMissingOrShortScenarioFileOpensOnlyTheFirstScenarioAndItsFreeNation)
{
    // Size 0 stands for no file at all. The 9-byte file claims scenario 3 and level 5, which would
    // open far more rows, so the locked rows prove that it was refused and not read.
    for (std::size_t size : {std::size_t{0}, std::size_t{9}})
    {
        SCOPED_TRACE(size == 0 ? "no file" : "a file of 9 bytes");
        std::error_code ignored;
        std::filesystem::remove("scenario.dat", ignored);
        if (size > 0)
            WriteScenarioFile(3, 5, size);
        MenuNavigator* navigator = OpenFrontEnd(4);
        ASSERT_NE(navigator, nullptr);
        const CMenuPublicSpielEinstellungenScreen* screen = navigator->GetPublicSettings();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->GetScenario(), 0);
        EXPECT_EQ(screen->GetNation(), 3);
        // Both situations end alike: scenario 0 chosen with the rest locked, and nation 3 chosen
        // as the one nation that needs no unlocking.
        EXPECT_EQ(RowKinds(screen->FindControl<CListBox>("EM_AvailSzenarios")), (std::vector<std::int32_t>{1, 2, 2, 2}));
        EXPECT_EQ(RowKinds(screen->FindControl<CListBox>("EM_Nation")), (std::vector<std::int32_t>{2, 2, 2, 1}));
        controller->CloseMenuNavigator();
    }
}

TEST_F(FrontEndMenusTest, ChoosingScenarioAndNationShowsTheirTextsAndStoresTheirRecord)
{
    // Scenario 3 unlocks all four scenarios, while level 3 still leaves some nations locked, which
    // the change of scenario needs.
    WriteScenarioFile(3, 3);
    MenuNavigator* navigator = OpenFrontEnd(4);
    ASSERT_NE(navigator, nullptr);
    CMenuPublicSpielEinstellungenScreen* screen = navigator->GetPublicSettings();
    ASSERT_NE(screen, nullptr);
    // Scenario 0 with nation 3, then scenario 3, where nation 3 needs 5: the first open nation, 1.
    screen->OnScenarioClicked(0);
    screen->OnNationClicked(3);
    ASSERT_EQ(screen->GetNation(), 3);
    // Cleared here so that the list holds the sound of the next click alone.
    m_music.samples.clear();
    screen->OnScenarioClicked(3);
    EXPECT_EQ(screen->GetScenario(), 3);
    // Scenario 3 needs 5, 3, 3, 5. Nation 3 is locked at level 3 and so is nation 0, which makes
    // nation 1 the first open one.
    EXPECT_EQ(screen->GetNation(), 1);
    EXPECT_EQ(m_music.samples, std::vector<std::string>{"sfx\\clicks\\Soundbutton5.wav -1 100 64"});

    // Nation 2 of scenario 1: level 3.
    screen->OnScenarioClicked(1);
    screen->OnNationClicked(2);
    EXPECT_EQ(TextOf(*screen, "EM_Schwierigkeitsgrad"), u"6681 (4)");
    // A text with arguments shows as its number with the arguments in brackets, so this value
    // checks which texts are joined and in which order, line breaks included.
    EXPECT_EQ(TextOf(*screen, "EM_SzenarioDesc"), u"4558(<n><n>4570<n><n>)");
    // Towns and years come from the setup table through RecordIndex, so the test checks that the
    // right record is shown and stays valid when its numbers change.
    const GameSetup& record = GameSetupTable::Get(CMenuPublicSpielEinstellungenScreen::RecordIndex(1, 2));
    EXPECT_EQ(TextOf(*screen, "EM_Spielziel"),
              u"4551(" + Number(record.targetTowns) + u"," + Number(record.years) + u")");

    // A click on the selected row sounds nothing; a locked row sounds and changes nothing.
    m_music.samples.clear();
    screen->OnNationClicked(2);
    EXPECT_TRUE(m_music.samples.empty());
    screen->OnNationClicked(1);
    screen->OnNationClicked(0);
    EXPECT_EQ(screen->GetNation(), 0) << "level 3 opens nation 0 of scenario 1";
    WriteScenarioFile(3, 1);
    // The screen reads the file when it opens, so the lower level counts only after closing and
    // opening the menu again.
    controller->CloseMenuNavigator();
    navigator = OpenFrontEnd(4);
    screen = navigator->GetPublicSettings();
    ASSERT_NE(screen, nullptr);
    screen->OnScenarioClicked(1);
    // The nation chosen at level 1 is remembered and not fixed, because the test is about the
    // locked click changing nothing. The sound is still expected once.
    const std::int32_t nation = screen->GetNation();
    m_music.samples.clear();
    screen->OnNationClicked(0);
    EXPECT_EQ(m_music.samples.size(), 1u);
    EXPECT_EQ(screen->GetNation(), nation) << "nation 0 of scenario 1 needs 3";
    controller->CloseMenuNavigator();
}

TEST_F(FrontEndMenusTest, ContinuingStoresTheRecordOfThePair)
{
    struct SCase
    {
        std::int32_t scenario;
        std::int32_t nation;
        std::uint8_t record;
    };
    // In these cases the record is scenario * 4 + (nation + 1) % 4: scenario 1 with nation 0 gives
    // 4 + 1 = 5, and scenario 2 with nation 2 gives 8 + 3 = 11. Nation 3 takes the first place of
    // its scenario, so 0 with 3 gives 0.
    const SCase cases[] = {{1, 0, 5}, {0, 3, 0}, {2, 2, 11}, {3, 1, 14}};
    WriteScenarioFile(3, 5);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.scenario) + ", " + std::to_string(c.nation));
        MenuNavigator* navigator = OpenFrontEnd(4);
        ASSERT_NE(navigator, nullptr);
        CMenuPublicSpielEinstellungenScreen* screen = navigator->GetPublicSettings();
        ASSERT_NE(screen, nullptr);
        // The scenario must be clicked before the nation, since a change of scenario can choose
        // another nation.
        screen->OnScenarioClicked(c.scenario);
        screen->OnNationClicked(c.nation);
        Click(*screen, "EM_Weiter");
        EXPECT_EQ(g_SaveGameInfo.setupRecord, c.record);
        // The choice has to be gone and the player settings in its place, so the old screen
        // pointer is not used after the click.
        EXPECT_EQ(navigator->GetPublicSettings(), nullptr);
        EXPECT_NE(navigator->GetPrivateSettings(), nullptr) << "menu 5";
        controller->CloseMenuNavigator();
    }
}

// Every nation of an unlocked scenario locked: none stays chosen and no record can be stored.
TEST_F(FrontEndMenusTest, AScenarioWithEveryNationLockedChoosesNoneAndHidesContinue)
{
    // Level 0 is below all four needs of scenario 3, while the scenarios themselves are unlocked.
    WriteScenarioFile(3, 0);
    MenuNavigator* navigator = OpenFrontEnd(4);
    ASSERT_NE(navigator, nullptr);
    CMenuPublicSpielEinstellungenScreen* screen = navigator->GetPublicSettings();
    ASSERT_NE(screen, nullptr);
    // Scenario 3 needs 3 at least.
    EXPECT_EQ(screen->GetScenario(), 3);
    // -1 stands for no nation. It has no record, so the texts are emptied and continuing has to be
    // barred.
    EXPECT_EQ(screen->GetNation(), -1);
    EXPECT_FALSE(screen->FindControl<CDrawable>("EM_Weiter")->IsVisible());
    EXPECT_EQ(TextOf(*screen, "EM_Schwierigkeitsgrad"), u"");
    EXPECT_EQ(TextOf(*screen, "EM_SzenarioDesc"), u"");
    EXPECT_EQ(TextOf(*screen, "EM_Spielziel"), u"");
    const std::uint8_t before = g_SaveGameInfo.setupRecord;
    // The button is hidden and cannot be clicked, so the handler is called directly: it must
    // refuse by itself, leaving the stored record and the menu as they were.
    screen->OnContinue();
    EXPECT_EQ(g_SaveGameInfo.setupRecord, before);
    EXPECT_EQ(navigator->GetPublicSettings(), screen) << "nothing to continue with";
    // Scenario 0 opens nation 3 again.
    screen->OnScenarioClicked(0);
    EXPECT_EQ(screen->GetNation(), 3);
    EXPECT_TRUE(screen->FindControl<CDrawable>("EM_Weiter")->IsVisible());
    controller->CloseMenuNavigator();
}

// ---------------------------------------------------------------------------------------------------------------
// Player settings (the logos need the image library: the frame tests)

TEST_F(FrontEndMenusTest, TheNationsDefaultNamesFillTheEditsAndComeBackForEmptyOnes)
{
    // The player settings take the nation from the stored record, so it is set before menu 5
    // opens.
    g_SaveGameInfo.setupRecord = CMenuPublicSpielEinstellungenScreen::RecordIndex(0, 1);
    MenuNavigator* navigator = OpenFrontEnd(5);
    ASSERT_NE(navigator, nullptr);
    CPrivateSpielEinstellungenScreen* screen = navigator->GetPrivateSettings();
    ASSERT_NE(screen, nullptr);
    auto* first = screen->FindControl<CEditBox>("PM_VornameEdit");
    auto* last = screen->FindControl<CEditBox>("PM_NachnameEdit");
    ASSERT_TRUE(first && last);
    // The names depend on the nation: nation 1 has 7212 and 7211, and nation 0, in the next test,
    // has 7210 and 7209.
    EXPECT_EQ(first->text, u"7212");
    EXPECT_EQ(last->text, u"7211");
    Frame(0);
    ClickOn(*first);
    EXPECT_EQ(first->text, u"") << "the default goes when the edit takes the focus";
    EXPECT_EQ(last->text, u"7211");
    screen->FindControl<CButton>("PM_Weiter");
    // The first name is still empty after the click into it. Continuing must store the default in
    // its place and not an empty name.
    Click(*screen, "PM_Weiter");
    EXPECT_EQ(g_SaveGameInfo.firstName, u"7212");
    EXPECT_EQ(g_SaveGameInfo.houseName, u"7211");
    EXPECT_EQ(g_SaveGameInfo.setupA, 1);
    EXPECT_EQ(g_SaveGameInfo.setupB, 2);
    EXPECT_EQ(g_PendingGameKind, 1);
    EXPECT_NE(navigator->GetGameStart(), nullptr) << "menu 10";
    controller->CloseMenuNavigator();
}

TEST_F(FrontEndMenusTest, BackAndAnotherNationGiveThatNationsDefaults)
{
    WriteScenarioFile(3, 5);
    g_SaveGameInfo.setupRecord = CMenuPublicSpielEinstellungenScreen::RecordIndex(0, 1);
    MenuNavigator* navigator = OpenFrontEnd(5);
    ASSERT_NE(navigator, nullptr);
    CPrivateSpielEinstellungenScreen* screen = navigator->GetPrivateSettings();
    ASSERT_NE(screen, nullptr);
    screen->FindControl<CEditBox>("PM_VornameEdit")->text = u"Anne";
    screen->FindControl<CEditBox>("PM_NachnameEdit")->text = u"Bonny";
    // Stores the typed names, so that there is something for the back button to clear. Without
    // this the empty first name below would prove nothing.
    screen->Apply();
    EXPECT_EQ(g_SaveGameInfo.firstName, u"Anne");
    Click(*screen, "PM_Zurueck");
    // Going back must forget the name; otherwise Anne would return in the edits and hide the
    // defaults of the nation chosen next.
    EXPECT_TRUE(g_SaveGameInfo.firstName.empty());
    CMenuPublicSpielEinstellungenScreen* choice = navigator->GetPublicSettings();
    ASSERT_NE(choice, nullptr) << "menu 4";
    choice->OnScenarioClicked(0);
    choice->OnNationClicked(0);
    Click(*choice, "EM_Weiter");
    screen = navigator->GetPrivateSettings();
    ASSERT_NE(screen, nullptr);
    // The new nation's defaults show that both the typed names and those of nation 1 have gone.
    EXPECT_EQ(screen->FindControl<CEditBox>("PM_VornameEdit")->text, u"7210");
    EXPECT_EQ(screen->FindControl<CEditBox>("PM_NachnameEdit")->text, u"7209");
    controller->CloseMenuNavigator();
}

TEST_F(FrontEndMenusTest, TheNamesTakeHyphenAndApostropheAndRefuseTheOtherCharactersOfTheText)
{
    MenuNavigator* navigator = OpenFrontEnd(5);
    ASSERT_NE(navigator, nullptr);
    CPrivateSpielEinstellungenScreen* screen = navigator->GetPrivateSettings();
    ASSERT_NE(screen, nullptr);
    std::u16string refused = kRefusedCharacters;
    // Takes hyphen and apostrophe out of the general set and keeps the order of the rest, because
    // the edits' strings are compared as a whole.
    refused.erase(std::remove_if(refused.begin(), refused.end(), [](char16_t c) { return c == u'-' || c == u'\''; }),
                  refused.end());
    for (const char* name : {"PM_VornameEdit", "PM_NachnameEdit"})
    {
        SCOPED_TRACE(name);
        auto* edit = screen->FindControl<CEditBox>(name);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->refusedChars, refused);
        // These two look redundant beside the equality, but they name the character that was
        // refused when the test fails.
        EXPECT_EQ(edit->refusedChars.find(u'-'), std::u16string::npos);
        EXPECT_EQ(edit->refusedChars.find(u'\''), std::u16string::npos);
    }
    controller->CloseMenuNavigator();
}

TEST_F(FrontEndMenusTest, TheAttributeStepsBetweenOneAndTwoWithItsButtons)
{
    MenuNavigator* navigator = OpenFrontEnd(5);
    ASSERT_NE(navigator, nullptr);
    CPrivateSpielEinstellungenScreen* screen = navigator->GetPrivateSettings();
    ASSERT_NE(screen, nullptr);
    auto* dec = screen->FindControl<CButton>("PM_EigenschaftDec");
    auto* inc = screen->FindControl<CButton>("PM_EigenschaftInc");
    ASSERT_TRUE(dec && inc);
    // Packs the attribute and both buttons' enabled flags and state numbers into one string, so
    // that a single comparison covers the whole state and a failure prints it.
    const auto state = [&]
    {
        return std::to_string(screen->GetAttribute()) + " dec " + (dec->IsEnabled() ? "on " : "off ") +
               std::to_string(dec->GetButtonState()) + " inc " + (inc->IsEnabled() ? "on " : "off ") +
               std::to_string(inc->GetButtonState());
    };
    // At the lower end 1 the button down is off with state 0 and the button up is on with state 1;
    // at the upper end 2 this is reversed.
    EXPECT_EQ(state(), "1 dec off 0 inc on 1");
    EXPECT_EQ(TextOf(*screen, "PM_AkEigenschaft"), u"6469");
    EXPECT_EQ(TextOf(*screen, "PM_EigenschaftBeschreibung"), u"6472");
    Click(*screen, "PM_EigenschaftInc");
    EXPECT_EQ(state(), "2 dec on 1 inc off 0");
    EXPECT_EQ(TextOf(*screen, "PM_AkEigenschaft"), u"6470");
    // Called directly, as the disabled button takes no click: the handler itself must stop at 2.
    screen->OnAttributeInc();
    EXPECT_EQ(state(), "2 dec on 1 inc off 0");
    screen->OnAttributeDec();
    EXPECT_EQ(state(), "1 dec off 0 inc on 1");
    controller->CloseMenuNavigator();
}

TEST_F(FrontEndMenusTest, TabMovesBetweenTheTwoNameEditsAndNowhereElse)
{
    MenuNavigator* navigator = OpenFrontEnd(5);
    ASSERT_NE(navigator, nullptr);
    CPrivateSpielEinstellungenScreen* screen = navigator->GetPrivateSettings();
    ASSERT_NE(screen, nullptr);
    auto* first = screen->FindControl<CEditBox>("PM_VornameEdit");
    auto* last = screen->FindControl<CEditBox>("PM_NachnameEdit");
    ASSERT_TRUE(first && last);
    Frame(0);
    // The focus is an index into the window order, and it may be negative or past the end when
    // nothing has the focus. An empty name is returned then, and the order is not read.
    const auto focused = [&]() -> std::string
    {
        const std::int32_t index = g_pWindowManager->GetFocusIndex();
        const auto& order = g_pWindowManager->GetZOrder();
        return index >= 0 && static_cast<std::size_t>(index) < order.size() ? order[index]->GetWindowName() : "";
    };
    ClickOn(*first);
    ASSERT_EQ(focused(), "PM_VornameEdit");
    const auto tab = [&]
    {
        // 9 is the Tab key. Press and release are sent together, so no key stays down for the next
        // step.
        g_pWindowManager->OnKeyDown(9, 1, 0);
        g_pWindowManager->OnKeyUp(9, 1, 0);
    };
    tab();
    EXPECT_EQ(focused(), "PM_NachnameEdit");
    tab();
    EXPECT_EQ(focused(), "PM_VornameEdit");
    ClickOn(*screen->FindControl<CDrawable>("PM_Back"));
    // Which window holds the focus after the click on the background does not matter. The test
    // notes it and asks that Tab leaves it unchanged.
    const std::string elsewhere = focused();
    tab();
    EXPECT_EQ(focused(), elsewhere);
    controller->CloseMenuNavigator();
}
} // namespace
