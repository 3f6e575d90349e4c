// The load and save menu over the sample world's layout, with save files written by the test into the test's
// "save\" folder, their times set by the test in a fixed time zone.

#include "FrontEndFixture.h"

#include "Button.h"
#include "EditBox.h"
#include "GameSetup.h"
#include "GameTime.h"
#include "ListBox.h"
#include "Paths.h"
#include "PergamentAllgemeinScreen.h"
#include "SafeWrite.h"
#include "SampleScreens.h"
#include "SaveFileWriter.h"
#include "SaveGameInfo.h"
#include "Slider.h"
#include "SpielstandLadenMenuScreen.h"
#include "Text.h"
#include "TextBox.h"
#include "WindowManager.h"
#include "World.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
namespace fs = std::filesystem;

// The row backgrounds that RowColour is compared with: a list row is drawn from template 1 while
// unselected and from template 2 once it is clicked.
constexpr std::uint32_t kNormalRow = NSampleWorld::FrontEndColours::kRowNormal;
constexpr std::uint32_t kSelectedRow = NSampleWorld::FrontEndColours::kRowSelected;

// Puts the menu on top of real files: a test writes .brq files into the save folder, opens menu 2
// to load or menu 3 to save, presses rows and buttons, and then checks the list, the texts, the
// parchment and the files left on disk. Time zone, write failure, folder test and last name belong
// to the whole process, so SetUp and TearDown have to put them back for the next test.
class LoadSaveMenuTest : public FrontEndFixture
{
protected:
    void SetUp() override
    {
        FrontEndFixture::SetUp();
        // A failed ASSERT in the base class returns only from the base's SetUp, so the failure has
        // to be asked for here before going on.
        if (HasFatalFailure())
            return;
        // The value is copied before setenv below, which may invalidate the pointer that getenv
        // returned.
        if (const char* zone = std::getenv("TZ"))
            m_savedZone = zone;
        // Kept apart from the value, so that a variable that was set but empty is later restored
        // as empty and not removed.
        m_hadZone = std::getenv("TZ") != nullptr;
        // With UTC the hour and minute given to WriteSaveFile are the ones the rows show, wherever
        // the test runs. The C library takes over the changed variable with tzset, so that call
        // has to follow.
        setenv("TZ", "UTC", 1);
        tzset();
        LoadTexts(MenuTexts(true));
        World::Reset();
        // The name is static and outlives the screen: one typed in an earlier test would otherwise
        // replace the game date as the default name.
        CSpielstandLadenMenuScreen::lastSaveName.clear();
    }
    void TearDown() override
    {
        // The screens go first, while the world and the text tables they were built on are still
        // loaded.
        controller.reset();
        // Both hooks are cleared here as well as in the tests, because a failed ASSERT leaves a
        // test before its own clean-up.
        NWin32::ClearWriteFailure();
        NWin32::SetProgramFolderWritableTest({});
        CSpielstandLadenMenuScreen::lastSaveName.clear();
        World::Reset();
        if (m_hadZone)
            setenv("TZ", m_savedZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        // Only a test that called Word has this table to unload.
        if (m_worded)
            m_application.UnloadStringTableFromMemory("LoadSaveWords");
        FrontEndFixture::TearDown();
    }

    // The menu's texts in the kit's form; without the date and time texts of the rows when they are left out.
    static std::vector<STestText> MenuTexts(bool withDateAndTime)
    {
        // The second number is the count of arguments. A text shows as its id with the arguments
        // in brackets, so {7241, 3} gives "7241(07,03,24)", and an id without a count shows as the
        // bare number, such as "5476".
        std::vector<STestText> texts = {{4545, 2}, {4548, 2}, {5334, 3}, {6220, 2}, {5476}, {5479}, {6673}};
        if (withDateAndTime)
            texts.insert(texts.end(), {{7241, 3}, {7243, 2}});
        for (std::uint32_t id = 5715; id <= 5731; ++id)
            texts.push_back({id});
        for (std::uint32_t id = 6131; id <= 6154; ++id)
            texts.push_back({id});
        for (std::uint32_t id : {6468u, 6469u, 6470u, 6932u})
            texts.push_back({id});
        for (std::uint32_t id = 6674; id <= 6683; ++id)
            texts.push_back({id});
        return texts;
    }
    // Wordings that win over the kit's texts (an empty one does not).
    void Word(const std::map<std::uint32_t, std::u16string>& texts)
    {
        // A second call replaces the first table, which must be unloaded before its bytes in
        // m_wordedTable are overwritten.
        if (m_worded)
            m_application.UnloadStringTableFromMemory("LoadSaveWords");
        // Held in a member, the bytes stay valid for as long as the table is loaded, whether or
        // not the application copies them.
        m_wordedTable = WordedTextTable(texts);
        ASSERT_TRUE(m_application.LoadStringTableFromMemory("LoadSaveWords", m_wordedTable.data(),
                                                            static_cast<std::uint32_t>(m_wordedTable.size())));
        m_worded = true;
    }

    static SaveGameInfo Block(const std::u16string& first = u"Jan") { return NSaveFiles::Block(first); }
    // Hour and minute become the file's time on 7 March 2024, which decides its place in the list.
    // Version 502 is the one the list accepts; 501 or a block cut short makes a file it must skip.
    // The ASSERT leaves only this helper: the test itself runs on with the failure recorded.
    static void WriteSaveFile(const std::string& fileName, const SaveGameInfo& info, int hour, int minute,
                              std::uint32_t version = 502, bool cutShort = false)
    {
        ASSERT_TRUE(NSaveFiles::WriteSaveFile(fileName, info, hour, minute, version, cutShort)) << fileName;
    }

    // Opens the front end at menu 0 to get a navigator, then switches to the wanted menu. The
    // in-game flag is set before ShowMenu, so the screen is already opened with it. The result can
    // be null, so callers check it before use.
    CSpielstandLadenMenuScreen* Open(std::int32_t menu, bool inGame = false)
    {
        MenuNavigator* navigator = OpenFrontEnd(0);
        if (!navigator)
            return nullptr;
        navigator->SetInGame(inGame);
        navigator->ShowMenu(menu);
        Frame(0);
        return navigator->GetLoadSave();
    }
    static std::vector<std::string> Names(const CSpielstandLadenMenuScreen& screen)
    {
        std::vector<std::string> names;
        for (const SaveGameEntry& entry : screen.GetEntries())
            names.push_back(entry.fileName);
        return names;
    }
    // A missing entry and an entry of another type both give "(none)", so neither can pass for a
    // cell whose text is empty.
    static std::u16string Cell(const CSpielstandLadenMenuScreen& screen, std::int32_t column, std::int32_t row)
    {
        auto* box = dynamic_cast<CTextBox*>(screen.GetList()->GetEntry(column, row));
        return box ? box->GetText() : u"(none)";
    }
    // Column 0 stands for the whole row. A row that does not exist gives 0.
    static std::uint32_t RowColour(const CSpielstandLadenMenuScreen& screen, std::int32_t row)
    {
        auto* box = dynamic_cast<CTextBox*>(screen.GetList()->GetEntry(0, row));
        return box ? box->GetBackgroundColor() : 0;
    }
    void ClickRow(const CSpielstandLadenMenuScreen& screen, std::int32_t row)
    {
        // The headless kit lays no rows out: the press comes as the list reports it.
        ASSERT_NE(screen.GetList()->GetEntry(0, row), nullptr) << row;
        screen.GetList()->OnCellPressed({0, row});
    }
    // Goes through the real button, so the screen's own signal wiring is tested too. If the button
    // is missing, the ASSERT ends this helper without a click and the test continues.
    void Press(const ScreenController& screen, const std::string& name)
    {
        auto* button = screen.FindControl<CButton>(name);
        ASSERT_NE(button, nullptr) << name;
        Frame(0);
        ClickOn(*button);
    }
    // The parchment's button of the question (mode 3) or message (mode 0): 0 yes, 1 no.
    void Answer(std::int32_t button)
    {
        CPergamentAllgemeinScreen* parchment = controller->GetPergamentDialog();
        ASSERT_NE(parchment, nullptr);
        // Indexed by the argument, so the order here has to stay yes, then no.
        const char* const names[] = {"S0000_Pergament_Allgemein_Sub_JaNein_Btn_Ja",
                                     "S0000_Pergament_Allgemein_Sub_JaNein_Btn_Nein"};
        // A message in mode 0 has a single button, so the argument is ignored and Answer(0) simply
        // confirms it.
        Press(*parchment, parchment->GetButtonMode() == 0 ? "S0000_Pergament_Allgemein_Sub_Ok_Btn_Ok" : names[button]);
    }
    // The window manager keeps the focus as an index into its z-order. Both bounds are checked
    // before the lookup, so a state without focus gives false and not a read outside the list.
    static bool HasFocus(const CDrawable* drawable)
    {
        const std::int32_t index = g_pWindowManager->GetFocusIndex();
        const auto& order = g_pWindowManager->GetZOrder();
        return index >= 0 && static_cast<std::size_t>(index) < order.size() &&
               order[static_cast<std::size_t>(index)] == drawable;
    }
    // 31 + 28 + 6 = 65 days after 1 January 1630. Day 59 is 1 March, so the world starts on 7
    // March, the date the default name is checked against.
    static void StartWorld() { World::StartNewWorld(FirstTickOfYear(1630) + (31 + 28 + 6) * TicksPerDay); }

    // Meaningful only while m_hadZone is true.
    std::string m_savedZone;
    bool m_hadZone = false;
    bool m_worded = false;
    std::vector<std::uint8_t> m_wordedTable;
};

TEST_F(LoadSaveMenuTest, TheSampleLayoutHoldsEveryControlInBothModes)
{
    OpenFrontEnd(0);
    ExpectCompleteLayout([] { return new CSpielstandLadenMenuScreen(false); });
    ExpectCompleteLayout([] { return new CSpielstandLadenMenuScreen(true); });
}

TEST_F(LoadSaveMenuTest, AnEmptyOrMissingFolderGivesNoRowsAndEmptyDescriptions)
{
    // The missing folder comes first, since the second pass creates it and it then stays.
    for (bool folder : {false, true})
    {
        SCOPED_TRACE(folder);
        if (folder)
            fs::create_directories("save");
        CSpielstandLadenMenuScreen* menu = Open(2);
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(menu->GetList(), nullptr);
        EXPECT_EQ(menu->GetList()->GetRowCount(), 0);
        ASSERT_NE(menu->GetList()->GetVerticalSlider(), nullptr);
        EXPECT_FALSE(menu->GetList()->GetVerticalSlider()->IsVisible());
        for (int i = 1; i <= 9; ++i)
            EXPECT_EQ(TextOf(*menu, "LM_SpielDesc_" + std::to_string(i)), u"") << i;
        EXPECT_EQ(TextOf(*menu, "LM_Ort"), u"");
        EXPECT_EQ(menu->GetCodePage(), 1250) << "the sample's game.ini names none";
        // The next pass needs a new screen, which reads the folder again.
        controller->CloseMenuNavigator();
    }
}

TEST_F(LoadSaveMenuTest, TheListShowsReadableSavesNewestFirst)
{
    // "early", "same" and "Fort" share the time 10:00, so only their names order them. Compared
    // byte by byte, the capital F would put "Fort" in front of "early".
    WriteSaveFile("early.brq", Block(), 10, 0);
    WriteSaveFile("same.brq", Block(), 10, 0);
    WriteSaveFile("Fort.brq", Block(), 10, 0);
    WriteSaveFile("late.brq", Block(), 10, 1);
    WriteSaveFile("A.BRQ", Block(), 9, 0);
    // This file and "cut" carry later times than "late", so either one would show up at the top if
    // it were listed by mistake.
    WriteSaveFile("older.brq", Block(), 10, 2, 501);
    WriteSaveFile("cut.brq", Block(), 10, 3, 502, true);
    // A folder with the extension of a save must not become a row.
    fs::create_directories("save/x.brq");
    std::ofstream("save/foreign.brq") << "no save at all";
    std::ofstream("save/empty.brq");
    for (std::int32_t menu : {2, 3})
    {
        SCOPED_TRACE(menu);
        // Each opening reports the skipped files again. Without clearing, the second pass would
        // count two lines for each name where one is expected.
        m_sink.Clear();
        CSpielstandLadenMenuScreen* screen = Open(menu);
        ASSERT_NE(screen, nullptr);
        for (const char* skipped : {"older", "cut", "foreign", "empty"})
            EXPECT_EQ(m_sink.LinesWith(std::string("\"") + skipped + "\" is not listed").size(), 1u) << skipped;
        // The entries hold the names without the extension, in the order of the rows.
        const std::vector<std::string> names = Names(*screen);
        ASSERT_EQ(names.size(), 5u) << "version 501, a cut block, a foreign file and a folder are not listed";
        EXPECT_EQ(names[0], "late");
        // Whatever order the folder lists them in, saves of one minute come by name, capitals or not.
        EXPECT_EQ(names[1], "early");
        EXPECT_EQ(names[2], "Fort");
        EXPECT_EQ(names[3], "same");
        EXPECT_EQ(names[4], "A") << "the extension in capitals";
        ASSERT_EQ(screen->GetList()->GetRowCount(), 5);
        EXPECT_EQ(Cell(*screen, 0, 0), u"late");
        EXPECT_EQ(Cell(*screen, 1, 0), u"7241(07,03,24)");
        EXPECT_EQ(Cell(*screen, 2, 0), u"7243(10,01)");
        EXPECT_EQ(screen->GetSelectedRow(), -1);
        controller->CloseMenuNavigator();
    }
    // The cells' fallbacks when the date and time texts are empty.
    LoadTexts(MenuTexts(false));
    // With texts 7241 and 7243 missing, the cells build day and month as "07.03" and the time as
    // "10:01" themselves.
    CSpielstandLadenMenuScreen* screen = Open(2);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Cell(*screen, 1, 0), u"07.03");
    EXPECT_EQ(Cell(*screen, 2, 0), u"10:01");
}

