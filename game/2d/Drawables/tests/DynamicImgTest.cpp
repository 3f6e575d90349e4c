// The dynamic image on the device: pictures from the archives and from files with a key colour, the display box
// and the filter of its blit, fades on the timer manager's frame times, a cross-fade, the destructor, and the
// mended loads that fail.
#include "k2d/Src/Messages.h"

#include "DynamicImg.h"

#include "Bgra32Image.h"
#include "FileResource.h"
#include "FontWriter.h"
#include "GameBarsRig.h"
#include "IVyrException.h"
#include "JpgResource.h"
#include "ResrcDynamicImage.h"
#include "TimerEntry.h"
#include "TimerManager.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

using namespace NK2dLib;

namespace
{
constexpr std::uint32_t kPictureColour = 0xFFC08040u;

// A JPEG whose header reads but whose scan names Huffman tables the file never defines: it loads, and fails when
// it is decoded, which the image library does when the picture is converted.
std::string UndecodableJpeg()
{
    IVyrClient* vyr = nullptr;
    if (VyrInitialize(&vyr, '2' | '0' << 8 | '2' << 16 | '0' << 24) != 1)
        return {};
    auto picture = CRef<CImageBase>::Adopt(vyr->CreateBgra32Image(16, 16));
    static_cast<CPixelImage&>(*picture).Clear();
    auto jpeg = CRef<CFileResource>::Adopt(vyr->CreateJpgResourceQuality(picture.Get(), 80));
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("vendral-undecodable-" + std::to_string(::getpid()) + ".jpg");
    jpeg->SaveFile(scratch.string().c_str());
    std::ifstream in(scratch, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(scratch);
    const std::size_t scan = bytes.find("\xFF\xDA");
    if (scan == std::string::npos || scan + 5 >= bytes.size())
        return {};
    const int components = static_cast<unsigned char>(bytes[scan + 4]);
    for (int c = 0; c < components; ++c)
        bytes[scan + 6 + 2 * static_cast<std::size_t>(c)] = 0x33;
    return bytes;
}

class DynamicImgTest : public GameBarsRig
{
protected:
    void SetUp() override
    {
        m_entries["images/credits/bink.vyr"] = SolidImageFile(256, 256, kPictureColour);
        m_entries["images/credits/miles.vyr"] = SolidImageFile(100, 50, 0xFF102030u);
        m_entries["logos/notes.bmp"] = "not a picture";
        m_entries["logos/twice.vyr"] = SolidImageFile(4, 4, kPictureColour);
        m_entries["logos/broken.jpg"] = UndecodableJpeg();
        ASSERT_FALSE(m_entries["logos/broken.jpg"].empty());
        GameBarsRig::SetUp();
    }

    std::unique_ptr<CDynamicImg> Loaded(const char* name = "images\\credits\\bink.vyr")
    {
        auto image = std::make_unique<CDynamicImg>("CRS_Image1", nullptr, -1);
        EXPECT_TRUE(image->LoadImage(name));
        return image;
    }
    // The widget's engine image, read back.
    static std::vector<std::uint32_t> Pixels(CDynamicImg& image)
    {
        auto* resource = static_cast<CResrcDynamicImage*>(image.GetImage());
        std::vector<std::uint32_t> pixels(std::size_t{resource->Width()} * resource->Height());
        resource->ReadPixels(pixels.data(), resource->Width() * 4);
        return pixels;
    }
    // Nothing mapped under the name any more.
    bool Unmapped(const char* name) const { return arc_MappedName(m_archive, name) == nullptr; }
};

TEST_F(DynamicImgTest, APictureFromTheArchivesFillsItsBox)
{
    std::unique_ptr<CDynamicImg> image = Loaded();
    EXPECT_EQ(image->GetClassName(), "CDynamicImg");
    EXPECT_TRUE(image->IsLoaded());
    EXPECT_EQ(image->GetDisplayBox(), CScreenRect(0, 0, 256, 256));
    EXPECT_EQ(m_manager->requests.back(), "2 images\\credits\\bink.vyr");
    ASSERT_NE(dynamic_cast<CResrcDynamicImage*>(image->GetImage()), nullptr);
    const std::vector<std::uint32_t> pixels = Pixels(*image);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), kPictureColour), 256 * 256);
    EXPECT_TRUE(Unmapped("images\\credits\\bink.vyr"));

    struct SCase
    {
        const char* what;
        CScreenRect box;
        std::string blit;
    };
    const SCase cases[] = {
        {"as loaded", CScreenRect(0, 0, 256, 256), "BlitRect 30 40 256 256 0 0 256 256"},
        {"from the eleventh column", CScreenRect(10, 0, 246, 256), "BlitRect 30 40 246 256 10 0 246 256"},
        {"scaled to 64 x 64", CScreenRect(0, 0, 64, 64), "BlitRect 30 40 64 64 0 0 256 256"},
        {"from the right edge on", CScreenRect(256, 5, 40, 40), "BlitRect 30 40 40 40 256 5 0 251"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        image->SetDisplayBox(c.box);
        image->SetAlpha(0x80);
        m_recorder.SetTextureFilter(2);
        m_recorder.calls.clear();
        const std::vector<std::string> expected = {
            "Mode 7",         "Filter 1", "Mode 7",  "Color FFFFFFFF", "SourceImage images\\credits\\bink.vyr",
            "Color 80FFFFFF", c.blit,     "Filter 2"};
        EXPECT_EQ(Recorded(*image, 30, 40), expected);
        EXPECT_EQ(m_recorder.TextureFilter(), 2);
    }

    // A second load takes the new picture's size and gives the old one back.
    CBaseResrc* first = image->GetImage();
    m_manager->released.clear();
    ASSERT_TRUE(image->LoadImage("images\\credits\\miles.vyr"));
    EXPECT_EQ(image->GetDisplayBox(), CScreenRect(0, 0, 100, 50));
    EXPECT_NE(image->GetImage(), first);
    EXPECT_EQ(std::count(m_manager->released.begin(), m_manager->released.end(), first), 1);
    CDynamicImg empty("Empty", nullptr, -1);
    EXPECT_EQ(Recorded(empty), std::vector<std::string>{"Mode 7"}) << "without a picture only the base draws";
}

