// The console with its chat lines, its four commands and the chat it sends, and the tutorial window that the
// mission programs drive.

#include "ControllerFixture.h"

#include "ControlRecords.h"
#include "EditBox.h"
#include "KonsoleScreen.h"
#include "MissionAssembler.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "NavTestWorld.h"
#include "SeaWorld.h"
#include "StateCheckCommands.h"
#include "Text.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "TutorialScreen.h"
#include "WindowManager.h"

#include <algorithm>

namespace
{
// Drives the console and the tutorial window through the controller and checks what they show,
// send and leave behind. Console input goes from the edit box's signal to either a reply line or
// commands in the session's queue, which the tests drain with TakeCommands and decode with
// ReadChat. The tutorial tests write a small screen layout, open the window from it and, where
// texts matter, let an assembled mission program answer its buttons. Layouts have to be written
// before the window that uses them is opened. The session, the mission handler and the library's
// globals are shared state, so what a test installs there it takes out again.
class ConsoleTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        LoadFormattingTexts();
        // The session is given a pointer to a member of this fixture, which TearDown takes back.
        session.SetMessageTexts(&m_texts);
        WriteScreen("scripts/KONSOLE_800x600.screen", "Konsole", 400, 30, {EditBox("S0000_Chat_Edit", 5, 5, 390, 20)});
        BuildWorld(false);
        controller->SetMode(0);
        // A frame puts the console's controls into the window manager's order, as the game has run frames
        // before anyone opens the console.
        NK2dLib::g_pWindowManager->UpdateFrame();
        console = controller->GetConsole();
        ASSERT_NE(console, nullptr);
        ASSERT_NE(console->GetEditBox(), nullptr);
        // Drops whatever the set-up queued, so a test reads the commands of its own actions.
        session.TakeCommands();
    }
    void TearDown() override
    {
        // Has to happen before the fixture is destroyed: m_texts goes before the base class's
        // members do, and the session would be left with a dangling pointer.
        session.SetMessageTexts(nullptr);
        ControllerTest::TearDown();
    }

    // The general control entry carries the name and the rectangle; the edit box's own settings,
    // here the defaults, follow as a serialised record.
    static SScreenDrawable EditBox(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t width,
                                   std::int32_t height)
    {
        SScreenDrawable edit = Control(name, "CEditBox", x, y, width, height);
        edit.ownData = WriteEditBoxRecord(SEditBoxRecord(), 13);
        return edit;
    }

    // Types the line and presses Enter in the shown console.
    void Enter(const std::u16string& line)
    {
        // A finished line hides the console, so it is shown again for each input.
        controller->ShowConsole(true);
        console->SetEditText(line);
        // Emits the edit box's signal directly, without a key message, so the test does not depend
        // on the keyboard path.
        console->GetEditBox()->EditFinished.emit();
    }

    // Marks sticky lines in the text itself, so one comparison covers content, kind and order. A
    // sticky line "sticky" therefore reads "sticky sticky".
    std::vector<std::u16string> LineTexts() const
    {
        std::vector<std::u16string> texts;
        for (const CKonsoleScreen::SLine& line : console->GetLines())
            texts.push_back(line.text + (line.sticky ? u" sticky" : u""));
        return texts;
    }

    // The library's timers run by the frame's time, as the application's frame runs them.
    void TimedFrame(std::uint32_t milliseconds)
    {
        // The frame comes first because it sets the frame time that the timers are then advanced
        // by.
        Frame(milliseconds);
        NK2dLib::g_pTimerManager->Update(NK2dLib::g_pFrameCounter->GetFrameTime());
    }

    CNumberedNames m_texts;
    // Borrowed from the controller, which creates and closes it. A test that opens the console
    // anew has to fetch it again.
    CKonsoleScreen* console = nullptr;
};

// The text the chat commands carry, and whether every piece holds its byte count and the total length.
struct SChat
{
    std::u16string text;
    // This and the two lists below hold one entry per piece in the order sent. The piece size is
    // in bytes, the total length in UTF-16 units: "hello" is one piece of 10 bytes with the length
    // 5.
    std::vector<std::uint32_t> pieceBytes;
    std::vector<std::uint32_t> lengths;
    std::vector<std::uint32_t> senders;
};
// Reads the header bytes of each piece, the sender at 4, the piece's byte count at 5 and the whole
// text's length at 6, and joins the characters from TextPieceOffset on. The pieces are joined in
// queue order, so a piece sent out of order shows up as a wrong text.
SChat ReadChat(const std::vector<CommandRecord>& commands)
{
    SChat chat;
    for (const CommandRecord& c : commands)
    {
        // Other commands are passed over; the caller compares the counts to find any that do not
        // belong.
        if (c.type != CmdTextPiece)
            continue;
        const std::uint32_t bytes = c.GetU8(5);
        chat.pieceBytes.push_back(bytes);
        chat.lengths.push_back(c.GetU8(6));
        chat.senders.push_back(c.GetU8(4));
        // Two bytes for each character, so the byte count has to be even.
        for (std::uint32_t at = 0; at < bytes; at += 2)
            chat.text += static_cast<char16_t>(c.GetU16(TextPieceOffset + at));
    }
    return chat;
}