TEST_F(LoadSaveMenuTest, NamesConvertWithTheCodePageOrFallBackByteByByte)
{
    struct SCase
    {
        const char* what;
        std::string file;
        std::u16string shown;
    };
    // The literals are split before the "d" because a hex escape takes in every hex digit that
    // follows: "\xF3d" would be read as one escape and not as a character and a letter.
    const SCase cases[] = {
        {"Central European",
         "\xA3\xF3"
         "d\x9F",
         u"\u0141\u00F3d\u017A"},
        {"0x81 is no character of 1250: widened byte by byte", "a\x81", u"a\u0081"},
        {"plain", "Harbour 1", u"Harbour 1"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CSpielstandLadenMenuScreen::WideName(c.file, 1250), c.shown) << c.what;
    EXPECT_EQ(CSpielstandLadenMenuScreen::NarrowName(u"\u0141\u00F3d\u017A", 1250), "\xA3\xF3"
                                                                                    "d\x9F");
    // One character outside 1250 sends the whole name down the fallback: U+65E5 is above 255 and
    // becomes '?', U+00E9 keeps its value as the byte E9, and 'x' stays.
    EXPECT_EQ(CSpielstandLadenMenuScreen::NarrowName(u"\u65E5\u00E9x", 1250), "?\xE9x")
        << "outside the code page: below 256 kept, '?' for the others";
    // The limit of 127 holds on both paths: 'a' converts through the code page, while U+65E5 and
    // the byte 0x81 below take the fallback.
    EXPECT_EQ(CSpielstandLadenMenuScreen::NarrowName(std::u16string(200, u'a'), 1250).size(), 127u);
    EXPECT_EQ(CSpielstandLadenMenuScreen::NarrowName(std::u16string(200, u'\u65E5'), 1250).size(), 127u);
    EXPECT_EQ(CSpielstandLadenMenuScreen::WideName(std::string(200, '\x81'), 1250).size(), 127u);

    // The name on disk consists of code page bytes, while the row has to show the wide characters.
    WriteSaveFile("\xA3\xF3"
                  "d\x9F.brq",
                  Block(), 10, 0);
    CSpielstandLadenMenuScreen* screen = Open(2);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->GetList()->GetRowCount(), 1);
    EXPECT_EQ(Cell(*screen, 0, 0), u"\u0141\u00F3d\u017A") << "the name round-trips through the list";
}

