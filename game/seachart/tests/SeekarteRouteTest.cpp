// The route drawable: its polylines moved once per offset, reset by new polylines, drawn in the centre and side
// colours at its parent's origin; the band through its hook; the band texture it holds; the mouse that passes.
#include "k2d/Src/Messages.h"

#include "SeekarteRoute.h"

#include "GameWidgetFixture.h"
#include "WidgetLinesFixture.h"

#include <memory>

using namespace NK2dLib;

namespace
{
// The using declarations add no state or drawing of their own; they let the tests construct the
// route directly and call UseBand from outside the class.
class CBandRoute : public CSeekarteRoute
{
public:
    using CSeekarteRoute::CSeekarteRoute;
    using CSeekarteRoute::UseBand;
};

// The course (100, 200), (150, 220) as the chart hands it over.
void SetCourse(CSeekarteRoute& route)
{
    CourseCurve curve;
    CRoutePoints points;
    points.Append(100, 200);
    points.Append(150, 220);
    curve.SetPoints(points);
    // GetLines fills three lists, the centre and its two sides, with two points each. The arrays
    // end with this function, so whatever the tests read from the route later must not depend on
    // them.
    POINT lists[3][2];
    POINT* const out[3] = {lists[0], lists[1], lists[2]};
    curve.GetLines(out, 2);
    route.SetPolylines(out, 2);
}

// The texture is mounted before anything opens a resource: the engine takes no archive after that.
class SeekarteRouteTest : public GameWidgetFixture
{
protected:
    void SetUp() override
    {
        GameWidgetFixture::SetUp();
        Mount({{"Images/Menu/Gradient_Route.vyr", ImageStub()}});
    }
    std::vector<std::string> Drawn(CSeekarteRoute& route, std::int32_t x = 0, std::int32_t y = 0)
    {
        return Only(Draw(route, x, y), {"Mode", "Color", "DrawLines", "DrawTriangles", "SourceTexture"});
    }
};
} // namespace

TEST_F(SeekarteRouteTest, ThePolylinesAreDrawnInTheCentreAndSideColours)
{
    CSeekarteRoute route("Seekarte_Route_00000001", nullptr, -1);
    SetCourse(route);
    // The lines are stored relative to their common top-left corner. Here 100 comes off x and 199
    // off y, so one side starts at (0,0), the centre at (0,1) and the other side at (0,2). The
    // centre is drawn first and the sides after it.
    const std::vector<std::string> expected = {"Mode 7",         "Mode 7",
                                               "Color FF001EBB", "DrawLines 2 (0,1) (50,21)",
                                               "Color FF8080C8", "DrawLines 2 (0,2) (50,22)",
                                               "Color FF8080C8", "DrawLines 2 (0,0) (50,20)"};
    EXPECT_EQ(Drawn(route), expected);
}

TEST_F(SeekarteRouteTest, AnOffsetMovesThePolylinesOnceAndNewPolylinesResetIt)
{
    CSeekarteRoute route("Route", nullptr, -1);
    SetCourse(route);
    route.SetOffset(10, 5);
    // Setting the same offset again must change nothing. If it were added a second time, the
    // centre's first point would stand at x 20 instead of 10.
    route.SetOffset(10, 5);
    EXPECT_EQ(route.GetMoved(CourseCurve::kCentre)[0].x, 10);
    // The 6 is the centre's own y of 1 plus the offset of 5.
    EXPECT_EQ(route.GetMoved(CourseCurve::kCentre)[0].y, 6);
    // Returning to zero has to take back the earlier move, so the side's second point is at x 50
    // again.
    route.SetOffset(0, 0);
    EXPECT_EQ(route.GetMoved(CourseCurve::kSideA)[1].x, 50);
    // The offset is left at a value other than zero so that the new polylines have something to
    // reset.
    route.SetOffset(3, 4);
    SetCourse(route);
    EXPECT_EQ(route.GetOffset().x, 0);
    EXPECT_EQ(route.GetOffset().y, 0);
    EXPECT_EQ(route.GetMoved(CourseCurve::kCentre)[0].x, 0);
}

TEST_F(SeekarteRouteTest, MovingTheDrawableMovesTheLinesWithIt)
{
    CSeekarteRoute route("Route", nullptr, -1);
    route.Create();
    SetCourse(route);
    // The centre line starts 1 below the drawable's top, so y 199 puts it back on the course's own
    // points, (100,200) and (150,220).
    route.SetPosition(100, 199);
    EXPECT_EQ(route.GetOffset().x, 100);
    // Drawn at the drawable's own screen position, the lines start at its top-left corner.
    const std::vector<std::string> drawn = Drawn(route, 100, 199);
    // The size is asserted because the next line indexes the list: two Mode calls and one Color
    // come before the centre's DrawLines at index 3.
    ASSERT_EQ(drawn.size(), 8u);
    EXPECT_EQ(drawn[3], "DrawLines 2 (100,200) (150,220)");
    route.Destroy();
}

