// The console with its chat lines, its four commands and the chat it sends, and the tutorial window that the
// mission programs drive.

#include "ControllerFixture.h"

#include "ControlRecords.h"
#include "EditBox.h"
#include "KonsoleScreen.h"
#include "MissionAssembler.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "StateCheckCommands.h"
#include "TutorialScreen.h"

namespace
{
class ConsoleTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        LoadFormattingTexts();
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
        session.TakeCommands();
    }
    void TearDown() override
    {
        session.SetMessageTexts(nullptr);
        ControllerTest::TearDown();
    }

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
        controller->ShowConsole(true);
        console->SetEditText(line);
        console->GetEditBox()->EditFinished.emit();
    }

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
        Frame(milliseconds);
        NK2dLib::g_pTimerManager->Update(NK2dLib::g_pFrameCounter->GetFrameTime());
    }

    CNumberedNames m_texts;
    CKonsoleScreen* console = nullptr;
};

// The text the chat commands carry, and whether every piece holds its byte count and the total length.
struct SChat
{
    std::u16string text;
    std::vector<std::uint32_t> pieceBytes;
    std::vector<std::uint32_t> lengths;
    std::vector<std::uint32_t> senders;
};
SChat ReadChat(const std::vector<CommandRecord>& commands)
{
    SChat chat;
    for (const CommandRecord& c : commands)
    {
        if (c.type != CmdTextPiece)
            continue;
        const std::uint32_t bytes = c.GetU8(5);
        chat.pieceBytes.push_back(bytes);
        chat.lengths.push_back(c.GetU8(6));
        chat.senders.push_back(c.GetU8(4));
        for (std::uint32_t at = 0; at < bytes; at += 2)
            chat.text += static_cast<char16_t>(c.GetU16(TextPieceOffset + at));
    }
    return chat;
}

using TutorialTest = ControllerTest;
} // namespace

TEST_F(ConsoleTest, EachInputLineIsACommandOrAChatTextAndLeavesTheConsoleHiddenAndEmpty)
{
    ASSERT_EQ(session.GetOwnNumber(), 0u) << "the host of a local game";
    m_clock.Advance(1);
    ASSERT_EQ(session.PlayTime(), 0u);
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
    const std::vector<std::uint32_t> pieces300 = []
    {
        std::vector<std::uint32_t> p(42, 12);
        p.push_back(510 - 42 * 12);
        return p;
    }();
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
        console->RemoveTimedLines();
        Enter(c.input);
        const std::vector<CommandRecord> commands = session.TakeCommands();
        std::uint32_t requests = 0;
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
        EXPECT_EQ(chat.lengths, std::vector<std::uint32_t>(pieces.size(), static_cast<std::uint32_t>(c.chat.size())))
            << "the total length in every piece";
        EXPECT_EQ(chat.senders, std::vector<std::uint32_t>(pieces.size(), 0u)) << "the local trader";
        EXPECT_EQ(commands.size(), requests + pieces.size()) << "nothing else";
        EXPECT_EQ(LineTexts(), c.line.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{c.line});
        for (const CKonsoleScreen::SLine& line : console->GetLines())
            EXPECT_EQ(line.lifetime, 5000) << "a timed line";
        EXPECT_FALSE(console->IsVisible());
        EXPECT_EQ(console->GetEditText(), u"");
        EXPECT_FALSE(controller->HasOpenDialogs());
    }
}

TEST_F(ConsoleTest, ShowingRegistersTheConsoleOnceAndGivesTheInputLineTheFocus)
{
    controller->ShowConsole(true);
    controller->ShowConsole(true);
    EXPECT_EQ(controller->GetOpenDialogs(), std::list<std::string>{"Konsole"});
    EXPECT_TRUE(console->IsVisible());
    const auto& order = NK2dLib::g_pWindowManager->GetZOrder();
    const std::int32_t focus = NK2dLib::g_pWindowManager->GetFocusIndex();
    ASSERT_GE(focus, 0);
    ASSERT_LT(static_cast<std::size_t>(focus), order.size());
    EXPECT_EQ(order[static_cast<std::size_t>(focus)], console->GetEditBox());

    controller->HideConsole();
    controller->ShowConsole(false);
    EXPECT_FALSE(controller->HasOpenDialogs());
    EXPECT_EQ(controller->GetOpenDialogCount(), 0) << "hiding a hidden console unregisters nothing";
    EXPECT_LT(NK2dLib::g_pWindowManager->GetFocusIndex(), 0) << "hidden, nothing has the focus";

    // The console's own close hides it.
    controller->ShowConsole(true);
    console->closed.emit();
    EXPECT_FALSE(console->IsVisible());
    EXPECT_EQ(controller->GetOpenDialogCount(), 0);
}