TEST_F(LoadSaveMenuTest, TheScrollBarShowsOnlyForMoreRowsThanFit)
{
    // (300 - 24) / 24 = 11 rows fit.
    for (int count : {11, 12})
    {
        SCOPED_TRACE(count);
        // Each pass starts from an empty folder, so the list holds exactly the files written
        // below.
        fs::remove_all("save");
        for (int i = 0; i < count; ++i)
            WriteSaveFile("s" + std::to_string(i) + ".brq", Block(), 10, i);
        CSpielstandLadenMenuScreen* screen = Open(2);
        ASSERT_NE(screen, nullptr);
        // 276 / 24 is 11.5, and the half row does not count: 11 saves leave the bar hidden, the
        // twelfth brings it up.
        EXPECT_EQ(screen->GetList()->GetVerticalSlider()->IsVisible(), count > 11);
        controller->CloseMenuNavigator();
    }
}

TEST_F(LoadSaveMenuTest, ARowClickSelectsAndDescribesTheSave)
{
    // Text 7242 separates the groups of thousands, which is why the amounts below read "12,345"
    // and "2,345,678".
    Word({{7242, u","}});
    WriteSaveFile("first.brq", Block(), 10, 1);
    WriteSaveFile("second.brq", Block(u"Maria"), 10, 0);
    CSpielstandLadenMenuScreen* screen = Open(2);
    ASSERT_NE(screen, nullptr);
    // Drops the sounds made by opening the menu, so that the comparison sees the click alone.
    m_music.samples.clear();
    ClickRow(*screen, 0);
    EXPECT_EQ(m_music.samples, (std::vector<std::string>{"sfx\\clicks\\Soundbutton5.wav -1 100 64"}));
    EXPECT_EQ(screen->GetSelectedRow(), 0);
    EXPECT_EQ(RowColour(*screen, 0), kSelectedRow) << "template 2";
    // The second line is built from the set-up's own table, so the test keeps holding when the
    // numbers of set-up 2 are changed.
    const GameSetup& setup = GameSetupTable::Get(2);
    const std::u16string expected[] = {u"5334(7,6138,1630)",
                                       u"4548(" + NText::Utf8ToUtf16(std::to_string(setup.targetTowns)) + u"," +
                                           NText::Utf8ToUtf16(std::to_string(setup.years)) + u")",
                                       u"4545(12,5)",
                                       u"6220(Jan,Dijk)",
                                       u"6677",
                                       u"6469",
                                       u"4",
                                       u"12,345 <g:INTEXT_GOLD_800x600.screen>",
                                       u"2,345,678 <g:INTEXT_GOLD_800x600.screen>"};
    // The controls are numbered from 1, the array from 0.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(TextOf(*screen, "LM_SpielDesc_" + std::to_string(i + 1)), expected[i]) << i + 1;
    EXPECT_EQ(TextOf(*screen, "LM_Ort"), u"6932");

    ClickRow(*screen, 1);
    EXPECT_EQ(screen->GetSelectedRow(), 1);
    EXPECT_EQ(RowColour(*screen, 0), kNormalRow) << "the previous row back to template 1";
    EXPECT_EQ(RowColour(*screen, 1), kSelectedRow);
    EXPECT_EQ(TextOf(*screen, "LM_SpielDesc_4"), u"6220(Maria,Dijk)");
    // Clicking the selected row again toggles it off, and the descriptions have to empty with it,
    // or they would describe a save that is no longer chosen.
    ClickRow(*screen, 1);
    EXPECT_EQ(screen->GetSelectedRow(), -1) << "a second click clears the selection";
    EXPECT_EQ(TextOf(*screen, "LM_SpielDesc_8"), u"");
    EXPECT_EQ(TextOf(*screen, "LM_Ort"), u"");
}