using TutorialTest = ControllerTest;

// The tutorial's program (id 203) as the mission system runs it: a button event (8) keeps the button's code in
// variable 20, counts the events in 21 and keeps the event's first words in 22 to 25; a text request answers
// text 9000 + 10 x the last code for the body (selector 65534) and one more for the caption.
CMissionAssembler TutorialProgram(std::uint32_t id)
{
    CMissionAssembler p;
    p.Id(id).Variables(32).Event("event").Main("main");
    // Op 0 with 2 in the middle tests for equality and puts the result in variable 27; op 10 jumps
    // when that is zero. An event that is not 8 thus goes on to "text", and one that is not 5
    // either ends at "done".
    p.Label("event").Op(0, {Var(3), Imm(2), Imm(8), Imm(27)}).Op(10, {Var(27), To("text")});
    p.Op(2, {Var(7), Imm(20)}).Op(3, {Var(21), Imm(1), Imm(21)});
    // Variable 7, the button's code, was kept above. These are the words around it, saved so that
    // a test can read the event after the handler has ended.
    p.Op(2, {Var(4), Imm(22)}).Op(2, {Var(5), Imm(23)}).Op(2, {Var(6), Imm(24)}).Op(2, {Var(8), Imm(25)});
    p.Op(9);
    p.Label("text").Op(0, {Var(3), Imm(2), Imm(5), Imm(27)}).Op(10, {Var(27), To("done")});
    p.Op(2, {Imm(1), Imm(4)});
    // Variable 6 brings the selector in and takes the text's number out, so the comparison has to
    // be made before it is overwritten. The selector 65534 is -2 as a signed 16-bit number.
    p.Op(0, {Var(6), Imm(2), Imm(-2), Imm(27)});
    // Computes code * 10 + 9001 and takes off the result of the comparison. With code 1 the
    // caption is 9011 and the body 9011 - 1 = 9010; before any event variable 20 is 0, which gives
    // 9001 and 9000.
    p.Op(5, {Var(20), Imm(10), Imm(26)}).Op(3, {Var(26), Imm(9001), Imm(26)}).Op(4, {Var(26), Var(27), Imm(6)});
    p.Label("done").Op(9);
    p.Label("main").Op(9);
    return p;
}

// The tutorial window with all the controls the tests name, a string table for its texts and a
// mission handler installed as the global one. Start adds instances of the program above, and Open
// must follow them when the window is to find one.
class TutorialWindowTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        SButtonRecord check;
        // A check button keeps its state between clicks, which is what the mute signal passes on.
        check.type = NK2dLib::CButton::TYPE_CHECK;
        SScreenDrawable mute = Control("S0000_Tutorial_Mute_Btn", "CButton", 10, 80, 30, 30);
        mute.ownData = WriteButtonRecord(check, 13);
        SScreenDrawable drag = Control("S0000_Tutorial_Caption_Drag", "CStatic", 0, 0, 300, 24);
        drag.ownData = WriteStaticRecord();
        SScreenDrawable caption = Control("S0000_Tutorial_Caption_Text", "CTextBoxEx", 8, 4, 280, 16);
        caption.ownData = WriteTextBoxExRecord(STextBoxExRecord{});
        SScreenDrawable body = Control("S0000_Tutorial_Text", "CTextBox", 10, 30, 280, 40);
        body.ownData = WriteTextBoxRecord(STextBoxRecord{}, 13);
        WriteScreen("TUTORIAL_800x600.screen", "Tutorial", 300, 120,
                    {caption, drag, body, Control("S0000_Tutorial_Prev_Btn", "CButton", 200, 80, 40, 30),
                     Control("S0000_Tutorial_Next_Btn", "CButton", 250, 80, 40, 30), mute});
        std::map<std::uint32_t, std::u16string> texts;
        // A body and a caption for each of the codes 0, 1 and 2: 9000 + 10 * code and the number
        // after it.
        for (std::uint32_t id : {9000u, 9001u, 9010u, 9011u, 9020u, 9021u})
            texts[id] = Text(id);
        LoadTable("tutorial", texts);
        // The window and the program reach the handler through the global instance, so it is
        // installed before any mission starts.
        MissionHandler::SetInstance(&handler);
        handler.Init();
    }
    void TearDown() override
    {
        // The window goes first, while the handler it talks to is still installed and has its
        // instances. The global pointer is reset before the member it points to is destroyed.
        controller->CloseTutorial();
        handler.Clear();
        MissionHandler::SetInstance(nullptr);
        m_application.UnloadStringTableFromMemory("tutorial");
        ControllerTest::TearDown();
    }

    // A running instance of the program; its variable 0 says it runs, so that its dialog has texts.
    MissionInstance* Start(std::uint32_t id)
    {
        handler.AddProgram(TutorialProgram(id).Program());
        // StartMission answers a slot number, which is turned into the instance here; a null
        // result is handed on for the test to check.
        MissionInstance* instance = handler.GetInstance(handler.StartMission(0, 255, static_cast<std::uint16_t>(id)));
        if (instance)
            instance->variables[0] = MSTATE_RUNNING;
        return instance;
    }
    // The reference is good until the window is closed or opened again, since opening replaces the
    // old window.
    CTutorialScreen& Open()
    {
        controller->OpenTutorial();
        return *controller->GetTutorial();
    }
    // The question mark stands for a missing control, so that a layout error is not taken for an
    // empty text.
    static std::u16string Body(const CTutorialScreen& tutorial)
    {
        const auto* box = tutorial.FindControl<NK2dLib::CTextBox>("S0000_Tutorial_Text");
        return box ? box->GetText() : u"?";
    }
    static std::u16string Caption(const CTutorialScreen& tutorial)
    {
        const auto* box = tutorial.FindControl<NK2dLib::CTextBoxEx>("S0000_Tutorial_Caption_Text");
        return box ? box->GetText() : u"?";
    }
    // The mouse message straight to the drag bar, as the window manager sends it (display coordinates).
    static void Mouse(const CTutorialScreen& tutorial, std::uint32_t type, std::uint32_t buttons, std::int16_t x,
                      std::int16_t y)
    {
        NK2dLib::CMouseMessage message(type, buttons, x, y, 0, 0, 0, 0);
        // Sent to the bar whatever lies under the coordinates, so a move far outside the window
        // still reaches it.
        NK2dLib::g_pApplication->SendMessage(tutorial.GetDragBar(), message);
    }

    // The global instance points here from SetUp to TearDown.
    MissionHandler handler;
};
} // namespace

