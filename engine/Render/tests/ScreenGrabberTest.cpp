/*
 * Clears known two-colour frames into the back buffer, has the engine's screen grabber save them
 * as TGA, BMP, JPG or VYR, and checks what arrives on disk. Some tests read the raw bytes and
 * compare header fields and pixels; others load the file back through the Vyr client and compare
 * whole pictures with the frame. The base fixture supplies the device, a folder of its own and the
 * client; a derived one also draws a standard frame before each test. Failures come in two kinds:
 * an unsupported depth returns false with one debug line, while a file that cannot be written
 * throws. After both, another save has to succeed.
 */
#include "ScreenGrabber.h"
#include "Bgra32Image.h"
#include "CountedRef.h"
#include "D3D8Testing.h"
#include "EngineState.h"
#include "ErrorId.h"
#include "IVyrClient.h"
#include "MessageSink.h"
#include "RenderFixture.h"

#include <algorithm>
#include <cstring>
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
    // The sink is set for the whole process and cleared to null, not to the one before, so two of
    // these must not overlap.
    CDebugLines() { NWin32::SetMessageSink(this); }
    ~CDebugLines() override { NWin32::SetMessageSink(nullptr); }
    // 1 is IDOK, so a message box is answered at once instead of holding up the test.
    int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return 1; }
    // Pieces are joined without a separator, so a line break counted in the text is one the engine
    // wrote itself.
    void DebugOutput(std::string_view text) override { lines += text; }

    std::string lines;
};

// Sets up a 320 × 240 back buffer on a 1024 × 768 desktop. The two sizes differ, which lets a test
// tell a grab of the front buffer from one of the back buffer by its width.
class ScreenGrabberTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        const D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
        m_modes = {desktop};
        // The modes have to be in place before InitializeDevice. The list is a member, so it
        // outlives this method along with the pointer handed over here.
        ND3D8Test::SetAdapterModes(&m_modes, &desktop);
        InitializeDevice();
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        m_folder = fs::temp_directory_path() / ("vendral_grab_" + std::to_string(getpid()));
        fs::create_directories(m_folder);
        m_grabber = m_graphics->ScreenGrabber();
        ASSERT_NE(nullptr, m_grabber);
        // The version is four characters packed with the first in the lowest byte: '2', '0', '2',
        // '0' make 0x30323032.
        ASSERT_EQ(1, VyrInitialize(&m_vyr, '2' | '0' << 8 | '2' << 16 | '0' << 24));
        // The engine state is shared beyond this fixture, so the client found there is kept and
        // put back in TearDown.
        m_savedVyr = EngineState().vyrClient;
        EngineState().vyrClient = m_vyr;
    }

    void TearDown() override
    {
        EngineState().vyrClient = m_savedVyr;
        fs::remove_all(m_folder);
        RenderTest::TearDown();
    }

    // A frame of one colour with a rectangle of another; x and y in pixels, right and bottom exclusive.
    void DrawFrame(D3DCOLOR background, D3DCOLOR box, D3DRECT rect)
    {
        // Clear with no rectangles fills the whole target, and the second call only the box. With
        // no geometry, blending or filtering involved, every pixel has exactly one of the two
        // colours.
        m_graphics->BeginScene();
        m_graphics->Clear(D3DCLEAR_TARGET, 0, nullptr, background, 1.0f, 0);
        m_graphics->Clear(D3DCLEAR_TARGET, 1, &rect, box, 1.0f, 0);
        m_graphics->EndScene();
    }

    // A file that cannot be opened gives an empty vector, so callers check the size before they
    // index into it.
    std::vector<std::uint8_t> Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string Name(const char* file) { return (m_folder / file).string(); }

    std::vector<D3DDISPLAYMODE> m_modes;
    fs::path m_folder;
    NGantrova::IScreenGrabber* m_grabber = nullptr;
    IVyrClient* m_vyr = nullptr;
    IVyrClient* m_savedVyr = nullptr;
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
        // The exact size, an 18-byte header and then the pixels, rules out an image id, a palette,
        // a footer or row padding. For 32 bits that is 18 + 307200 = 307218 bytes.
        ASSERT_EQ(18u + 320u * 240u * bytes, file.size());
        EXPECT_EQ(2, file[2]); // uncompressed true colour
        // Header numbers are little-endian: 320 is 0x0140, stored as 0x40 and then 0x01.
        EXPECT_EQ(320, file[12] | (file[13] << 8));
        EXPECT_EQ(240, file[14] | (file[15] << 8));
        EXPECT_EQ(bits, file[16]);
        EXPECT_EQ(bits == 32 ? 8 : 0, file[17]); // alpha bits; rows from the bottom up
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
            {
                const bool inside = x >= box.x1 && x < box.x2 && y >= box.y1 && y < box.y2;
                const D3DCOLOR colour = inside ? 0xFFC0A010u : 0xFF204080u;
                // The bottom row is stored first, so row y of the screen is row 239 - y of the
                // file. At 32 bits the box's first pixel (40, 30) lies at 18 + (209 * 320 + 40) *
                // 4 = 267698.
                const std::size_t at = 18 + (static_cast<std::size_t>(239 - y) * 320 + x) * bytes;
                // Bytes run blue, green, red: 0xFF204080 is stored as 80 40 20. ASSERT stops at
                // the first wrong pixel instead of reporting thousands.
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
    // The first frame is black in its bottom left corner, where the second file is examined, so a
    // stale picture would show up as zeros.
    DrawFrame(0xFF000000u, 0xFFFFFFFFu, {0, 0, 1, 1});
    m_grabber->SaveTga(0, 32, Name("first.tga").c_str());
    m_graphics->Present(nullptr, nullptr, nullptr);
    DrawFrame(0xFF10FF20u, 0xFF10FF20u, {0, 0, 1, 1});
    m_grabber->SaveTga(0, 24, Name("second.tga").c_str());
    const std::vector<std::uint8_t> file = Read(Name("second.tga"));
    // Guards the three reads below, which take the first stored pixel at offsets 18 to 20.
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
        // A piece of text that the debug line has to contain.
        const char* reason;
    };
    const SCase cases[] = {
        {"twelve.tga", [&](const char* name) { return m_grabber->SaveTga(0, 12, name); }, "not 12"},
        {"deep.bmp", [&](const char* name) { return m_grabber->SaveBmp(0, 32, name); }, "not 32"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string name = Name(c.file);
        // Made anew for each case, so the lines hold nothing from the case before.
        CDebugLines debug;
        // Starts as true, so the false expected below can only come from the call's own result.
        bool saved = true;
        SCaught caught = Catch([&] { saved = c.save(name.c_str()); });
        EXPECT_FALSE(caught.thrown) << caught.id << " " << caught.info;
        EXPECT_FALSE(saved);
        EXPECT_FALSE(fs::exists(name));
        // A find result of 0 means the output begins with this text, with nothing written ahead of
        // it.
        EXPECT_EQ(0u, debug.lines.find("Screenshot \"" + name + "\" not saved: ")) << debug.lines;
        EXPECT_NE(std::string::npos, debug.lines.find(c.reason)) << debug.lines;
        EXPECT_EQ(1, std::count(debug.lines.begin(), debug.lines.end(), '\n')) << debug.lines;
    }
    // The back buffer is not left locked.
    EXPECT_TRUE(m_grabber->SaveTga(0, 32, Name("after.tga").c_str()));
}

