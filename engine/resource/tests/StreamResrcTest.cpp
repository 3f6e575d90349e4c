// Stream resources: sound files and videos of the archive played through the DirectShow layer. Time runs on
// the Win32 layer's manual clock, sound renders on the loopback device and pictures on the Direct3D layer's
// hidden window.
#include "D3D8Testing.h"
#include "DShowLayer.h"
#include "HRException.h"
#include "ManualClock.h"
#include "MeshFixture.h"
#include "OpenAl.h"
#include "ResrcAudioStream.h"
#include "ResrcVideoStream.h"
#include "SampleWorld.h"
#include "Timer.h"
#include "ToneFiles.h"
#include "d3d8.h"
#include "openal/FileStream.h" // by its folder: the image library has a FileStream.h of its own

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>

namespace
{
// The tones and the loopback device share this rate, so a second of sound is 22,050 rendered
// frames and the 441 Hz tone repeats after exactly 50 of them.
constexpr int kStreamToneRate = 22050;

NMeshWriter::Bytes VideoBytes(int seconds, int width, int height, bool tone)
{
    // The process id keeps test programs that run at the same time off each other's file, and the
    // suffix keeps the two variants apart.
    const auto path = std::filesystem::temp_directory_path() /
                      ("vendral_stream_video_" + std::to_string(::getpid()) + (tone ? "_tone" : "") + ".wmv");
    NSampleWorld::WriteVideo(path, seconds, width, height, tone);
    std::ifstream in(path, std::ios::binary);
    // The parentheses around the first iterator make this a variable; without them the line would
    // declare a function.
    NMeshWriter::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(path);
    return bytes;
}

// The result of the CHRException that `call` throws, 0 when it throws none; `thrower` gets its position.
long HResultOf(const std::function<void()>& call, std::string* thrower = nullptr)
{
    // The exception arrives as a pointer, so it is caught by pointer and given back with Delete()
    // once its result and texts are copied. Exceptions of other types pass through to the test.
    try
    {
        call();
    }
    catch (CHRException* e)
    {
        const long result = e->HResult();
        if (thrower)
            *thrower = e->Thrower() + "\n" + e->CallerStackText();
        e->Delete();
        return result;
    }
    // 0 is also the success code, so a test can compare with 0 to say that a call went through.
    return 0;
}

// Rendering moves the sound device on by `frames` but leaves the manual clock alone, so measuring
// a level does not change a stream's position. A failed render is reported without ending the
// test.
std::vector<float> RenderStream(int frames)
{
    std::vector<float> samples(static_cast<std::size_t>(frames));
    EXPECT_TRUE(NOpenAl::RenderLoopback(samples.data(), frames));
    return samples;
}

// The level is in decibels relative to amplitude 1. A sine of amplitude 0.5 has an RMS of 0.5 / √2
// = 0.3536, and 20 × log10(0.3536) = -9.03. Silence would give minus infinity, so it has to be
// checked by its RMS instead.
double StreamLevelDb()
{
    // About 55 ms are rendered and dropped, so that the measurement starts past the beginning of
    // playback or a volume change. The 2,000 frames that count are 40 whole periods of 441 Hz,
    // which keeps the RMS independent of the phase.
    RenderStream(1205);
    return 20.0 * std::log10(NToneFiles::Rms(RenderStream(2000), 1, 0));
}

// Streams come suspended from Stream(), build their graph in Ping() and are released together in
// TearDown. Two time lines run side by side: m_clock moves positions and pictures, RenderStream
// moves the sound.
class CStreamResrcTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The null sound driver is forced, while a video driver already set in the environment is
        // kept. Both variables have to be in place before the libraries start and read them.
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        NWin32::SetClock(&m_clock);
        m_files.Add("sound/tone.wav", NToneFiles::Wav(kStreamToneRate, kStreamToneRate * 2, 441.0, 0.5));
        m_files.Add("sound/tone.ogg", NToneFiles::Ogg(kStreamToneRate, kStreamToneRate * 2, 441.0, 0.5));
        // Plain text in a sound folder: the archive can deliver it, but nothing can decode it.
        m_files.Add("sound/notes.txt", NMeshWriter::Bytes{'n', 'o', ' ', 's', 'o', 'u', 'n', 'd'});
        m_files.Add("video/silent.wmv", VideoBytes(1, 32, 32, false));
        // Mount comes after the files are added; a test that adds another file has to mount again.
        m_files.Mount();
        // The sample world's own archive, behind the test's.
        ASSERT_EQ(1, arc_AppendArchive(m_files.Manager().Archive(), VENDRAL_SAMPLE_WORLD "/smain.cpr"));
        // One channel makes a rendered frame a single sample, as RenderStream's buffer expects.
        // The Acquire that follows is paired with the Release in TearDown.
        ASSERT_TRUE(NOpenAl::UseLoopbackForTests(kStreamToneRate, 1));
        ASSERT_TRUE(NOpenAl::Acquire());
    }
    void TearDown() override
    {
        // The streams go first, while the sound layer and the clock they ran on are still in
        // place. The counts at the end can then show whether a graph, an open sound file or a user
        // of the sound layer was left over.
        for (CBaseResrc* stream : m_streams)
            m_files.Manager().Release(stream);
        NOpenAl::Release();
        // The Win32 layer was given the address of a member, which must be taken back before the
        // fixture is destroyed.
        NWin32::SetClock(nullptr);
        // The streams installed the engine's archive reader: the layer reads the disk again.
        NDShow::SetFileReader(nullptr);
        EXPECT_EQ(0, NDShowTest::LiveGraphs());
        EXPECT_EQ(0, NOpenAl::CFileStream::OpenCount());
        EXPECT_EQ(0, NOpenAl::Users());
    }

    // The cast relies on T::kTypeId having asked the manager for that same class. Noting the
    // stream in m_streams gets it released even when a failed assertion ends the test early.
    template <class T> T* Stream(const char* name)
    {
        auto* stream = static_cast<T*>(m_files.Manager().GetResource(name, T::kTypeId, nullptr, true));
        m_streams.push_back(stream);
        return stream;
    }

    NWin32::CManualClock m_clock{2000};
    CArchiveFiles m_files;
    std::vector<CBaseResrc*> m_streams;
};
} // namespace

