// The filter graph: sound files through libsndfile, videos through FFmpeg, with the video window drawn over
// its owner by the Direct3D layer. Time runs on the Win32 layer's manual clock; sound renders on the
// loopback device.
#include "D3D8Testing.h"
#include "DShowLayer.h"
#include "DeviceFixture.h"
#include "ManualClock.h"
#include "OpenAl.h"
#include "PngWriter.h"
#include "StreamFiles.h"
#include "TempFolder.h"
#include "Text.h"
#include "dshow.h"
#include "platform/openal/FileStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
// Runs as a static initialiser, so the variable is in the environment before main and before a
// test opens OpenAL. setenv returns 0 on success, and the 1 replaces a value already set. The null
// backend needs no sound hardware.
const bool kGraphNullDriver = setenv("ALSOFT_DRIVERS", "null", 1) == 0;
// Both the generated tones and the loopback device use this rate, so a frame count means the same
// time on both sides: 2,000 frames are about 91 ms.
constexpr int kGraphRate = 22050;

// Holds the interfaces of one graph and releases them all.
struct SGraph
{
    // Each non-null pointer owns one reference. All start null, so the destructor can tell how far
    // Make got.
    IGraphBuilder* builder = nullptr;
    IMediaControl* control = nullptr;
    IMediaPosition* position = nullptr;
    IBasicAudio* audio = nullptr;
    IVideoWindow* window = nullptr;

    // The casts are needed because the five interfaces are separate bases with no common pointer
    // type in the list. Release is the only way to let go, as the interfaces' destructors are
    // protected. The builder, obtained first, goes last.
    ~SGraph()
    {
        for (IUnknown* i :
             {static_cast<IUnknown*>(window), static_cast<IUnknown*>(audio), static_cast<IUnknown*>(position),
              static_cast<IUnknown*>(control), static_cast<IUnknown*>(builder)})
            if (i)
                i->Release();
    }
    // Call it once per SGraph, since a second call would overwrite pointers that still own
    // references. When RenderFile fails the builder stays held, so the graph lives on until this
    // object is destroyed; the test of refused files counts on that.
    HRESULT Make(const char16_t* name)
    {
        // The result is ignored on purpose: every Make after the first on a thread gets S_FALSE,
        // which is no failure here.
        CoInitialize(nullptr);
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(&builder));
        if (hr != S_OK)
            return hr;
        hr = builder->RenderFile(name, nullptr);
        // Compares with S_OK instead of testing for failure, so a success code such as
        // VFW_S_PARTIAL_RENDER also ends Make and reaches the test.
        if (hr != S_OK)
            return hr;
        builder->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        builder->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&position));
        builder->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio));
        builder->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window));
        // Judges the four queries together by their pointers, which were null before the calls.
        return control && position && audio && window ? S_OK : E_NOINTERFACE;
    }
    bool Running()
    {
        // -1 is none of the three states, so a call that wrote nothing could not pass for a valid
        // answer. EXPECT is used because ASSERT cannot stand in a function that returns a value.
        OAFilterState state = -1;
        EXPECT_EQ(S_OK, control->GetState(1000, &state));
        return state == State_Running;
    }
    double Position()
    {
        // No valid position is negative, so -1 shows up in the caller's comparison if nothing was
        // written.
        REFTIME t = -1.0;
        EXPECT_EQ(S_OK, position->get_CurrentPosition(&t));
        return t;
    }
};

// Each call takes the next stretch of sound, so what a test hears depends on how much was rendered
// before. The buffer has one float per frame, which fits a single channel only.
std::vector<float> RenderSound(int frames)
{
    std::vector<float> samples(static_cast<std::size_t>(frames));
    EXPECT_TRUE(NOpenAl::RenderLoopback(samples.data(), frames));
    return samples;
}

