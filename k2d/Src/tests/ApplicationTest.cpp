/*
 * Runs CApplication through CTestApplication, whose calls list names the operations in the order
 * they were reached, so the tests check order by comparing whole lists. The fixture publishes one
 * application through g_pApplication and silences the archive log; tests that need a renderer,
 * resource manager or registry point the matching global at a local object. Together they pin down
 * how drawing sections nest, how Startup and Shutdown mirror each other, and how an archive
 * travels from the application to the resource manager and the readers. The PlainApplicationTest
 * group uses CApplication itself and expects its Win32 operations to throw without changing state.
 */
#include "Application.h"
#include "EngineRenderers.h"
#include "FakeEngine.h"
#include "FakeRenderer2D.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "NotBuiltYet.h"
#include "TempFolder.h"
#include "TestApplication.h"
#include "ZipFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
using Calls = std::vector<std::string>;

class ApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_pApplication = &m_application;
        NArchive::SetLogSink([](const std::string&) {});
    }
    void TearDown() override
    {
        // Resets pointers and frees nothing. The resource manager is a local of the test body and
        // already gone by now, so the global must not outlive this step.
        g_pApplication = nullptr;
        g_pResrcManager = nullptr;
        NArchive::SetLogSink(nullptr);
    }

    CTestApplication m_application;
};
} // namespace

TEST_F(ApplicationTest, StartsWithItsFlagsAndCounts)
{
    EXPECT_FALSE(m_application.IsStopped());
    EXPECT_FALSE(m_application.IsClearRequested());
    EXPECT_EQ(m_application.GetFrameDepth(), 0);
    // The cursor count starts at 1, not 0: Startup takes it down to 0 and Shutdown brings it back
    // to 1.
    EXPECT_EQ(m_application.GetSystemCursorCount(), 1);
    EXPECT_EQ(m_application.GetArchive(), nullptr);
    EXPECT_EQ(m_application.GetClassName(), "CObject");
    EXPECT_EQ(m_application.GetName(), "");
}

TEST_F(ApplicationTest, NestedDrawingSectionsBeginAndEndTheSceneOnce)
{
    // The depth runs 1, 2, 1, 0. The step from 0 to 1 begins the frame and the step from 1 to 0
    // ends it; the inner pair changes the count alone.
    m_application.BeginDrawingSection();
    m_application.BeginDrawingSection();
    EXPECT_EQ(m_application.GetFrameDepth(), 2);
    m_application.EndDrawingSection();
    m_application.EndDrawingSection();
    EXPECT_EQ(m_application.calls, (Calls{"BeginFrame", "EndFrame"}));
    EXPECT_EQ(m_application.GetFrameDepth(), 0);
}

TEST_F(ApplicationTest, AFailedBeginLeavesNoSectionAndItsClosesEndNoScene)
{
    m_application.beginSucceeds = false;
    m_application.BeginDrawingSection();
    EXPECT_EQ(m_application.GetFrameDepth(), 0);
    // A caller closes its section even when the begin failed. At depth 0 this close must neither
    // call EndFrame nor take the count to -1, or the next begin would reach 0 and not 1.
    m_application.EndDrawingSection();
    EXPECT_EQ(m_application.GetFrameDepth(), 0) << "the close of a failed section does not count below 0";
    EXPECT_EQ(m_application.calls, (Calls{"BeginFrame"}));

    // The count did not go below 0, so the next frame begins its scene again.
    m_application.calls.clear();
    m_application.beginSucceeds = true;
    m_application.BeginDrawingSection();
    m_application.EndDrawingSection();
    EXPECT_EQ(m_application.calls, (Calls{"BeginFrame", "EndFrame"}));
}

TEST_F(ApplicationTest, StartupAndShutdownRunSoundCursorAndTheGlobalTable)
{
    EXPECT_TRUE(m_application.Startup());
    EXPECT_EQ(m_application.calls, (Calls{"StartSound", "HideSystemCursor", "LoadStringTable Global"}));
    EXPECT_EQ(m_application.GetSystemCursorCount(), 0);
    // Emptied so that the second comparison sees the calls of Shutdown alone, which undo those of
    // Startup in reverse order.
    m_application.calls.clear();
    m_application.Shutdown();
    EXPECT_EQ(m_application.calls, (Calls{"UnloadStringTable Global", "ShowSystemCursor", "StopSound"}));
    EXPECT_EQ(m_application.GetSystemCursorCount(), 1);
}

TEST_F(ApplicationTest, TheHideAllSignalCallsWhatIsConnected)
{
    int calls = 0;
    {
        // The connection ends with this block, so the emit after it finds no slot and the count
        // stays at 1. The slot holds calls by reference, which is why calls is declared outside
        // the block.
        SigC::ScopedConnection connection(m_application.ConnectHideAll(SigC::Slot0<void>([&] { ++calls; })));
        m_application.HideAllSignal().emit();
    }
    m_application.HideAllSignal().emit();
    EXPECT_EQ(calls, 1);
}