TEST_F(CStreamResrcTest, SoundStreamsPlayStopSeekAndKeepTheirVolume)
{
    for (const char* name : {"sound/tone.wav", "sound/tone.ogg"})
    {
        SCOPED_TRACE(name);
        auto* stream = Stream<CResrcAudioStream>(name);
        EXPECT_EQ(23u, stream->TypeId());
        EXPECT_TRUE(stream->IsSuspended());
        EXPECT_EQ(nullptr, stream->Graph());
        stream->Ping();
        EXPECT_FALSE(stream->IsSuspended());
        EXPECT_FLOAT_EQ(2.0f, stream->Duration()) << "44,100 frames at 22,050 Hz";
        EXPECT_FALSE(stream->IsRunning());
        EXPECT_EQ(0, stream->Run());
        EXPECT_TRUE(stream->IsRunning());
        const double full = StreamLevelDb();
        EXPECT_NEAR(-9.03, full, 0.5) << "a sine of amplitude 0.5";
        // Volume counts in hundredths of a decibel: -600 is -6 dB, a factor of 10^(-6/20) = 0.501.
        // The change is measured against `full`, the level at the volume the stream started with.
        stream->SetVolume(-600);
        EXPECT_EQ(-600, stream->Volume());
        EXPECT_NEAR(-6.0, StreamLevelDb() - full, 0.5) << "-600 is half the amplitude";

        // The two measurements rendered 6,410 frames, about 0.29 s of sound, yet the position
        // follows the clock and stands at 0.4 after these 400 ms.
        m_clock.Advance(400);
        EXPECT_FLOAT_EQ(0.4f, stream->CurrentPosition());
        stream->Stop();
        EXPECT_FALSE(stream->IsRunning());
        m_clock.Advance(1000);
        EXPECT_FLOAT_EQ(0.4f, stream->CurrentPosition()) << "a stopped stream keeps its place";
        EXPECT_EQ(0, stream->Run());
        m_clock.Advance(100);
        EXPECT_FLOAT_EQ(0.5f, stream->CurrentPosition()) << "and plays on from there";
        stream->SetCurrentPosition(1.25f);
        EXPECT_FLOAT_EQ(1.25f, stream->CurrentPosition());
        // At half rate the 500 ms below add 0.25 s, which takes the position from 1.25 to 1.5.
        stream->SetRate(0.5f);
        EXPECT_FLOAT_EQ(0.5f, stream->Rate());
        m_clock.Advance(500);
        EXPECT_FLOAT_EQ(1.5f, stream->CurrentPosition());
        // The next round measures its level on the same device, where a stream still playing would
        // be mixed in.
        stream->Stop();
    }
}