// The pixels of a written file as the image library reads it back, as ARGB.
struct SPicture
{
    unsigned width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    // Row 0 is the top one. The position is not checked, so callers make sure of the picture's
    // size first.
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Returns the rows from the top down, whatever order the file used. A file that does not load
// gives a picture of 0 × 0, which the callers' size checks catch.
SPicture ReadBack(IVyrClient* vyr, const std::string& name)
{
    SPicture picture;
    auto image = CRef<CImageBase>::Adopt(vyr->LoadImageFile(name.c_str()));
    if (!image)
        return picture;
    auto bgra = CRef<CBgra32Image>::Adopt(vyr->ConvertBgra32Image(image.Get()));
    picture.width = bgra->Width();
    picture.height = bgra->Height();
    for (unsigned y = 0; y < picture.height; ++y)
    {
        // For a bottom-up image of 240 rows, the top row y = 0 is read from stored row 239.
        const unsigned row = bgra->BottomUp() ? picture.height - 1 - y : y;
        for (unsigned x = 0; x < picture.width; ++x)
        {
            std::uint32_t pixel = 0;
            // Rows are stepped by the pitch, which may be more than width * 4. On a little-endian
            // machine the bytes 80 40 20 FF become 0xFF204080, the same form as the frame's
            // colours.
            std::memcpy(&pixel, bgra->Data() + row * bgra->Pitch() + x * 4, 4);
            picture.pixels.push_back(pixel);
        }
    }
    return picture;
}

int Channel(std::uint32_t colour, int shift)
{
    return static_cast<int>((colour >> shift) & 0xFF);
}

// Draws one frame in SetUp and never presents it before the first save, so several files can be
// taken from the same picture. The box's edges lie on multiples of 16.
class ScreenGrabberFilesTest : public ScreenGrabberTest
{
protected:
    void SetUp() override
    {
        ScreenGrabberTest::SetUp();
        DrawFrame(kBackground, kBox, kRect);
    }

