/*
 * Starts and stops the library against a recording clock, message sink, input method, graphics and
 * world, and checks which global singletons exist at chosen moments. That set is written as a
 * string of ones and zeros, taken before and after a call and also in the middle of it, from hooks
 * in the input method and in the world's reset. The fixture installs these doubles before the
 * application is made and shuts the library down before taking them away. The last tests cover the
 * DirectInput object, the bounded copy, lower-casing and the text parser's starting state.
 */
#include "ApplicationFixture.h"
#include "DrawableFactory.h"
#include "ErrorLog.h"
#include "K2dDirectX.h"
#include "K2dLibrary.h"
#include "K2dWorldManager.h"
#include "LibraryStrings.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "RenderData.h"
#include "ResourceFileNames.h"
#include "ScriptedInputMethod.h"
#include "TempFolder.h"
#include "Textparser.h"
#include "TimerManager.h"
#include "TransformationNode.h"
#include "W32IMHandler.h"
#include "W32Keyboard.h"
#include "W32Mouse.h"
#include "WindowManager.h"
#include "FrameCounter.h"
#include "dinput.h"

#include <cstring>
#include <memory>

using namespace NK2dLib;

namespace
{
// Which of the fifteen singletons exist, in the order of their pointers.
std::string Alive()
{
    // The position in this array is the position in the expected strings, counted from 0:
    // "010000000000111" means the application (1), world manager (12), text parser (13) and
    // input-method handler (14). Inserting or moving an entry changes the strings in the tests
    // below.
    const void* pointers[] = {g_pErrorLog,         g_pApplication,     g_pTimerManager,      g_pNamedObjectRegistry,
                              g_pWindowManager,    g_pFrameCounter,    g_pRenderDataAnchor, g_pW32Mouse,
                              g_pW32Keyboard,      g_pPartMap,         g_pResourceFileNames, g_pDrawableFactory,
                              g_pK2dWorldManager,  g_pTextparser,      g_pIMHandler};
    std::string alive;
    for (const void* pointer : pointers)
        alive += pointer ? '1' : '0';
    return alive;
}

// The scripted input method notes what exists when the handler (the last singleton) is made and goes.
class COrderWatchingInputMethod : public NWin32::CScriptedInputMethod
{
public:
    HIMC CreateContext() override
    {
        // Noted before forwarding. The start-up test expects a 0 in the last place, so the context
        // is asked for while g_pIMHandler is still null.
        seenAtCreation = Alive();
        return CScriptedInputMethod::CreateContext();
    }
    HIMC AssociateContext(HWND window, HIMC c) override
    {
        // Only a change to some context other than the scripted one is noted; a later such call
        // overwrites the earlier note.
        if (c != context)
            seenAtDestruction = Alive();
        return CScriptedInputMethod::AssociateContext(window, c);
    }
    std::string seenAtCreation;
    std::string seenAtDestruction;
};

class K2dLibraryTest : public ::testing::Test
{
protected:
    // The window must exist before the application that is built on it. If an assertion fails
    // here, googletest skips the test body but still runs TearDown.
    void SetUp() override
    {
        NWin32::ResetWindowLayer();
        NWin32::SetClock(&m_clock);
        NWin32::SetMessageSink(&m_sink);
        NWin32::SetInputMethod(&m_inputMethod);
        WNDCLASSEXA cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = DefWindowProcA;
        cls.lpszClassName = "K2dStart";
        ASSERT_NE(0, RegisterClassExA(&cls));
        m_window = CreateWindowExA(0, "K2dStart", "", WS_POPUP, 0, 0, 320, 200, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(m_window, SW_SHOW);
        g_pGraphics = &m_graphics;
        g_pWorldManager = &m_world;
        m_app = std::make_unique<CTestW32Application>(m_window);
    }
    void TearDown() override
    {
        // Goes first, because the shutdown still calls the application and resets the world. After
        // a test that has already shut down, this call does nothing.
        ExitK2dLibrary();
        // The DirectInput object is a global that would outlive the test and upset the next one's
        // checks for an empty pointer and a live count.
        NDirectX::dxapDI8.Release();
        // Takes back the failure one test sets, so that later tests can create DirectInput again.
        NDInput::SetCreateFailure(S_OK);
        g_pGraphics = nullptr;
        g_pWorldManager = nullptr;
        m_app.reset();
        NWin32::SetInputMethod(nullptr);
        NWin32::SetMessageSink(nullptr);
        NWin32::SetClock(nullptr);
        NWin32::ResetWindowLayer();
    }

    CCurrentTempFolder m_folder{"k2dlibrary"};
    CRecordingClock m_clock;
    CRecordingSink m_sink;
    COrderWatchingInputMethod m_inputMethod;
    CRecordingGraphics m_graphics;
    CWatchedWorld m_world;
    HWND m_window = nullptr;
    std::unique_ptr<CTestW32Application> m_app;
};

TEST_F(K2dLibraryTest, StartUpCreatesTheSingletonsInOrderAndStartsTheApplication)
{
    EXPECT_EQ("000000000000000", Alive());
    // Moves the clock off its starting value, so that the total time of 0 below shows counting
    // from the moment of the start.
    m_clock.Advance(5000);
    ASSERT_TRUE(InitK2dLibrary(m_window, m_app.get()));
    EXPECT_EQ("111111111111110", m_inputMethod.seenAtCreation) << "the input-method handler comes last";
    EXPECT_EQ("111111111111111", Alive());
    EXPECT_EQ(m_app.get(), g_pApplication);
    EXPECT_GT(g_pErrorLog->GetCatalogueSize(), 0u);
    // The mouse keeps its target as a plain integer, here the window manager's address, hence the
    // cast.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(g_pWindowManager), g_pW32Mouse->GetTarget());
    EXPECT_FALSE(NDirectX::dxapDI8.IsEmpty()) << "the mouse made the library's DirectInput object";
    EXPECT_EQ(1, NDInput::LiveObjects());
    EXPECT_NE(nullptr, g_pK2dWorldManager->GetWorldRoot());
    EXPECT_TRUE(g_pIMHandler->IsActive());
    // The frame counter starts now; the application is started and bound.
    EXPECT_EQ(10u, g_pFrameCounter->GetAverageFrameTime());
    EXPECT_EQ(0u, g_pFrameCounter->GetTotalTime());
    // The start brings the cursor count to 0; the shutdown test expects it back at 1.
    EXPECT_EQ(0, m_app->GetSystemCursorCount());
    EXPECT_TRUE(m_app->IsDeviceUsable());
    EXPECT_EQ(CScreenRect(0, 0, 800, 600), g_pApplication->GetScreenRect());
}

TEST_F(K2dLibraryTest, ShutdownDeletesInItsOrderAndASecondCallDoesNothing)
{
    ASSERT_TRUE(InitK2dLibrary(m_window, m_app.get()));
    EXPECT_EQ(m_world.WorldRoot(), g_pK2dWorldManager->GetWorldRoot());
    // No pointer is kept: the node hangs under the world root, and the shutdown has to remove it
    // from there.
    new CTransformationNode("Harbour", m_world.WorldRoot(), CMatrix4x3(), CMatrix4x3());
    std::string seenAtWorldReset;
    // Captures a local by reference, so the reset must happen before this test body ends. The
    // second shutdown, here or in TearDown, must not reset the world again.
    m_world.onReset = [&] { seenAtWorldReset = Alive(); };
    ExitK2dLibrary();
    EXPECT_EQ(nullptr, m_world.WorldRoot()->FirstObj()) << "the engine's world was emptied";
    // The world manager is reset after the error log went and before the text parser goes; the handler last.
    EXPECT_EQ("010000000000111", seenAtWorldReset);
    // Only place 1 is set: the application pointer outlasts the handler, whose own pointer is
    // already cleared when the context is changed.
    EXPECT_EQ("010000000000000", m_inputMethod.seenAtDestruction);
    EXPECT_EQ("000000000000000", Alive());
    EXPECT_EQ(1, m_world.Resets());
    EXPECT_EQ("UnloadStringTable Global", m_app->calls.back());
    EXPECT_EQ(1, m_app->GetSystemCursorCount());
    ExitK2dLibrary();
    EXPECT_EQ(1, m_world.Resets());
    EXPECT_EQ("000000000000000", Alive());
}

TEST_F(K2dLibraryTest, WithoutAWorldRootTheStartFailsAndTheApplicationIsNotStarted)
{
    m_world.hasRoot = false;
    m_clock.Advance(5000);
    EXPECT_FALSE(InitK2dLibrary(m_window, m_app.get()));
    EXPECT_EQ("111111111111111", Alive()) << "the singletons stay for the shutdown";
    // A reset counter would give 10 here, as in the successful start.
    EXPECT_EQ(0u, g_pFrameCounter->GetAverageFrameTime()) << "no reset";
    EXPECT_TRUE(m_app->calls.empty());
    EXPECT_FALSE(m_app->IsDeviceUsable());
}

// A failing DirectInput8Create used to end the program through an exception nobody caught; now the box
// shows and the start fails at that step, so the program ends through its shutdown.
TEST_F(K2dLibraryTest, AFailingDirectInputCreationShowsTheBoxAndFailsTheStart)
{
    NDInput::SetCreateFailure(E_FAIL);
    EXPECT_FALSE(InitK2dLibrary(m_window, m_app.get()));
    EXPECT_EQ(std::vector<std::string>{"DXError: Shit"}, m_sink.boxes);
    EXPECT_TRUE(NDirectX::dxapDI8.IsEmpty());
    // The world manager itself exists, since the singletons are made before the step that fails;
    // only its root was never set.
    EXPECT_EQ(nullptr, g_pK2dWorldManager->GetWorldRoot()) << "the later steps are skipped";
    EXPECT_TRUE(m_app->calls.empty());
    // Called here and not left to TearDown, to show that the shutdown also clears up after a start
    // that stopped halfway.
    ExitK2dLibrary();
    EXPECT_EQ("000000000000000", Alive());
}

TEST_F(K2dLibraryTest, ExitWithoutAStartDeletesNothing)
{
    ExitK2dLibrary();
    EXPECT_EQ("000000000000000", Alive());
    EXPECT_EQ(0, m_world.Resets());
}

TEST_F(K2dLibraryTest, ASecondInitializeReusesTheDirectInputObject)
{
    CW32Mouse first;
    CW32Mouse second;
    // The targets 1 to 4 are arbitrary numbers, only read back through GetTarget.
    ASSERT_TRUE(first.Initialize(1));
    IDirectInput8* made = NDirectX::dxapDI8.Get();
    ASSERT_TRUE(second.Initialize(2));
    EXPECT_EQ(made, NDirectX::dxapDI8.Get());
    EXPECT_EQ(1, NDInput::LiveObjects());
    EXPECT_EQ(2u, second.GetTarget());
    EXPECT_TRUE(second.SetTarget(3));
    EXPECT_EQ(3u, second.GetTarget());
    CW32Keyboard keyboard;
    // Emptied first, so that an object made by the keyboard would show. The live count of 0 below
    // is reached with both mice still in scope, so they keep no reference of their own.
    NDirectX::dxapDI8.Release();
    EXPECT_TRUE(keyboard.Initialize(4)) << "the keyboard needs no DirectInput object";
    EXPECT_TRUE(NDirectX::dxapDI8.IsEmpty());
    EXPECT_EQ(0, NDInput::LiveObjects());
}

TEST(LibraryStringsTest, StringCopyBoundedAlwaysTerminates)
{
    char buffer[6];
    // The filler tells bytes the copy wrote from bytes it left alone. With n = 4, "abc" and its
    // terminator fill indices 0 to 3, and index 4 keeps its 'x'.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(buffer, StringCopyBounded(buffer, "abcdef", 4));
    EXPECT_STREQ("abc", buffer);
    EXPECT_EQ('x', buffer[4]) << "nothing is written past n";
    StringCopyBounded(buffer, "ab", 5);
    // Compares bytes, because a string comparison would stop at the first terminator. Index 2 held
    // 'c' and index 4 held 'x', so the zeros there prove that the rest up to n is padded.
    EXPECT_EQ(0, std::memcmp(buffer, "ab\0\0\0", 5));
}

TEST(LibraryStringsTest, StringToLowerReturnsTheTerminator)
{
    // An array and not a pointer to the literal, since the text is changed in place.
    char path[] = "Scripts\\Global.RES"; // 18 characters
    char* end = StringToLower(path);
    EXPECT_STREQ("scripts\\global.res", path);
    EXPECT_EQ(path + 18, end);
    EXPECT_EQ(nullptr, StringToLower(nullptr));
}

TEST(TextparserTest, TheVocabularyIsFilledAtConstruction)
{
    CTextparser parser;
    EXPECT_EQ("CTextparser", parser.GetClassName());
    EXPECT_EQ("", parser.GetName());
    EXPECT_EQ(nullptr, parser.GetParent());
    // Whole maps are compared, so a missing or extra entry fails as well as a wrong text or
    // number.
    const std::map<std::int32_t, std::u16string> tags = {{0, u"<p>"}, {1, u"</p>"}, {2, u"<basefont"}, {3, u"</basefont>"}};
    const std::map<std::int32_t, std::u16string> attributes = {{0, u"size="}, {1, u"color="}, {2, u"face="}};
    EXPECT_EQ(tags, parser.GetTags());
    EXPECT_EQ(attributes, parser.GetAttributes());
    EXPECT_TRUE(parser.GetRuns().empty());
    EXPECT_EQ("std", parser.GetFace());
    EXPECT_EQ(CScreenPoint(0, 0), parser.GetPen());
    EXPECT_EQ(-1, parser.GetCurrentValue());
}
} // namespace