TEST_F(ConsoleTest, EachInputLineIsACommandOrAChatTextAndLeavesTheConsoleHiddenAndEmpty)
{
    ASSERT_EQ(session.GetOwnNumber(), 0u) << "the host of a local game";
    m_clock.Advance(1);
    ASSERT_EQ(session.PlayTime(), 0u);
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, the three numbers expected in the reply to
    // #PlayTime.
    m_clock.Advance(3725 * 1000);
    const std::u16string long300(300, u'x');
    struct SCase
    {
        std::u16string input;
        // The line shown, or none.
        std::u16string line;
        std::uint32_t playerRequests;
        // The chat text sent and the byte counts of its pieces.
        std::u16string chat;
        std::vector<std::uint32_t> pieces;
    };
    // A text of 300 characters is cut to 255, which is 510 bytes. A piece takes up to 12 bytes,
    // six characters, so there are 42 full pieces with 504 bytes and a last one with 6.
    const std::vector<std::uint32_t> pieces300 = []
    {
        std::vector<std::uint32_t> p(42, 12);
        p.push_back(510 - 42 * 12);
        return p;
    }();
    // Blanks around a command and its letter case do not matter, but a word after it turns the
    // line into chat: "#players now" is sent whole, 12 characters in two pieces of 12 bytes.
    // "seven c" has 14 bytes and needs a second piece for the last character. #frames shows no
    // line, and an empty input sends nothing.
    const SCase cases[] = {
        {u"#players", u"", 1, u"", {}},
        {u"  #IP ", u"0.0.0.0", 0, u"", {}},
        {u"#Ip", u"0.0.0.0", 0, u"", {}},
        {u"#PlayTime", T(NTextIds::PlayTime, {u"1", u"2", u"5"}), 0, u"", {}},
        {u" #frames", u"", 0, u"", {}},
        {u"hello", u"", 0, u"hello", {10}},
        {u"seven c", u"", 0, u"seven c", {12, 2}},
        {u"", u"", 0, u"", {}},
        {u"#players now", u"", 0, u"#players now", {12, 12}},
        {long300, u"", 0, std::u16string(255, u'x'), pieces300},
    };
    for (const SCase& c : cases)
    {
        // A reply stays for its full time, so the last case's line would otherwise be counted in
        // this one.
        console->RemoveTimedLines();
        Enter(c.input);
        const std::vector<CommandRecord> commands = session.TakeCommands();
        std::uint32_t requests = 0;
        // Counted rather than looked up, so a request sent twice fails as well.
        for (const CommandRecord& r : commands)
            if (r.type == SysCmdPlayerInfoRequest)
            {
                ++requests;
                EXPECT_EQ(r.GetU8(4), static_cast<std::uint8_t>(session.GetOwnNumber())) << "this machine's number";
            }
        EXPECT_EQ(requests, c.playerRequests) << std::string(c.input.begin(), c.input.end());
        const std::vector<std::uint32_t>& pieces = c.pieces;
        const SChat chat = ReadChat(commands);
        EXPECT_EQ(chat.text, c.chat);
        EXPECT_EQ(chat.pieceBytes, pieces);
        // The length is that of the text after the cut, 255 for the long input, which still fits
        // the single byte it is read from.
        EXPECT_EQ(chat.lengths, std::vector<std::uint32_t>(pieces.size(), static_cast<std::uint32_t>(c.chat.size())))
            << "the total length in every piece";
        EXPECT_EQ(chat.senders, std::vector<std::uint32_t>(pieces.size(), 0u)) << "the local trader";
        // Requests and chat pieces have to account for the whole queue, so a stray command of
        // another type is caught.
        EXPECT_EQ(commands.size(), requests + pieces.size()) << "nothing else";
        EXPECT_EQ(LineTexts(), c.line.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{c.line});
        for (const CKonsoleScreen::SLine& line : console->GetLines())
            EXPECT_EQ(line.duration, 5000) << "a timed line";
        // Each input ends the same way, even the empty one: hidden, emptied and no longer
        // registered as a dialog.
        EXPECT_FALSE(console->IsVisible());
        EXPECT_EQ(console->GetEditText(), u"");
        EXPECT_FALSE(controller->HasOpenDialogs());
    }
}

