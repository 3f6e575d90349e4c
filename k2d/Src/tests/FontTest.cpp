/*
 * Checks how a font section of an ini script is compiled into a binary font file, and how that
 * file then becomes a font that measures and draws. The expected files are built byte for byte by
 * a helper, so the compiler is compared with the layout and the loader can be fed records that no
 * script produced. Drawing goes to a recording renderer, whose list of call texts is compared in
 * order. Fonts come from the shared registry and must be released as often as they are acquired.
 * The fixture's scripts and font files have to exist before a name or font is asked for.
 */
#include "Font.h"
#include "ChunkFile.h"
#include "EngineRenderers.h"
#include "FakeRenderer2D.h"
#include "FontWriter.h"
#include "K2dFileWriter.h"
#include "RenderData.h"
#include "ResourceFixture.h"
#include "ResrcTrueTypeFontFace.h"
#include "SafeWrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace NK2dLib;
namespace fs = std::filesystem;

namespace
{
// A bitmap font of one glyph cell, 8 wide and 16 high, drawn as a solid block.
std::string BitmapFontDescription()
{
    SBitmapFontCells cells;
    cells.cellWidth = 8;
    cells.cellHeight = 16;
    cells.glyphCount = 1;
    // The sheet holds one pixel for each point of the cell, 8 x 16 = 128, so it has to grow with
    // the cell size and the glyph count. The cell's 8 and 16 come back as the width and height in
    // the compiled files expected below.
    cells.sheet.assign(8 * 16, 0xFFFFFFFFu);
    const std::vector<std::uint8_t> bytes = WriteBitmapFontDescription(cells);
    // Copying by iterator range keeps zero bytes, which a conversion through a C string would cut
    // off.
    return std::string(bytes.begin(), bytes.end());
}

// A font file laid out from the format: container, then the record field by field.
std::string FontFile(const std::string& image, const std::string& metric, std::int32_t type, std::int32_t width,
                     std::int32_t height, std::int16_t style, std::int32_t ascent, std::int32_t descent)
{
    CK2dFileWriter out;
    out.U32(632).String(image).String(metric).I32(type).I32(width).I32(height);
    // The style goes out as 16 bits, between the 32-bit height and ascent; the cast keeps the bit
    // pattern of a negative style.
    out.U16(static_cast<std::uint16_t>(style)).I32(ascent).I32(descent);
    return out.Bytes();
}

// Adds font scripts and a recording renderer to the resource fixture. The global renderer points
// into the fixture object, so it is valid just between SetUp and TearDown.
class FontTest : public CResourceFixture
{
protected:
    void SetUp() override
    {
        CResourceFixture::SetUp();
        WriteFile("fonts/small.fnt", BitmapFontDescription());
        WriteFile("fonts/my font.fnt", BitmapFontDescription());
        WriteFile("fonts/small.vyr", ImageStub());
        // Sections 3 and 4 can be compiled; 4 has a quoted metric name with a blank in it and a
        // further value behind the quotes. Section 5 has an empty image name and section 6 has no
        // metric file, which are the two refusals tested below.
        WriteFile("scripts/fonts.ini", "[Font3]\nFont=fonts\\small.vyr\nFntFile=fonts\\small.fnt\n"
                                       "[Font4]\nFont=fonts\\small.vyr\nFntFile=\"fonts/my font.fnt\" 12\n"
                                       "[Font5]\nFont=\nFntFile=fonts\\small.fnt\n"
                                       "[Font6]\nFont=fonts\\small.vyr\n");
        m_names.SetFontBaseName("scripts/fonts.ini");
        g_pRenderer2D = &m_renderer;
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, because m_renderer dies with the fixture and
        // the global would otherwise dangle.
        g_pRenderer2D = nullptr;
        CResourceFixture::TearDown();
    }
    // A new font is offered at each call, but the registry answers with the font already
    // registered under the name, if there is one. Compare the returned pointer, not the offered
    // one.
    CFont* AcquireFont(const char* name) { return static_cast<CFont*>(m_registry->Acquire(new CFont, name, 0)); }
    void ReleaseFont(CFont* font)
    {
        // The registry returns the number of references left and does not destroy the font, so
        // whoever brings the count to 0 deletes it.
        if (m_registry->Release(font) == 0)
            delete font;
    }

