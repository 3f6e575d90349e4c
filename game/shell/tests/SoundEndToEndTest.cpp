// The sound of the sample world as the program will start it: the 2D library on a window of the offscreen driver
// with the sample data's archives, the real sound system on OpenAL's null device, the players and the catalogue.

// The 2D library's messages for the application fixture: the window layer has a header of the same name.
#include "k2d/Src/Messages.h"

#include "ApplicationFixture.h"
#include "FrameCounter.h"
#include "K2dDirectX.h"
#include "K2dLibrary.h"
#include "Music.h"
#include "ScriptedInputMethod.h"
#include "SituationSounds.h"
#include "TempFolder.h"
#include "game/interface/SoundManager.h"
#include "platform/miles/tests/ForwardingSoundSystem.h"
#include "platform/openal/FileStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace
{
// Set while the program's globals are initialised, before any test runs, because OpenAL Soft reads
// the variable when it starts. The 1 replaces a value already in the environment, and SetUp stops
// if setenv failed.
const bool kEndToEndNullDriver = setenv("ALSOFT_DRIVERS", "null", 1) == 0;

// The real sound system, with a note of every stream opened and closed.
class CWatchedSoundSystem : public CForwardingSoundSystem
{
public:
    HSTREAM OpenStream(HDIGDRIVER driver, const char* name, S32 memory) override
    {
        HSTREAM stream = CForwardingSoundSystem::OpenStream(driver, name, memory);
        // Notes successful opens alone, so a file that can't be opened doesn't look like a stream
        // left open.
        if (stream)
            open[stream] = name;
        return stream;
    }
    void CloseStream(HSTREAM stream) override
    {
        // Removes the note while the handle is still valid; once closed, the same handle could be
        // given to a new stream.
        open.erase(stream);
        CForwardingSoundSystem::CloseStream(stream);
    }

    std::map<HSTREAM, std::string> open;
};

class SoundEndToEndTest : public ::testing::Test
{
protected:
    // Installs the clocks, the input method and the sound system before the window and the library
    // that use them. Each fatal check ends SetUp early, but gtest still calls TearDown, so
    // TearDown has to cope with members that were never filled.
    void SetUp() override
    {
        ASSERT_TRUE(kEndToEndNullDriver);
        NWin32::ResetWindowLayer();
        NWin32::SetClock(&m_clock);
        NWin32::SetCalendarClock(&m_calendar);
        NWin32::SetInputMethod(&m_inputMethod);
        NMiles::SetSoundSystem(&m_system);
        WNDCLASSEXA cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = DefWindowProcA;
        cls.lpszClassName = "SoundEndToEnd";
        ASSERT_NE(0, RegisterClassExA(&cls));
        m_window =
            CreateWindowExA(0, "SoundEndToEnd", "", WS_POPUP, 0, 0, 320, 200, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(m_window, SW_SHOW);
        NK2dLib::g_pGraphics = &m_graphics;
        NK2dLib::g_pWorldManager = &m_world;
        m_archive = arc_CreateContainerEx("Sarnoth", 4);
        ASSERT_EQ(1, arc_AppendArchive(m_archive, VENDRAL_SAMPLE_WORLD "/smain.cpr"));
        ASSERT_EQ(1, arc_AppendArchive(m_archive, VENDRAL_SAMPLE_WORLD "/sloca.cpr"));
        m_app = std::make_unique<CTestW32Application>(m_window);
        m_app->SetArchive(m_archive);
    }
    void TearDown() override
    {
        // Taken down in the reverse direction of use: the players and the catalogue first, while
        // the library, the archives and the sound system still exist.
        CSituationSoundPlayer::Get().Reset();
        CMusicPlayer::Get().Release();
        SoundManager::Get().Release();
        NK2dLib::ExitK2dLibrary();
        NK2dLib::NDirectX::dxapDI8.Release();
        // The application gives up the container before it is released, so it holds no pointer to
        // a freed archive.
        if (m_app)
            m_app->SetArchive(nullptr);
        m_app.reset();
        if (m_archive)
            arc_ReleaseContainer(m_archive);
        NK2dLib::g_pGraphics = nullptr;
        NK2dLib::g_pWorldManager = nullptr;
        // The sound system and the clocks are members of this fixture. Their global pointers are
        // cleared here, before the members are destroyed.
        NMiles::SetSoundSystem(nullptr);
        NWin32::SetInputMethod(nullptr);
        NWin32::SetCalendarClock(nullptr);
        NWin32::SetClock(nullptr);
        NWin32::ResetWindowLayer();
    }

    CCurrentTempFolder m_folder{"soundendtoend"};
    // Time moves when the test advances it, so the number of frames decides how far the sound gets
    // and not the speed of the machine.
    NWin32::CManualClock m_clock{5000};
    NWin32::CManualCalendarClock m_calendar{SYSTEMTIME{2026, 5, 1, 8, 12, 0, 17, 250}};
    NWin32::CScriptedInputMethod m_inputMethod;
    CWatchedSoundSystem m_system;
    CRecordingGraphics m_graphics;
    CWatchedWorld m_world;
    HWND m_window = nullptr;
    ArcContainer* m_archive = nullptr;
    std::unique_ptr<CTestW32Application> m_app;
};
} // namespace

TEST_F(SoundEndToEndTest, TheSeaChartPlaysItsMusicFromTheSampleWorld)
{
    ASSERT_TRUE(NK2dLib::InitK2dLibrary(m_window, m_app.get()));
    ASSERT_NE(nullptr, m_app->GetSoundDriver()) << "the null device opened";
    CMusicPlayer& music = CMusicPlayer::Get();
    CSituationSoundPlayer& situation = CSituationSoundPlayer::Get();
    SoundManager& sounds = SoundManager::Get();
    // The catalogue is loaded before the situation player starts, as choosing a piece needs its
    // entries.
    music.Init();
    ASSERT_TRUE(sounds.Load());
    situation.Init();
    situation.EnterSeaChart();
    for (int frame = 0; frame < 200; ++frame)
    {
        // The clock moves first, then the frame counter measures the step, and the two players run
        // on it. 200 frames of 20 ms make 4 seconds.
        m_clock.Advance(20);
        NK2dLib::g_pFrameCounter->Update();
        music.Update();
        situation.Update();
    }
    HSTREAM playing = music.GetSlot(0).stream;
    ASSERT_NE(nullptr, playing);
    // Makes sure that the handle is known before the map is indexed, since indexing an unknown one
    // would add an empty name.
    ASSERT_EQ(1u, m_system.open.count(playing));
    const std::string file = m_system.open[playing];
    std::vector<std::string> chart;
    // Kind 7 is the chart's music and 11 its atmosphere. No seed is set here, so a file of either
    // kind is accepted.
    for (std::int32_t kind : {7, 11})
        for (std::uint32_t i = 0; i < sounds.GetStreamCount(kind); ++i)
            chart.push_back(sounds.GetStreamFile(kind, static_cast<std::int32_t>(i)));
    EXPECT_NE(std::find(chart.begin(), chart.end(), file), chart.end()) << file;
    EXPECT_EQ(AIL_stream_status(playing), static_cast<S32>(SMP_PLAYING));
    S32 total = 0;
    AIL_stream_ms_position(playing, &total, nullptr);
    EXPECT_EQ(3000, total) << "the sample world's pieces last three seconds";

    // Released ahead of TearDown, so the streams still open can be counted while the watching
    // sound system is installed.
    music.Release();
    EXPECT_TRUE(m_system.open.empty()) << "every stream closed";
    EXPECT_EQ(0, NOpenAl::CFileStream::OpenCount());
}