TEST_F(LoadSaveMenuTest, InSaveModeARowClickFillsTheNameAndASecondClearsIt)
{
    // The save menu offers the game date as the default name, so a world with a date has to exist
    // before it opens.
    StartWorld();
    WriteSaveFile("harbour.brq", Block(), 10, 0);
    CSpielstandLadenMenuScreen* screen = Open(3);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->GetNameEdit(), nullptr);
    // The layout holds one list for each mode. The save menu shows its own and hides the other,
    // and GetList returns the one in use.
    EXPECT_FALSE(screen->FindControl("LM_SpielstandListe")->IsVisible());
    EXPECT_TRUE(screen->FindControl("LM_SpielstandListeSave")->IsVisible());
    EXPECT_EQ(screen->FindControl<CButton>("LM_Bereit")->GetText(3), u"5725");
    EXPECT_EQ(TextOf(*screen, "LM_Caption"), u"5730");
    ClickRow(*screen, 0);
    EXPECT_EQ(screen->GetNameEdit()->text, u"harbour");
    ClickRow(*screen, 0);
    EXPECT_EQ(screen->GetSelectedRow(), -1);
    EXPECT_EQ(screen->GetNameEdit()->text, u"");
    // The caret must move back with the cleared text; left at 7, after "harbour", it would lie
    // beyond the end of the empty field.
    EXPECT_LE(screen->GetNameEdit()->caretIndex, 0u);
}

