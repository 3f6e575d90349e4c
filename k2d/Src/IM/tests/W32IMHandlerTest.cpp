/*
 * Tests the handler against a scripted input method whose properties, strings and candidate bytes
 * are set by the tests and which logs the calls it gets. A message sent to the handler can leave
 * traces in two places: m_passedOn lists what reached the default window procedure, and the
 * application's received list holds the events that came through the window manager. Most tests
 * compare these two with the scripted log. The fixture sets up the global managers before a
 * handler is made and removes them after it is gone.
 */
#include "W32IMHandler.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "ScriptedInputMethod.h"
#include "TestApplication.h"
#include "TimerManager.h"
#include "Win32Window.h"
#include "WindowManager.h"
#include "k2d/Src/Messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// Receives the input-method messages while no drawable has the focus, and can mark them processed.
class CImeApplication : public CTestApplication
{
public:
    bool HandleMessage(CMessage& message) override
    {
        if (auto* ime = dynamic_cast<CImeMessage*>(&message))
        {
            received.push_back(*ime);
            if (processes)
                ime->SetProcessed();
        }
        return CTestApplication::HandleMessage(message);
    }
    std::vector<CImeMessage> received;
    bool processes = false;
};

// The context is the fixture's m_passedOn vector. Only the message and its lParam are kept, the
// lParam because the handler replaces it for WM_IME_SETCONTEXT.
void Observe(void* context, HWND, UINT message, WPARAM, LPARAM lParam)
{
    static_cast<std::vector<std::pair<UINT, LPARAM>>*>(context)->push_back({message, lParam});
}

class W32IMHandlerTest : public ::testing::Test
{
protected:
    // The scripted input method and the observer go in before any handler exists, since the
    // handler's constructor already calls the Imm functions.
    void SetUp() override
    {
        NWin32::ResetWindowLayer();
        NWin32::SetInputMethod(&m_ime);
        NWin32::SetDefWindowProcObserver(&Observe, &m_passedOn);
        g_pApplication = &m_app;
        g_pTimerManager = new CTimerManager;
        g_pNamedObjectRegistry = new NamedObjectRegistry;
        g_pWindowManager = new CWindowManager;
        g_pWindowManager->Init();
    }
    void TearDown() override
    {
        // The handler goes first: its destructor still calls the input method, which is
        // uninstalled further down. The managers then go in the reverse order of their creation.
        m_handler.reset();
        delete g_pWindowManager;
        g_pWindowManager = nullptr;
        delete g_pNamedObjectRegistry;
        g_pNamedObjectRegistry = nullptr;
        delete g_pTimerManager;
        g_pTimerManager = nullptr;
        g_pApplication = nullptr;
        NWin32::SetDefWindowProcObserver(nullptr, nullptr);
        NWin32::SetInputMethod(nullptr);
        NWin32::ResetWindowLayer();
    }
    // The properties are set before construction because the constructor caches them. On a second
    // call the new handler is built before the assignment destroys the old one, so references
    // returned earlier must not be used afterwards.
    CW32IMHandler& Make(DWORD properties = IME_PROP_AT_CARET)
    {
        m_ime.properties = properties;
        m_handler = std::make_unique<CW32IMHandler>(m_window);
        return *m_handler;
    }
    // Goes straight to HandleWindowMessage without asking IsImeMessage, so tests can also send
    // messages the handler does not claim.
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return m_handler->HandleWindowMessage(message, wParam, lParam);
    }

    // An arbitrary value with no real window behind it; the tests use it as the key into the
    // scripted associations.
    HWND m_window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x42));
    NWin32::CScriptedInputMethod m_ime;
    CImeApplication m_app;
    std::unique_ptr<CW32IMHandler> m_handler;
    std::vector<std::pair<UINT, LPARAM>> m_passedOn;
};