// Level in decibels of the next rendered stretch, after the mixer has taken the last change.
double LevelDb()
{
    // Throws away about 55 ms (1,205 / 22,050) so that the measured stretch starts after the
    // change.
    RenderSound(1205);
    // A 441 Hz tone has 50 frames per period at this rate, so 2,000 frames hold 40 whole periods
    // and the level does not depend on the phase. Silence would give the logarithm of zero, which
    // is why the silence checks compare the RMS itself with 0.
    return 20.0 * std::log10(NToneFiles::Rms(RenderSound(2000), 1, 0));
}

// Position and sound are driven separately: a test moves the graph's time with m_clock.Advance and
// pulls samples with RenderSound.
class CFilterGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kGraphNullDriver);
        NWin32::SetClock(&m_clock);
        // A count left over from an earlier test would show here, before the loopback device is
        // chosen.
        ASSERT_EQ(0, NOpenAl::Users());
        ASSERT_TRUE(NOpenAl::UseLoopbackForTests(kGraphRate, 1));
        // The test's own count keeps the loopback device open between graphs.
        ASSERT_TRUE(NOpenAl::Acquire());
    }
    void TearDown() override
    {
        // The fixture's own count has to go first, or the check for zero users below could not
        // hold.
        NOpenAl::Release();
        // The clock is a member of this fixture and dies with it, so the layer must stop pointing
        // to it.
        NWin32::SetClock(nullptr);
        // The graphs are locals of the test bodies and are already destroyed here; anything still
        // counted is a leaked reference.
        EXPECT_EQ(0, NDShowTest::LiveGraphs());
        EXPECT_EQ(0, NOpenAl::CFileStream::OpenCount());
        EXPECT_EQ(0, NOpenAl::Users());
    }

    NWin32::CManualClock m_clock{5000};
    CStreamFiles m_files;
};
} // namespace

TEST(ComTest, OnlyTheFilterGraphIsCreatedAndOnlyOnAnInitialisedThread)
{
    // CoInitialize counts per thread and Make calls it on the main thread, so only a fresh thread
    // is sure to be uninitialised whatever order the tests run in. A failed ASSERT leaves just the
    // lambda, and join still follows.
    std::thread(
        []
        {
            // A non-null start value proves that the failing call itself writes null to the
            // result.
            IUnknown* object = reinterpret_cast<IUnknown*>(1);
            EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                                            IID_IGraphBuilder, reinterpret_cast<void**>(&object)));
            EXPECT_EQ(nullptr, object);
            EXPECT_EQ(S_OK, CoInitialize(nullptr));
            EXPECT_EQ(S_FALSE, CoInitialize(nullptr)) << "a thread initialises once";
            const CLSID other = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
            EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                                            reinterpret_cast<void**>(&object)));
            EXPECT_EQ(nullptr, object);
            EXPECT_EQ(0, NDShowTest::LiveGraphs());
            // Asks for IMediaControl directly, so creation is not tied to the builder interface.
            ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaControl,
                                             reinterpret_cast<void**>(&object)));
            EXPECT_EQ(1, NDShowTest::LiveGraphs());
            IVideoWindow* window = nullptr;
            EXPECT_EQ(S_OK, object->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window)));
            const IID unknown = {0x87654321, 0x4321, 0x4321, {8, 7, 6, 5, 4, 3, 2, 1}};
            // Points to itself merely to be non-null before the query that must clear it.
            void* none = &none;
            EXPECT_EQ(E_NOINTERFACE, object->QueryInterface(unknown, &none));
            EXPECT_EQ(nullptr, none);
            // All interfaces share one count: creation made it 1 and the query 2, so this release
            // leaves 1 and the next one destroys the graph.
            EXPECT_EQ(1u, window->Release());
            EXPECT_EQ(0u, object->Release());
            EXPECT_EQ(0, NDShowTest::LiveGraphs());
        })
        .join();
}

