// The chart's map view: what the chart hands the sea scene's map view when it is created and drawn, and that a
// game without the sea scene gets a chart that shows nothing and says so.
#include "k2d/Src/Messages.h"

#include "Seekarte.h"

#include "ChartFixture.h"
#include "GantrovaExtension.h"
#include "KView.h"
#include "Options.h"
#include "SceneFacade.h"

#include <memory>

using namespace NK2dLib;

namespace
{
// Turns each call of its overrides into one line of text, so a test checks the kind, the arguments
// and the order of the calls with a single vector comparison.
class CRecordingKView : public CKView
{
public:
    void Load(const char* basePath, int viewWidth, int viewHeight, int cacheSize) override
    {
        // A null path is written as (null), because a std::string must not be built from a null
        // pointer and because it has to stay distinct from the empty name that one case expects.
        calls.push_back("Load \"" + std::string(basePath ? basePath : "(null)") + "\" " + std::to_string(viewWidth) +
                        " " + std::to_string(viewHeight) + " " + std::to_string(cacheSize));
    }
    void Render(int x, int y) override { calls.push_back("Render " + std::to_string(x) + " " + std::to_string(y)); }
    void SetPosition(int x, int y) override
    {
        calls.push_back("SetPosition " + std::to_string(x) + " " + std::to_string(y));
    }
    void SetMode(int mode) override { calls.push_back("SetMode " + std::to_string(mode)); }

    std::vector<std::string> calls;
};

class CRecordingFacade : public CGantrovaExtension
{
public:
    CKView* KView() override { return &view; }
    CRecordingKView view;
};

class SeekarteTest : public ChartFixture
{
protected:
    // The detail level and the facade pointer outlive a test, so the old detail is kept here for
    // TearDown to put back.
    void SetUp() override
    {
        ChartFixture::SetUp();
        m_detail = Options::Get().detailLevel;
        g_pSceneFacade = &m_facade;
    }
    void TearDown() override
    {
        // Cleared first, since m_facade dies with the test object and nothing may reach it through
        // the global afterwards.
        g_pSceneFacade = nullptr;
        Options::Get().detailLevel = m_detail;
        ChartFixture::TearDown();
    }
    CSeekarte* Chart(std::int32_t width, std::int32_t height, const char* folder)
    {
        // The count is read before the chart joins m_owned, so charts made in one test get
        // different names. Folder and size are set here, but Create is left to the caller, who can
        // check the view before it.
        auto* chart = new CSeekarte("Seekarte" + std::to_string(m_owned.size()), nullptr, -1);
        m_owned.emplace_back(chart);
        if (folder)
            chart->SetMapDir(folder);
        chart->SetSize(width, height);
        return chart;
    }

