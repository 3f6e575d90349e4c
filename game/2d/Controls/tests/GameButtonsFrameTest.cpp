// The game's buttons on the real device of the offscreen driver and llvmpipe: masks read from a page's picture,
// and a screen of a building over a button, a centre button with its symbol and a glowing main-menu entry, read
// back from the back buffer; a failed frame is kept as a PNG beside the test folder.
#include "k2d/Src/Messages.h"

#include "CenterButton.h"
#include "PolyTextButton.h"
#include "TownBuilding.h"

#include "ControlRecords.h"
#include "FontWriter.h"
#include "GameScreenRig.h"
#include "MessageSink.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "PictureFiles.h"
#include "WindowManager.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace
{
using namespace NK2dLib;

constexpr std::uint32_t kBehind = 0xFF606060u;
constexpr std::uint32_t kHouseHover = 0xFF20C040u;
constexpr std::uint32_t kCentre = 0xFF603010u;
constexpr std::uint32_t kCoins = 0xFFE0C000u;
constexpr std::uint32_t kCaption = 0xFF800000u;
constexpr std::uint32_t kCaptionHover = 0xFFFF8000u;

class GameButtonsFrameTest : public GameScreenRig
{
protected:
    // An image page "<stem>.page" over a picture of width x height whose pixel (x, y) is colour(x, y), with the
    // parts given; each part is known to the part map under its name.
    template <class Colour>
    void WritePicturePage(const std::string& stem, std::uint32_t width, std::uint32_t height, Colour colour,
                          const std::vector<SPagePart>& parts)
    {
        SBitmapFontCells picture;
        picture.cellWidth = width;
        picture.cellHeight = height;
        picture.glyphCount = 1;
        picture.sheet.resize(static_cast<std::size_t>(width) * height);
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                picture.sheet[y * width + x] = colour(x, y);
        WriteGlyphSheet(picture, stem + ".vyr");
        m_folder.Write(stem + ".page", PageFile(stem + ".vyr", static_cast<std::int32_t>(parts.size()), 0, parts));
        for (std::size_t i = 0; i < parts.size(); ++i)
            ASSERT_TRUE(
                g_pPartMap->AddPart((stem + ".page").c_str(), parts[i].name.c_str(), static_cast<std::uint32_t>(i)));
    }
    std::uint32_t Count(const CScreenRect& rect, std::uint32_t colour) const
    {
        std::uint32_t found = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                found += Px(x, y) == (colour & 0xFFFFFFu) ? 1 : 0;
        return found;
    }
};

// The mask picture: the two left columns clear, the rest opaque and each pixel a colour of its own.
std::uint32_t MaskPixel(std::uint32_t x, std::uint32_t y)
{
    return x < 2 ? 0u : 0xFF000000u | (x * 16) << 16 | (y * 16) << 8 | 0x40u;
}

TEST_F(GameButtonsFrameTest, AMaskTakesTheMouseWhereItsPictureIsOpaque)
{
    // An 8 x 6 picture; parts: the 4 x 4 corner, one reaching past the right and bottom edges, one before the
    // top-left corner.
    WritePicturePage("mask", 8, 6, MaskPixel, {{0, 0, 4, 4, "mask"}, {6, 4, 4, 4, "past"}, {-2, -1, 4, 3, "before"}});
    CTownBuilding building("TV_SPA_Werft", nullptr, -1);
    building.SetSize(4, 4);
    building.SetHitMask("mask");
    ASSERT_TRUE(building.HasMask());
    EXPECT_EQ(building.GetMaskSize(), CScreenPoint(4, 4));
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(building.GetMaskPixel(x, y),
                      MaskPixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)))
                << x << " " << y;
    const struct
    {
        std::int32_t x;
        std::int32_t y;
        bool hit;
    } points[] = {{3, 0, true},   {2, 3, true},   {1, 1, false}, {0, 3, false},
                  {-1, 0, false}, {0, -1, false}, {4, 0, false}, {0, 4, false}};
    for (const auto& point : points)
    {
        CHitTestMessage hit(CScreenPoint(point.x, point.y));
        building.HandleMessage(hit);
        EXPECT_EQ(hit.hit != 0, point.hit) << point.x << " " << point.y;
    }
    EXPECT_EQ(g_pNamedObjectRegistry->Acquire(nullptr, "mask.page", 0), nullptr) << "the page went back";
}