// A course the route search finds no way to is told in the console and set for no convoy; a course it finds is
// set and told nothing.
TEST_F(ConsoleTest, ACourseWithNoWayByWaterIsToldAndNotSet)
{
    // A wall of land parts the sea: the left side (map x 0 to 15) from the right (24 to 39).
    CNavData& nav = NSeaWorld::Nav();
    // The navigation data is shared beyond this test. A destructor clears it, because a failed
    // ASSERT returns from the test at once and would skip a call at the end.
    struct SClearedAfter
    {
        CNavData& nav;
        ~SClearedAfter() { nav.Clear(); }
    } cleared{nav};
    // Each character covers 8 map units, so the wall in the third column takes x 16 to 23 on every
    // row. The convoy at 2, 2 is in the first column, the target x 32 in the fifth and x 14 in the
    // second.
    const NavTest::FileMap files = NavTest::MaskFiles("N.#..\n..#..\n..#..\n");
    ASSERT_TRUE(nav.LoadFrom(NavTest::SourceOf(files))) << nav.LastError();
    const std::uint16_t own = Convoy(0, World::None8, 2, 2);
    controller->ClearSelection();
    controller->SelectConvoy(own);
    // The selection may have queued commands, and the check below looks at the first one in the
    // queue.
    session.TakeCommands();
    const struct
    {
        const char* what;
        std::int32_t x, y;
        bool set;
    } cases[] = {{"across the wall", 32, 16, false}, {"on its own side", 14, 22, true}};
    for (const auto& c : cases)
    {
        // Compared with the count before the click, because the first case's line is still there
        // in the second.
        const std::size_t before = console->GetLines().size();
        controller->OnSeaChartClick(c.x, c.y, 2);
        const std::vector<CommandRecord> sent = session.TakeCommands();
        EXPECT_EQ(!sent.empty() && sent[0].type == CmdConvoySetCourse, c.set) << c.what;
        ASSERT_EQ(console->GetLines().size(), before + (c.set ? 0 : 1))
            << c.what << ": " << NText::Utf16ToUtf8(console->GetLines().front().text);
        // New lines go to the front, so the message just told is the first one.
        if (!c.set)
            EXPECT_EQ(console->GetLines().front().text, NTextTable::Get(NTextIds::NoCourseThere)) << c.what;
    }
}

TEST_F(ConsoleTest, ShowingRegistersTheConsoleOnceAndGivesTheInputLineTheFocus)
{
    controller->ShowConsole(true);
    // The second call must not add another entry, or one hide would leave the console registered.
    controller->ShowConsole(true);
    EXPECT_EQ(controller->GetOpenDialogs(), std::list<std::string>{"Konsole"});
    EXPECT_TRUE(console->IsVisible());
    const auto& order = NK2dLib::g_pWindowManager->GetZOrder();
    // The focus is an index into the window order and not a pointer, and it is negative when
    // nothing has the focus. Both bounds are checked before it is used.
    const std::int32_t focus = NK2dLib::g_pWindowManager->GetFocusIndex();
    ASSERT_GE(focus, 0);
    ASSERT_LT(static_cast<std::size_t>(focus), order.size());
    EXPECT_EQ(order[static_cast<std::size_t>(focus)], console->GetEditBox());

    // The first hides, the second finds nothing to hide; a count lowered on both would fall below
    // zero.
    controller->HideConsole();
    controller->ShowConsole(false);
    EXPECT_FALSE(controller->HasOpenDialogs());
    EXPECT_EQ(controller->GetOpenDialogCount(), 0) << "hiding a hidden console unregisters nothing";
    EXPECT_LT(NK2dLib::g_pWindowManager->GetFocusIndex(), 0) << "hidden, nothing has the focus";

    // The console's own close hides it.
    controller->ShowConsole(true);
    // Losing the focus takes the same way out as HideConsole: the window is hidden and its entry
    // removed.
    console->FocusLeft.emit();
    EXPECT_FALSE(console->IsVisible());
    EXPECT_EQ(controller->GetOpenDialogCount(), 0);
}