TEST_F(LoadSaveMenuTest, TheDefaultNameIsTheGameDateAndThenTheNameLastTyped)
{
    // The month is cut to its first three letters, so "March" gives "Mar", while "Ja" is shorter
    // than that and stays whole.
    Word({{6150, u"March"}, {6147, u"Ja"}});
    StartWorld();
    EXPECT_EQ(CSpielstandLadenMenuScreen::DefaultName(), u"7.Mar1630");
    // Nine days after 1 January is the 10th.
    World::StartNewWorld(FirstTickOfYear(1630) + 9 * TicksPerDay);
    EXPECT_EQ(CSpielstandLadenMenuScreen::DefaultName(), u"10.Ja1630") << "a shorter name whole";
    StartWorld();

    CSpielstandLadenMenuScreen* screen = Open(3);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetNameEdit()->text, u"7.Mar1630");
    // The name goes in as key presses, not by assignment, because only a typed name is remembered
    // in lastSaveName. The line end in Type stands for Enter, which saves.
    screen->GetNameEdit()->SetFocus();
    screen->GetNameEdit()->text.clear();
    screen->GetNameEdit()->caretIndex = 0;
    Type("typed\n");
    EXPECT_EQ(Navigator(), nullptr) << "saved: the front end is left";
    EXPECT_TRUE(NWin32::FileExists("save/typed.brq"));
    EXPECT_EQ(CSpielstandLadenMenuScreen::lastSaveName, u"typed");

    // Its time lies in 2024, while "typed" was saved just now, so "typed" is row 0 and this file
    // row 1.
    WriteSaveFile("other.brq", Block(), 9, 0);
    screen = Open(3);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetNameEdit()->text, u"typed") << "the name typed last";
    EXPECT_EQ(screen->GetTypedName(), u"typed");
    ASSERT_EQ(Names(*screen), (std::vector<std::string>{"typed", "other"}));
    ClickRow(*screen, 1);
    ASSERT_EQ(screen->GetNameEdit()->text, u"other");
    // The clicked name belongs to an existing file, so nothing is saved yet and the question comes
    // first.
    screen->OnReady();
    ASSERT_NE(controller->GetPergamentDialog(), nullptr) << "the overwrite question";
    Answer(0);
    EXPECT_EQ(Navigator(), nullptr);
    EXPECT_EQ(CSpielstandLadenMenuScreen::lastSaveName, u"typed") << "a clicked name is not a typed one";
}

TEST_F(LoadSaveMenuTest, AnExistingNameIsOverwrittenOnlyAfterTheQuestion)
{
    StartWorld();
    WriteSaveFile("harbour.brq", Block(), 10, 0);
    WriteSaveFile("other.brq", Block(), 9, 0);
    const auto before = fs::last_write_time("save/harbour.brq");
    // "No" has to come first: "yes" rewrites the file, after which its time would no longer match
    // the one taken before the loop.
    for (std::int32_t button : {1, 0})
    {
        SCOPED_TRACE(button);
        CSpielstandLadenMenuScreen* screen = Open(3);
        ASSERT_NE(screen, nullptr);
        screen->GetNameEdit()->text = u"harbour";
        Press(*screen, "LM_Bereit");
        CPergamentAllgemeinScreen* parchment = controller->GetPergamentDialog();
        ASSERT_NE(parchment, nullptr);
        EXPECT_EQ(parchment->GetText(), u"<c><n>5731");
        EXPECT_EQ(parchment->GetHeadline(), u"5725");
        EXPECT_EQ(parchment->GetButtonMode(), 3);
        EXPECT_EQ(fs::last_write_time("save/harbour.brq"), before) << "nothing written before the answer";
        Answer(button);
        EXPECT_EQ(controller->GetPergamentDialog(), nullptr);
        if (button == 1)
        {
            ASSERT_NE(Navigator(), nullptr) << "no: the menu stays";
            EXPECT_EQ(Navigator()->GetLoadSave(), screen);
            controller->CloseMenuNavigator();
        }
        else
            EXPECT_EQ(Navigator(), nullptr) << "yes: saved and the front end left";
    }
    // The file was given a time in 2024, so a changed time proves that it was really written
    // again.
    EXPECT_NE(fs::last_write_time("save/harbour.brq"), before);
}

