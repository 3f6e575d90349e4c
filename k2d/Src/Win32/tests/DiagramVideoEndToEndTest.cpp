// The diagram and the video control on the real device of the offscreen driver: a diagram's segments and
// what is drawn after it, a QVM video played through the video plug-in and drawn by the 2D renderer, and the
// sample world's stream laid over its control by the stream layer. Frames that come out wrong are written as
// PNG files beside the test folder (every frame with VENDRAL_KEEP_FRAMES set).

#include "ScreenFixture.h"

#include "ControlRecords.h"
#include "D3D8Testing.h"
#include "DShowLayer.h"
#include "Diagram.h"
#include "DrawableFactory.h"
#include "PngWriter.h"
#include "QvmPlugIn.h"
#include "QvmWriter.h"
#include "RenderData.h"
#include "ResrcVideoStream.h"
#include "ScreenWriter.h"
#include "VideoQVM.h"
#include "WindowManager.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
constexpr std::uint32_t kSolidRed = 0xFFFF0000u;
constexpr std::uint32_t kSolidGreen = 0xFF00FF00u;
constexpr std::uint32_t kSolidBlue = 0xFF0000FFu;
constexpr std::uint32_t kUnder = 0xFF303030u;
constexpr std::uint32_t kBeside = 0xFFEEDD00u;

SScreenDrawable Child(const char* className, const char* name, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height, std::vector<std::uint8_t> own)
{
    SScreenDrawable child;
    child.className = className;
    child.windowName = name;
    child.x = x;
    child.y = y;
    child.width = width;
    child.height = height;
    child.ownData = std::move(own);
    return child;
}