    CRecordingRenderer2D m_renderer;
};

TEST_F(FontTest, CompilesTheDescriptionIntoTheFontFileAndLoadsIt)
{
    char path[260] = {};
    ASSERT_TRUE(m_names.GetFontFileName(3, path));
    // The compiled file's name is the script's name, a dot and the id padded with zeros to eight
    // places. A minus sign takes one of the places, so -3 gives -0000003.
    EXPECT_STREQ(path, "scripts/fonts.ini.00000003");
    // Height 16 gives the ascent 3 x 16 / 4 and the descent -(16 / 4).
    EXPECT_EQ(ReadFile(path), FontFile("fonts\\small.vyr", "fonts\\small.fnt", 0, 8, 16, 0, 12, -4));

    CFont* font = AcquireFont(path);
    EXPECT_EQ(font->GetType(), CFont::TYPE_BITMAP);
    EXPECT_EQ(font->GetHeight(), 16);
    EXPECT_EQ(font->GetAscent(), 12);
    EXPECT_EQ(font->GetDescent(), -4);
    EXPECT_EQ(font->GetLineHeight(), 16);
    EXPECT_STREQ(font->GetClassName(), "CFont");
    // Shared by every user of the file name.
    EXPECT_EQ(AcquireFont(path), font);
    EXPECT_EQ(font->GetRefCount(), 2u);
    ReleaseFont(font);
    ReleaseFont(font);
    // Acquiring with no candidate is a pure lookup. It finds nothing here, which shows that the
    // second release also took the name out of the registry.
    EXPECT_EQ(m_registry->Acquire(nullptr, path, 0), nullptr);
}

TEST_F(FontTest, AQuotedMetricFileKeepsItsBlanksAndLosesItsQuotes)
{
    // The script's value is "fonts/my font.fnt" 12: the record gets the text between the quotes,
    // with its forward slash unchanged, and the 12 behind it is dropped.
    ASSERT_TRUE(CFont::WriteFontFile("scripts/fonts.ini", 4, "four.font"));
    EXPECT_EQ(ReadFile("four.font"), FontFile("fonts\\small.vyr", "fonts/my font.fnt", 0, 8, 16, 0, 12, -4));
}

TEST_F(FontTest, RefusedDescriptions)
{
    // An empty image name, a missing metric file.
    EXPECT_FALSE(CFont::WriteFontFile("scripts/fonts.ini", 5, "five.font"));
    EXPECT_FALSE(CFont::WriteFontFile("scripts/fonts.ini", 6, "six.font"));
    // A negative id writes the record with type -1 and no engine font.
    WriteFile("scripts/neg.ini", "[Font-2]\nFont=fonts\\small.vyr\nFntFile=fonts\\small.fnt\n");
    // Earlier requests are forgotten here, so that the empty list checked below speaks for the
    // negative id alone.
    m_manager->requests.clear();
    // False does not mean that no file was written: for a negative id the record is there, with
    // both names filled in and its numbers left at 0 apart from the type.
    EXPECT_FALSE(CFont::WriteFontFile("scripts/neg.ini", -2, "negative.font"));
    EXPECT_EQ(ReadFile("negative.font"), FontFile("fonts\\small.vyr", "fonts\\small.fnt", -1, 0, 0, 0, 0, 0));
    EXPECT_TRUE(m_manager->requests.empty());
    char path[260] = {};
    // The script has no section for -3, yet the compiled file appears on disk. The caller learns
    // of the failure from the result and gets no file name.
    EXPECT_FALSE(m_names.GetFontFileName(-3, path));
    EXPECT_STREQ(path, "");
    EXPECT_TRUE(fs::exists("scripts/fonts.ini.-0000003"));
}

// The engine's exception for a missing metric file or image left the compilation, where every caller expects
// false.
TEST_F(FontTest, AMissingMetricFileOrImageIsADescriptionThatFails)
{
    WriteFile("scripts/lost.ini", "[Font1]\nFont=fonts\\small.vyr\nFntFile=fonts\\gone.fnt\n"
                                  "[Font2]\nFont=fonts\\gone.vyr\nFntFile=fonts\\small.fnt\n");
    m_names.SetFontBaseName("scripts/lost.ini");
    for (const std::int32_t id : {1, 2})
    {
        // The buffer starts with a text of its own, so that any write to it on the failing path
        // would show.
        char path[260] = "untouched";
        // Starts as true, so a call that throws before assigning also fails the check for false
        // below.
        bool named = true;
        EXPECT_NO_THROW(named = m_names.GetFontFileName(id, path)) << id;
        EXPECT_FALSE(named) << id;
        EXPECT_STREQ(path, "untouched") << id;
    }
    // A failed compilation must not disturb the base name, which later ids are resolved against.
    EXPECT_EQ(m_names.GetFontBaseName(), "scripts/lost.ini");
}

namespace
{
// Ends the simulated write failure when its scope is left, by whatever way. A failure left set
// would hit the writes of later steps and tests.
struct SFontWriteFailureGuard
{
    ~SFontWriteFailureGuard() { NWin32::ClearWriteFailure(); }
};
} // namespace

// A full disk made the font and page writers report a compiled file that held nothing, in place of the older.
TEST_F(FontTest, AFullDiskKeepsTheOlderCompiledFilesAndFails)
{
    // These files carry the very names that font 3 and page 1 compile to, so both calls below have
    // something to destroy.
    WriteFile("scripts/fonts.ini.00000003", "older font");
    WriteFile("scripts/pages.ini", "[TEX1]\nTextureFile=a.tga\nCount=1\nOffsetNSize0=0 0 4 4\n");
    WriteFile("scripts/pages.ini.00000001", "older page");
    m_names.SetTextureBaseName("scripts/pages.ini");
    {
        // The guard is declared before the failure is set and lives in an inner block, so that
        // writing works again by the time the same ids are compiled a second time.
        const SFontWriteFailureGuard guard;
        NWin32::SetWriteFailureAfter(10);
        // A null path is accepted by callers that want just the result of the compilation.
        EXPECT_FALSE(m_names.GetFontFileName(3, nullptr));
        EXPECT_FALSE(m_names.GetTexturePageFileName(1, nullptr));
    }
    EXPECT_EQ(ReadFile("scripts/fonts.ini.00000003"), "older font");
    EXPECT_EQ(ReadFile("scripts/pages.ini.00000001"), "older page");
    EXPECT_TRUE(m_names.GetFontFileName(3, nullptr));
    EXPECT_TRUE(m_names.GetTexturePageFileName(1, nullptr));
    // Shows that the successful run really replaced the file, and did not report success because
    // an older one was present.
    EXPECT_NE(ReadFile("scripts/fonts.ini.00000003"), "older font");
}

TEST_F(FontTest, MetricsFromTheFile)
{
    struct SCase
    {
        std::int32_t height, ascent, descent;
        // With ascent and descent both 0 they are derived from the height in integer arithmetic,
        // and the line height is ascent minus descent. Height -5 gives 3 x -5 / 4 = -3, since
        // division truncates towards zero, then -(-5 / 4) = 1 and -3 - 1 = -4. Values given in the
        // file win over the height: 15 and -6 stay and make 21.
        std::int32_t expectedAscent, expectedDescent, lineHeight;
    } cases[] = {
        {16, 0, 0, 12, -4, 16},
        {-5, 0, 0, -3, 1, -4},
        {20, 15, -6, 15, -6, 21},
    };
    int n = 0;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.height);
        // Each case needs a file name of its own, because the registry shares fonts by name.
        const std::string name = "metrics" + std::to_string(n++) + ".font";
        // Type 2 holds no engine font: only the metrics count.
        WriteFile(name, FontFile("i", "m", 2, 7, c.height, 0, c.ascent, c.descent));
        CFont* font = AcquireFont(name.c_str());
        EXPECT_EQ(font->GetType(), CFont::TYPE_NONE);
        EXPECT_EQ(font->GetAscent(), c.expectedAscent);
        EXPECT_EQ(font->GetDescent(), c.expectedDescent);
        EXPECT_EQ(font->GetLineHeight(), c.lineHeight);
        // A font without an engine font has height 0, measures empty and draws nothing.
        EXPECT_EQ(font->GetHeight(), 0);
        // Starts with a width of 3 and a top of 2, so the zeros checked below must have been
        // written by the measuring.
        CScreenRect rect(1, 2, 3, 4);
        font->MeasureText(&m_renderer, u"Ag", rect);
        EXPECT_EQ(rect.right - rect.left, 0);
        EXPECT_EQ(rect.top, 0);
        CRenderData renderData(&m_renderer, nullptr, nullptr, 0, 0);
        font->DrawText(renderData, u"Ag", CScreenPoint(0, 0), 0xFF000000u, false);
        EXPECT_TRUE(m_renderer.calls.empty());
        ReleaseFont(font);
    }
    // A file that ends inside the record holds no font, and still loads.
    WriteFile("short.font", FontFile("fonts\\small.vyr", "fonts\\small.fnt", 0, 8, 16, 0, 0, 0).substr(0, 50));
    CFont* font = AcquireFont("short.font");
    // The record's type 0 would load as a bitmap font if the file were whole, as the tests around
    // this one show.
    EXPECT_EQ(font->GetType(), CFont::TYPE_NONE);
    ReleaseFont(font);
}

