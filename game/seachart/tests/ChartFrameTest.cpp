// The chart on the real device of the offscreen driver and llvmpipe: a town marker and a selected convoy marker
// over the chart's map, read back from the back buffer; a failed frame is kept as a PNG beside the test folder.
#include "k2d/Src/Messages.h"

#include "GameScreenRig.h"

#include "ChartPictures.h"
#include "EngineRenderers.h"
#include "GantrovaExtension.h"
#include "KView.h"
#include "Renderer2D.h"
#include "SceneFacade.h"
#include "Seekarte.h"
#include "SeekarteSchiff.h"
#include "SeekarteStadt.h"

#include <memory>

namespace
{
using namespace NChartPictures;

constexpr std::uint32_t kSea = 0xFF104080u;
constexpr std::uint32_t kTown = 0xFFC04020u;
constexpr std::uint32_t kButton = 0xFF808080u;
constexpr std::uint32_t kShip = 0xFF20C060u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// The map as one sea-coloured area of the view's size, where the sea scene's view draws its tiles.
class CSeaKView : public CKView
{
public:
    void Load(const char*, int viewWidth, int viewHeight, int) override
    {
        width = viewWidth;
        height = viewHeight;
    }
    void Render(int, int) override
    {
        CRenderer2D* renderer = NK2dLib::g_pRenderer2D;
        renderer->SetRenderMode(1);
        renderer->SetColor(kSea);
        renderer->DrawRect(0, 0, width, height);
        ++renders;
    }
    void SetPosition(int, int) override {}
    void SetMode(int) override {}
    int width = 0;
    int height = 0;
    int renders = 0;
};

class CSeaFacade : public CGantrovaExtension
{
public:
    CKView* KView() override { return &view; }
    CSeaKView view;
};

class ChartFrameTest : public GameScreenRig
{
protected:
    void SetUp() override
    {
        GameScreenRig::SetUp();
        if (HasFatalFailure())
            return;
        // The font's glyphs in white, tinted by the colours the marker draws with.
        WriteMarkerFont(kWhite);
        WriteMarkerPage({{"Stadt_03_Normal1.vyr", kTown}, {"Button_Quadrat_Normal.vyr", kButton}});
        WriteShipPage(58, 0, 33, kShip);
        WriteArrow();
        g_pSeekarteTownIcons = new SeekarteTownIcons;
        g_pSeekarteShipIcons = new SeekarteShipIcons;
        g_pSceneFacade = &m_facade;
    }
    void TearDown() override
    {
        m_drawables.clear();
        g_pSceneFacade = nullptr;
        delete g_pSeekarteTownIcons;
        g_pSeekarteTownIcons = nullptr;
        delete g_pSeekarteShipIcons;
        g_pSeekarteShipIcons = nullptr;
        GameScreenRig::TearDown();
    }
    // Made through the factory by the class name, as the chart screen makes them.
    template <class T>
    T* Show(const char* className, const std::string& name, std::int32_t x, std::int32_t y, std::int32_t width,
            std::int32_t height)
    {
        NK2dLib::CDrawable* made = NK2dLib::g_pDrawableFactory->CreateDrawable(className, name, nullptr);
        m_drawables.emplace_back(made);
        auto* drawable = dynamic_cast<T*>(made);
        EXPECT_NE(drawable, nullptr) << className;
        drawable->SetSize(width, height);
        drawable->SetPosition(x, y);
        return drawable;
    }
    std::uint32_t At(int x, int y) const { return Px(x, y); }

    CSeaFacade m_facade;
    std::vector<std::unique_ptr<NK2dLib::CDrawable>> m_drawables;
};

TEST_F(ChartFrameTest, ATownAndASelectedConvoyOverTheMap)
{
    auto* chart = Show<CSeekarte>("CSeekarte", "Seekarte", 0, 0, 320, 200);
    chart->CreateAndShow(true);
    auto* town = Show<CSeekarteStadt>("CSeekarteStadt", "Seekarte_Stadt_00000001", 20, 20, 130, 120);
    town->SetGroup(2);
    town->SetName(u"Stadt");
    town->SetNationFlag(0);
    town->SetNumber(4);
    town->SetWare(1);
    town->CreateAndShow(true);
    auto* convoy = Show<CSeekarteSchiff>("CSeekarteSchiff", "Seekarte_Schiff_00000001", 200, 40, 10, 10);
    convoy->SetColourIndex(3);
    convoy->SetFlag(2);
    convoy->SetSelected(true);
    convoy->CreateAndShow(true);
    Frame();
    Grab();
    Keep("chart_markers");
    EXPECT_GT(m_facade.view.renders, 0);
    EXPECT_EQ(At(5, 5), kSea & 0xFFFFFFu) << "the map";
    // The picture 60 x 40 centred on (71, 50) of the marker.
    EXPECT_EQ(At(91, 70), kTown & 0xFFFFFFu) << "the town picture";
    EXPECT_EQ(At(62, 51), kTown & 0xFFFFFFu);
    EXPECT_EQ(At(60, 70), kSea & 0xFFFFFFu) << "left of the picture";
    // The name "Stadt", 50 x 12, at (73, 102): its body yellow, the column left of it the black outline.
    EXPECT_EQ(At(80, 108), 0xE6E628u) << "the name";
    EXPECT_EQ(At(80, 101), 0x000000u) << "the name's outline above it";
    EXPECT_EQ(At(123, 101), 0x000000u) << "and at its top right";
    EXPECT_EQ(At(80, 100), kSea & 0xFFFFFFu);
    // The square button at (0, 85) of the marker, its number "4" at (7, 4) on it.
    EXPECT_EQ(At(22, 107), kButton & 0xFFFFFFu) << "the square button";
    EXPECT_EQ(At(30, 112), 0x502814u) << "the number";
    // Type 0 in colour 3: 33 x 20 at (0, 28) less the hotspot (-1, 2).
    EXPECT_EQ(At(217, 76), kShip & 0xFFFFFFu) << "the convoy's picture";
    // Its plain highlight, the page's part 32 (62 wide) at (1, 29) of the picture's place, lies over the sea at
    // 0x46 / 255 where the picture leaves it.
    const std::uint32_t lit = At(250, 76);
    const auto channel = [](std::uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); };
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(channel(lit, shift),
                    channel(kSea, shift) + (channel(kShip, shift) - channel(kSea, shift)) * 0x46 / 255, 2)
            << "the highlight " << std::hex << lit;
    EXPECT_EQ(At(270, 76), kSea & 0xFFFFFFu) << "right of it";
}
} // namespace