TEST_F(CStreamResrcTest, TheSampleVideoIsDrawnOverItsOwnerWithItsTone)
{
    auto* video = Stream<CResrcVideoStream>("video\\Sample.wmv");
    EXPECT_EQ(24u, video->TypeId());
    video->Ping();
    EXPECT_NEAR(3.0f, video->Duration(), 0.1f);
    const CResrcVideoStream::SIdealImageSizes sizes = video->IdealImageSizes();
    EXPECT_EQ(160, sizes.maxWidth);
    EXPECT_EQ(120, sizes.maxHeight);
    EXPECT_EQ(160, sizes.minWidth);
    EXPECT_EQ(120, sizes.minHeight);
    EXPECT_TRUE(video->AutoShow());
    EXPECT_FALSE(video->FullScreenMode());

    SDL_Window* window = ND3D8Test::CreateWindow(64, 48);
    ASSERT_NE(nullptr, window);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, d3d);
    // The back buffer has the window's 64 × 48, so the window position set below can be compared
    // directly with pixels of the presented image.
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 48;
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(D3D_OK, d3d->CreateDevice(0, D3DDEVTYPE_HAL, ND3D8Test::HandleOf(window),
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device));
    // With D3DSWAPEFFECT_DISCARD the back buffer is undefined after Present, so the presented
    // image has to be kept for PresentedPixel.
    ASSERT_TRUE(ND3D8Test::KeepPresentedImage(device, true));
    constexpr D3DCOLOR kBack = 0xFF203040;
    // Nothing but the background is drawn here, so a pixel of another colour comes from the video.
    // A failed assertion leaves the lambda, not the test.
    auto present = [&]
    {
        ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, kBack, 1.0f, 0));
        ASSERT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
    };
    // Lossy video shifts colours a little, so red, green and blue may each be off by 24; alpha is
    // ignored. 0xFFF01008 passes for red with differences of 15, 16 and 8, while the background is
    // 223 away in red.
    auto near = [](D3DCOLOR expected, D3DCOLOR got)
    {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((expected >> shift) & 0xFF) - static_cast<int>((got >> shift) & 0xFF)) > 24)
                return false;
        return true;
    };

    video->SetWindowOwner(ND3D8Test::HandleOf(window));
    EXPECT_EQ(ND3D8Test::HandleOf(window), video->WindowOwner());
    // Right and bottom are exclusive: the picture covers columns 10 to 49 and rows 6 to 35, 40 ×
    // 30 pixels in the video's own 4:3 shape.
    const RECT placed{10, 6, 50, 36};
    video->SetWindowPosition(placed);
    const RECT back = video->WindowPosition();
    EXPECT_EQ(placed.left, back.left);
    EXPECT_EQ(placed.top, back.top);
    EXPECT_EQ(placed.right, back.right);
    EXPECT_EQ(placed.bottom, back.bottom);
    EXPECT_FALSE(video->IsVisible());
    EXPECT_EQ(0, video->Run());
    EXPECT_TRUE(video->IsVisible()) << "auto-show";
    // The tone of the video plays beside its pictures.
    EXPECT_NEAR(-9.03, StreamLevelDb(), 1.5);

    // The sample is red, green and blue for a second each. Looking at the middle of a second stays
    // clear of the changes between colours.
    const struct
    {
        DWORD ms;
        D3DCOLOR colour;
    } times[] = {{500, 0xFFFF0000}, {1500, 0xFF00FF00}, {2500, 0xFF0000FF}};
    DWORD at = 0;
    for (const auto& t : times)
    {
        m_clock.Advance(t.ms - at);
        at = t.ms;
        // Decoding does not keep step with the manual clock; without this wait, present() could
        // still show an earlier picture.
        ASSERT_TRUE(NDShowTest::WaitUntilDecoded(video->Graph(), t.ms / 1000.0));
        present();
        // The first and last points lie just inside two opposite corners, the last on the final
        // column and row of the rectangle.
        for (const auto& [x, y] : {std::pair{11, 7}, std::pair{30, 20}, std::pair{49, 35}})
            EXPECT_TRUE(near(t.colour, ND3D8Test::PresentedPixel(device, x, y)))
                << t.ms << " ms at " << x << ", " << y << ": " << std::hex << ND3D8Test::PresentedPixel(device, x, y);
        // One pixel beyond the left, right, top and bottom edge. These must match the background
        // exactly, as no video may reach them.
        for (const auto& [x, y] : {std::pair{9, 20}, std::pair{50, 20}, std::pair{30, 5}, std::pair{30, 36}})
            EXPECT_EQ(kBack, ND3D8Test::PresentedPixel(device, x, y)) << t.ms << " ms outside, at " << x << ", " << y;
    }
    video->SetWindowVisible(false);
    EXPECT_FALSE(video->IsVisible());
    present();
    EXPECT_EQ(kBack, ND3D8Test::PresentedPixel(device, 30, 20)) << "hidden";
    // The video is made visible again first, so that the missing owner alone explains the empty
    // picture below.
    video->SetWindowVisible(true);
    video->SetWindowOwner(nullptr);
    present();
    EXPECT_EQ(kBack, ND3D8Test::PresentedPixel(device, 30, 20)) << "without an owner";
    video->Stop();

    ND3D8Test::KeepPresentedImage(device, false);
    // A count above 0 would mean that the video still holds the device after losing its owner.
    EXPECT_EQ(0u, device->Release());
    EXPECT_EQ(0u, d3d->Release());
    ND3D8Test::DestroyWindow(window);
}