TEST_F(FontTest, DrawTextFromThePenAndOneHeightLowerOnTheBaseline)
{
    WriteFile("draw.font", FontFile("fonts\\small.vyr", "fonts\\small.fnt", 0, 8, 16, 0, 0, 0));
    CFont* font = AcquireFont("draw.font");
    CRenderData renderData(&m_renderer, nullptr, nullptr, 100, 200);
    font->DrawText(renderData, u"Ag", CScreenPoint(3, 4), 0xFF112233u, false);
    font->DrawText(renderData, u"Ag", CScreenPoint(3, 4), 0xFF112233u, true);
    // Both draws set colour, mode and font again, so a draw does not rely on what an earlier one
    // left in the renderer.
    const std::vector<std::string> once = {"Color FF112233", "Mode 7", "BitmapFont fonts\\small.fnt"};
    std::vector<std::string> expected = once;
    // The pen is the render data's origin plus the point: 100 + 3 and 200 + 4. With the last
    // argument true the font height is added to y, 204 + 16 = 220.
    expected.push_back("Pen 103 204");
    expected.push_back("PrintW \"Ag\" 1 1 0 0");
    expected.insert(expected.end(), once.begin(), once.end());
    expected.push_back("Pen 103 220");
    expected.push_back("PrintW \"Ag\" 1 1 0 0");
    EXPECT_EQ(m_renderer.calls, expected);

    // The rectangle layout is a TrueType face's only.
    m_renderer.calls.clear();
    font->DrawTextInRect(renderData, u"Ag", CScreenRect(0, 0, 50, 20), 0xFFFFFFFFu);
    EXPECT_TRUE(m_renderer.Calls("PrintMappedW").empty());
    ReleaseFont(font);
}