TEST_F(CFilterGraphTest, SoundFilesRunStopSeekAndReportTheirDuration)
{
    const struct
    {
        const char16_t* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {{u"sound\\tone.wav", NToneFiles::Wav(kGraphRate, kGraphRate * 2, 441.0, 0.5)},
                 {u"sound\\tone.ogg", NToneFiles::Ogg(kGraphRate, kGraphRate * 2, 441.0, 0.5)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        // The file is registered under its Windows-1252 name, while the graph is asked for it in
        // UTF-16.
        m_files.Add(NText::Utf16ToCp1252(c.name), c.bytes);
        // Each case gets a new graph, but the clock runs on: the second graph must start at 0
        // although the first case has already advanced the clock by 6,700 ms.
        SGraph g;
        ASSERT_EQ(S_OK, g.Make(c.name));
        REFTIME duration = 0.0;
        ASSERT_EQ(S_OK, g.position->get_Duration(&duration));
        EXPECT_DOUBLE_EQ(2.0, duration) << "44,100 frames at 22,050 Hz";
        EXPECT_FALSE(g.Running());
        ASSERT_EQ(S_OK, g.control->Run());
        EXPECT_TRUE(g.Running());
        m_clock.Advance(500);
        EXPECT_DOUBLE_EQ(0.5, g.Position());
        ASSERT_EQ(S_OK, g.control->Stop());
        EXPECT_FALSE(g.Running());
        m_clock.Advance(700);
        EXPECT_DOUBLE_EQ(0.5, g.Position()) << "a stopped graph keeps its position";
        ASSERT_EQ(S_OK, g.control->Run());
        m_clock.Advance(250);
        EXPECT_DOUBLE_EQ(0.75, g.Position()) << "and plays on from there";

        // Seeks while the graph runs, so counting must restart from the new position and not add
        // the time played before.
        ASSERT_EQ(S_OK, g.position->put_CurrentPosition(1.25));
        EXPECT_DOUBLE_EQ(1.25, g.Position());
        ASSERT_EQ(S_OK, g.position->put_Rate(2.0));
        double rate = 0.0;
        ASSERT_EQ(S_OK, g.position->get_Rate(&rate));
        EXPECT_DOUBLE_EQ(2.0, rate);
        // 1.25 s plus 0.25 s at double rate is 1.75 s; the rate applies only to time after it was
        // set.
        m_clock.Advance(250);
        EXPECT_DOUBLE_EQ(1.75, g.Position()) << "the clock times the rate";
        // Unclamped, the position would be 1.75 + 5 × 2 = 11.75 s, far past the two seconds of the
        // file.
        m_clock.Advance(5000);
        EXPECT_DOUBLE_EQ(2.0, g.Position()) << "the end holds";
        EXPECT_TRUE(g.Running()) << "the graph runs on at the end of the stream";
        EXPECT_EQ(E_INVALIDARG, g.position->put_Rate(0.0));

        LONG value = 0;
        // The window interface itself can be had from a graph with sound only, as Make requires
        // it; the refusal comes from its calls.
        EXPECT_EQ(E_NOINTERFACE, g.window->get_Visible(&value)) << "no video";
        EXPECT_EQ(E_NOINTERFACE, g.window->SetWindowPosition(0, 0, 10, 10));
        EXPECT_EQ(E_NOINTERFACE, g.window->put_Owner(0));
        EXPECT_EQ(E_NOINTERFACE, g.window->GetMaxIdealImageSize(&value, &value));
    }
}

TEST_F(CFilterGraphTest, SoundPlaysAtTheVolumeItWasGiven)
{
    m_files.Add("tone.wav", NToneFiles::Wav(kGraphRate, kGraphRate * 2, 441.0, 0.5));
    SGraph g;
    ASSERT_EQ(S_OK, g.Make(u"tone.wav"));
    EXPECT_EQ(0.0, NToneFiles::Rms(RenderSound(1000), 1, 0)) << "silent before Run";
    // 1 lies outside the valid range, so the 0 expected below must have been written by the call.
    LONG volume = 1;
    ASSERT_EQ(S_OK, g.audio->get_Volume(&volume));
    EXPECT_EQ(0, volume);
    ASSERT_EQ(S_OK, g.control->Run());
    // The later level is compared with this measured one, so the tone's own loudness cancels out.
    const double full = LevelDb();
    // A sine of amplitude 0.5: 20 log10 (0.5 / sqrt 2).
    EXPECT_NEAR(-9.03, full, 0.3);
    ASSERT_EQ(S_OK, g.audio->put_Volume(-600));
    ASSERT_EQ(S_OK, g.audio->get_Volume(&volume));
    EXPECT_EQ(-600, volume);
    EXPECT_NEAR(-6.0, LevelDb() - full, 0.5) << "hundredths of a decibel";
    // One step beyond each end of the range -10000 to 0.
    EXPECT_EQ(E_INVALIDARG, g.audio->put_Volume(1));
    EXPECT_EQ(E_INVALIDARG, g.audio->put_Volume(-10001));
    ASSERT_EQ(S_OK, g.audio->put_Volume(-10000));
    RenderSound(1205);
    EXPECT_EQ(0.0, NToneFiles::Rms(RenderSound(2000), 1, 0)) << "-10000 is silence";
    // Full volume is restored before Stop, so the silence that follows can only come from
    // stopping.
    ASSERT_EQ(S_OK, g.audio->put_Volume(0));
    ASSERT_EQ(S_OK, g.control->Stop());
    RenderSound(1205);
    // Some 11,820 frames have been rendered since Run, out of 44,100 in the file, so the silence
    // is not the end of the tone either.
    EXPECT_EQ(0.0, NToneFiles::Rms(RenderSound(1000), 1, 0)) << "silent after Stop";
}

TEST_F(CFilterGraphTest, FilesThatNoLibraryReadsOrThatAreMissingAreRefused)
{
    const std::vector<std::uint8_t> wav = NToneFiles::Wav(kGraphRate, 1000, 441.0, 0.5);
    m_files.Add("notes.txt", {'n', 'o', ' ', 'm', 'e', 'd', 'i', 'a', ' ', 'h', 'e', 'r', 'e'});
    // Thirty bytes end inside the header, since a PCM WAV file needs at least 44 before its first
    // sample.
    m_files.Add("cut.wav", std::vector<std::uint8_t>(wav.begin(), wav.begin() + 30));
    m_files.Add("empty.wmv", {});
    const struct
    {
        const char16_t* name;
        // 0x80070002 is Win32 error 2, file not found, in the form HRESULT_FROM_WIN32 gives: 2 |
        // 0x80070000.
        HRESULT result;
    } cases[] = {{u"notes.txt", VFW_E_UNSUPPORTED_STREAM},
                 {u"cut.wav", VFW_E_UNSUPPORTED_STREAM},
                 {u"empty.wmv", VFW_E_UNSUPPORTED_STREAM},
                 {u"missing.wav", static_cast<HRESULT>(0x80070002u)}};
    for (const auto& c : cases)
    {
        {
            // The inner scope destroys the graph before the live count is checked for zero.
            SGraph g;
            EXPECT_EQ(c.result, g.Make(c.name));
            // A refused file leaves the graph object alive, held by the builder, but it must hold
            // no open stream and no use of the sound device.
            EXPECT_EQ(1, NDShowTest::LiveGraphs());
            EXPECT_EQ(0, NOpenAl::CFileStream::OpenCount());
            EXPECT_EQ(1, NOpenAl::Users()) << "only the test's own count";
        }
        EXPECT_EQ(0, NDShowTest::LiveGraphs());
    }
}

namespace
{
class CVideoWindowTest : public CDeviceTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kGraphNullDriver);
        // The base comes first because m_device, needed at the end of this set-up, is its work.
        CDeviceTest::SetUp();
        NWin32::SetClock(&m_clock);
        ASSERT_TRUE(NOpenAl::UseLoopbackForTests(kGraphRate, 1));
        ASSERT_TRUE(NOpenAl::Acquire());
        // Three seconds of 160 × 120 with a tone, and below it one second of 32 × 32 without
        // sound.
        m_files.Add("video\\Sample.wmv", CStreamFiles::Video(3, 160, 120, true));
        m_files.Add("video\\Silent.wmv", CStreamFiles::Video(1, 32, 32, false));
        // Presented images must be kept for Shown to read their pixels back.
        ASSERT_TRUE(ND3D8Test::KeepPresentedImage(m_device, true));
    }
    void TearDown() override
    {
        // Undone while the device still exists, before the base tears it down.
        ND3D8Test::KeepPresentedImage(m_device, false);
        NOpenAl::Release();
        NWin32::SetClock(nullptr);
        CDeviceTest::TearDown();
        EXPECT_EQ(0, NDShowTest::LiveGraphs());
        EXPECT_EQ(0, NOpenAl::CFileStream::OpenCount());
        EXPECT_EQ(0, NOpenAl::Users());
    }

    // Fills the whole back buffer with grey and presents it; the video is laid over it on the way.
    // A pixel that is still exactly grey was therefore not touched by the video.
    void PresentGrey()
    {
        ASSERT_EQ(D3D_OK, m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kGrey, 1.0f, 0));
        ASSERT_EQ(D3D_OK, m_device->Present(nullptr, nullptr, nullptr, nullptr));
    }
    D3DCOLOR Shown(int x, int y) { return ND3D8Test::PresentedPixel(m_device, x, y); }
    // Writes what was presented where VENDRAL_FRAME_DIR says, to be looked at.
    void SaveShown(const std::string& name)
    {
        const char* folder = std::getenv("VENDRAL_FRAME_DIR");
        if (!folder)
            return;
        // Takes each pixel's lowest byte first, so 0xFFFF0000 becomes 00 00 FF FF: blue, green,
        // red, alpha.
        std::vector<std::uint8_t> bgra;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                for (int shift = 0; shift < 32; shift += 8)
                    bgra.push_back(static_cast<std::uint8_t>((Shown(x, y) >> shift) & 0xFF));
        NPngWriter::Write(std::string(folder) + "/" + name + ".png", kSize, kSize, bgra);
    }
    // Compares the three colour channels one by one and ignores alpha, as the shift stops at 16.
    // With a tolerance of 24, 0xFFF01005 is near 0xFFFF0000: the channels differ by 15, 16 and 5.
    static ::testing::AssertionResult Near(D3DCOLOR expected, D3DCOLOR got, int tolerance)
    {
        for (int shift = 0; shift < 24; shift += 8)
        {
            // Converted to int before subtracting, because an unsigned difference would wrap
            // instead of going negative.
            const int d = static_cast<int>((expected >> shift) & 0xFF) - static_cast<int>((got >> shift) & 0xFF);
            if (d > tolerance || d < -tolerance)
                return ::testing::AssertionFailure() << std::hex << got << " is not near " << expected;
        }
        return ::testing::AssertionSuccess();
    }

    // Far from every colour expected of the video and from the black bars: against pure red, the
    // red channel alone differs by 191.
    static constexpr D3DCOLOR kGrey = 0xFF404040;
    NWin32::CManualClock m_clock{1000};
    CStreamFiles m_files;
};
} // namespace

