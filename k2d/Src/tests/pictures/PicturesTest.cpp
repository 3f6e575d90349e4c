// The library's pictures and text drawn by the engine's device and 2D renderer on llvmpipe and read back from
// the back buffer. A failed comparison writes the frame as a PNG beside the test program.
#include "Animation.h"
#include "Application.h"
#include "Font.h"
#include "FontWriter.h"
#include "ImageFixture.h"
#include "K2dFileWriter.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "PngWriter.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResourceFileNames.h"
#include "TestApplication.h"
#include "TexturePage.h"
#include "TimerManager.h"

#include "FontFactory.h"
#include "FontFixture.h"
#include "Gantrova.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// The colours of the nine 10 x 10 cells of the test bitmap, row by row.
constexpr std::uint32_t kCellColours[9] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF,
                                           0xFF00FFFF, 0xFF800000, 0xFF008000, 0xFF000080};

// Fixture that gives each test its own renderer, registry, timers, part map and file names, and
// installs them in the engine's state and the library's globals. A test builds its drawables,
// draws between BeginFrame and EndFrame, reads the pixels with Frame, checks them, and calls
// KeepFrameOnFailure last, since that looks at the failures recorded so far.
class PicturesTest : public ImageTest
{
protected:
    // The base class goes first because m_graphics, m_manager and m_folder, used from here on,
    // come from it. Each engine pointer is saved just before it is replaced, so TearDown can put
    // it back.
    void SetUp() override
    {
        ImageTest::SetUp();
        ASSERT_EQ(1, Initialize(&m_factory, NGantrova::kFontInterfaceTag));
        m_savedFactory = EngineState().fontFactory;
        EngineState().fontFactory = m_factory;
        m_savedGraphics = EngineState().graphics;
        EngineState().graphics = m_graphics;
        m_renderer = std::make_unique<CRenderer2D>();
        m_savedRenderer = EngineState().renderer2D;
        EngineState().renderer2D = m_renderer.get();

        // These globals are not saved as the engine's pointers are; TearDown sets them to null, so
        // nothing may count on an earlier value surviving a test.
        g_pResrcManager = m_manager;
        g_pApplication = &m_application;
        g_pTimerManager = &m_timers;
        m_registry = std::make_unique<NamedObjectRegistry>();
        g_pNamedObjectRegistry = m_registry.get();
        g_pPartMap = &m_partMap;
        g_pResourceFileNames = &m_names;
    }
    // Undoes SetUp, with the library's objects going before the graphics. The registry is
    // destroyed while the resource manager, part map and timer globals are still set, so whatever
    // its destruction reaches through them is still there.
    void TearDown() override
    {
        // A test that throws or returns between BeginFrame and EndFrame leaves the 2D block open;
        // it is closed here while the renderer and the device still exist.
        if (m_renderer->InBlock())
            Catch([&] { m_renderer->End(); });
        g_pNamedObjectRegistry = nullptr;
        m_registry.reset();
        g_pResourceFileNames = nullptr;
        g_pPartMap = nullptr;
        g_pTimerManager = nullptr;
        g_pApplication = nullptr;
        g_pResrcManager = nullptr;
        // The engine's pointer is switched back before the renderer is destroyed, so it is not
        // left pointing at a deleted object.
        EngineState().renderer2D = m_savedRenderer;
        m_renderer.reset();
        EngineState().graphics = m_savedGraphics;
        ImageTest::TearDown();
        EngineState().fontFactory = m_savedFactory;
    }

    std::string Path(const std::string& name) const { return (m_folder / name).string(); }
    void Write(const std::string& name, const std::string& text) const
    {
        // Binary mode keeps newlines and the zero bytes of a container as they are. The stream is
        // a temporary, so the file is flushed and closed when the statement ends and can be read
        // at once.
        std::ofstream(m_folder / name, std::ios::binary) << text;
    }