TEST_F(ConsoleTest, ATimedLineGoesAfter5000MillisecondsAndAStickyOneWhenTheStickyLinesGo)
{
    controller->AddChatLine(u"sticky", 1);
    controller->AddChatLine(u"timed", 0);
    // Four frames of 1000 and one of 999 make 4999 milliseconds, so the line has to be there
    // still; the next frame of 1 brings it to the 5000 at which it goes.
    for (int second = 1; second < 5; ++second)
        TimedFrame(1000);
    TimedFrame(999);
    EXPECT_EQ(LineTexts(), (std::vector<std::u16string>{u"timed", u"sticky sticky"})) << "the most recent first";
    TimedFrame(1);
    EXPECT_EQ(LineTexts(), std::vector<std::u16string>{u"sticky sticky"});
    // Twice the life of a timed line, to show that no timer runs on the sticky one.
    for (int second = 0; second < 10; ++second)
        TimedFrame(1000);
    EXPECT_EQ(LineTexts(), std::vector<std::u16string>{u"sticky sticky"});
    controller->RemoveStickyChatLines();
    EXPECT_TRUE(LineTexts().empty());

    // A console closed with its timed lines leaves no timer behind to reach it. The sea chart goes first: its
    // ambient signs start and end timers of their own at random times.
    controller->CloseSeaChart();
    // A short frame is run before every reading of the count, here and below, so that the timer
    // manager has been updated since the last change.
    TimedFrame(1);
    const std::size_t timers = NK2dLib::g_pTimerManager->GetActiveCount();
    controller->AddChatLine(u"timed", 0);
    TimedFrame(1);
    EXPECT_EQ(NK2dLib::g_pTimerManager->GetActiveCount(), timers + 1);
    // Closing has to end the pending timer too. The fixture's console pointer must not be used
    // after this.
    controller->CloseConsole();
    TimedFrame(1);
    EXPECT_EQ(NK2dLib::g_pTimerManager->GetActiveCount(), timers);
}

// Every encounter pauses the game and the answer lets it run again: the pause's line stands while the game is
// paused, once however often it was paused, and goes when it runs.
TEST_F(ConsoleTest, ThePauseLineStandsOnceWhilePausedAndGoesWhenTheGameRuns)
{
    Connect();
    // Built with the mark that LineTexts adds, so a pause line that is not sticky is not counted.
    const std::u16string paused = NK2dLib::g_pApplication->GetString(NTextIds::ConsolePaused) + u" sticky";
    const auto pauseLines = [this, &paused]
    {
        const std::vector<std::u16string> texts = LineTexts();
        // Counts the pause line alone; other lines in the console do not disturb the check.
        return std::count(texts.begin(), texts.end(), paused);
    };
    // Starts from a running game, so that the first Pause is a real change of state.
    session.Resume();
    ASSERT_TRUE(session.IsRunning());
    // Repeated because a line left over from one round would make the count 2 in the next.
    for (int pause = 1; pause <= 3; ++pause)
    {
        session.Pause();
        ASSERT_FALSE(session.IsRunning());
        EXPECT_EQ(pauseLines(), 1) << "pause " << pause;
        session.Resume();
        ASSERT_TRUE(session.IsRunning());
        EXPECT_EQ(pauseLines(), 0) << "running after pause " << pause;
    }
    Disconnect();
}

TEST_F(ConsoleTest, ThePlayersAnswerArrivesAsATimedLine)
{
    Enter(u"#players");
    session.PumpCommands();
    session.PumpCommands();
    // The local host answers for itself: its one player, with an address of zeros.
    EXPECT_EQ(LineTexts(), std::vector<std::u16string>{T(NTextIds::PlayerInfo, {u"house0", u"0:0:0:0"})});
    ASSERT_EQ(console->GetLines().size(), 1u);
    EXPECT_EQ(console->GetLines().front().duration, 5000);
}

// ---------------------------------------------------------------------------------------------------------------
// The tutorial

TEST_F(TutorialTest, OpeningHidesAndCentresTheWindowWhoseMuteButtonLowersTheMissionsMusic)
{
    // The button has to be a check button here: its first click switches it on and so sends true.
    SButtonRecord check;
    check.type = NK2dLib::CButton::TYPE_CHECK;
    SScreenDrawable mute = Control("S0000_Tutorial_Mute_Btn", "CButton", 10, 60, 30, 30);
    mute.ownData = WriteButtonRecord(check, 13);
    WriteScreen("TUTORIAL_800x600.screen", "Tutorial", 300, 120,
                {Control("S0000_Tutorial_Prev_Btn", "CButton", 200, 80, 40, 30),
                 Control("S0000_Tutorial_Next_Btn", "CButton", 250, 80, 40, 30), mute});
    Load(CCatalogue().Stream(16, {"music/tutorial.wav"}));
    InitSituation(1);
    Situation().BeginScriptMusic();
    ASSERT_TRUE(Situation().PlayScriptMusic("music/tutorial.wav"));
    Frame(40, true);
    // The starting value, so that the drop to 5 below is known to come from the mute button.
    ASSERT_EQ(Music().GetSlot(1).current, 100.0f);

    UseDisplay(800, 600, 2);
    controller->OpenTutorial();
    CTutorialScreen* tutorial = controller->GetTutorial();
    ASSERT_NE(tutorial, nullptr);
    ASSERT_NE(tutorial->GetScreen(), nullptr);
    EXPECT_FALSE(tutorial->IsVisible());
    // Centred on the 800 x 600 display: (800 - 300) / 2 = 250 and (600 - 120) / 2 = 240.
    EXPECT_EQ(tutorial->GetScreen()->GetPosition(), (NK2dLib::CScreenPoint{250, 240}));
    EXPECT_FALSE(controller->HasOpenDialogs()) << "no dialog";

    // Emitted by hand, as the button's first click could not send false.
    tutorial->muteSignal.emit(false);
    Frame(40, true);
    EXPECT_EQ(Music().GetSlot(1).current, 100.0f) << "false does nothing";
    Click(*tutorial, "S0000_Tutorial_Mute_Btn");
    // The slot's value is brought up to date in the frame, so one has to run before it is read.
    Frame(40, true);
    EXPECT_EQ(Music().GetSlot(1).current, 5.0f) << "the mute button ducks the slot";
    Situation().EndScriptMusic();
}