    // How far the file's picture is from the frame at most, channel by channel, after `narrow`.
    int Distance(const SPicture& picture, unsigned (*narrow)(int channel, int value), bool edges = true) const
    {
        // The result is the largest single difference, not an average, so one wrong pixel is
        // enough to fail. Alpha is left out. The picture must be 320 × 240, as At does not check.
        int worst = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
            {
                const bool inside = x >= kRect.x1 && x < kRect.x2 && y >= kRect.y1 && y < kRect.y2;
                // JPEG blocks smear across the box's edges.
                const bool nearEdge =
                    x >= kRect.x1 - 16 && x < kRect.x2 + 16 && y >= kRect.y1 - 16 && y < kRect.y2 + 16 &&
                    !(x >= kRect.x1 + 16 && x < kRect.x2 - 16 && y >= kRect.y1 + 16 && y < kRect.y2 - 16);
                // The band left out reaches 16 pixels to both sides of the edge: x from 48 to 175
                // and y from 32 to 159, except for the box's inside from (80, 64) up to (143,
                // 127).
                if (!edges && nearEdge)
                    continue;
                const std::uint32_t want = inside ? kBox : kBackground;
                const std::uint32_t have = picture.At(x, y);
                for (int channel = 0; channel < 3; ++channel)
                {
                    const int shift = 8 * channel;
                    // Both sides are narrowed, so a 16-bit file is judged at the precision it can
                    // hold.
                    const int a = static_cast<int>(narrow(channel, Channel(want, shift)));
                    const int b = static_cast<int>(narrow(channel, Channel(have, shift)));
                    worst = std::max(worst, std::abs(a - b));
                }
            }
        return worst;
    }

    static unsigned Whole(int, int value) { return static_cast<unsigned>(value); }
    // Channel 1 is green and keeps 6 bits; blue and red keep 5. The background's 0x20, 0x40, 0x80
    // become 4, 16, 16, and whatever the reader fills into the low bits drops out.
    static unsigned To565(int channel, int value) { return static_cast<unsigned>(value >> (channel == 1 ? 2 : 3)); }