TEST_F(LoadSaveMenuTest, ASaveReplacesTheEntryOfTheSameNameAndSelectsRowZero)
{
    StartWorld();
    WriteSaveFile("Harbour.brq", Block(), 10, 0);
    WriteSaveFile("other.brq", Block(), 11, 0);
    CSpielstandLadenMenuScreen* screen = Open(3);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(Names(*screen), (std::vector<std::string>{"other", "Harbour"}));
    // Differs from the file's name only in its capitals, which must not lead to a second entry.
    screen->GetNameEdit()->text = u"HARBOUR";
    // Called directly, the save skips the overwrite question and leaves the menu open, so the
    // updated list can be examined.
    ASSERT_TRUE(screen->SaveChecked(false));
    EXPECT_EQ(Names(*screen), (std::vector<std::string>{"HARBOUR", "other"}))
        << "the file system found the same file: one entry, in front";
    EXPECT_EQ(screen->GetSelectedRow(), 0);
    EXPECT_EQ(RowColour(*screen, 0), kSelectedRow);
    EXPECT_EQ(screen->GetNameEdit()->text, u"");
    EXPECT_TRUE(HasFocus(screen->GetNameEdit()));
    // A file made from Block() shows 4 here, so the 0 can only come from the block of the game
    // just saved.
    EXPECT_EQ(TextOf(*screen, "LM_SpielDesc_7"), u"0") << "the description of the new save";
}