TEST_F(SeekarteRouteTest, WithoutLinesOrBandNothingIsDrawnAndTheMouseGoesThrough)
{
    CSeekarteRoute route("Route", nullptr, -1);
    EXPECT_EQ(Only(Drawn(route), {"Color", "DrawLines", "DrawTriangles"}), std::vector<std::string>{});
    EXPECT_FALSE(route.IsBandMode());
    // At 50 x 50 the point (10, 10) lies inside the drawable, so a hit of 0 is the route's own
    // answer and not a miss.
    route.SetSize(50, 50);
    CHitTestMessage message(CScreenPoint(10, 10));
    route.HandleMessage(message);
    EXPECT_EQ(message.hit, 0);
    EXPECT_EQ(route.GetClassName(), "CSeekarteRoute");
}

TEST_F(SeekarteRouteTest, TheBandIsOneTexturedTriangleListAndPolylinesLeaveIt)
{
    CBandRoute route("Route", nullptr, -1);
    CRoutePoints points;
    points.Append(0, 0);
    points.Append(10, 0);
    points.Append(10, 10);
    route.UseBand(points);
    ASSERT_TRUE(route.IsBandMode());
    route.SetOffset(5, 5);
    route.SetOffset(5, 5);
    const std::vector<std::string> drawn = Drawn(route);
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[1], "SourceTexture Images\\Menu\\Gradient_Route.vyr");
    EXPECT_EQ(drawn[2], "Color FF001EBB");
    EXPECT_EQ(drawn[3], "Mode 7");
    // Searching from position 0 makes this a test of the beginning only. The band's first point
    // (0, 0) appears at (5,5), which shows that the repeated offset moved it once; twice would
    // give (10,10).
    EXPECT_EQ(drawn[4].rfind("DrawTriangles 8 4 (5,5,0,1,FFFFFFFF)", 0), 0u) << drawn[4];
    SetCourse(route);
    EXPECT_FALSE(route.IsBandMode());
}

TEST_F(SeekarteRouteTest, TheBandTextureIsHeldFromConstructionToDestruction)
{
    // The list must be empty here, or the comparison after the construction would not show that
    // the constructor made the request.
    EXPECT_EQ(m_manager->requests, std::vector<std::string>{});
    auto route = std::make_unique<CSeekarteRoute>("Route", nullptr, -1);
    EXPECT_EQ(m_manager->requests, std::vector<std::string>{"6 Images/Menu/Gradient_Route.vyr"});
    CBaseResrc* texture = route->GetTexture();
    ASSERT_NE(texture, nullptr);
    // The test takes a reference of its own so that the texture outlives the route and its count
    // can still be read after the reset.
    m_manager->AddRef(texture);
    const unsigned held = texture->RefCount();
    route.reset();
    EXPECT_EQ(texture->RefCount(), held - 1);
    m_manager->Release(texture);

    CDrawable parent("Parent", nullptr, -1);
    CMemoryChunkStream in(ClassRecord("CSeekarteRoute", 105, {}));
    // The loaded route is declared after its parent and is therefore destroyed before it.
    std::unique_ptr<CDrawable> loaded(g_pDrawableFactory->CreateFromFile(&parent, in));
    ASSERT_NE(dynamic_cast<CSeekarteRoute*>(loaded.get()), nullptr);
    EXPECT_EQ(in.Remaining(), 0u);
}

// Without the band texture the route is still made, and its polylines are drawn.
class SeekarteRouteWithoutTextureTest : public WidgetLinesFixture
{
};

TEST_F(SeekarteRouteWithoutTextureTest, AMissingTextureCostsOnlyTheTexture)
{
    std::unique_ptr<CSeekarteRoute> route;
    // This fixture mounts no texture, so the constructor has to cope with the failed load: no
    // exception, a null texture and exactly one line in the log.
    EXPECT_NO_THROW(route = std::make_unique<CSeekarteRoute>("Route", nullptr, -1));
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->GetTexture(), nullptr);
    EXPECT_EQ(m_lines.lines, "The picture Images/Menu/Gradient_Route.vyr cannot be loaded\n");
    SetCourse(*route);
    const std::vector<std::string> drawn = Only(Draw(*route), {"DrawLines"});
    EXPECT_EQ(drawn.size(), 3u);
}