TEST_F(CVideoWindowTest, TheVideoIsDrawnInsideItsRectangleAtTheCurrentFrame)
{
    SGraph g;
    ASSERT_EQ(S_OK, g.Make(u"video\\Sample.wmv"));
    REFTIME duration = 0.0;
    ASSERT_EQ(S_OK, g.position->get_Duration(&duration));
    EXPECT_NEAR(3.0, duration, 0.1);
    LONG w = 0, h = 0;
    ASSERT_EQ(S_OK, g.window->GetMaxIdealImageSize(&w, &h));
    EXPECT_EQ(160, w);
    EXPECT_EQ(120, h);
    ASSERT_EQ(S_OK, g.window->GetMinIdealImageSize(&w, &h));
    EXPECT_EQ(160, w);
    EXPECT_EQ(120, h);
    LONG autoShow = 0;
    ASSERT_EQ(S_OK, g.window->get_AutoShow(&autoShow));
    EXPECT_EQ(OATRUE, autoShow);

    ASSERT_EQ(S_OK, g.window->put_Owner(reinterpret_cast<OAHWND>(ND3D8Test::HandleOf(m_window))));
    // The rectangle covers columns 8 to 47 and rows 16 to 47; the right and bottom edges, 48 and
    // 48, are outside. The pixel checks below rest on these numbers.
    ASSERT_EQ(S_OK, g.window->SetWindowPosition(8, 16, 40, 32));
    LONG left = 0, top = 0, width = 0, height = 0;
    ASSERT_EQ(S_OK, g.window->GetWindowPosition(&left, &top, &width, &height));
    EXPECT_EQ(8, left);
    EXPECT_EQ(16, top);
    EXPECT_EQ(40, width);
    EXPECT_EQ(32, height);
    // 1 is neither OATRUE (-1) nor OAFALSE, so either answer must have been written by the call.
    LONG visible = 1;
    ASSERT_EQ(S_OK, g.window->get_Visible(&visible));
    EXPECT_EQ(OAFALSE, visible) << "hidden until the graph runs";
    PresentGrey();
    EXPECT_EQ(kGrey, Shown(20, 30)) << "nothing before Run";

    ASSERT_EQ(S_OK, g.control->Run());
    ASSERT_EQ(S_OK, g.window->get_Visible(&visible));
    EXPECT_EQ(OATRUE, visible) << "auto-show";
    // Each time is the middle of one of the video's three seconds, half a second away from the
    // nearest colour change.
    const struct
    {
        DWORD ms;
        D3DCOLOR colour;
        const char* name;
    } times[] = {{500, 0xFFFF0000, "red"}, {1500, 0xFF00FF00, "green"}, {2500, 0xFF0000FF, "blue"}};
    DWORD at = 0;
    for (const auto& t : times)
    {
        // The table holds absolute times and the clock takes steps: 500, then 1,000 twice.
        m_clock.Advance(t.ms - at);
        at = t.ms;
        // Frames are decoded ahead independently of the manual clock, so the test must wait for
        // the frame of this time before presenting.
        ASSERT_TRUE(NDShowTest::WaitUntilDecoded(g.builder, t.ms / 1000.0)) << t.name;
        PresentGrey();
        SaveShown(std::string("video_") + t.name);
        // Two corner regions and the centre of the rectangle; (47, 47) is its very last pixel. The
        // tolerance allows for the lossy codec.
        for (const auto& p : {std::pair{9, 17}, std::pair{28, 32}, std::pair{47, 47}})
            EXPECT_TRUE(Near(t.colour, Shown(p.first, p.second), 24))
                << t.name << " at " << p.first << ", " << p.second;
        // One pixel beyond the left, right, top and bottom edges, compared exactly because nothing
        // may be drawn there.
        for (const auto& p : {std::pair{7, 30}, std::pair{48, 30}, std::pair{28, 15}, std::pair{28, 48}})
            EXPECT_EQ(kGrey, Shown(p.first, p.second)) << t.name << " outside, at " << p.first << ", " << p.second;
    }

    ASSERT_EQ(S_OK, g.window->put_Visible(OAFALSE));
    PresentGrey();
    EXPECT_EQ(kGrey, Shown(28, 32)) << "hidden";
    // Made visible again first, so that the missing owner is the only reason left for drawing
    // nothing.
    ASSERT_EQ(S_OK, g.window->put_Visible(OATRUE));
    ASSERT_EQ(S_OK, g.window->put_Owner(0));
    PresentGrey();
    EXPECT_EQ(kGrey, Shown(28, 32)) << "without an owner";
}