// A part reaching past its page had the mask read its rows beyond the picture's pixels.
TEST_F(GameButtonsFrameTest, AMaskPartReachingPastItsPageKeepsOnlyWhatLiesOnThePage)
{
    WritePicturePage("mask", 8, 6, MaskPixel, {{0, 0, 4, 4, "mask"}, {6, 4, 4, 4, "past"}, {-2, -1, 4, 3, "before"}});
    CTownBuilding building("TV_SPA_Werft", nullptr, -1);
    building.SetHitMask("past");
    ASSERT_EQ(building.GetMaskSize(), CScreenPoint(4, 4));
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
        {
            const bool onPage = x < 2 && y < 2;
            EXPECT_EQ(building.GetMaskPixel(x, y),
                      onPage ? MaskPixel(static_cast<std::uint32_t>(6 + x), static_cast<std::uint32_t>(4 + y)) : 0u)
                << x << " " << y;
        }
    building.SetHitMask("before");
    ASSERT_EQ(building.GetMaskSize(), CScreenPoint(4, 3));
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
        {
            const bool onPage = x >= 2 && y >= 1;
            EXPECT_EQ(building.GetMaskPixel(x, y),
                      onPage ? MaskPixel(static_cast<std::uint32_t>(x - 2), static_cast<std::uint32_t>(y - 1)) : 0u)
                << x << " " << y;
        }
}

// A part's corners come from its page file: one far larger than its page made a mask of its own size (60000 x
// 60000 pixels are 14 GB), and corners at the ends of the range overflowed its extent into a small one.
TEST_F(GameButtonsFrameTest, AMaskPartLargerThanItsPageLeavesTheBuildingWithoutAMask)
{
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    WritePicturePage("mask", 8, 6, MaskPixel,
                     {{0, 0, 4, 4, "mask"}, {0, 0, 60000, 60000, "huge"}, {kMin + 1, 0, -2, 4, "wrapped"}});
    CTownBuilding building("TV_SPA_Werft", nullptr, -1);
    building.SetSize(4, 4);
    // The debugger lines, in place of the rig's sink for the while.
    struct SLines : NWin32::IMessageSink
    {
        int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return 1; }
        void DebugOutput(std::string_view text) override { lines += text; }
        std::string lines;
    } sink;
    NWin32::IMessageSink& rigSink = NWin32::CurrentMessageSink();
    for (const char* part : {"huge", "wrapped"})
    {
        SCOPED_TRACE(part);
        building.SetHitMask("mask");
        ASSERT_TRUE(building.HasMask());
        NWin32::SetMessageSink(&sink);
        building.SetHitMask(part);
        NWin32::SetMessageSink(&rigSink);
        EXPECT_FALSE(building.HasMask());
        EXPECT_EQ(building.GetMaskSize(), CScreenPoint(0, 0));
        EXPECT_NE(sink.lines.find(std::string("CTownBuilding::SetHitMask: ") + part), std::string::npos) << sink.lines;
        sink.lines.clear();
        CHitTestMessage hit(CScreenPoint(1, 1));
        building.HandleMessage(hit);
        EXPECT_EQ(hit.hit, 1) << "the whole rectangle takes the mouse, the clear corner too";
    }
    EXPECT_EQ(g_pNamedObjectRegistry->Acquire(nullptr, "mask.page", 0), nullptr) << "the page went back";
}