TEST_F(TutorialTest, ClosingTellsOnceAndTheButtonsActOnlyOnAWindowWithThem)
{
    WriteScreen("TUTORIAL_800x600.screen", "Tutorial", 300, 120,
                {Control("S0000_Tutorial_Prev_Btn", "CButton", 200, 80, 40, 30),
                 Control("S0000_Tutorial_Next_Btn", "CButton", 250, 80, 40, 30),
                 Control("S0000_Tutorial_Mute_Btn", "CButton", 10, 80, 30, 30)});
    int closed = 0;
    // Connected to the controller's signal and not to a window's, so the one connection lasts
    // through all the windows opened below.
    controller->tutorialClosed.connect(SigC::Slot0<void>([&closed] { ++closed; }));

    // Without a window nothing happens and nothing is told.
    controller->CloseTutorial();
    controller->EnableTutorialPrevButton(false);
    controller->EnableTutorialNextButton(false);
    controller->ShowTutorialElement(true);
    EXPECT_EQ(closed, 0);

    controller->OpenTutorial();
    // Good up to the second OpenTutorial, which replaces this window; the checks after it ask the
    // controller again.
    const CTutorialScreen& tutorial = *controller->GetTutorial();
    struct SCase
    {
        bool prev, next, mute;
    };
    // The three switches take different values in each case, so a call that moved the wrong
    // control would show. The last case turns the mute control off again after it was shown.
    for (const SCase& c : {SCase{false, true, false}, SCase{true, false, true}, SCase{true, true, false}})
    {
        controller->EnableTutorialPrevButton(c.prev);
        controller->EnableTutorialNextButton(c.next);
        controller->ShowTutorialElement(c.mute);
        EXPECT_EQ(tutorial.GetPrevButton()->IsEnabled(), c.prev);
        EXPECT_EQ(tutorial.GetNextButton()->IsEnabled(), c.next);
        EXPECT_EQ(tutorial.GetMuteButton()->IsVisible(), c.mute);
    }
    // Opening over an open window closes that one first, which accounts for the first of the three
    // notices.
    controller->OpenTutorial();
    EXPECT_EQ(closed, 1) << "the old window is told of";
    EXPECT_NE(controller->GetTutorial(), nullptr);
    controller->CloseTutorial();
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(controller->GetTutorial(), nullptr);
    controller->CloseTutorial();
    EXPECT_EQ(closed, 2);

    // A layout without the buttons: the requests find nothing to switch.
    WriteScreen("TUTORIAL_800x600.screen", "Tutorial", 300, 120, {});
    controller->OpenTutorial();
    ASSERT_NE(controller->GetTutorial()->GetScreen(), nullptr);
    controller->EnableTutorialPrevButton(true);
    controller->EnableTutorialNextButton(true);
    controller->ShowTutorialElement(true);
    EXPECT_EQ(controller->GetTutorial()->GetMuteButton(), nullptr);
    // The tutorial is not in the list of open dialogs, yet closing them all takes it along and
    // gives the same notice as CloseTutorial.
    controller->CloseAllDialogs();
    EXPECT_EQ(controller->GetTutorial(), nullptr);
    EXPECT_EQ(closed, 3);
}

TEST_F(TutorialTest, TheMissionProgramsOpcodesDriveTheWindow)
{
    WriteScreen("TUTORIAL_800x600.screen", "Tutorial", 300, 120,
                {Control("S0000_Tutorial_Prev_Btn", "CButton", 200, 80, 40, 30),
                 Control("S0000_Tutorial_Next_Btn", "CButton", 250, 80, 40, 30),
                 Control("S0000_Tutorial_Mute_Btn", "CButton", 10, 80, 30, 30)});
    // Local to the test but installed globally, so it is cleared and taken out again before the
    // test ends.
    MissionHandler handler;
    MissionHandler::SetInstance(&handler);
    handler.Init();
    std::uint32_t id = 0;
    // Puts the given operations into the main part of a new program and starts it. Each program
    // gets its own id, so that a later call starts its own code and not that of an earlier one;
    // 65535 is the answer for a mission that did not start.
    auto run = [&handler, &id](const std::vector<std::pair<std::uint32_t, std::vector<MissionOperand>>>& code)
    {
        CMissionAssembler p;
        p.Id(++id).Event("event").Main("main");
        p.Label("event").Op(9);
        p.Label("main");
        p.Variables(32);
        for (const auto& [op, operands] : code)
            p.Op(op, operands);
        p.Op(9);
        handler.AddProgram(p.Program());
        return handler.StartMission(0, 255, static_cast<std::uint16_t>(id)) != 65535;
    };

    // Both operations stand in one program because the second needs the window that the first
    // opens. The operands of 324 switch the previous and the next button, in that order.
    ASSERT_TRUE(run({{323, {Imm(1), Imm(1)}}, {324, {Imm(1), Imm(0)}}}));
    const CTutorialScreen* tutorial = controller->GetTutorial();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_TRUE(tutorial->GetMuteButton()->IsVisible());
    EXPECT_TRUE(tutorial->GetPrevButton()->IsEnabled());
    EXPECT_FALSE(tutorial->GetNextButton()->IsEnabled());

    ASSERT_TRUE(run({{323, {Imm(2), Imm(0)}}, {324, {Imm(0), Imm(1)}}}));
    // Asked for again, since the program may have replaced the window.
    tutorial = controller->GetTutorial();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_FALSE(tutorial->GetMuteButton()->IsVisible()) << "only 1 shows it";
    EXPECT_FALSE(tutorial->GetPrevButton()->IsEnabled());
    EXPECT_TRUE(tutorial->GetNextButton()->IsEnabled());

    // A first operand of 0 leaves no window, although the second operand is 1.
    ASSERT_TRUE(run({{323, {Imm(0), Imm(1)}}}));
    EXPECT_EQ(controller->GetTutorial(), nullptr);
    handler.Clear();
    MissionHandler::SetInstance(nullptr);
}