TEST_F(ConsoleTest, ATimedLineGoesAfter5000MillisecondsAndAStickyOneWhenTheStickyLinesGo)
{
    controller->AddChatLine(u"sticky", 1);
    controller->AddChatLine(u"timed", 0);
    for (int second = 1; second < 5; ++second)
        TimedFrame(1000);
    TimedFrame(999);
    EXPECT_EQ(LineTexts(), (std::vector<std::u16string>{u"sticky sticky", u"timed"}));
    TimedFrame(1);
    EXPECT_EQ(LineTexts(), std::vector<std::u16string>{u"sticky sticky"});
    for (int second = 0; second < 10; ++second)
        TimedFrame(1000);
    EXPECT_EQ(LineTexts(), std::vector<std::u16string>{u"sticky sticky"});
    controller->RemoveStickyChatLines();
    EXPECT_TRUE(LineTexts().empty());

    // A console closed with its timed lines leaves no timer behind to reach it. The sea chart goes first: its
    // ambient signs start and end timers of their own at random times.
    controller->CloseSeaChart();
    TimedFrame(1);
    const std::size_t timers = NK2dLib::g_pTimerManager->GetActiveCount();
    controller->AddChatLine(u"timed", 0);
    TimedFrame(1);
    EXPECT_EQ(NK2dLib::g_pTimerManager->GetActiveCount(), timers + 1);
    controller->CloseConsole();
    TimedFrame(1);
    EXPECT_EQ(NK2dLib::g_pTimerManager->GetActiveCount(), timers);
}

TEST_F(ConsoleTest, ThePlayersAnswerArrivesAsATimedLine)
{
    Enter(u"#players");
    session.PumpCommands();
    session.PumpCommands();
    EXPECT_EQ(LineTexts(), std::vector<std::u16string>{T(NTextIds::PlayerInfo, {u"house0", u"0:0:0:0"})});
    ASSERT_EQ(console->GetLines().size(), 1u);
    EXPECT_EQ(console->GetLines()[0].lifetime, 5000);
}

// ---------------------------------------------------------------------------------------------------------------
// The tutorial

TEST_F(TutorialTest, OpeningHidesAndCentresTheWindowWhoseMuteButtonLowersTheMissionsMusic)
{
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
    ASSERT_EQ(Music().GetSlot(1).current, 100.0f);

    UseDisplay(800, 600, 2);
    controller->OpenTutorial();
    CTutorialScreen* tutorial = controller->GetTutorial();
    ASSERT_NE(tutorial, nullptr);
    ASSERT_NE(tutorial->GetScreen(), nullptr);
    EXPECT_FALSE(tutorial->IsVisible());
    EXPECT_EQ(tutorial->GetScreen()->GetPosition(), (NK2dLib::CScreenPoint{250, 240}));
    EXPECT_FALSE(controller->HasOpenDialogs()) << "no dialog";

    tutorial->muteToggled.emit(false);
    Frame(40, true);
    EXPECT_EQ(Music().GetSlot(1).current, 100.0f) << "false does nothing";
    Click(*tutorial, "S0000_Tutorial_Mute_Btn");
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
    controller->tutorialClosed.connect(SigC::Slot0<void>([&closed] { ++closed; }));

    // Without a window nothing happens and nothing is told.
    controller->CloseTutorial();
    controller->EnableTutorialPrevButton(false);
    controller->EnableTutorialNextButton(false);
    controller->ShowTutorialElement(true);
    EXPECT_EQ(closed, 0);

    controller->OpenTutorial();
    const CTutorialScreen& tutorial = *controller->GetTutorial();
    struct SCase
    {
        bool prev, next, mute;
    };
    for (const SCase& c : {SCase{false, true, false}, SCase{true, false, true}, SCase{true, true, false}})
    {
        controller->EnableTutorialPrevButton(c.prev);
        controller->EnableTutorialNextButton(c.next);
        controller->ShowTutorialElement(c.mute);
        EXPECT_EQ(tutorial.GetPrevButton()->IsEnabled(), c.prev);
        EXPECT_EQ(tutorial.GetNextButton()->IsEnabled(), c.next);
        EXPECT_EQ(tutorial.GetMuteButton()->IsVisible(), c.mute);
    }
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
    MissionHandler handler;
    MissionHandler::SetInstance(&handler);
    handler.Init();
    std::uint32_t id = 0;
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

    ASSERT_TRUE(run({{323, {Imm(1), Imm(1)}}, {324, {Imm(1), Imm(0)}}}));
    const CTutorialScreen* tutorial = controller->GetTutorial();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_TRUE(tutorial->GetMuteButton()->IsVisible());
    EXPECT_TRUE(tutorial->GetPrevButton()->IsEnabled());
    EXPECT_FALSE(tutorial->GetNextButton()->IsEnabled());

    ASSERT_TRUE(run({{323, {Imm(2), Imm(0)}}, {324, {Imm(0), Imm(1)}}}));
    tutorial = controller->GetTutorial();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_FALSE(tutorial->GetMuteButton()->IsVisible()) << "only 1 shows it";
    EXPECT_FALSE(tutorial->GetPrevButton()->IsEnabled());
    EXPECT_TRUE(tutorial->GetNextButton()->IsEnabled());

    ASSERT_TRUE(run({{323, {Imm(0), Imm(1)}}}));
    EXPECT_EQ(controller->GetTutorial(), nullptr);
    handler.Clear();
    MissionHandler::SetInstance(nullptr);
}