TEST_F(FontTest, MeasuringOutsideAFrameOpensOneSectionAndRestoresThePenAndClipping)
{
    WriteFile("measure.font", FontFile("fonts\\small.vyr", "fonts\\small.fnt", 0, 8, 16, 0, 0, 0));
    CFont* font = AcquireFont("measure.font");
    // Pen and clip mode get values that differ from those used for measuring, so that a missing
    // restore would show. The calls are cleared afterwards to leave these two out of the expected
    // list.
    m_renderer.SetTextPosition(7, 9);
    m_renderer.SetClipMode(1);
    m_renderer.calls.clear();
    // Just the left and right of these bounds reach the result. Top and bottom come from the
    // font's metrics, 12 and -4 for height 16, and not from the 0 and 16 given here.
    m_renderer.measuredBounds = RECT{2, 0, 18, 16};
    CScreenRect rect;
    font->MeasureText(&m_renderer, u"Ag", rect);
    EXPECT_EQ(rect.left, 2);
    EXPECT_EQ(rect.right, 18);
    EXPECT_EQ(rect.top, 12);
    EXPECT_EQ(rect.bottom, -4);
    EXPECT_EQ(m_application.calls, (std::vector<std::string>{"BeginFrame", "EndFrame"}));
    // The order matters: pen and clipping are restored after the measuring print and before End,
    // so that the block closes with the state it found.
    EXPECT_EQ(m_renderer.calls,
              (std::vector<std::string>{"Begin", "BitmapFont fonts\\small.fnt", "ClipMode 0", "Pen 0 0",
                                        "PrintW \"Ag\" 1 0 1 0", "Pen 7 9", "ClipMode 1", "End"}));
    EXPECT_EQ(m_application.GetFrameDepth(), 0);
    // Width is 18 - 2 from the measured bounds, and height is 12 - (-4) from the metrics.
    EXPECT_EQ(font->GetTextWidth(&m_renderer, u"Ag"), 16);
    EXPECT_EQ(font->GetTextHeight(&m_renderer, u"Ag"), 16);

    // Inside a frame whose block is open, nothing begins.
    m_application.BeginDrawingSection();
    m_application.Begin2DBlock();
    m_application.calls.clear();
    m_renderer.calls.clear();
    font->MeasureText(&m_renderer, u"Ag", rect);
    EXPECT_TRUE(m_application.calls.empty());
    EXPECT_TRUE(m_renderer.Calls("Begin").empty());
    EXPECT_TRUE(m_renderer.Calls("End").empty());
    // The remaining depth is the section opened by this test; measuring has neither added one nor
    // closed it.
    EXPECT_EQ(m_application.GetFrameDepth(), 1);
    m_application.End2DBlock();
    m_application.EndDrawingSection();
    ReleaseFont(font);
}