TEST_F(ConsoleTest, TheDisplayModeSetsHowManyLinesTheStackHolds)
{
    struct SCase
    {
        std::uint32_t width, height;
        std::int32_t mode;
        std::size_t lines;
        NK2dLib::CScreenPoint place;
    };
    // In modes 0 and 1 the console sits 24 pixels above the lower edge, 768 - 24 = 744 and 1024 -
    // 24 = 1000; in mode 2 it sits at the top left corner.
    for (const SCase& c :
         {SCase{1024, 768, 0, 6, {0, 744}}, SCase{1280, 1024, 1, 10, {0, 1000}}, SCase{800, 600, 2, 6, {0, 0}}})
    {
        UseDisplay(c.width, c.height, c.mode);
        controller->OpenConsole();
        // Taken from the controller after OpenConsole, not from the fixture's pointer, which
        // belongs to the console of the set-up.
        CKonsoleScreen& shown = *controller->GetConsole();
        EXPECT_EQ(shown.GetScreen()->GetPosition(), c.place) << c.mode;
        // Adds one line more than fits. With room for 6 the lines a to g are added, a drops out, b
        // is the oldest left and g stands in front.
        for (std::size_t i = 0; i <= c.lines; ++i)
            controller->AddChatLine(u"line " + std::u16string(1, static_cast<char16_t>(u'a' + i)), 0);
        ASSERT_EQ(shown.GetLines().size(), c.lines) << "line " << c.lines + 1 << " in mode " << c.mode;
        EXPECT_EQ(shown.GetLines().back().text, u"line b") << "the oldest gave way";
        EXPECT_EQ(shown.GetLines().front().text, u"line " + std::u16string(1, static_cast<char16_t>(u'a' + c.lines)));
    }
    // The controller's own filter went to the fixture's application, from which it takes it again.
    NK2dLib::g_pApplication = &m_application;
}

TEST_F(TutorialWindowTest, TheNextButtonTellsTheTutorialAndShowsItsNewTextsAtOnce)
{
    // An instance of another program stands in the way, so the window has to look past the first
    // one it meets.
    Start(7);
    MissionInstance* tutorial = Start(CTutorialScreen::kTutorialProgram);
    ASSERT_NE(tutorial, nullptr);
    CTutorialScreen& window = Open();
    EXPECT_EQ(window.GetTutorialInstance(), tutorial->slotId) << "found behind another instance";
    // No button has been pressed, so the code is still 0 and the texts are the first pair.
    EXPECT_EQ(Body(window), Text(9000));
    EXPECT_EQ(Caption(window), Text(9001));

    std::vector<std::string> seen;
    window.nextSignal.connect(SigC::Slot0<void>([&seen] { seen.push_back("next"); }));
    Click(window, "S0000_Tutorial_Next_Btn");
    EXPECT_EQ(seen, std::vector<std::string>{"next"});
    EXPECT_EQ(tutorial->variables[21], 1) << "one event";
    EXPECT_EQ(tutorial->variables[20], 1) << "the next button's code";
    // The handler's copies of the event's variables 4, 5, 6 and 8; variable 7 between them carried
    // the code.
    EXPECT_EQ(tutorial->variables[22], 0x40000);
    EXPECT_EQ(tutorial->variables[23], -2);
    EXPECT_EQ(tutorial->variables[24], 0);
    EXPECT_EQ(tutorial->variables[25], 0) << "zeros after the code";
    // Read without a frame in between: the window asks the program for its texts as part of the
    // click.
    EXPECT_EQ(Body(window), Text(9010)) << "the new body at once";
    EXPECT_EQ(Caption(window), Text(9011));

    Click(window, "S0000_Tutorial_Prev_Btn");
    EXPECT_EQ(tutorial->variables[20], 0);
    EXPECT_EQ(Body(window), Text(9000));

    // The mute toggle: code 2 to the program, and its state to the controller's slot.
    std::vector<bool> muted;
    window.muteSignal.connect(SigC::Slot1<void, bool>([&muted](bool on) { muted.push_back(on); }));
    Click(window, "S0000_Tutorial_Mute_Btn");
    EXPECT_EQ(muted, std::vector<bool>{true});
    EXPECT_EQ(tutorial->variables[20], 2);
    // Next, previous and mute make three events, so each click was told to the program once.
    EXPECT_EQ(tutorial->variables[21], 3);
    EXPECT_EQ(Caption(window), Text(9021));

    // The tutorial ends: the buttons find no instance and the texts stay.
    handler.EndInstance(tutorial->slotId);
    Click(window, "S0000_Tutorial_Next_Btn");
    // Text 9020 is the body of code 2, the mute click before the end; a click that still reached
    // the program would have brought back 9010.
    EXPECT_EQ(Body(window), Text(9020));
}