    // The nine-cell bitmap, its page and an animation of one frame that uses every cell.
    std::unique_ptr<CAnimation> NineCellAnimation(const char* extraFlags = "")
    {
        // Integer division turns a pixel into its cell: pixel (25,12) gives 12 / 10 * 3 + 25 / 10
        // = 5, the sixth colour.
        WriteVyr("nine.vyr",
                 Picture(30, 30, [](unsigned x, unsigned y) { return kCellColours[y / 10 * 3 + x / 10]; }).Get(), true);
        std::string pages = "[TEX1]\nTextureFile=" + Path("nine.vyr") + "\nCount=9\n";
        std::string frame;
        // Each cell has the same position in the bitmap and in the frame, so the animation at its
        // loaded size reproduces the bitmap. Cell 5 is at column 2, row 1: "OffsetNSize5=20 10 10
        // 10" in the page file and "1 5 20 10 0 10 10 0" in the frame.
        for (int c = 0; c < 9; ++c)
        {
            const std::string x = std::to_string(c % 3 * 10);
            const std::string y = std::to_string(c / 3 * 10);
            pages += "OffsetNSize" + std::to_string(c) + "=" + x + " " + y + " 10 10\n";
            frame += (c ? "," : "") + std::string("1 ") + std::to_string(c) + " " + x + " " + y + " 0 10 10 0";
        }
        Write("pages.ini", pages);
        Write("timers.ini", "[TIMER1]\nCount=1\nTimes=100\n");
        // extraFlags follows the Frame0 line and so lands in the same [ANIM1] section; each extra
        // line needs its own newline.
        Write("anim.ini",
              "[ANIM1]\nTimers=" + Path("timers.ini") + "\nTimerIDs=1\nCount=1\nFrame0=" + frame + "\n" + extraFlags);
        m_names.SetTextureBaseName(Path("pages.ini").c_str());
        char file[260] = {};
        // EXPECT is used because ASSERT can only return from a void function; after a failure the
        // helper goes on and still hands back an animation.
        EXPECT_TRUE(CResourceFileNames::EnsureAnimationFile(Path("anim.ini").c_str(), 1, file));
        auto animation = std::make_unique<CAnimation>("nine", nullptr);
        EXPECT_TRUE(animation->Load(file));
        animation->SetCurrentFrame(0);
        return animation;
    }

    // Every frame starts from black, which ExpectAreas relies on for pixels outside its rectangles
    // and the font tests for telling glyphs from background. EndFrame must follow before the
    // pixels are read.
    void BeginFrame()
    {
        m_graphics->BeginScene();
        // A count of 0 with no rectangles clears the whole target. Only the colour target is
        // flagged, so the depth and stencil values have no effect.
        m_graphics->Clear(D3DCLEAR_TARGET, 0, nullptr, 0xFF000000, 1.0f, 0);
        m_renderer->Begin();
    }
    // Closes in the reverse order of BeginFrame, so the renderer's block ends while the scene is
    // still open. Nothing is presented, which leaves the picture in the back buffer for Frame.
    void EndFrame()
    {
        m_renderer->End();
        m_graphics->EndScene();
    }

    // The whole back buffer as 0x00RRGGBB values, row by row.
    std::vector<std::uint32_t> Frame()
    {
        // The size is fixed here and in the loops of the checks, so the device's back buffer must
        // be 320 x 240 with four bytes to a pixel.
        std::vector<std::uint32_t> pixels(320 * 240);
        IDirect3DDevice8* device = RenderDevice();
        CDXAutoPtrDirect3DSurface8 back;
        EXPECT_EQ(D3D_OK, device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.Out()));
        D3DSURFACE_DESC desc{};
        back->GetDesc(&desc);
        CDXAutoPtrDirect3DSurface8 copy;
        // The back buffer is copied to an image surface in system memory, which can be locked
        // whether or not the back buffer can. CopyRects does not convert, so the copy takes its
        // format from the description.
        EXPECT_EQ(D3D_OK, device->CreateImageSurface(desc.Width, desc.Height, desc.Format, copy.Out()));
        EXPECT_EQ(D3D_OK, device->CopyRects(back, nullptr, 0, copy, nullptr));
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(D3D_OK, copy->LockRect(&locked, nullptr, D3DLOCK_READONLY));
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
            {
                std::uint32_t pixel = 0;
                // Rows are found by Pitch, which may be larger than the 1280 bytes of 320 pixels.
                std::memcpy(&pixel, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
                // The alpha byte is dropped, so colours compare by red, green and blue alone.
                pixels[static_cast<std::size_t>(y * 320 + x)] = pixel & 0x00FFFFFF;
            }
        copy->UnlockRect();
        return pixels;
    }
    // Writes the frame as a PNG beside the test program when the test has failed so far.
    void KeepFrameOnFailure(const std::vector<std::uint32_t>& frame, const std::string& name)
    {
        // Setting the environment variable, even to nothing, keeps the frames of passing tests
        // too. A failure earlier in the same test also counts, so later frames of that test are
        // written as well.
        if (!::testing::Test::HasFailure() && !std::getenv("VENDRAL_KEEP_FRAMES"))
            return;
        std::vector<std::uint8_t> bgra;
        // Taking the low byte first gives blue, green, red: 0x00FF8000 becomes 00 80 FF.
        for (std::uint32_t pixel : frame)
            for (int shift : {0, 8, 16})
                bgra.push_back(static_cast<std::uint8_t>(pixel >> shift));
        // Puts an opaque alpha after each three colour bytes. The indices must rise: once pixel 0
        // has its fourth byte at 3, pixel 1 starts at 4 and takes its alpha at 7.
        for (std::size_t i = 0; i < frame.size(); ++i)
            bgra.insert(bgra.begin() + static_cast<std::ptrdiff_t>(i * 4 + 3), 0xFF);
        NPngWriter::Write(name + ".png", 320, 240, bgra);
    }