TEST_F(LoadSaveMenuTest, AFailedSaveKeepsThePlayerInTheMenuWithTheMessage)
{
    StartWorld();
    WriteSaveFile("harbour.brq", Block(), 10, 0);
    // Three ways to fail: the write itself, a path separator, and a name that begins with a dot.
    // The names are assigned to the field directly, since typing would be filtered by its refused
    // characters.
    const struct
    {
        const char* what;
        std::u16string name;
        bool injected;
    } cases[] = {
        {"a write that fails", u"full", true}, {"a name with '/'", u"a/b", false}, {"a name of '.'", u".x", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CSpielstandLadenMenuScreen* screen = Open(3);
        ASSERT_NE(screen, nullptr);
        // Zero makes the very first write fail. The hook is cleared straight after the press, so
        // it cannot affect the files of the next case.
        if (c.injected)
            NWin32::SetWriteFailureAfter(0);
        screen->GetNameEdit()->text = c.name;
        Press(*screen, "LM_Bereit");
        NWin32::ClearWriteFailure();
        ASSERT_NE(Navigator(), nullptr) << "the player stays in the save menu";
        EXPECT_EQ(Navigator()->GetLoadSave(), screen);
        CPergamentAllgemeinScreen* parchment = controller->GetPergamentDialog();
        ASSERT_NE(parchment, nullptr);
        EXPECT_EQ(parchment->GetText(), u"<c>5723");
        EXPECT_EQ(parchment->GetHeadline(), u"5715");
        EXPECT_EQ(Names(*screen), (std::vector<std::string>{"harbour"})) << "the list as it was";
        EXPECT_EQ(screen->GetNameEdit()->text, c.name) << "the field as it was";
        Answer(0);
        EXPECT_EQ(controller->GetPergamentDialog(), nullptr);
        controller->CloseMenuNavigator();
    }
    // A failed write leaves no partial save behind, and "a/b" must not have created a folder "a".
    EXPECT_FALSE(fs::exists("save/full.brq"));
    EXPECT_FALSE(fs::exists("save/a"));
}

TEST_F(LoadSaveMenuTest, TheNameFieldRefusesWhatAFileNameCannotHold)
{
    StartWorld();
    CSpielstandLadenMenuScreen* screen = Open(3);
    ASSERT_NE(screen, nullptr);
    const std::u16string& refused = screen->GetNameEdit()->refusedChars;
    // The separators, the colon and the control characters, the latter tested at the edges of
    // their range, 0x01 and 0x1F, and at 0x7F.
    for (char16_t c : {u'\\', u'/', u':', u'\x01', u'\x1F', u'\x7F'})
        EXPECT_NE(refused.find(c), std::u16string::npos) << static_cast<int>(c);
    // The '#' comes from the layout's text, so the screen has to add its characters to that set
    // and not replace it.
    EXPECT_NE(refused.find(u'#'), std::u16string::npos) << "the text's own set stays";
    EXPECT_FALSE(screen->GetNameEdit()->IsImeAllowed());
}

TEST_F(LoadSaveMenuTest, DeletingAsksAndMovesTheSelection)
{
    // The times fall from 10:02 to 10:00, so a, b and c are rows 0, 1 and 2.
    WriteSaveFile("a.brq", Block(), 10, 2);
    WriteSaveFile("b.brq", Block(), 10, 1);
    WriteSaveFile("c.brq", Block(), 10, 0);
    CSpielstandLadenMenuScreen* screen = Open(2);
    ASSERT_NE(screen, nullptr);
    Press(*screen, "LM_SpielLoeschen");
    EXPECT_EQ(controller->GetPergamentDialog(), nullptr) << "without a selection nothing";

    ClickRow(*screen, 2);
    Press(*screen, "LM_SpielLoeschen");
    CPergamentAllgemeinScreen* parchment = controller->GetPergamentDialog();
    ASSERT_NE(parchment, nullptr);
    EXPECT_EQ(parchment->GetText(), u"<c><n>5724");
    EXPECT_EQ(parchment->GetHeadline(), u"5719");
    Answer(1);
    EXPECT_TRUE(fs::exists("save/c.brq")) << "no: nothing deleted";
    EXPECT_EQ(screen->GetSelectedRow(), 2);

    Press(*screen, "LM_SpielLoeschen");
    Answer(0);
    EXPECT_FALSE(fs::exists("save/c.brq"));
    EXPECT_EQ(Names(*screen), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(screen->GetList()->GetRowCount(), 2);
    // Row 2 no longer exists among two entries, so the selection moves to the last one, index 1.
    EXPECT_EQ(screen->GetSelectedRow(), 1) << "the new last row";
    EXPECT_EQ(RowColour(*screen, 1), kSelectedRow);

    ClickRow(*screen, 0);
    Press(*screen, "LM_SpielLoeschen");
    Answer(0);
    EXPECT_EQ(Names(*screen), (std::vector<std::string>{"b"}));
    // Deleting row 0 of two leaves the index alone, which now points at "b", the row that moved
    // up.
    EXPECT_EQ(screen->GetSelectedRow(), 0) << "the same index";
    // The file disappears behind the menu's back while its row is still listed and selected.
    fs::remove("save/b.brq");
    Press(*screen, "LM_SpielLoeschen");
    Answer(0);
    EXPECT_TRUE(screen->GetEntries().empty()) << "a file already gone counts as deleted";
    // With no entry left there is nothing to move to: the selection becomes -1 and the description
    // empties.
    EXPECT_EQ(screen->GetSelectedRow(), -1);
    EXPECT_EQ(TextOf(*screen, "LM_SpielDesc_2"), u"");
    EXPECT_EQ(controller->GetPergamentDialog(), nullptr);
}

TEST_F(LoadSaveMenuTest, AFileThatCannotBeDeletedKeepsItsRow)
{
    WriteSaveFile("stuck.brq", Block(), 10, 0);
    CSpielstandLadenMenuScreen* screen = Open(2);
    ASSERT_NE(screen, nullptr);
    // A folder in the file's place: the deletion fails whoever runs the test.
    fs::remove("save/stuck.brq");
    fs::create_directories("save/stuck.brq/inside");
    // Cleared after the menu has opened, so the line looked for below comes from the deletion.
    m_sink.Clear();
    ClickRow(*screen, 0);
    Press(*screen, "LM_SpielLoeschen");
    Answer(0);
    EXPECT_EQ(Names(*screen), (std::vector<std::string>{"stuck"}));
    EXPECT_EQ(screen->GetList()->GetRowCount(), 1);
    EXPECT_EQ(screen->GetSelectedRow(), 0);
    EXPECT_FALSE(m_sink.LinesWith("could not be deleted").empty());
    // The failure goes to the log only; the player sees the row stay and gets no message.
    EXPECT_EQ(controller->GetPergamentDialog(), nullptr);
}

TEST_F(LoadSaveMenuTest, LoadingFromTheTitleHandsTheSaveToTheGameStart)
{
    WriteSaveFile("harbour.brq", Block(), 10, 0);
    CSpielstandLadenMenuScreen* screen = Open(2);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(Navigator()->IsLoading());
    EXPECT_FALSE(screen->FindControl("LM_SpielName")->IsVisible());
    // Ready without a selected row must neither close the menu nor start a game.
    Press(*screen, "LM_Bereit");
    ASSERT_NE(Navigator(), nullptr);
    EXPECT_EQ(Navigator()->GetLoadSave(), screen) << "without a selection nothing";
    ClickRow(*screen, 0);
    Press(*screen, "LM_Bereit");
    // The save is handed over through these two globals, which the game start of menu 10 reads:
    // kind 2 stands for a saved game, and the name goes without its extension.
    EXPECT_EQ(g_PendingGameKind, 2);
    EXPECT_EQ(g_PendingGameName, "harbour");
    ASSERT_NE(Navigator(), nullptr);
    EXPECT_EQ(Navigator()->GetLoadSave(), nullptr);
    EXPECT_NE(Navigator()->GetGameStart(), nullptr) << "menu 10";
}

TEST_F(LoadSaveMenuTest, BackLeadsToTheOptionsOverAGameElseToTheTitle)
{
    for (bool inGame : {false, true})
    {
        CSpielstandLadenMenuScreen* screen = Open(2, inGame);
        ASSERT_NE(screen, nullptr);
        Press(*screen, "LM_Zurueck");
        ASSERT_NE(Navigator(), nullptr);
        // Menu 7 holds the options over a game, menu 1 is the title.
        EXPECT_EQ(Navigator()->GetShownMenu(), inGame ? 7 : 1);
        controller->CloseMenuNavigator();
    }
}

TEST_F(LoadSaveMenuTest, LoadingOverARunningGameReplacesItAtOnce)
{
    StartWorld();
    ASSERT_EQ(GetNetGame().HostGame(1, u"SinglePlayerGame"), 1u);
    g_SaveGameInfo.playerTrader = 3;
    ASSERT_TRUE(SaveGame("running"));
    // Set back after saving, so the trader 3 expected at the end can only come from the loaded
    // file.
    g_SaveGameInfo.playerTrader = 0;
    CSpielstandLadenMenuScreen* screen = Open(2, true);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(Names(*screen), (std::vector<std::string>{"running"}));
    m_sounds.calls.clear();
    ClickRow(*screen, 0);
    // Checked before the load, so the minimap found afterwards is known to have been brought up by
    // it.
    ASSERT_EQ(controller->GetSideMinimap(), nullptr);
    Press(*screen, "LM_Bereit");
    ASSERT_FALSE(m_sounds.calls.empty());
    EXPECT_EQ(m_sounds.calls.front(), "stop") << "the menu music";
    EXPECT_EQ(Navigator(), nullptr) << "the front end finished";
    EXPECT_EQ(GetNetGame().GetLocalTraderIndex(), 3u) << "the trader of the loaded block";
    // A number below 8 is a place in an open session; 8 or more means there is none.
    EXPECT_LT(GetNetGame().GetOwnNumber(), 8u) << "a session hosted";
    // Mode 7 takes the house to its convoy's place and shows the side minimap.
    EXPECT_NE(controller->GetSideMinimap(), nullptr) << "mode 7 entered";
    EXPECT_EQ(controller->GetPergamentDialog(), nullptr) << "the dialogs closed";
}

TEST_F(LoadSaveMenuTest, ASaveThatNoLongerReadsChangesNothing)
{
    StartWorld();
    ASSERT_EQ(GetNetGame().HostGame(1, u"SinglePlayerGame"), 1u);
    // A marker: a load that reset the session before reading the file would lose this 2.
    GetNetGame().SetLocalTraderIndex(2);
    WriteSaveFile("gone.brq", Block(), 10, 0);
    CSpielstandLadenMenuScreen* screen = Open(2, true);
    ASSERT_NE(screen, nullptr);
    ClickRow(*screen, 0);
    // Removed only after the click, so the menu still holds a selected entry whose file is gone.
    fs::remove("save/gone.brq");
    m_sounds.calls.clear();
    Press(*screen, "LM_Bereit");
    ASSERT_NE(Navigator(), nullptr) << "the menu stays";
    EXPECT_EQ(Navigator()->GetLoadSave(), screen);
    EXPECT_EQ(GetNetGame().GetLocalTraderIndex(), 2u) << "nothing reset";
    // Not even the menu music was stopped, so the file is read before anything of the running game
    // is touched.
    EXPECT_TRUE(m_sounds.calls.empty());
    CPergamentAllgemeinScreen* parchment = controller->GetPergamentDialog();
    ASSERT_NE(parchment, nullptr);
    EXPECT_EQ(parchment->GetText(), u"<c>5479");
    EXPECT_EQ(parchment->GetHeadline(), u"5476");
}

TEST_F(LoadSaveMenuTest, ASaveWhoseBodyFailsLeavesTheGameAsLeavingDoes)
{
    StartWorld();
    ASSERT_EQ(GetNetGame().HostGame(1, u"SinglePlayerGame"), 1u);
    // A block that reads and no sections after it.
    WriteSaveFile("broken.brq", Block(), 10, 0);
    // Unlike a missing file, this one passes the check of its block, so the failure comes only
    // after the running game has been given up. The player cannot stay in the menu over it and
    // ends where leaving a game leads, with the message on top.
    CSpielstandLadenMenuScreen* screen = Open(2, true);
    ASSERT_NE(screen, nullptr);
    ClickRow(*screen, 0);
    Press(*screen, "LM_Bereit");
    ASSERT_NE(Navigator(), nullptr);
    EXPECT_EQ(Navigator()->GetLoadSave(), nullptr) << "the menu closed";
    EXPECT_EQ(controller->GetInterfaceState(), 5);
    EXPECT_GE(GetNetGame().GetOwnNumber(), 8u) << "the session closed";
    EXPECT_EQ(controller->GetMenuMode(), 1);
    EXPECT_EQ(controller->GetLayoutMode(), 2);
    CPergamentAllgemeinScreen* parchment = controller->GetPergamentDialog();
    ASSERT_NE(parchment, nullptr);
    EXPECT_EQ(parchment->GetText(), u"<c>5479");
    Answer(0);
    EXPECT_EQ(controller->GetPergamentDialog(), nullptr);
}

TEST_F(LoadSaveMenuTest, WithTheProgramsFolderReadOnlyTheSavesLieInThePerUserFolder)
{
    const fs::path data = fs::current_path() / "data";
    std::string savedData;
    const bool hadData = std::getenv("XDG_DATA_HOME") != nullptr;
    if (hadData)
        savedData = std::getenv("XDG_DATA_HOME");
    // The old value was copied above because this call may invalidate the pointer from getenv. The
    // variable now leads the per-user folder into the test's own directory.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // Makes the program's folder count as read-only without changing any permissions, which would
    // not stop a test run as root.
    NWin32::SetProgramFolderWritableTest([] { return false; });
    StartWorld();
    ASSERT_EQ(GetNetGame().HostGame(1, u"SinglePlayerGame"), 1u);
    CSpielstandLadenMenuScreen* screen = Open(3, true);
    ASSERT_NE(screen, nullptr);
    screen->GetNameEdit()->text = u"mine";
    EXPECT_TRUE(screen->SaveChecked(true));
    EXPECT_TRUE(fs::exists(data / "vendral" / "Save" / "mine.brq"));
    EXPECT_FALSE(fs::exists("Save/mine.brq"));
    controller->CloseMenuNavigator();

    // Listing and loading have to look in the same per-user folder as saving, or the game just
    // saved would not be found.
    screen = Open(2, true);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Names(*screen), (std::vector<std::string>{"mine"}));
    ClickRow(*screen, 0);
    Press(*screen, "LM_Bereit");
    EXPECT_EQ(Navigator(), nullptr) << "loaded";
    // Mode 7 takes the house to its convoy's place and shows the side minimap.
    EXPECT_NE(controller->GetSideMinimap(), nullptr) << "mode 7 entered";
    NWin32::SetProgramFolderWritableTest({});
    if (hadData)
        setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
} // namespace