// The sample video is 160 × 120: over the 64 × 64 window it is 64 × 48, from row 8 to row 55, on black bars.
TEST_F(CVideoWindowTest, InFullScreenModeTheVideoCoversTheWindowLetterboxedAndComesBackToItsRectangle)
{
    SGraph g;
    ASSERT_EQ(S_OK, g.Make(u"video\\Sample.wmv"));
    ASSERT_EQ(S_OK, g.window->put_Owner(reinterpret_cast<OAHWND>(ND3D8Test::HandleOf(m_window))));
    ASSERT_EQ(S_OK, g.window->SetWindowPosition(8, 16, 40, 32));
    // Starts as the opposite of the expected answer, so an unwritten result fails.
    LONG fullScreen = OATRUE;
    ASSERT_EQ(S_OK, g.window->get_FullScreenMode(&fullScreen));
    EXPECT_EQ(OAFALSE, fullScreen);
    ASSERT_EQ(S_OK, g.window->put_FullScreenMode(1));
    ASSERT_EQ(S_OK, g.window->get_FullScreenMode(&fullScreen));
    EXPECT_EQ(OATRUE, fullScreen) << "any true value is OATRUE";
    ASSERT_EQ(S_OK, g.control->Run());
    m_clock.Advance(500);
    ASSERT_TRUE(NDShowTest::WaitUntilDecoded(g.builder, 0.5));
    PresentGrey();
    SaveShown("video_full_screen");
    // The scale is the smaller of 64/160 and 64/120, so 0.4; 120 × 0.4 = 48 rows leave 16, split
    // into 8 above and 8 below. The points touch the picture's first and last rows.
    for (const auto& p : {std::pair{0, 8}, std::pair{63, 8}, std::pair{32, 32}, std::pair{2, 55}, std::pair{61, 55}})
        EXPECT_TRUE(Near(0xFFFF0000, Shown(p.first, p.second), 24)) << "the picture at " << p.first << ", " << p.second;
    // The bars must be exactly black, not the grey of the back buffer: the overlay paints the
    // whole window, not just the picture.
    for (const auto& p : {std::pair{0, 0}, std::pair{32, 7}, std::pair{63, 3}, std::pair{0, 56}, std::pair{32, 63}})
        EXPECT_EQ(0xFF000000, Shown(p.first, p.second)) << "a bar at " << p.first << ", " << p.second;
    // Full-screen mode must not overwrite the stored rectangle, which is needed when the mode
    // ends.
    LONG left = 0, top = 0, width = 0, height = 0;
    ASSERT_EQ(S_OK, g.window->GetWindowPosition(&left, &top, &width, &height));
    EXPECT_EQ((std::vector<LONG>{8, 16, 40, 32}), (std::vector<LONG>{left, top, width, height})) << "kept";

    ASSERT_EQ(S_OK, g.window->put_FullScreenMode(OAFALSE));
    PresentGrey();
    EXPECT_TRUE(Near(0xFFFF0000, Shown(28, 32), 24)) << "in its rectangle again";
    // All three points were covered a moment ago, the first by the picture and the others by the
    // bars, and lie outside the rectangle.
    for (const auto& p : {std::pair{2, 32}, std::pair{32, 4}, std::pair{32, 60}})
        EXPECT_EQ(kGrey, Shown(p.first, p.second)) << "the back buffer again at " << p.first << ", " << p.second;
    ASSERT_EQ(S_OK, g.window->put_Owner(0));
}