TEST_F(W32IMHandlerTest, TheContextIsAssociatedForTheHandlersLifeAndThePreviousOnePutBack)
{
    CW32IMHandler& handler = Make(IME_PROP_AT_CARET | IME_PROP_SPECIAL_UI);
    EXPECT_TRUE(handler.IsActive());
    EXPECT_EQ(IME_PROP_AT_CARET | IME_PROP_SPECIAL_UI, handler.GetProperties());
    EXPECT_EQ(m_ime.context, m_ime.associations[m_window]);
    // Destroying the handler inside the test makes its clean-up visible. The call list also fixes
    // the order: the previous context returns before the handler's own is destroyed.
    m_handler.reset();
    EXPECT_EQ(m_ime.previous, m_ime.associations[m_window]);
    const std::vector<std::string> calls = {"CreateContext", "Associate", "AssociatePrevious", "DestroyContext"};
    EXPECT_EQ(calls, m_ime.calls);
}

// Rule A for the three composition messages: at caret without special UI nothing reaches the default
// procedure; with special UI (or neither) all three do.
TEST_F(W32IMHandlerTest, CompositionMessagesFollowTheInputMethodsProperties)
{
    struct SCase
    {
        DWORD properties;
        bool passedOn;
    };
    const SCase cases[] = {{IME_PROP_AT_CARET, false},
                           {IME_PROP_AT_CARET | IME_PROP_SPECIAL_UI, true},
                           {IME_PROP_SPECIAL_UI, true},
                           {0, true}};
    for (const SCase& c : cases)
    {
        Make(c.properties);
        // Cleared after Make, so that each case counts only its own three messages.
        m_passedOn.clear();
        m_app.received.clear();
        EXPECT_EQ(0, Send(WM_IME_STARTCOMPOSITION));
        EXPECT_EQ(0, Send(WM_IME_COMPOSITION, 0, GCS_COMPSTR));
        EXPECT_EQ(0, Send(WM_IME_ENDCOMPOSITION));
        EXPECT_EQ(c.passedOn ? 3u : 0u, m_passedOn.size()) << c.properties;
        // The application gets all three events in each case; the properties decide only what the
        // default procedure sees.
        ASSERT_EQ(3u, m_app.received.size());
        EXPECT_EQ(MSG_IME_STARTCOMPOSITION, m_app.received[0].GetType());
        EXPECT_EQ(MSG_IME_COMPOSITION, m_app.received[1].GetType());
        EXPECT_EQ(MSG_IME_ENDCOMPOSITION, m_app.received[2].GetType());
    }
}

TEST_F(W32IMHandlerTest, ClaimedMessagesNeedAContext)
{
    const UINT claimed[] = {WM_INPUTLANGCHANGE,   WM_CHAR,          WM_IME_STARTCOMPOSITION, WM_IME_ENDCOMPOSITION,
                            WM_IME_COMPOSITION,   WM_IME_SETCONTEXT, WM_IME_NOTIFY,          WM_IME_CONTROL,
                            WM_IME_COMPOSITIONFULL, WM_IME_SELECT,  WM_IME_CHAR,            WM_IME_KEYDOWN,
                            WM_IME_KEYUP};
    CW32IMHandler& handler = Make();
    for (UINT message : claimed)
        EXPECT_TRUE(handler.IsImeMessage(message, 0, 0)) << message;
    // Plain key and mouse messages stay with the application's window procedure even while a
    // context exists.
    EXPECT_FALSE(handler.IsImeMessage(WM_KEYDOWN, 0, 0));
    EXPECT_FALSE(handler.IsImeMessage(WM_MOUSEMOVE, 0, 0));

    // Makes the next context creation fail. The Make that follows also destroys the first handler,
    // so the earlier reference is dead from there on.
    m_ime.createsContext = false;
    CW32IMHandler& without = Make();
    EXPECT_FALSE(without.IsActive());
    for (UINT message : claimed)
        EXPECT_FALSE(without.IsImeMessage(message, 0, 0)) << message;
    // Unclaimed, everything goes to the default procedure; the requests fail.
    m_passedOn.clear();
    // For a handler with a context this would open candidate list zero; here it goes to the
    // default procedure once and raises no event.
    Send(WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1);
    EXPECT_EQ(1u, m_passedOn.size());
    EXPECT_TRUE(m_app.received.empty());
    m_handler.reset();
    // The first handler goes when the second is in place; the second has nothing to put back.
    EXPECT_EQ((std::vector<std::string>{"CreateContext", "Associate", "CreateContext", "AssociatePrevious",
                                        "DestroyContext"}),
              m_ime.calls)
        << "a handler without a context puts nothing back";
}