TEST_F(DynamicImgTest, AKeyMakesExactlyItsPixelsTransparent)
{
    SBitmapFontCells cells;
    cells.cellWidth = 3;
    cells.cellHeight = 2;
    cells.glyphCount = 1;
    cells.sheet = {0xFFFFFFFFu, 0xFFFFFFFEu, 0x80FFFFFFu, 0xFFFF0000u, 0xFFFFFFFFu, 0x00FFFFFFu};
    std::filesystem::create_directories("logos");
    WriteGlyphSheet(cells, "logos/keyed.vyr");
    CDynamicImg image("PM_DynImg", nullptr, -1);
    ASSERT_TRUE(image.LoadImageWithKey("logos\\keyed.vyr", 0xFFFFFFFFu));
    EXPECT_EQ(image.GetDisplayBox(), CScreenRect(0, 0, 3, 2));
    const std::vector<std::uint32_t> expected = {0x00FFFFFFu, 0xFFFFFFFEu, 0x80FFFFFFu,
                                                 0xFFFF0000u, 0x00FFFFFFu, 0x00FFFFFFu};
    EXPECT_EQ(Pixels(image), expected);
    // Another key spares white.
    CDynamicImg red("Red", nullptr, -1);
    ASSERT_TRUE(red.LoadImageWithKey("logos\\keyed.vyr", 0xFFFF0000u));
    const std::vector<std::uint32_t> redless = {0xFFFFFFFFu, 0xFFFFFFFEu, 0x80FFFFFFu,
                                                0x00FF0000u, 0xFFFFFFFFu, 0x00FFFFFFu};
    EXPECT_EQ(Pixels(red), redless);
}

// A load that cannot be mapped, decoded or converted keeps the picture, box and flag, releases the library's
// exception and leaves nothing mapped.
TEST_F(DynamicImgTest, ALoadThatFailsLeavesTheWidgetAsItWas)
{
    std::unique_ptr<CDynamicImg> image = Loaded();
    const CScreenRect box(8, 8, 32, 32);
    image->SetDisplayBox(box);
    CBaseResrc* shown = image->GetImage();
    const struct
    {
        const char* what;
        const char* name;
        bool keyed;
    } cases[] = {
        {"a missing entry", "images\\credits\\none.vyr", false},
        {"an entry that is not a picture", "logos\\notes.bmp", false},
        {"a picture that does not convert", "logos\\broken.jpg", false},
        {"a missing file", "logos\\none.bmp", true},
        {"a file that is not a picture", "notes.bmp", true},
        {"a file that does not convert", "broken.jpg", true},
    };
    m_folder.Write("notes.bmp", "not a picture");
    m_folder.Write("broken.jpg", m_entries["logos/broken.jpg"]);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_manager->requests.clear();
        EXPECT_FALSE(c.keyed ? image->LoadImageWithKey(c.name, 0xFFFFFFFFu) : image->LoadImage(c.name));
        EXPECT_TRUE(image->IsLoaded());
        EXPECT_EQ(image->GetImage(), shown);
        EXPECT_EQ(image->GetDisplayBox(), box);
        EXPECT_TRUE(m_manager->requests.empty()) << "no engine image is made of nothing";
        EXPECT_TRUE(Unmapped(c.name));
        CDynamicImg fresh("Fresh", nullptr, -1);
        EXPECT_FALSE(c.keyed ? fresh.LoadImageWithKey(c.name, 0xFFFFFFFFu) : fresh.LoadImage(c.name));
        EXPECT_FALSE(fresh.IsLoaded());
        EXPECT_EQ(fresh.GetImage(), nullptr);
    }
}