bool Near(std::uint32_t expected, std::uint32_t got, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((expected >> shift) & 0xFF) - static_cast<int>((got >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// Everything at the size of the application's back buffer, so that the window shows it pixel for pixel.
class DiagramVideoEndToEndTest : public ScreenEndToEndTest
{
protected:
    static constexpr int kWidth = kBackBufferWidth;
    static constexpr int kHeight = kBackBufferHeight;

    DiagramVideoEndToEndTest()
    {
        m_windowWidth = kWidth;
        m_windowHeight = kHeight;
    }
    void SetUp() override
    {
        ScreenEndToEndTest::SetUp();
        RegisterPainted();
        // The engine's resources come from a container whose names fall back to the test's folder.
        m_archive = arc_CreateContainerEx("K2dVideo", 0);
        g_pResrcManager = m_resources.get();
        m_app->SetArchive(m_archive);
    }
    void TearDown() override
    {
        // The manager keeps the container until it goes, with the fixture.
        g_pResrcManager = nullptr;
        m_app->SetArchive(nullptr);
        ScreenEndToEndTest::TearDown();
        if (m_archive)
            arc_ReleaseContainer(m_archive);
        // The streams installed the engine's archive reader: the layer reads the disk again.
        NDShow::SetFileReader(nullptr);
    }

    CDrawable* LoadScreen(const std::vector<SScreenDrawable>& children)
    {
        SScreenDrawable screen;
        screen.className = "CScreen";
        screen.windowName = "Screen";
        screen.isScreen = true;
        screen.width = kWidth;
        screen.height = kHeight;
        screen.children = children;
        const std::vector<std::uint8_t> bytes = WriteScreenFile(screen);
        m_folder.Write("test.screen", std::string(bytes.begin(), bytes.end()));
        return g_pDrawableFactory->LoadScreenFile("test.screen", nullptr);
    }

    // What the last present put on the window, overlays included.
    static std::vector<D3DCOLOR> Presented()
    {
        std::vector<D3DCOLOR> pixels(static_cast<std::size_t>(kWidth * kHeight), 0);
        IDirect3DDevice8* device = ::NDirectX::dxapD3DD8.Get();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels[static_cast<std::size_t>(y * kWidth + x)] = ND3D8Test::PresentedPixel(device, x, y) & 0x00FFFFFF;
        return pixels;
    }
    static D3DCOLOR At(const std::vector<D3DCOLOR>& frame, int x, int y)
    {
        return frame[static_cast<std::size_t>(y * kWidth + x)];
    }
    ArcContainer* m_archive = nullptr;
};

// Three untextured segments in red, green and blue with two labels, and a solid rectangle drawn after the
// diagram beside it: each colour fills its quad, the labels stand where their anchor points put them, and the
// rectangle is whole.
TEST_F(DiagramVideoEndToEndTest, ADiagramsSegmentsAndTheDrawableAfterIt)
{
    ASSERT_TRUE(UseEngineImages());
    WriteBlockFont("block");
    SDiagramRecord record;
    record.font = "block.font";
    std::unique_ptr<CDrawable> screen(LoadScreen({Child("CDiagram", "chart", 100, 100, 300, 200,
                                                        WriteDiagramRecord(record)),
                                                  Painted("beside", 450, 100, kBeside, 100, 100)}));
    ASSERT_NE(screen, nullptr);
    screen->Create();
    auto* chart = dynamic_cast<CDiagram*>(g_pWindowManager->FindDrawable("chart"));
    ASSERT_NE(chart, nullptr);
    // Bottom edge at 200; the tops at 0, 0, 50 and 100 of the diagram's own 300 x 200; the last segment's
    // vertices reach past the diagram's right edge and are cut there.
    const std::vector<STriangleVertex2D> vertices = {
        {0, 200, 0, 0, 0},   {0, 0, 0, 0, 0},    {100, 200, 0, 0, 0}, {100, 0, 0, 0, 0},
        {200, 200, 0, 0, 0}, {200, 50, 0, 0, 0}, {340, 200, 0, 0, 0}, {340, 100, 0, 0, 0}};
    // Segment 0's label "AB" (16 x 16) centred over (50, 110), the middle of its anchor points, its bottom
    // there: (42, 94) to (58, 110). The last segment's "C" stands at its own anchor point, (200, 140).
    ASSERT_TRUE(chart->IsFontLoaded());
    ASSERT_TRUE(chart->SetSegments({{0, 100}, {100, 120}, {200, 140}}, vertices, {u"AB", u"", u"C"},
                                   {kSolidRed, kSolidGreen, kSolidBlue}));
    Frame();
    const std::vector<D3DCOLOR> frame = BackBuffer();
    const struct
    {
        int x, y;
        std::uint32_t colour;
        const char* what;
    } pixels[] = {
        {120, 250, kSolidRed, "segment 0"},
        {101, 101, kSolidRed, "segment 0's corner"},
        {250, 250, kSolidGreen, "segment 1"},
        {290, 160, kSolidGreen, "under segment 1's top"},
        {350, 250, kSolidBlue, "segment 2"},
        {399, 290, kSolidBlue, "segment 2 at the diagram's edge"},
        {420, 290, 0, "segment 2 past the diagram's edge"},
        {350, 160, 0, "above segment 2's top"},
        {99, 200, 0, "left of the diagram"},
        {250, 301, 0, "below the diagram"},
        {142, 194, 0xFFFFFFu, "segment 0's label"},
        {157, 209, 0xFFFFFFu, "segment 0's label's last pixel"},
        {141, 200, kSolidRed, "left of the label"},
        {150, 211, kSolidRed, "under the label"},
        {300, 240, 0xFFFFFFu, "the last label"},
        {307, 255, 0xFFFFFFu, "the last label's last pixel"},
        {308, 250, kSolidBlue, "right of the last label"},
        {250, 230, kSolidGreen, "no label on segment 1"},
        {500, 150, kBeside, "the rectangle after the diagram"},
        {451, 101, kBeside, "its corner"},
        {549, 199, kBeside, "its other corner"},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(p.colour & 0xFFFFFF, At(frame, p.x, p.y)) << p.what << " at " << p.x << "," << p.y;
    KeepFrame("diagram", frame, kWidth, kWidth, kHeight);
}

// A QVM file of three solid frames at ten a second, played by the plug-in: the current frame fills the
// control, the next one follows once the clock passes its time, and the last one ends the play.
TEST_F(DiagramVideoEndToEndTest, AQvmVideoPlaysThroughThePlugIn)
{
    ASSERT_TRUE(UseEngineImages());
    ASSERT_TRUE(EnterVideoPlugIn());

    NQvmWriter::SVideo video;
    video.width = 64;
    video.height = 48;
    video.framesPerSecond = 10;
    for (std::uint32_t rgb : {0xE01010u, 0x10E010u, 0x1010E0u})
        video.frames.push_back({NQvmWriter::SolidJpeg(64, 48, rgb), {}});
    const NQvmWriter::CBytes file = NQvmWriter::Write(video);
    m_folder.Write("video/colours.qvm", std::string(file.begin(), file.end()));

    SVideoRecord record;
    record.file = "video/colours.qvm";
    record.stretchHorizontal = true;
    record.stretchVertical = true;
    std::unique_ptr<CDrawable> screen(LoadScreen({Child("CVideoQVM", "film", 100, 80, 320, 240, WriteVideoRecord(record))}));
    ASSERT_NE(screen, nullptr);
    screen->Create();
    auto* film = dynamic_cast<CVideoQVM*>(g_pWindowManager->FindDrawable("film"));
    ASSERT_NE(film, nullptr);
    ASSERT_EQ(film->GetKind(), CVideoQVM::KIND_IMAGE);
    EXPECT_EQ(film->GetInfo().frames, 3u);
    std::vector<int> finished;
    film->ConnectFinished([&](int count) { finished.push_back(count); });
    film->Play(false);

    // The frames change at 50 + 100 and 50 + 200 ms from the start.
    const struct
    {
        DWORD advance;
        std::uint32_t colour;
        bool ended;
        const char* name;
    } steps[] = {{16, 0xE01010u, false, "qvm_first"},
                 {150, 0x10E010u, false, "qvm_second"},
                 {100, 0x1010E0u, true, "qvm_last"},
                 {100, 0x1010E0u, true, "qvm_stays"}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        Frame(step.advance);
        const std::vector<D3DCOLOR> frame = BackBuffer();
        for (const auto& [x, y] : {std::pair{101, 81}, std::pair{260, 200}, std::pair{418, 318}})
            EXPECT_TRUE(Near(step.colour, At(frame, x, y), 24))
                << std::hex << At(frame, x, y) << " at " << std::dec << x << "," << y;
        for (const auto& [x, y] : {std::pair{99, 200}, std::pair{421, 200}, std::pair{260, 79}, std::pair{260, 321}})
            EXPECT_EQ(0u, At(frame, x, y)) << "outside, at " << x << "," << y;
        EXPECT_EQ(film->IsPlaying(), !step.ended);
        EXPECT_EQ(finished, step.ended ? std::vector<int>{0} : std::vector<int>{});
        KeepFrame(step.name, frame, kWidth, kWidth, kHeight);
    }
    screen.reset();
}

// The sample world's video through the engine's stream: it runs from the screen's load, its window lies
// over the control's display rectangle, follows a resize and is gone after Stop, the screen under it shown.
TEST_F(DiagramVideoEndToEndTest, TheSampleVideoPlaysOverItsControl)
{
    ASSERT_EQ(1, arc_AppendArchive(m_archive, VENDRAL_SAMPLE_WORLD "/smain.cpr"));
    SVideoRecord record;
    record.file = "video\\Sample.wmv";
    std::unique_ptr<CDrawable> screen(LoadScreen({Painted("under", 0, 0, kUnder, kWidth, kHeight),
                                                  Child("CVideoQVM", "film", 200, 150, 320, 240,
                                                        WriteVideoRecord(record))}));
    ASSERT_NE(screen, nullptr);
    auto* film = dynamic_cast<CVideoQVM*>(screen->GetChildren()->back());
    ASSERT_NE(film, nullptr);
    ASSERT_EQ(film->GetKind(), CVideoQVM::KIND_STREAM);
    CResrcVideoStream* stream = film->GetVideoStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->IsRunning());
    screen->Create();
    EXPECT_EQ(stream->WindowOwner(), m_window);
    IDirect3DDevice8* device = ::NDirectX::dxapD3DD8.Get();
    ASSERT_TRUE(ND3D8Test::KeepPresentedImage(device, true));

    // The stream started at the load; its colours change every second.
    const struct
    {
        DWORD ms;
        std::uint32_t colour;
        const char* name;
    } times[] = {{500, 0xFF0000u, "wmv_red"}, {1500, 0x00FF00u, "wmv_green"}, {2500, 0x0000FFu, "wmv_blue"}};
    DWORD at = 0;
    for (const auto& t : times)
    {
        SCOPED_TRACE(t.name);
        m_clock.Advance(t.ms - at);
        at = t.ms;
        ASSERT_TRUE(NDShowTest::WaitUntilDecoded(stream->Graph(), t.ms / 1000.0));
        Frame(0);
        const std::vector<D3DCOLOR> frame = Presented();
        for (const auto& [x, y] : {std::pair{201, 151}, std::pair{360, 270}, std::pair{518, 388}})
            EXPECT_TRUE(Near(t.colour, At(frame, x, y), 24))
                << std::hex << At(frame, x, y) << " at " << std::dec << x << "," << y;
        for (const auto& [x, y] : {std::pair{198, 270}, std::pair{522, 270}, std::pair{360, 148}, std::pair{360, 392}})
            EXPECT_EQ(kUnder & 0xFFFFFF, At(frame, x, y)) << "outside, at " << x << "," << y;
        KeepFrame(t.name, frame, kWidth, kWidth, kHeight);
    }

    // Smaller, the window follows the control.
    film->SetSize(160, 120);
    Frame(0);
    std::vector<D3DCOLOR> frame = Presented();
    EXPECT_TRUE(Near(0x0000FFu, At(frame, 280, 210), 24)) << std::hex << At(frame, 280, 210);
    EXPECT_EQ(kUnder & 0xFFFFFF, At(frame, 400, 300)) << "the old rectangle shows the screen again";
    KeepFrame("wmv_resized", frame, kWidth, kWidth, kHeight);

    film->Stop();
    EXPECT_FALSE(stream->IsRunning());
    Frame(0);
    frame = Presented();
    EXPECT_EQ(kUnder & 0xFFFFFF, At(frame, 280, 210)) << "stopped, the screen under it shows";
    KeepFrame("wmv_stopped", frame, kWidth, kWidth, kHeight);

    ND3D8Test::KeepPresentedImage(device, false);
    screen.reset();
    EXPECT_EQ(0, NDShowTest::LiveGraphs());
}
} // namespace
