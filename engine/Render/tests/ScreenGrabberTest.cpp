#include "ScreenGrabber.h"
#include "D3D8Testing.h"
#include "ErrorId.h"
#include "MessageSink.h"
#include "RenderFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// What the engine writes to the debugger output while it lives.
class CDebugLines : public NWin32::IMessageSink
{
public:
    CDebugLines() { NWin32::SetMessageSink(this); }
    ~CDebugLines() override { NWin32::SetMessageSink(nullptr); }
    int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return 1; }
    void DebugOutput(std::string_view text) override { lines += text; }

    std::string lines;
};

class ScreenGrabberTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        const D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
        m_modes = {desktop};
        ND3D8Test::SetAdapterModes(&m_modes, &desktop);
        InitializeDevice();
        m_folder = fs::temp_directory_path() / ("vendral_grab_" + std::to_string(getpid()));
        fs::create_directories(m_folder);
        m_grabber = m_graphics->ScreenGrabber();
        ASSERT_NE(nullptr, m_grabber);
    }

    void TearDown() override
    {
        fs::remove_all(m_folder);
        RenderTest::TearDown();
    }

    // A frame of one colour with a rectangle of another; x and y in pixels, right and bottom exclusive.
    void DrawFrame(D3DCOLOR background, D3DCOLOR box, D3DRECT rect)
    {
        m_graphics->BeginScene();
        m_graphics->Clear(D3DCLEAR_TARGET, 0, nullptr, background, 1.0f, 0);
        m_graphics->Clear(D3DCLEAR_TARGET, 1, &rect, box, 1.0f, 0);
        m_graphics->EndScene();
    }

    std::vector<std::uint8_t> Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string Name(const char* file) { return (m_folder / file).string(); }

    std::vector<D3DDISPLAYMODE> m_modes;
    fs::path m_folder;
    NGantrova::IScreenGrabber* m_grabber = nullptr;
};

TEST_F(ScreenGrabberTest, TgaOfTheBackBufferHoldsTheDrawnFrame)
{
    const D3DRECT box = {40, 30, 100, 70};
    DrawFrame(0xFF204080u, 0xFFC0A010u, box);
    for (int bits : {32, 24})
    {
        SCOPED_TRACE(bits);
        const std::string name = Name(bits == 32 ? "shot32.tga" : "shot24.tga");
        EXPECT_TRUE(m_grabber->SaveTga(0, bits, name.c_str()));
        const std::vector<std::uint8_t> file = Read(name);
        const int bytes = bits / 8;
        ASSERT_EQ(18u + 320u * 240u * bytes, file.size());
        EXPECT_EQ(2, file[2]); // uncompressed true colour
        EXPECT_EQ(320, file[12] | (file[13] << 8));
        EXPECT_EQ(240, file[14] | (file[15] << 8));
        EXPECT_EQ(bits, file[16]);
        EXPECT_EQ(bits == 32 ? 8 : 0, file[17]); // alpha bits; rows from the bottom up
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
            {
                const bool inside = x >= box.x1 && x < box.x2 && y >= box.y1 && y < box.y2;
                const D3DCOLOR colour = inside ? 0xFFC0A010u : 0xFF204080u;
                const std::size_t at = 18 + (static_cast<std::size_t>(239 - y) * 320 + x) * bytes;
                ASSERT_EQ(colour & 0xFF, file[at]) << x << "," << y;
                ASSERT_EQ((colour >> 8) & 0xFF, file[at + 1]) << x << "," << y;
                ASSERT_EQ((colour >> 16) & 0xFF, file[at + 2]) << x << "," << y;
                if (bits == 32)
                {
                    ASSERT_EQ(0xFF, file[at + 3]);
                }
            }
    }
}