// The archives and the disk may hold a picture of one name at two sizes. The second load met the engine image the
// first had made at the other size, and the engine's size-mismatch exception came out of the widget's load.
TEST_F(DynamicImgTest, ThePictureOfANameAtAnotherSizeIsRefused)
{
    // On disk both names hold a 3 x 2 picture; the archives hold 100 x 50 and 4 x 4 ones.
    SBitmapFontCells cells;
    cells.cellWidth = 3;
    cells.cellHeight = 2;
    cells.glyphCount = 1;
    cells.sheet.assign(6, 0xFF00FF00u);
    std::filesystem::create_directories("images/credits");
    std::filesystem::create_directories("logos");
    WriteGlyphSheet(cells, "images/credits/miles.vyr");
    WriteGlyphSheet(cells, "logos/twice.vyr");
    const struct
    {
        const char* what;
        const char* name;
        bool keyedFirst;
        CScreenRect box;
    } cases[] = {
        {"archives first", "images\\credits\\miles.vyr", false, CScreenRect(0, 0, 100, 50)},
        {"disk first", "logos\\twice.vyr", true, CScreenRect(0, 0, 3, 2)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto load = [&c](CDynamicImg& image, bool keyed)
        { return keyed ? image.LoadImageWithKey(c.name, 0xFFFFFFFFu) : image.LoadImage(c.name); };
        CDynamicImg first("First", nullptr, -1);
        ASSERT_TRUE(load(first, c.keyedFirst));
        ASSERT_EQ(first.GetDisplayBox(), c.box);
        const std::vector<std::uint32_t> shown = Pixels(first);
        CBaseResrc* image = first.GetImage();

        CDynamicImg second("Second", nullptr, -1);
        bool loaded = true;
        EXPECT_NO_THROW(loaded = load(second, !c.keyedFirst));
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(second.IsLoaded());
        EXPECT_EQ(second.GetImage(), nullptr);
        // The widget that holds the picture keeps it, also when it is the one asking for the other size.
        EXPECT_NO_THROW(loaded = load(first, !c.keyedFirst));
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(first.IsLoaded());
        EXPECT_EQ(first.GetImage(), image);
        EXPECT_EQ(first.GetDisplayBox(), c.box);
        EXPECT_EQ(Pixels(first), shown);
        EXPECT_TRUE(Unmapped(c.name));
    }
}

TEST_F(DynamicImgTest, FadesStepOnTheirOwnTimer)
{
    // Before a load nothing fades.
    CDynamicImg empty("Empty", nullptr, -1);
    empty.SetFadeTime(750);
    empty.FadeIn();
    EXPECT_EQ(empty.GetAlpha(), 255);
    EXPECT_EQ(empty.GetFadeTimer(), nullptr);
    empty.SetAlpha(40);
    empty.FadeOut();
    EXPECT_EQ(empty.GetAlpha(), 40);

    // The interval is the fade time / 255 ms; below 255 ms there is no timer and the alpha stays at its start.
    const struct
    {
        std::int32_t fadeTime;
        std::uint32_t interval;
    } intervals[] = {{750, 2}, {255, 1}, {510, 2}, {254, 0}, {0, 0}};
    for (const auto& c : intervals)
    {
        SCOPED_TRACE(c.fadeTime);
        std::unique_ptr<CDynamicImg> image = Loaded();
        image->SetFadeTime(c.fadeTime);
        for (bool in : {true, false})
        {
            in ? image->FadeIn() : image->FadeOut();
            EXPECT_EQ(image->GetAlpha(), in ? 0 : 255);
            EXPECT_EQ(image->IsFadingOut(), !in);
            CTimerEntry* timer = image->GetFadeTimer();
            if (c.interval == 0)
            {
                EXPECT_EQ(timer, nullptr);
                Frame(100);
                EXPECT_EQ(image->GetAlpha(), in ? 0 : 255);
                continue;
            }
            ASSERT_NE(timer, nullptr);
            EXPECT_EQ(timer->interval, c.interval);
            EXPECT_TRUE(timer->IsRepeating());
            EXPECT_EQ(timer->userId, CDynamicImg::kFadeTimerId);
        }
    }

    // 255 ticks of 2 ms make a fade, also when one 510 ms frame brings them all; then the timer is gone.
    std::unique_ptr<CDynamicImg> image = Loaded();
    image->SetFadeTime(750);
    image->FadeIn();
    Frame(2);
    EXPECT_EQ(image->GetAlpha(), 1);
    Frame(20);
    EXPECT_EQ(image->GetAlpha(), 11);
    // A fade-out in the middle restarts the same timer from 255.
    CTimerEntry* timer = image->GetFadeTimer();
    image->FadeOut();
    EXPECT_EQ(image->GetFadeTimer(), timer);
    EXPECT_EQ(image->GetAlpha(), 255);
    Frame(510);
    EXPECT_EQ(image->GetAlpha(), 0);
    EXPECT_EQ(image->GetFadeTimer(), nullptr);
    Frame(100);
    EXPECT_EQ(image->GetAlpha(), 0) << "nothing steps after the end";
    image->FadeIn();
    Frame(508);
    EXPECT_EQ(image->GetAlpha(), 254);
    ASSERT_NE(image->GetFadeTimer(), nullptr);
    Frame(2);
    EXPECT_EQ(image->GetAlpha(), 255);
    EXPECT_EQ(image->GetFadeTimer(), nullptr);

    // Only its own timer moves it.
    image->FadeOut();
    CTimerEntry other;
    CTimerMessage foreign(&other, CDynamicImg::kFadeTimerId);
    image->HandleMessage(foreign);
    EXPECT_EQ(image->GetAlpha(), 255);
    CTimerMessage own(image->GetFadeTimer(), 0);
    image->HandleMessage(own);
    EXPECT_EQ(image->GetAlpha(), 254);
}

// As the new-game screen swaps its logos: the new one loaded into the hidden widget, boxed, brought to the front
// and faded in while the other fades out.
TEST_F(DynamicImgTest, TwoWidgetsCrossFade)
{
    CDrawable screen("Screen", nullptr, -1);
    auto* shown = new CDynamicImg("PM_DynImg", &screen, -1);
    auto* hidden = new CDynamicImg("PM_DynImg2", &screen, -1);
    screen.Create();
    ASSERT_TRUE(shown->LoadImage("images\\credits\\miles.vyr"));
    shown->SetFadeTime(750);
    hidden->SetFadeTime(750);
    hidden->SetVisible(false);
    CScreenRect box(0, 0, 64, 64);

    ASSERT_TRUE(hidden->LoadImage("images\\credits\\bink.vyr"));
    hidden->SetDisplayBox(box);
    hidden->SetVisible(true);
    hidden->BringToFront();
    hidden->FadeIn();
    shown->FadeOut();
    EXPECT_EQ(screen.GetChildren()->back(), hidden);
    Frame(250);
    EXPECT_EQ(hidden->GetAlpha(), 125);
    EXPECT_EQ(shown->GetAlpha(), 130);
    Frame(300);
    EXPECT_EQ(hidden->GetAlpha(), 255);
    EXPECT_EQ(shown->GetAlpha(), 0);
    EXPECT_EQ(hidden->GetFadeTimer(), nullptr);
    EXPECT_EQ(shown->GetFadeTimer(), nullptr);
    screen.Destroy();
}

TEST_F(DynamicImgTest, TheDestructorStopsTheFadeAndGivesThePictureBack)
{
    std::unique_ptr<CDynamicImg> image = Loaded();
    image->SetFadeTime(750);
    image->FadeIn();
    CTimerEntry* timer = image->GetFadeTimer();
    ASSERT_NE(timer, nullptr);
    CBaseResrc* picture = image->GetImage();
    m_manager->released.clear();
    image.reset();
    EXPECT_TRUE(timer->IsDeleted());
    EXPECT_EQ(m_manager->released, std::vector<CBaseResrc*>{picture});
    Frame(10);
}
} // namespace