TEST_F(CStreamResrcTest, ASoundStreamOverAVideoPlaysItsToneAlone)
{
    auto* stream = Stream<CResrcAudioStream>("video\\Sample.wmv");
    stream->Ping();
    EXPECT_NEAR(3.0f, stream->Duration(), 0.1f);
    // Before Run the device must deliver exact silence, read as RMS because its level in decibels
    // is not finite.
    EXPECT_EQ(0.0, NToneFiles::Rms(RenderStream(1000), 1, 0));
    EXPECT_EQ(0, stream->Run());
    EXPECT_NEAR(-9.03, StreamLevelDb(), 1.5);
    stream->Stop();
}

TEST_F(CStreamResrcTest, AFileNoLibraryReadsStaysSuspendedAndLeavesNoGraph)
{
    auto* stream = Stream<CResrcAudioStream>("sound/notes.txt");
    // The second round shows that a failed Ping can be repeated: it tries the build again and
    // fails in the same way, with nothing left from the first.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        std::string thrower;
        EXPECT_EQ(VFW_E_UNSUPPORTED_STREAM, HResultOf([&] { stream->Ping(); }, &thrower)) << attempt;
        EXPECT_NE(std::string::npos, thrower.find("ResrcAudioStream")) << thrower;
        EXPECT_TRUE(stream->IsSuspended());
        EXPECT_EQ(nullptr, stream->Graph());
        EXPECT_EQ(0, NDShowTest::LiveGraphs()) << "the failed build leaves nothing behind";
        EXPECT_EQ(0, NOpenAl::CFileStream::OpenCount());
    }
}

TEST_F(CStreamResrcTest, CallsBeforeThePingThrowEPointer)
{
    auto* audio = Stream<CResrcAudioStream>("sound/tone.wav");
    auto* video = Stream<CResrcVideoStream>("video/silent.wmv");
    // Neither stream is pinged, so there is no graph for these calls to reach. The table mixes
    // calls common to both kinds of stream with those of the video window.
    const struct
    {
        const char* what;
        std::function<void()> call;
    } calls[] = {{"Duration", [&] { audio->Duration(); }},
                 {"IsRunning", [&] { audio->IsRunning(); }},
                 {"Run", [&] { audio->Run(); }},
                 {"SetCurrentPosition", [&] { audio->SetCurrentPosition(1.0f); }},
                 {"CurrentPosition", [&] { audio->CurrentPosition(); }},
                 {"SetRate", [&] { audio->SetRate(1.0f); }},
                 {"Rate", [&] { audio->Rate(); }},
                 {"Stop", [&] { audio->Stop(); }},
                 {"SetVolume", [&] { audio->SetVolume(0); }},
                 {"Volume", [&] { audio->Volume(); }},
                 {"SetAutoShow", [&] { video->SetAutoShow(true); }},
                 {"IdealImageSizes", [&] { video->IdealImageSizes(); }},
                 {"SetWindowOwner", [&] { video->SetWindowOwner(nullptr); }},
                 {"WindowPosition", [&] { video->WindowPosition(); }},
                 {"SetWindowVisible", [&] { video->SetWindowVisible(true); }},
                 {"WindowStyleEx", [&] { video->WindowStyleEx(); }}};
    for (const auto& c : calls)
    {
        // A fresh string for each call, so that text from an earlier exception cannot satisfy the
        // search.
        std::string thrower;
        EXPECT_EQ(E_POINTER, HResultOf(c.call, &thrower)) << c.what;
        EXPECT_NE(std::string::npos, thrower.find("Stream")) << c.what << ": " << thrower;
    }
    // The refused calls must not have built the graph on their own.
    EXPECT_TRUE(audio->IsSuspended());
    EXPECT_EQ(0, NDShowTest::LiveGraphs());
}