TEST_F(ScreenGrabberTest, TheNextFrameRendersAndIsGrabbedAfterASave)
{
    DrawFrame(0xFF000000u, 0xFFFFFFFFu, {0, 0, 1, 1});
    m_grabber->SaveTga(0, 32, Name("first.tga").c_str());
    m_graphics->Present(nullptr, nullptr, nullptr);
    DrawFrame(0xFF10FF20u, 0xFF10FF20u, {0, 0, 1, 1});
    m_grabber->SaveTga(0, 24, Name("second.tga").c_str());
    const std::vector<std::uint8_t> file = Read(Name("second.tga"));
    ASSERT_GT(file.size(), 21u);
    EXPECT_EQ(0x20, file[18]);
    EXPECT_EQ(0xFF, file[19]);
    EXPECT_EQ(0x10, file[20]);
    m_graphics->Present(nullptr, nullptr, nullptr);
}

// A screenshot that fails says so in one line naming the file and the reason, and the game goes on.
TEST_F(ScreenGrabberTest, AFailedScreenshotIsOneLineAndFalse)
{
    DrawFrame(0xFF000000u, 0xFF000000u, {0, 0, 1, 1});
    struct SCase
    {
        const char* file;
        std::function<bool(const char*)> save;
        const char* reason;
    };
    const SCase cases[] = {
        {"twelve.tga", [&](const char* name) { return m_grabber->SaveTga(0, 12, name); }, "not 12"},
        {"deep.bmp", [&](const char* name) { return m_grabber->SaveBmp(0, 32, name); }, "not 32"},
        {"missing/folder/shot.tga", [&](const char* name) { return m_grabber->SaveTga(0, 32, name); },
         "could not be created"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string name = Name(c.file);
        CDebugLines debug;
        bool saved = true;
        SCaught caught = Catch([&] { saved = c.save(name.c_str()); });
        EXPECT_FALSE(caught.thrown) << caught.id << " " << caught.info;
        EXPECT_FALSE(saved);
        EXPECT_FALSE(fs::exists(name));
        EXPECT_EQ(0u, debug.lines.find("Screenshot \"" + name + "\" not saved: ")) << debug.lines;
        EXPECT_NE(std::string::npos, debug.lines.find(c.reason)) << debug.lines;
        EXPECT_EQ(1, std::count(debug.lines.begin(), debug.lines.end(), '\n')) << debug.lines;
    }
    // The back buffer is not left locked.
    EXPECT_TRUE(m_grabber->SaveTga(0, 32, Name("after.tga").c_str()));
}

// Until the image library is built, what needs it reports so instead of writing a wrong file.
TEST_F(ScreenGrabberTest, FormatsOfTheImageLibraryReportThatTheyCannotBeWritten)
{
    DrawFrame(0xFF000000u, 0xFF000000u, {0, 0, 1, 1});
    const std::string jpg = Name("shot.jpg");
    SCaught caught = Catch([&] { m_grabber->SaveJpg(1, 250, jpg.c_str()); });
    EXPECT_EQ(NGantrova::VYR_EXCEPTION, caught.id);
    EXPECT_EQ(0u, caught.info.find("Filename: " + jpg + "\nErrorstring "));
    EXPECT_NE(std::string::npos, caught.info.find("JPEG"));
    EXPECT_FALSE(fs::exists(jpg));
    EXPECT_EQ(NGantrova::VYR_EXCEPTION, Catch([&] { m_grabber->SaveTga(0, 8, Name("p.tga").c_str()); }).id);
    EXPECT_EQ(NGantrova::VYR_EXCEPTION, Catch([&] { m_grabber->SaveBmp(0, 24, Name("p.bmp").c_str()); }).id);
    EXPECT_FALSE(fs::exists(Name("p.tga")));
    // The back buffer is not left locked.
    DrawFrame(0xFF000000u, 0xFF000000u, {0, 0, 1, 1});
    m_grabber->SaveTga(0, 32, Name("after.tga").c_str());
    EXPECT_TRUE(fs::exists(Name("after.tga")));
}
} // namespace