    static constexpr D3DCOLOR kBackground = 0xFF204080u;
    static constexpr D3DCOLOR kBox = 0xFFC0A010u;
    static constexpr D3DRECT kRect = {64, 48, 160, 144};
};

TEST_F(ScreenGrabberFilesTest, EveryDepthAndFormatReadsBackAsTheFrame)
{
    struct SCase
    {
        const char* file;
        std::function<bool(const char*)> save;
        unsigned (*narrow)(int, int);
        // The largest difference allowed in a channel: 0 for formats that keep the colours, 8 for
        // the 8-bit files and 24 for JPEG.
        int tolerance;
        bool edges;
    };
    const SCase cases[] = {
        {"t32.tga", [&](const char* n) { return m_grabber->SaveTga(0, 32, n); }, Whole, 0, true},
        {"t24.tga", [&](const char* n) { return m_grabber->SaveTga(0, 24, n); }, Whole, 0, true},
        {"t16.tga", [&](const char* n) { return m_grabber->SaveTga(0, 16, n); }, To565, 0, true},
        {"t8.tga", [&](const char* n) { return m_grabber->SaveTga(0, 8, n); }, Whole, 8, true},
        {"b24.bmp", [&](const char* n) { return m_grabber->SaveBmp(0, 24, n); }, Whole, 0, true},
        {"b16.bmp", [&](const char* n) { return m_grabber->SaveBmp(0, 16, n); }, To565, 0, true},
        {"b8.bmp", [&](const char* n) { return m_grabber->SaveBmp(0, 8, n); }, Whole, 8, true},
        {"shot.jpg", [&](const char* n) { return m_grabber->SaveJpg(0, 90, n); }, Whole, 24, false},
        {"shot.vyr", [&](const char* n) { return m_grabber->SaveVyr(0, n); }, Whole, 0, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string name = Name(c.file);
        bool saved = false;
        const SCaught caught = Catch([&] { saved = c.save(name.c_str()); });
        ASSERT_FALSE(caught.thrown) << caught.id << " " << caught.info;
        EXPECT_TRUE(saved);
        const SPicture picture = ReadBack(m_vyr, name);
        // Both sizes are asserted because Distance indexes the full 320 × 240 pixels.
        ASSERT_EQ(320u, picture.width);
        ASSERT_EQ(240u, picture.height);
        EXPECT_LE(Distance(picture, c.narrow, c.edges), c.tolerance);
    }
    // The files of 24 and 32 bits are those the grabber has always written: rows from the bottom up.
    const std::vector<std::uint8_t> file = Read(Name("t24.tga"));
    ASSERT_EQ(18u + 320u * 240u * 3u, file.size());
    EXPECT_EQ(2, file[2]);
    EXPECT_EQ(0, file[17]);
    // The first stored pixel is the bottom left one, outside the box, so its blue is the
    // background's 0x80.
    EXPECT_EQ(kBackground & 0xFF, file[18]);
}

TEST_F(ScreenGrabberFilesTest, AJpegQualityAbove100CountsAs100)
{
    ASSERT_TRUE(m_grabber->SaveJpg(0, 250, Name("q250.jpg").c_str()));
    ASSERT_TRUE(m_grabber->SaveJpg(0, 100, Name("q100.jpg").c_str()));
    ASSERT_TRUE(m_grabber->SaveJpg(0, 10, Name("q10.jpg").c_str()));
    // Equal bytes show that 250 is cut to 100. The file of quality 10 has to differ, or the
    // equality would also hold if the quality were ignored.
    EXPECT_EQ(Read(Name("q100.jpg")), Read(Name("q250.jpg")));
    EXPECT_NE(Read(Name("q10.jpg")), Read(Name("q250.jpg")));
    // The front buffer is the display's size.
    ASSERT_TRUE(m_grabber->SaveJpg(1, 250, Name("front.jpg").c_str()));
    EXPECT_EQ(1024u, ReadBack(m_vyr, Name("front.jpg")).width);
}

TEST_F(ScreenGrabberFilesTest, ALibraryFailureIsError31AndTheNextFrameRenders)
{
    // The folder does not exist, so the writing itself fails. Unlike an unsupported depth, this is
    // thrown to the caller.
    const std::string name = Name("missing/folder/shot.tga");
    const SCaught caught = Catch([&] { m_grabber->SaveTga(0, 32, name.c_str()); });
    EXPECT_EQ(NGantrova::VYR_EXCEPTION, caught.id);
    EXPECT_EQ(0u, caught.info.find("Filename: " + name + "\nErrorstring ")) << caught.info;
    EXPECT_EQ('\n', caught.info.back());
    EXPECT_FALSE(fs::exists(name));
    // The back buffer is not left locked.
    DrawFrame(0xFF10FF20u, 0xFF10FF20u, {0, 0, 1, 1});
    ASSERT_TRUE(m_grabber->SaveBmp(0, 24, Name("after.bmp").c_str()));
    // The mask drops the alpha byte, which a 24-bit file does not store.
    EXPECT_EQ(0xFF10FF20u & 0xFFFFFF, ReadBack(m_vyr, Name("after.bmp")).At(5, 5) & 0xFFFFFF);
}
// A back buffer without alpha still gives an opaque 32-bit file.
TEST_F(ScreenGrabberTest, ABackBufferWithoutAlphaIsSavedOpaque)
{
    // The clear colours carry an alpha of 0 and the format has no alpha channel, so 0xFF in the
    // file has to be put there by the grabber. The grabber fetched in SetUp stays in use across
    // the Reset.
    D3DPRESENT_PARAMETERS params = Windowed();
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    m_graphics->Reset(params);
    DrawFrame(0x00204080u, 0x00C0A010u, {0, 0, 10, 10});
    const std::string name = Name("opaque.tga");
    ASSERT_TRUE(m_grabber->SaveTga(0, 32, name.c_str()));
    const std::vector<std::uint8_t> file = Read(name);
    ASSERT_EQ(18u + 320u * 240u * 4u, file.size());
    // The size asserted above is 18 plus a multiple of 4, so at + 3 stays inside the file.
    for (std::size_t at = 18; at < file.size(); at += 4)
        ASSERT_EQ(0xFF, file[at + 3]) << at;
    // The colours are the frame's: the bottom row comes first.
    EXPECT_EQ(0x80, file[18]);
    EXPECT_EQ(0x40, file[19]);
    EXPECT_EQ(0x20, file[20]);
}
} // namespace