    CRecordingFacade m_facade;
    std::uint8_t m_detail = 0;
};

TEST_F(SeekarteTest, CreationLoadsTheMapForTheChartsSizeInTheModeOfTheWaterDetail)
{
    const struct
    {
        const char* folder;
        std::uint8_t detail;
        const char* load;
        const char* mode;
    } cases[] = {
        {"maps\\karibik", 2, "Load \"maps\\karibik\" 544 600 100", "SetMode 1"},
        {"maps\\karibik", 1, "Load \"maps\\karibik\" 544 600 100", "SetMode 1"},
        {"maps\\karibik", 0, "Load \"maps\\karibik\" 544 600 100", "SetMode 0"},
        // A chart given no folder hands the view the empty name.
        {nullptr, 2, "Load \"\" 544 600 100", "SetMode 1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.load + std::string(" at detail ") + std::to_string(c.detail));
        // The cases share one view, so the calls of the case before have to go or they would be
        // compared again.
        m_facade.view.calls.clear();
        Options::Get().detailLevel = c.detail;
        CSeekarte* chart = Chart(544, 600, c.folder);
        EXPECT_EQ(chart->GetMapView(), &m_facade.view);
        EXPECT_TRUE(m_facade.view.calls.empty()) << "nothing before the chart is created";
        chart->Create();
        EXPECT_EQ(m_facade.view.calls, (std::vector<std::string>{c.load, c.mode}));
    }
}

// The half size is cut to a whole number before the offset is added: 545 / 2 = 272, plus 10 gives
// 282. The third case tells the orders apart: -7 + 3 / 2 = -6, while (2 * -7 + 3) / 2 would give
// -5. Render gets the offset itself.
TEST_F(SeekarteTest, DrawingCentresTheViewOnTheOffsetPlusHalfTheSizeAndRendersAtTheOffset)
{
    const struct
    {
        std::int32_t width, height, x, y;
        const char* position;
        const char* render;
    } cases[] = {
        {545, 601, 10, 20, "SetPosition 282 320", "Render 10 20"},
        {544, 600, 0, 0, "SetPosition 272 300", "Render 0 0"},
        // Nothing is clamped: the offset may leave the map, and halves go towards zero.
        {3, 5, -7, 9000, "SetPosition -6 9002", "Render -7 9000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.position);
        CSeekarte* chart = Chart(c.width, c.height, "maps");
        chart->Create();
        chart->SetViewOffset(c.x, c.y);
        CScreenPoint offset;
        chart->GetViewOffset(offset);
        EXPECT_EQ(offset, CScreenPoint(c.x, c.y));
        // Drops the load and mode lines that Create recorded, leaving only what the draw adds.
        m_facade.view.calls.clear();
        // The chart's own place on the screen changes nothing.
        Draw(*chart, 300, 40);
        EXPECT_EQ(m_facade.view.calls, (std::vector<std::string>{c.position, c.render}));
    }
}

TEST_F(SeekarteTest, TheOffsetIsZeroBeforeAnyIsSet)
{
    CSeekarte* chart = Chart(544, 600, nullptr);
    // Starts away from zero, so the test passes only if GetViewOffset really writes the point.
    CScreenPoint offset(5, 5);
    chart->GetViewOffset(offset);
    EXPECT_EQ(offset, CScreenPoint(0, 0));
}

// A headless game has no sea scene: the chart neither loads nor draws, and never reaches for a view.
TEST_F(SeekarteTest, WithoutTheSeaSceneTheChartShowsNothingAndWritesOneLine)
{
    // The facade is missing only while the chart is constructed. It is back before Create and
    // Draw, so the chart must keep to the view it found, or did not find, at construction and not
    // ask again.
    g_pSceneFacade = nullptr;
    CSeekarte* chart = Chart(544, 600, "maps");
    g_pSceneFacade = &m_facade;
    EXPECT_EQ(chart->GetMapView(), nullptr);
    chart->Create();
    chart->SetViewOffset(10, 20);
    Draw(*chart);
    EXPECT_TRUE(m_facade.view.calls.empty());
    EXPECT_EQ(LinesWith("no map view"), 1u);
}

TEST_F(SeekarteTest, TheFactoryMakesAndLoadsTheChart)
{
    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CSeekarte", "Seekarte", nullptr));
    auto* chart = dynamic_cast<CSeekarte*>(made.get());
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->IsFactoryCreated());
    EXPECT_EQ(chart->GetClassName(), "CSeekarte");

    CDrawable parent("Parent", nullptr, -1);
    CMemoryChunkStream in(ClassRecord("CSeekarte", 102, {}, 13, 544, 600), 13);
    std::unique_ptr<CDrawable> loaded(g_pDrawableFactory->CreateFromFile(&parent, in));
    auto* fromLayout = dynamic_cast<CSeekarte*>(loaded.get());
    ASSERT_NE(fromLayout, nullptr);
    EXPECT_EQ(fromLayout->GetRect(), CScreenRect(0, 0, 544, 600));
    fromLayout->Create();
    // Nothing here sets a folder, so the empty name is loaded, with the size taken from the
    // record. Only the first call is compared, as the mode after it depends on the detail level,
    // which this test does not set.
    EXPECT_EQ(m_facade.view.calls.front(), "Load \"\" 544 600 100");
}
} // namespace