TEST_F(W32IMHandlerTest, CharactersAreDroppedAndTheSetContextHidesTheSystemWindows)
{
    Make();
    EXPECT_EQ(0, Send(WM_CHAR, 'a', 1));
    EXPECT_TRUE(m_passedOn.empty());
    // The lParam sent has bits set, so the 0 seen by the observer shows that the handler replaced
    // it.
    Send(WM_IME_SETCONTEXT, 1, static_cast<LPARAM>(0xC000000F));
    ASSERT_EQ(1u, m_passedOn.size());
    EXPECT_EQ(0, m_passedOn[0].second);
    // Changing the script alone does not reach the handler's cached copy; the language change
    // message makes it read the properties again.
    m_ime.properties = IME_PROP_SPECIAL_UI;
    Send(WM_INPUTLANGCHANGE, 0, 0);
    EXPECT_EQ(IME_PROP_SPECIAL_UI, m_handler->GetProperties());
}

TEST_F(W32IMHandlerTest, AResultOnlyCompositionAndTheCursor)
{
    Make();
    m_ime.strings[GCS_RESULTSTR] = u"\u65e5\u672c";
    // This text is available, but the message carries only GCS_RESULTSTR, so the handler must not
    // fetch it.
    m_ime.strings[GCS_COMPSTR] = u"ignored";
    Send(WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    ASSERT_EQ(1u, m_app.received.size());
    const SCompositionRecord& record = m_app.received[0].GetComposition();
    EXPECT_EQ(u"\u65e5\u672c", record.result);
    EXPECT_EQ(SCompositionRecord::kResultPresent, record.flags & SCompositionRecord::kResultPresent);
    EXPECT_TRUE(record.composition.empty());

    m_ime.strings[GCS_COMPSTR] = u"ka";
    m_ime.strings[GCS_COMPREADSTR] = u"KA";
    m_ime.cursor = 65535;
    // The next event is appended to the same vector, which may move its elements, so the earlier
    // record reference must not be used after this line. The message has no result flag, so both
    // the result text and its bit from the first message must be gone.
    Send(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPREADSTR | GCS_CURSORPOS);
    const SCompositionRecord& next = m_app.received[1].GetComposition();
    EXPECT_EQ(u"ka", next.composition);
    EXPECT_EQ(u"KA", next.reading);
    EXPECT_EQ(-1, next.cursor);
    EXPECT_EQ(0, next.flags & SCompositionRecord::kResultPresent);
    EXPECT_TRUE(next.result.empty());
}

// An error code or an odd size from the input method used to become a string of that length.
TEST_F(W32IMHandlerTest, ANegativeOrOddCompositionSizeGivesAnEmptyString)
{
    Make();
    // The text itself is valid; only the reported size changes, so an empty result can come only
    // from the size check. The 3 stands for an odd number of bytes, the other two for error codes.
    m_ime.strings[GCS_COMPSTR] = u"abc";
    for (LONG size : {IMM_ERROR_GENERAL, IMM_ERROR_NODATA, LONG{3}})
    {
        m_ime.sizes[GCS_COMPSTR] = size;
        Send(WM_IME_COMPOSITION, 0, GCS_COMPSTR);
        EXPECT_TRUE(m_handler->GetComposition().composition.empty()) << size;
    }
}

TEST_F(W32IMHandlerTest, AnEarlyEndOfCompositionHandsOnTheRecordAsCreated)
{
    Make();
    // No start or composition message came before, so the record still has the values it was
    // constructed with.
    Send(WM_IME_ENDCOMPOSITION);
    ASSERT_EQ(1u, m_app.received.size());
    const SCompositionRecord& record = m_app.received[0].GetComposition();
    EXPECT_TRUE(record.composition.empty() && record.reading.empty() && record.result.empty());
    EXPECT_EQ(0, record.cursor);
    EXPECT_EQ(0, record.flags);
}

TEST_F(W32IMHandlerTest, StartOfCompositionTellsWhetherTheReceiverProcessedIt)
{
    Make();
    // The static is called directly, so the answer depends only on whether the application marks
    // the message as processed.
    EXPECT_FALSE(CInputHandler::OnStartComposition(SCompositionRecord{}));
    m_app.processes = true;
    EXPECT_TRUE(CInputHandler::OnStartComposition(SCompositionRecord{}));
}

TEST_F(W32IMHandlerTest, CandidateListZeroIsReadWhole)
{
    Make();
    const std::vector<std::u16string> candidates = {u"a0", u"a1", u"a2", u"a3", u"a4", u"a5",
                                                    u"a6", u"a7", u"a8", u"a9", u"b0"};
    // Eleven candidates in pages of nine: selection 10 is "b0", on the page that starts at 9. All
    // eleven must arrive, not just the two on that page.
    m_ime.candidateBytes = NWin32::CScriptedInputMethod::CandidateList(candidates, 10, 9, 9);
    EXPECT_EQ(0, Send(WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1));
    EXPECT_TRUE(m_passedOn.empty());
    ASSERT_EQ(1u, m_app.received.size());
    EXPECT_EQ(MSG_IME_OPENCANDIDATE, m_app.received[0].GetType());
    const SCandidateRecord& record = m_app.received[0].GetCandidate();
    EXPECT_EQ(candidates, record.candidates);
    EXPECT_EQ(9u, record.pageStart);
    EXPECT_EQ(9u, record.pageSize);
    EXPECT_EQ(10, record.selection);

    // A change reads the list again, while a close reuses the record; neither reaches the default
    // procedure, because the program draws at the caret.
    EXPECT_EQ(0, Send(WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 1));
    EXPECT_EQ(MSG_IME_CHANGECANDIDATE, m_app.received[1].GetType());
    EXPECT_EQ(0, Send(WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1));
    EXPECT_EQ(MSG_IME_CLOSECANDIDATE, m_app.received[2].GetType());
    EXPECT_TRUE(m_passedOn.empty());
}

TEST_F(W32IMHandlerTest, AnotherCandidateListIsPlacedAtTheOriginAndPassedOn)
{
    Make();
    m_ime.calls.clear();
    // An lParam of 2 is the bit for list one, which the program does not draw, so the notification
    // goes to the system and no event is raised.
    Send(WM_IME_NOTIFY, IMN_OPENCANDIDATE, 2);
    // The logged 64 is CFS_CANDIDATEPOS, followed by the point 0,0.
    EXPECT_EQ(std::vector<std::string>{"SetCandidateWindow 0 64 0,0"}, m_ime.calls);
    EXPECT_EQ(1u, m_passedOn.size());
    EXPECT_TRUE(m_app.received.empty());
    // Status notices are swallowed; the others go on.
    m_passedOn.clear();
    EXPECT_EQ(0, Send(WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0));
    EXPECT_TRUE(m_passedOn.empty());
    // This command has no case of its own in HandleNotify and takes the default branch, which
    // passes it on.
    Send(WM_IME_NOTIFY, IMN_SETSENTENCEMODE, 0);
    EXPECT_EQ(1u, m_passedOn.size());

    // With special UI the notification is passed on once.
    Make(IME_PROP_AT_CARET | IME_PROP_SPECIAL_UI);
    m_passedOn.clear();
    m_ime.calls.clear();
    Send(WM_IME_NOTIFY, IMN_OPENCANDIDATE, 2);
    EXPECT_EQ(1u, m_passedOn.size());
    EXPECT_TRUE(m_ime.calls.empty()) << "the system places its own candidate window";
    // List zero raises an event and, since special UI leaves the drawing to the system, also goes
    // to the default procedure; that makes the second entry.
    Send(WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1);
    EXPECT_EQ(2u, m_passedOn.size());
}

// Before any list is read the page fields and selection used to be whatever memory held.
TEST_F(W32IMHandlerTest, TheCandidateRecordStartsAtZeroZeroAndMinusOne)
{
    Make();
    // A close reads no list, so the event shows the values set by the handler's constructor.
    Send(WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1);
    ASSERT_EQ(1u, m_app.received.size());
    const SCandidateRecord& record = m_app.received[0].GetCandidate();
    EXPECT_EQ(0u, record.pageSize);
    EXPECT_EQ(0u, record.pageStart);
    EXPECT_EQ(-1, record.selection);
    // An empty list keeps the selection.
    Send(WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1);
    EXPECT_EQ(-1, m_app.received[1].GetCandidate().selection);
    EXPECT_TRUE(m_app.received[1].GetCandidate().candidates.empty());
}

// A list whose count or offsets point past the buffer the input method asked for used to be followed there.
TEST_F(W32IMHandlerTest, CandidatesAreReadOnlyInsideTheBuffer)
{
    Make();
    // Overwrites one 4-byte field at a byte offset, to damage an otherwise valid list.
    auto word = [](std::vector<std::uint8_t>& bytes, std::size_t at, DWORD value) {
        std::memcpy(bytes.data() + at, &value, 4);
    };
    struct SCase
    {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::vector<std::u16string> expected;
    };
    // Offset 8 is the candidate count, and the header plus 4 is where the second candidate's
    // offset sits, so "one" survives damage to it. Cutting two bytes removes the last terminator,
    // and "two" then ends with the buffer. Ten bytes stop inside the count field, so nothing is
    // read.
    const SCase cases[] = {
        {"count past the offsets", [&](std::vector<std::uint8_t>& b) { word(b, 8, 100000); }, {u"one", u"two"}},
        {"offset past the end", [&](std::vector<std::uint8_t>& b) { word(b, kCandidateListHeader + 4, 0xFFFFFF00u); },
         {u"one"}},
        {"no terminator", [](std::vector<std::uint8_t>& b) { b.resize(b.size() - 2); }, {u"one", u"two"}},
        {"shorter than its header", [](std::vector<std::uint8_t>& b) { b.resize(10); }, {}},
    };
    for (const SCase& c : cases)
    {
        std::vector<std::uint8_t> bytes = NWin32::CScriptedInputMethod::CandidateList({u"one", u"two"}, 0, 0, 9);
        c.damage(bytes);
        m_ime.candidateBytes = bytes;
        SCandidateRecord record;
        // The function is static and fills the record it is given, so the handler's own record
        // plays no part here.
        CW32IMHandler::ReadCandidateList(m_ime.context, record);
        EXPECT_EQ(c.expected, record.candidates) << c.what;
    }
}

TEST_F(W32IMHandlerTest, RequestsGoToTheInputMethod)
{
    CW32IMHandler& handler = Make();
    // Drops the calls made during construction, so that the list below holds the requests alone.
    m_ime.calls.clear();
    EXPECT_TRUE(handler.SelectCandidate(0, 3));
    handler.CloseCandidate(0);
    handler.CompleteComposition();
    EXPECT_EQ(1, handler.CancelComposition());
    EXPECT_EQ(1, handler.SetCompositionString(u"abc"));
    // Each Notify entry shows action, index and value: 18 selects candidate 3 of list 0, 17 closes
    // list 0, and 21 completes (1) or cancels (4) the composition. The last entry has SCS_SETSTR,
    // which is 9, and the byte length 6 for three characters.
    const std::vector<std::string> calls = {"Notify 18 0 3", "Notify 17 0 0", "Notify 21 1 0", "Notify 21 4 0",
                                            "SetCompositionString 9 6"};
    EXPECT_EQ(calls, m_ime.calls);
    // With the input method refusing, SelectCandidate has to report the failure to its caller.
    m_ime.notifyResult = FALSE;
    EXPECT_FALSE(handler.SelectCandidate(0, 3));
}
} // namespace