TEST_F(CStreamResrcTest, ANameLongerThanTheWideBufferIsRefused)
{
    // Folders of 200 characters, so that the disk takes each of them while packing.
    std::string name;
    // Each round adds 201 characters: 1,005 is still below 1,090, so a sixth round makes 1,206,
    // and the file name brings it to 1,214.
    while (name.size() < 1090)
        name += std::string(200, 'd') + "/";
    name += "tone.wav";
    ASSERT_GE(name.size(), 1100u);
    // The tone itself is valid, which leaves the length of the name as the reason for the refusal.
    m_files.Add(name, NToneFiles::Wav(kStreamToneRate, 1000, 441.0, 0.5));
    m_files.Mount();
    auto* stream = Stream<CResrcAudioStream>(name.c_str());
    EXPECT_EQ(E_INVALIDARG, HResultOf([&] { stream->Ping(); }));
    EXPECT_TRUE(stream->IsSuspended());
    EXPECT_EQ(0, NDShowTest::LiveGraphs());
}

TEST_F(CStreamResrcTest, CallsTheFileCannotServeThrowTheirDirectShowCodes)
{
    // Ping succeeds on a video without sound; the refusal comes when the volume is asked for.
    auto* silentSound = Stream<CResrcAudioStream>("video/silent.wmv");
    silentSound->Ping();
    EXPECT_EQ(E_NOTIMPL, HResultOf([&] { silentSound->SetVolume(-600); })) << "a video without its tone";
    EXPECT_EQ(E_NOTIMPL, HResultOf([&] { silentSound->Volume(); }));

    // The reverse case: the graph is built, but a sound file gives it no video window to ask.
    auto* soundAsVideo = Stream<CResrcVideoStream>("sound/tone.wav");
    soundAsVideo->Ping();
    EXPECT_EQ(E_NOINTERFACE, HResultOf([&] { soundAsVideo->SetWindowOwner(nullptr); })) << "a file without video";
    EXPECT_EQ(E_NOINTERFACE, HResultOf([&] { soundAsVideo->IsVisible(); }));
    EXPECT_EQ(E_NOINTERFACE, HResultOf([&] { soundAsVideo->IdealImageSizes(); }));

    auto* video = Stream<CResrcVideoStream>("video/silent.wmv");
    video->Ping();
    EXPECT_EQ(0, HResultOf([&] { video->SetFullScreenMode(true); }));
    EXPECT_TRUE(video->FullScreenMode());
    EXPECT_EQ(0, HResultOf([&] { video->SetFullScreenMode(false); }));
    EXPECT_FALSE(video->FullScreenMode());
    // Setter and getter pairs whose value must come back unchanged; the number written is
    // arbitrary.
    const struct
    {
        const char* what;
        std::function<void(LONG)> set;
        std::function<LONG()> get;
    } stored[] = {
        {"border colour", [&](LONG v) { video->SetBorderColor(v); }, [&] { return video->BorderColor(); }},
        {"window state", [&](LONG v) { video->SetWindowState(v); }, [&] { return video->WindowState(); }},
        {"style", [&](LONG v) { video->SetWindowStyle(v); }, [&] { return video->WindowStyle(); }},
        {"extended style", [&](LONG v) { video->SetWindowStyleEx(v); }, [&] { return video->WindowStyleEx(); }}};
    for (const auto& s : stored)
    {
        s.set(0x1234);
        EXPECT_EQ(0x1234, s.get()) << s.what;
    }
    // A made-up handle that is merely stored and returned here, so no window needs to exist behind
    // it.
    video->SetMessageDrain(reinterpret_cast<HWND>(0x40));
    EXPECT_EQ(reinterpret_cast<HWND>(0x40), video->MessageDrain());
    // Switched off before Run, because Run is what would show the window.
    video->SetAutoShow(false);
    EXPECT_FALSE(video->AutoShow());
    EXPECT_EQ(0, video->Run());
    EXPECT_FALSE(video->IsVisible()) << "no auto-show";
    // These calls have no result to compare; the test passes them if they do not throw.
    video->SetWindowForeground();
    video->NotifyOwnerMessage(nullptr, 0x0112, 0, 0);
    std::u16string caption = u"Film";
    video->SetCaption(caption.data());
    video->Stop();
}