    // Every pixel of the frame: inside a rectangle the colour it must have, outside all of them black.
    struct SArea
    {
        // In back-buffer pixels; x + width and y + height are the first column and row outside.
        int x, y, width, height;
        std::uint32_t colour;
    };
    void ExpectAreas(const std::vector<std::uint32_t>& frame, const std::vector<SArea>& areas)
    {
        int wrong = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
            {
                // Where areas overlap, the last in the list wins.
                std::uint32_t expected = 0;
                for (const SArea& area : areas)
                    if (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height)
                        expected = area.colour & 0x00FFFFFF;
                const std::uint32_t got = frame[static_cast<std::size_t>(y * 320 + x)];
                // Only a mismatch raises the count, and only the first five are described, so a
                // wholly wrong frame does not flood the log. Coordinates print in decimal, both
                // colours in hexadecimal.
                if (got != expected && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " not " << expected;
            }
        EXPECT_EQ(wrong, 0);
    }

    FontFactory* m_factory = nullptr;
    FontFactory* m_savedFactory = nullptr;
    CGraphics* m_savedGraphics = nullptr;
    CRenderer2D* m_savedRenderer = nullptr;
    // Owned here, while the engine's state holds only a plain pointer to it.
    std::unique_ptr<CRenderer2D> m_renderer;
    CTestApplication m_application;
    CTimerManager m_timers;
    // Held by pointer, unlike its neighbours, so that TearDown can destroy it before the globals
    // for the others are cleared.
    std::unique_ptr<NamedObjectRegistry> m_registry;
    CPartMap m_partMap;
    CResourceFileNames m_names;
};

TEST_F(PicturesTest, ANineCellAnimationDrawsEachCellInsideItsRectangle)
{
    std::unique_ptr<CAnimation> animation = NineCellAnimation();
    // This origin adds to the point given to Draw: 20 + 5 and 30 + 5 put the animation's corner at
    // (25,35).
    CRenderData renderData(m_renderer.get(), nullptr, nullptr, 20, 30);

    BeginFrame();
    animation->Draw(renderData, CScreenPoint(5, 5));
    EndFrame();
    std::vector<std::uint32_t> frame = Frame();
    std::vector<SArea> asLoaded;
    for (int c = 0; c < 9; ++c)
        asLoaded.push_back({25 + c % 3 * 10, 35 + c / 3 * 10, 10, 10, kCellColours[c]});
    ExpectAreas(frame, asLoaded);
    KeepFrameOnFailure(frame, "nine_cells_as_loaded");

    // At 200 x 100 the corners stay, the edges and the middle move out; each part keeps its own size.
    ASSERT_TRUE(animation->SetSize(200, 100));
    BeginFrame();
    animation->Draw(renderData, CScreenPoint(5, 5));
    EndFrame();
    frame = Frame();
    // The far cells start at 200 - 10 = 190 and 100 - 10 = 90. The gaps between cells must stay
    // black, so a stretched or repeated cell fails the comparison.
    const int x[9] = {0, 10, 190, 0, 10, 190, 0, 10, 190};
    const int y[9] = {0, 0, 0, 10, 10, 10, 90, 90, 90};
    std::vector<SArea> sized;
    for (int c = 0; c < 9; ++c)
        sized.push_back({25 + x[c], 35 + y[c], 10, 10, kCellColours[c]});
    ExpectAreas(frame, sized);
    KeepFrameOnFailure(frame, "nine_cells_200x100");
}

TEST_F(PicturesTest, ATiledCellRepeatsItsPart)
{
    std::unique_ptr<CAnimation> animation = NineCellAnimation();
    // The middle cell's part, tiled over 40 x 20 with the renderer's own routine.
    CTexturePage* page = animation->GetCellPage(4);
    ASSERT_NE(page, nullptr);
    BeginFrame();
    // The width of 35 is no multiple of the part's 10 pixels: three whole parts fit and the fourth
    // is cut to 5. An uncut one would colour columns 135 to 139 and fail.
    DrawTextureRect(page, animation->GetCellPartIndex(4), m_renderer.get(), 100, 100, 35, 20, 1);
    EndFrame();
    const std::vector<std::uint32_t> frame = Frame();
    ExpectAreas(frame, {{100, 100, 35, 20, kCellColours[4]}});
    KeepFrameOnFailure(frame, "tiled_cell");
}

// "Ag" drawn at the pen: glyph pixels lie inside the measured rectangle there, and none outside it.
class FontPicturesTest : public PicturesTest
{
protected:
    void ExpectTextInside(CFont& font, const char* frameName)
    {
        CRenderData renderData(m_renderer.get(), nullptr, nullptr, 40, 50);
        BeginFrame();
        CScreenRect measured;
        // The measure is relative to the pen, so the pen's place on the screen is added to it
        // below.
        font.MeasureText(m_renderer.get(), u"Ag", measured);
        font.DrawText(renderData, u"Ag", CScreenPoint(10, 20), 0xFFFFFFFFu, true);
        EndFrame();
        const std::vector<std::uint32_t> frame = Frame();
        // The text's box: from the pen, the measured run across, a line's height down from the baseline pen.
        // Smoothed edges may reach one pixel past the measured run.
        const int left = 50 + measured.left - 1;
        const int right = 50 + measured.right + 1;
        // The pen is at 50 + 20 = 70 down and, for the sides, 40 + 10 = 50 across.
        const int top = 70;
        // Three heights leave generous room below: a height of 16 would put the limit at 118. The
        // check is tight across, not down.
        const int bottom = 70 + 3 * font.GetHeight();
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                if (frame[static_cast<std::size_t>(y * 320 + x)] != 0)
                {
                    if (x >= left && x < right && y >= top && y < bottom)
                        ++inside;
                    else if (++outside <= 3)
                        ADD_FAILURE() << "glyph pixel outside at " << x << "," << y;
                }
        // Without a least number of lit pixels, a frame with no text at all would pass.
        EXPECT_GT(inside, 20);
        EXPECT_EQ(outside, 0);
        EXPECT_GT(measured.right - measured.left, 0);
        KeepFrameOnFailure(frame, frameName);
    }
};

TEST_F(FontPicturesTest, ATrueTypeFontDrawsInsideItsMeasure)
{
    CK2dFileWriter file;
    // The fields are written one after another with no names, so their order and widths are the
    // file's layout and must match what the font reads.
    file.U32(632).String(kDejaVuSans).String("sans16").I32(1).I32(16).I32(16).U16(0).I32(0).I32(0);
    Write("face.font", file.Bytes());
    // Acquire is handed a new font, but only the pointer it returns is used afterwards.
    CFont* font = static_cast<CFont*>(m_registry->Acquire(new CFont, Path("face.font").c_str(), 0));
    // The cases of both fonts share one check, so the type is confirmed first; otherwise the
    // picture could pass through the other kind of font.
    ASSERT_EQ(font->GetType(), CFont::TYPE_TRUETYPE);
    ExpectTextInside(*font, "truetype_Ag");
}

TEST_F(FontPicturesTest, ABitmapFontDrawsInsideItsMeasure)
{
    // The description and the glyph sheet are both made from these cells, so the metrics and the
    // pixels agree.
    SBitmapFontCells cells = RasterizeBitmapFont(kDejaVuSans, 16, DefaultCharacters());
    const std::vector<std::uint8_t> description = WriteBitmapFontDescription(cells);
    std::ofstream(m_folder / "sans.fnt", std::ios::binary)
        .write(reinterpret_cast<const char*>(description.data()), static_cast<std::streamsize>(description.size()));
    WriteGlyphSheet(cells, Path("sans.vyr"));
    Write("fonts.ini", "[Font2]\nFont=" + Path("sans.vyr") + "\nFntFile=" + Path("sans.fnt") + "\n");
    m_names.SetFontBaseName(Path("fonts.ini").c_str());
    char file[260] = {};
    // The 2 selects the [Font2] section written above; the two numbers must change together.
    ASSERT_TRUE(m_names.GetFontFileName(2, file));
    CFont* font = static_cast<CFont*>(m_registry->Acquire(new CFont, file, 0));
    ASSERT_EQ(font->GetType(), CFont::TYPE_BITMAP);
    ExpectTextInside(*font, "bitmap_Ag");
}
} // namespace