TEST_F(CVideoWindowTest, TheToneOfTheVideoRendersWhileItRuns)
{
    SGraph g;
    ASSERT_EQ(S_OK, g.Make(u"video\\Sample.wmv"));
    // Rendered before Run, so merely opening the video must not start its tone.
    EXPECT_EQ(0.0, NToneFiles::Rms(RenderSound(1000), 1, 0));
    ASSERT_EQ(S_OK, g.control->Run());
    // A 440 Hz sine of amplitude 0.5, through a lossy codec.
    EXPECT_NEAR(-9.03, LevelDb(), 1.5);
    ASSERT_EQ(S_OK, g.control->Stop());
    RenderSound(1205);
    EXPECT_EQ(0.0, NToneFiles::Rms(RenderSound(1000), 1, 0));
}

TEST_F(CVideoWindowTest, TheWindowStoresWhatItDoesNotUse)
{
    SGraph g;
    ASSERT_EQ(S_OK, g.Make(u"video\\Silent.wmv"));
    LONG value = 0;
    // The reverse of a sound file: here the window's calls work and the volume's are refused.
    EXPECT_EQ(E_NOTIMPL, g.audio->put_Volume(-600)) << "a video without sound";
    EXPECT_EQ(E_NOTIMPL, g.audio->get_Volume(&value));
    // Pairs each setter with its getter through member pointers, so one loop checks the round trip
    // of all four values.
    const struct
    {
        const char* what;
        HRESULT (IVideoWindow::*put)(LONG);
        HRESULT (IVideoWindow::*get)(LONG*);
        LONG value;
    } stored[] = {{"border colour", &IVideoWindow::put_BorderColor, &IVideoWindow::get_BorderColor, 0x00FF8040},
                  {"window state", &IVideoWindow::put_WindowState, &IVideoWindow::get_WindowState, 3},
                  {"style", &IVideoWindow::put_WindowStyle, &IVideoWindow::get_WindowStyle, 0x40000000},
                  {"extended style", &IVideoWindow::put_WindowStyleEx, &IVideoWindow::get_WindowStyleEx, 0x8}};
    for (const auto& s : stored)
    {
        ASSERT_EQ(S_OK, (g.window->*s.put)(s.value)) << s.what;
        // None of the stored values is 0, so a getter that wrote nothing would be noticed.
        LONG back = 0;
        ASSERT_EQ(S_OK, (g.window->*s.get)(&back)) << s.what;
        EXPECT_EQ(s.value, back) << s.what;
    }
    OAHWND drain = 0;
    ASSERT_EQ(S_OK, g.window->put_MessageDrain(1234));
    ASSERT_EQ(S_OK, g.window->get_MessageDrain(&drain));
    EXPECT_EQ(1234, drain);
    // put_Caption takes a pointer to non-const characters, hence a named string and data() instead
    // of a literal.
    std::u16string caption = u"Film";
    EXPECT_EQ(S_OK, g.window->put_Caption(caption.data()));
    EXPECT_EQ(S_OK, g.window->SetWindowForeground(-1));
    EXPECT_EQ(S_OK, g.window->NotifyOwnerMessage(0, 0x0112, 0, 0));
    EXPECT_EQ(E_POINTER, g.window->get_Visible(nullptr));
    EXPECT_EQ(E_INVALIDARG, g.window->SetWindowPosition(0, 0, -1, 10));
}