TEST_F(GameButtonsFrameTest, ABuildingOverAButtonACentreButtonAndAGlowingEntry)
{
    // The building's mask: its left half clear.
    WritePicturePage("housemask", 80, 60, [](std::uint32_t x, std::uint32_t) { return x < 40 ? 0u : 0xFFFFFFFFu; },
                     {{0, 0, 80, 60, "house_mask"}});
    const SSolidPage pictures = WriteSolidPage("pictures",
                                               {{"behind", 80, 60, kBehind},
                                                {"house_hover", 80, 60, kHouseHover},
                                                {"centre", 60, 40, kCentre},
                                                {"coins", 16, 12, kCoins}},
                                               {.animations = true});
    m_folder.Write("scripts/menu/Symbol_Muenzen.anim", m_folder.Read(pictures.animations[3]));
    WriteBlockFont("title");

    SScreenDrawable screen;
    screen.className = "CScreen";
    screen.windowName = "Town";
    screen.isScreen = true;
    screen.width = 320;
    screen.height = 200;
    const auto button =
        [](const char* className, const char* name, const CScreenRect& place, const SButtonRecord& record)
    {
        SScreenDrawable child;
        child.className = className;
        child.windowName = name;
        child.x = place.left;
        child.y = place.top;
        child.width = place.Width();
        child.height = place.Height();
        child.ownData = WriteButtonRecord(record, 13);
        return child;
    };
    SButtonRecord behind;
    behind.images[1] = behind.images[2] = behind.images[3] = pictures.animations[0];
    SButtonRecord houseRecord;
    houseRecord.images[3] = pictures.animations[1];
    SButtonRecord centre;
    centre.images[1] = pictures.animations[2];
    SButtonRecord entry;
    entry.font = "title.font";
    entry.textColours = {0xFF404040u, kCaption, kCaption, kCaptionHover, 0xFF000000u};
    entry.effectColour = 0xFF202020u;
    entry.shadowDistance = 2;
    screen.children = {button("CButton", "Behind", CScreenRect(20, 20, 80, 60), behind),
                       button("CTownBuilding", "House", CScreenRect(20, 20, 80, 60), houseRecord),
                       button("CCenterButton", "Centre", CScreenRect(150, 20, 60, 40), centre),
                       button("CPolyTextButton", "HM_BT_LADEN", CScreenRect(20, 120, 200, 40), entry)};
    const std::vector<std::uint8_t> bytes = WriteScreenFile(screen);
    m_folder.Write("town.screen", std::string(bytes.begin(), bytes.end()));
    std::unique_ptr<CDrawable> loaded(g_pDrawableFactory->LoadScreenFile("town.screen", nullptr));
    ASSERT_NE(loaded, nullptr);
    loaded->Create();
    auto* behindButton = dynamic_cast<CButton*>(g_pWindowManager->FindDrawable("Behind"));
    auto* building = dynamic_cast<CTownBuilding*>(g_pWindowManager->FindDrawable("House"));
    auto* centreButton = dynamic_cast<CCenterButton*>(g_pWindowManager->FindDrawable("Centre"));
    auto* glowing = dynamic_cast<CPolyTextButton*>(g_pWindowManager->FindDrawable("HM_BT_LADEN"));
    ASSERT_TRUE(behindButton && building && centreButton && glowing);
    building->SetHitMask("house_mask");
    ASSERT_TRUE(centreButton->SetSymbol(0));
    glowing->SetText(u"LADEN");
    glowing->SetGlowEnabled(true);
    std::vector<std::string> clicks;
    const SigC::ScopedConnection behindClicked =
        behindButton->ConnectClicked([&clicks] { clicks.push_back("Behind"); }, false);
    const SigC::ScopedConnection houseClicked =
        building->ConnectClicked([&clicks] { clicks.push_back("House"); }, false);

    Frame();
    Grab();
    Keep("game_buttons_still");
    const CScreenRect house(20, 20, 80, 60);
    EXPECT_EQ(Count(house, kBehind), 80u * 60u) << "the building shows nothing of its own while neutral";
    // The symbol fills its frame at the corner + (11, 15), over the centre button's picture.
    const CScreenRect coins(161, 35, 16, 12);
    EXPECT_EQ(Count(coins, kCoins), 16u * 12u);
    EXPECT_EQ(Count(CScreenRect(150, 20, 60, 40), kCoins), 16u * 12u) << "nowhere else";
    EXPECT_EQ(Count(CScreenRect(150, 20, 60, 40), kCentre), 60u * 40u - 16u * 12u);

    // Over the clear half the pointer finds the button behind.
    Mouse(SDL_MOUSEMOTION, 30, 50);
    EXPECT_TRUE(m_app->PumpMessages());
    Frame();
    Grab();
    EXPECT_EQ(Count(house, kBehind), 80u * 60u);
    EXPECT_EQ(behindButton->GetButtonState(), CButton::STATE_HOVER);
    EXPECT_EQ(building->GetButtonState(), CButton::STATE_NEUTRAL);
    Mouse(SDL_MOUSEBUTTONDOWN, 30, 50);
    Mouse(SDL_MOUSEBUTTONUP, 30, 50);
    EXPECT_TRUE(m_app->PumpMessages());
    Frame();
    EXPECT_EQ(clicks, std::vector<std::string>{"Behind"});

    // Over the opaque half: the hover picture from the next frame on, and the building takes the click.
    Mouse(SDL_MOUSEMOTION, 80, 50);
    EXPECT_TRUE(m_app->PumpMessages());
    Frame();
    Grab();
    Keep("game_buttons_house_hover");
    EXPECT_EQ(building->GetButtonState(), CButton::STATE_HOVER);
    EXPECT_EQ(Count(house, kHouseHover), 80u * 60u);
    Mouse(SDL_MOUSEBUTTONDOWN, 80, 50);
    Mouse(SDL_MOUSEBUTTONUP, 80, 50);
    EXPECT_TRUE(m_app->PumpMessages());
    Frame();
    EXPECT_EQ(clicks, (std::vector<std::string>{"Behind", "House"}));

    // The entry's caption: "LADEN" of five 8 x 16 blocks, 40 pixels, at the offset ((200 - 40) / 2, (40 - 12) / 2)
    // = (80, 14) of the entry at (20, 120). The bitmap printer puts a run's measured height (12 + 4) above its pen.
    EXPECT_EQ(glowing->GetCaptionOffset(), CScreenPoint(80, 14));
    const CScreenRect caption(20 + 80, 120 + 14 - 16, 40, 16);
    Frame();
    Grab();
    EXPECT_EQ(Count(caption, kCaption), 40u * 16u) << "the normal caption";
    Mouse(SDL_MOUSEMOTION, 120, 140);
    EXPECT_TRUE(m_app->PumpMessages());
    Frame();
    // 100 ms into the fade-in: the halo's light yellow at half its alpha.
    Frame(100);
    Grab();
    Keep("game_buttons_glow");
    EXPECT_EQ(glowing->GetStepCounter(), 2);
    EXPECT_EQ(Count(caption, kCaptionHover), 40u * 16u) << "every glyph pixel inside the measured rectangle";
    EXPECT_EQ(Count(CScreenRect(0, 0, 320, 200), kCaptionHover), 40u * 16u) << "and none outside it";
    // Left of and above the caption only the halo reaches: light yellow, half over black.
    for (const CScreenPoint& beside :
         {CScreenPoint(caption.left - 1, caption.top + 5), CScreenPoint(caption.left + 5, caption.top - 1)})
    {
        const std::uint32_t pixel = Px(beside.x, beside.y);
        EXPECT_NEAR(static_cast<int>(pixel >> 16 & 0xFF), 127, 3) << std::hex << pixel;
        EXPECT_NEAR(static_cast<int>(pixel >> 8 & 0xFF), 127, 3) << std::hex << pixel;
        EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 0x7D / 2, 3) << std::hex << pixel;
    }
    EXPECT_EQ(Px(caption.left - 2, caption.top + 5), 0u) << "the halo is a pixel wide";
    loaded.reset();
}
} // namespace