TEST_F(FontTest, ATrueTypeFontFileAsksForAFaceWithItsRecord)
{
    WriteFile("tt.font", FontFile("faces\\sans.ttf", "faces\\sans.fnt", 1, 11, 18, 3, 0, 0));
    STrueTypeFaceParams seen{};
    std::string face;
    // The parameters are read inside the callback, while the request is running. The null check
    // matters because a request may come without parameters.
    m_manager->onRequest = [&](const char*, unsigned type, void* parameters)
    {
        if (type == 14 && parameters)
        {
            seen = *static_cast<const STrueTypeFaceParams*>(parameters);
            face = seen.font;
        }
    };
    int deletes = 0;
    CRecordingException failure;
    failure.deletes = &deletes;
    // The request is recorded and then fails with this exception, so no real face is needed to see
    // what was asked for. The pointer is reset right after the load, as the exception is a local
    // object and later requests must not throw.
    m_manager->throwOnGetResource = &failure;
    CFont* font = AcquireFont("tt.font");
    m_manager->throwOnGetResource = nullptr;
    EXPECT_EQ(seen.width, 11);
    EXPECT_EQ(seen.height, 18);
    EXPECT_EQ(seen.flags, 3u);
    // The record's first name goes into the parameters as the font, while its second name, the
    // metric, is the name the resource is requested under. The style 3 arrives as the flags.
    EXPECT_EQ(face, "faces\\sans.ttf");
    EXPECT_EQ(seen.faceIndex, 0);
    EXPECT_NE(std::find(m_manager->requests.begin(), m_manager->requests.end(), "14 faces\\sans.fnt"),
              m_manager->requests.end());
    // The engine's failure leaves the font without a type, and the load went through.
    EXPECT_EQ(font->GetType(), CFont::TYPE_NONE);
    // The exception is handed over by pointer, so the loader that catches it has to delete it, and
    // exactly once.
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(font->GetHeight(), 0);
    ReleaseFont(font);
}

TEST_F(FontTest, DrawTextInRectLaysTheTextOutOnTheRectanglesCorners)
{
    // Needs the DejaVu font installed at this path; copy_file throws if it is missing and the test
    // fails there.
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVuSans.ttf");
    WriteFile("face.font", FontFile("DejaVuSans.ttf", "face", 1, 7, 14, 0, 0, 0));
    CFont* font = AcquireFont("face.font");
    ASSERT_EQ(font->GetType(), CFont::TYPE_TRUETYPE);
    CRenderData renderData(&m_renderer, nullptr, nullptr, 0, 0);
    // The rectangle is given as position and size, so its corners lie at x 10 and 10 + 100 = 110,
    // and y 20 and 20 + 30 = 50. They are passed clockwise from the top left, each with the text
    // colour.
    font->DrawTextInRect(renderData, u"Ag", CScreenRect(10, 20, 100, 30), 0xFF00FF00u);
    EXPECT_EQ(m_renderer.calls,
              (std::vector<std::string>{"Color FF00FF00", "Mode 7", "TrueTypeFont face",
                                        "PrintMappedW \"Ag\" 1 1 0 nosource (10,20,FF00FF00) (110,20,FF00FF00) "
                                        "(110,50,FF00FF00) (10,50,FF00FF00)"}));
    ReleaseFont(font);
}
} // namespace