// Uses no fixture, so no in-memory files are registered, the loopback device is not selected and
// no extra sound user is counted.
TEST(FilterGraphDiskTest, WithoutAReaderTheDiskIsRead)
{
    ASSERT_TRUE(kGraphNullDriver);
    CTempFolder folder("dshow_disk");
    // 11,025 frames at 22,050 Hz last the half second expected below.
    const std::vector<std::uint8_t> wav = NToneFiles::Wav(kGraphRate, kGraphRate / 2, 441.0, 0.5);
    const auto path = folder.Write("Tone.wav", std::string(wav.begin(), wav.end()));
    const std::u16string name = NText::Cp1252ToUtf16(path.string());
    {
        SGraph g;
        ASSERT_EQ(S_OK, g.Make(name.c_str()));
        REFTIME duration = 0.0;
        ASSERT_EQ(S_OK, g.position->get_Duration(&duration));
        EXPECT_DOUBLE_EQ(0.5, duration);
    }
    {
        SGraph g;
        // The folder exists and just the file does not, which must give the same error as a name
        // missing from the in-memory files.
        const std::u16string missing = NText::Cp1252ToUtf16((folder.Path() / "Other.wav").string());
        EXPECT_EQ(static_cast<HRESULT>(0x80070002u), g.Make(missing.c_str()));
    }
    EXPECT_EQ(0, NDShowTest::LiveGraphs());
    EXPECT_EQ(0, NOpenAl::Users());
}