TEST_F(TutorialWindowTest, WithoutATutorialTheButtonsStillEmitAndNothingIsSent)
{
    // The same program under another id. It would count any event sent to it, which makes variable
    // 21 a check that the window picks its instance by id.
    MissionInstance* other = Start(7);
    ASSERT_NE(other, nullptr);
    CTutorialScreen& window = Open();
    EXPECT_EQ(window.GetTutorialInstance(), CTutorialScreen::kNoInstance);
    int emitted = 0;
    window.prevSignal.connect(SigC::Slot0<void>([&emitted] { ++emitted; }));
    window.nextSignal.connect(SigC::Slot0<void>([&emitted] { ++emitted; }));
    window.muteSignal.connect(SigC::Slot1<void, bool>([&emitted](bool) { ++emitted; }));
    for (const char* button : {"S0000_Tutorial_Prev_Btn", "S0000_Tutorial_Next_Btn", "S0000_Tutorial_Mute_Btn"})
        Click(window, button);
    // The window's own signals do not depend on an instance being found.
    EXPECT_EQ(emitted, 3);
    EXPECT_EQ(other->variables[21], 0) << "no event";
    EXPECT_EQ(Body(window), u"") << "the layout's text stays";
}

TEST_F(TutorialWindowTest, AChainOfRunningInstancesThatLoopsEndsTheSearch)
{
    MissionInstance* first = Start(7);
    MissionInstance* second = Start(8);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The two links form a ring and neither instance has the tutorial's id, so a search that just
    // follows the links until a match or an end would not come back from Open.
    first->listLink = second->slotId;
    second->listLink = first->slotId;
    CTutorialScreen& window = Open();
    EXPECT_EQ(window.GetTutorialInstance(), CTutorialScreen::kNoInstance);
}

TEST_F(TutorialWindowTest, TheCaptionBarDragsTheWindowButNeverWhollyOffTheDisplay)
{
    UseDisplay(1024, 768, 0);
    CTutorialScreen& window = Open();
    ASSERT_NE(window.GetDragBar(), nullptr);
    window.GetScreen()->SetPosition(100, 100);
    struct SCase
    {
        std::int16_t x, y;
        NK2dLib::CScreenPoint place;
    };
    // Grabbed 10 pixels into the bar; 30 pixels of the 300-pixel window stay on the 1024 x 768 display.
    for (const SCase& c : {SCase{-2000, 300, {-270, 290}}, SCase{3000, 300, {993, 290}}, SCase{500, -900, {490, 0}},
                           SCase{500, 3000, {490, 737}}, SCase{400, 300, {390, 290}}})
    {
        // Read anew in every round, since the case before has moved the window and the grip is
        // measured from its present corner.
        const NK2dLib::CScreenPoint at = window.GetScreen()->GetPosition();
        Mouse(window, NK2dLib::MSG_BUTTONDOWN, NK2dLib::CWindowManager::kLeftButton,
              static_cast<std::int16_t>(at.x + 10), static_cast<std::int16_t>(at.y + 10));
        EXPECT_TRUE(window.IsDragging());
        Mouse(window, NK2dLib::MSG_MOUSEMOVE, NK2dLib::CWindowManager::kLeftButton, c.x, c.y);
        EXPECT_EQ(window.GetScreen()->GetPosition(), c.place) << c.x << "," << c.y;
        // The release ends the drag, so that the next case's press begins a new one with its own
        // grip.
        Mouse(window, NK2dLib::MSG_BUTTONUP, 0, c.x, c.y);
        EXPECT_FALSE(window.IsDragging());
    }

    // The right button starts no drag.
    const NK2dLib::CScreenPoint rest = window.GetScreen()->GetPosition();
    // The last case left the window at 390, 290, so this press is again 10 pixels into the bar and
    // the button is the one thing that differs.
    Mouse(window, NK2dLib::MSG_BUTTONDOWN, NK2dLib::CWindowManager::kRightButton, 400, 300);
    EXPECT_FALSE(window.IsDragging());
    Mouse(window, NK2dLib::MSG_MOUSEMOVE, NK2dLib::CWindowManager::kRightButton, 100, 100);
    EXPECT_EQ(window.GetScreen()->GetPosition(), rest);
    // A move without a press moves nothing either.
    Mouse(window, NK2dLib::MSG_MOUSEMOVE, 0, 10, 10);
    EXPECT_EQ(window.GetScreen()->GetPosition(), rest);
}