TEST_F(ApplicationTest, TheRenderersBlockOpensAndClosesOnceEachWay)
{
    CRecordingRenderer2D renderer;
    g_pRenderer2D = &renderer;
    // The application starts with the block to be opened.
    m_application.Begin2DBlock();
    // The application remembers whether the block is open, so the repeated begin and the repeated
    // end do not reach the renderer: six calls here leave four entries in its list.
    m_application.Begin2DBlock();
    m_application.End2DBlock();
    m_application.End2DBlock();
    m_application.Begin2DBlock();
    m_application.End2DBlock();
    // TearDown does not reset this global, so it is cleared here before the local renderer dies.
    // The last check also depends on it being null.
    g_pRenderer2D = nullptr;
    EXPECT_EQ(renderer.calls, (Calls{"Begin", "End", "Begin", "End"}));
    // Without the engine's renderer the block cannot open.
    EXPECT_THROW(m_application.Begin2DBlock(), std::logic_error);
}

TEST_F(ApplicationTest, SetArchiveHandsTheContainerToTheResourceManagerAndReadersStillReadThroughIt)
{
    CCurrentTempFolder folder("k2dapp");
    // The archive stores Scripts/menu.ini with [Menu] and Items, while the reader below asks for
    // scripts/menu.ini, menu and items, so the test also covers lookup without regard to case.
    ArcContainer* container = MountZip("smain.cpr", {{"Scripts/menu.ini", "[Menu]\nItems=4\n"}});
    CRecordingResrcManager manager;
    g_pResrcManager = &manager;
    m_application.SetArchive(container);
    EXPECT_EQ(m_application.GetArchive(), container);
    EXPECT_EQ(manager.archives, (std::vector<ArchiveHandle>{container}));
    EXPECT_EQ(manager.Archive(), container);

    NamedObjectRegistry registry;
    g_pNamedObjectRegistry = &registry;
    // The reader finds the container through the application, as nothing here passes it one.
    // Release returns the number of users left, and at 0 the caller has to delete the object.
    auto* reader = static_cast<CIniReader*>(registry.Acquire(new CIniReader, "scripts/menu.ini", 0));
    EXPECT_EQ(reader->GetInt("menu", "items", 0), 4);
    if (registry.Release(reader) == 0)
        delete reader;
    g_pNamedObjectRegistry = nullptr;

    // Detached before the release, so that the application does not keep a pointer to a container
    // that is gone.
    m_application.SetArchive(nullptr);
    arc_ReleaseContainer(container);
}

TEST_F(ApplicationTest, AnEngineFailureWhileHandingOnTheArchiveIsReportedWithThisPosition)
{
    CRecordingResrcManager manager;
    g_pResrcManager = &manager;
    CRecordingException failure;
    manager.throwOnSetArchive = &failure;
    // The expected type is SReported and not the failure itself: the application has to catch what
    // the manager throws and report it, which adds one caller position to the failure.
    EXPECT_THROW(m_application.SetArchive(nullptr), CRecordingException::SReported);
    ASSERT_EQ(failure.callers.size(), 1u);
    // Searching backwards from position 0 makes this a test for the start of the text. What
    // follows the colon is left open, so edits that move the call do not break the test.
    EXPECT_EQ(failure.callers[0].rfind("K2d\\Application.cpp:", 0), 0u) << failure.callers[0];
}

TEST(PlainApplicationTest, TheWin32OperationsRefuseForGoodWithoutTheWin32Form)
{
    struct SCase
    {
        // Also forms the expected message, so it must match the method's name exactly.
        const char* operation;
        std::function<void(CApplication&)> call;
    };
    const std::vector<SCase> cases = {
        {"GetScreenRect", [](CApplication& a) { a.GetScreenRect(); }},
        {"GetScreenWidth", [](CApplication& a) { a.GetScreenWidth(); }},
        {"GetScreenHeight", [](CApplication& a) { a.GetScreenHeight(); }},
        {"StartSound", [](CApplication& a) { a.StartSound(); }},
        {"StopSound", [](CApplication& a) { a.StopSound(); }},
        {"BeginFrame", [](CApplication& a) { a.BeginFrame(); }},
        {"EndFrame", [](CApplication& a) { a.EndFrame(); }},
        {"PresentFrame", [](CApplication& a) { a.PresentFrame(); }},
        {"ShowSystemCursor", [](CApplication& a) { a.ShowSystemCursor(); }},
        {"HideSystemCursor", [](CApplication& a) { a.HideSystemCursor(); }},
    };
    for (const SCase& c : cases)
    {
        // A new application for each case, so that a count changed by one operation cannot show up
        // under the name of another.
        CApplication application;
        // Returning and CNotBuiltYet both count as failures. The CNotBuiltYet handler stands
        // before the one for std::logic_error, so that it still gets its exception if that type
        // derives from std::logic_error.
        try
        {
            c.call(application);
            ADD_FAILURE() << c.operation << " returned";
        }
        catch (const CNotBuiltYet&)
        {
            ADD_FAILURE() << c.operation << " says it is still to come";
        }
        catch (const std::logic_error& refusal)
        {
            EXPECT_EQ(std::string("CApplication::") + c.operation + " needs the Win32 application", refusal.what());
        }
        EXPECT_EQ(application.GetSystemCursorCount(), 1) << c.operation;
        EXPECT_EQ(application.GetFrameDepth(), 0) << c.operation;
    }
}

TEST(PlainApplicationTest, StartingAPlainApplicationRefusesAtTheSoundBeforeItChangesAnything)
{
    CApplication application;
    EXPECT_THROW(application.Startup(), std::logic_error);
    // Startup hides the cursor after it starts the sound, so a count still at 1 shows that the
    // refusal came before that step.
    EXPECT_EQ(application.GetSystemCursorCount(), 1);
}
