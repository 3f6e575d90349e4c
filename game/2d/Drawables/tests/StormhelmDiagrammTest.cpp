// The line diagram: its axes and labels, the mapping of curve points, the drawing in its six steps, and the axes
// without a range, with a negative step, and with products beyond 32 bits.
#include "k2d/Src/Messages.h"

#include "StormhelmDiagramm.h"

#include "Font.h"
#include "GameFonts.h"
#include "GameWidgetFixture.h"

#include <memory>

using namespace NK2dLib;

namespace
{
// The block fonts: 12 pixels high and 6 wide, 13 high and 7 wide.
constexpr std::int32_t kWide13 = 7;

// Spells a line of two points the way the renderer's log does, so that expected and drawn calls
// can be compared as text.
std::string Line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    return "LineStrip " + std::to_string(x0) + "," + std::to_string(y0) + " " + std::to_string(x1) + "," +
           std::to_string(y1);
}

class StormhelmDiagrammTest : public GameWidgetFixture
{
protected:
    // The fonts are written after the base SetUp. The advance of 7 for each character decides the
    // measured label widths, for example 21 for three letters.
    void SetUp() override
    {
        GameWidgetFixture::SetUp();
        WriteGameFonts();
        m_renderer.measureAdvance = kWide13;
    }
    // X 0 to 11 by 1, Y 0 to 100 by 50, a plot from (20, 10) to (400, 210).
    std::unique_ptr<CStormhelmDiagramm> Months()
    {
        auto diagram = std::make_unique<CStormhelmDiagramm>("Diagram", nullptr, -1);
        diagram->SetXAxis(0, 11, 1, 0);
        diagram->SetYAxis(0, 100, 50, 0);
        diagram->SetPlotRect(CScreenRect(20, 10, 380, 200));
        return diagram;
    }
    // Keeps the line calls in the order drawn: X ticks, Y ticks, then the two axis lines, with
    // each grid line right after its tick. Tests that use an index rely on this order.
    std::vector<std::string> Lines(CStormhelmDiagramm& diagram, std::int32_t x = 0, std::int32_t y = 0)
    {
        return Only(Draw(diagram, x, y), {"LineStrip"});
    }
};

TEST_F(StormhelmDiagrammTest, AnAxisStoresItsEndsInOrderAndKeepsThemWhenTheyAreEqual)
{
    CStormhelmDiagramm diagram("Diagram", nullptr, -1);
    EXPECT_EQ(diagram.GetClassName(), "CStormhelmDiagramm");
    // The ends are given the wrong way round and stored as 0 and 11. The label count includes both
    // ends: 11 / 1 + 1 = 12.
    diagram.SetXAxis(11, 0, 1, 0);
    EXPECT_EQ(diagram.GetXAxis().minimum, 0);
    EXPECT_EQ(diagram.GetXAxis().maximum, 11);
    EXPECT_EQ(diagram.GetXLabelCount(), 12u);
    EXPECT_EQ(diagram.GetXAxis().labels.size(), 12u);
    diagram.SetXLabel(11, u"Dez");
    // Cuts the list through the reference, which throws away "Dez" at index 11. The next call has
    // to bring the list back to 12 entries.
    diagram.GetXAxis().labels.resize(3);
    // Equal ends would leave no range to divide by, so the old 0 to 11 stays, but the labels are
    // still brought to the count that fits it.
    diagram.SetXAxis(5, 5, 1, 0);
    EXPECT_EQ(diagram.GetXAxis().minimum, 0);
    EXPECT_EQ(diagram.GetXAxis().maximum, 11);
    EXPECT_EQ(diagram.GetXAxis().labels.size(), 12u) << "the labels follow the kept range";
    EXPECT_EQ(diagram.GetXAxis().labels[11].text, u"") << "appended empty";

    // 12 is one past the last label and -2 lies below the first. Both calls are ignored and must
    // not write to a neighbouring label.
    diagram.SetXLabel(12, u"none");
    diagram.SetXLabel(-2, u"none");
    for (const auto& label : diagram.GetXAxis().labels)
        EXPECT_NE(label.text, u"none");
}

TEST_F(StormhelmDiagrammTest, ClearTakesTheThirteenPixelFontAndCreationTheTwelvePixelOne)
{
    // Held as references so that the diagram's fonts can be compared by identity. The check that
    // they differ keeps the later comparisons meaningful.
    CResourceRef font12 = AcquireGameFont(kGameFont12);
    CResourceRef font13 = AcquireGameFont(kGameFont13);
    ASSERT_NE(font12.Get(), font13.Get());
    std::unique_ptr<CStormhelmDiagramm> diagram = Months();
    EXPECT_EQ(diagram->GetXAxis().font.Get(), font13.Get());
    // Three settings and a curve that differ from the state after Clear, so that each reset can be
    // seen.
    diagram->GetXAxis().labelColour = 0xFF00FF00u;
    diagram->GetYAxis().minorGrid = 1;
    diagram->AddCurve(0xFFFF0000u, {{0, 0}, {1, 1}});
    diagram->Clear();
    EXPECT_EQ(diagram->GetXAxis().labelColour, 0xFF000000u);
    EXPECT_EQ(diagram->GetYAxis().minorGrid, 0);
    EXPECT_TRUE(diagram->GetCurves().empty());
    // The labels are emptied although the range still spans 0 to 11. SetXAxis is what sizes the
    // list again.
    EXPECT_TRUE(diagram->GetXAxis().labels.empty());
    EXPECT_EQ(diagram->GetXAxis().maximum, 11) << "ranges stay";
    EXPECT_EQ(diagram->GetPlotRect(), CScreenRect(20, 10, 380, 200));

    CDrawable parent("Parent", nullptr, -1);
    CDrawable* made = g_pDrawableFactory->CreateDrawable("CStormhelmDiagramm", "Made", &parent);
    ASSERT_NE(made, nullptr);
    // After Create both axes hold the twelve-pixel font, whereas a diagram that was only
    // constructed holds the thirteen-pixel one.
    made->Create();
    auto* created = dynamic_cast<CStormhelmDiagramm*>(made);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetXAxis().font.Get(), font12.Get());
    EXPECT_EQ(created->GetYAxis().font.Get(), font12.Get());
    made->Destroy();
}

TEST_F(StormhelmDiagrammTest, TicksLieAtTheirShareOfThePlotWidth)
{
    std::unique_ptr<CStormhelmDiagramm> diagram = Months();
    // Without major grids the list holds nothing but ticks and axis lines, so the indexes can be
    // read off: 0 to 11 for X, 12 to 14 for Y.
    diagram->GetXAxis().majorGrid = 0;
    diagram->GetYAxis().majorGrid = 0;
    const std::vector<std::string> lines = Lines(*diagram);
    // 380 x 5 / 11 = 172 from the left edge 20; the ticks hang below the plot's bottom 210 + 1.
    EXPECT_EQ(lines[5], Line(192, 211, 192, 214));
    EXPECT_EQ(lines[0], Line(20, 211, 20, 214));
    EXPECT_EQ(lines[11], Line(400, 211, 400, 214));
    // Y 0 to 100 by 50 over 200 pixels, spaced from the top edge.
    EXPECT_EQ(lines[12], Line(19, 10, 16, 10));
    EXPECT_EQ(lines[13], Line(19, 110, 16, 110));
    EXPECT_EQ(lines[14], Line(19, 210, 16, 210));
    EXPECT_EQ(lines.size(), 12u + 3u + 2u);
}

TEST_F(StormhelmDiagrammTest, SubdivisionsSplitTheStepWithTruncation)
{
    CStormhelmDiagramm diagram("Diagram", nullptr, -1);
    // Two subdivisions cut the step into three parts: 10 / 3 = 3 in whole units. The minor ticks
    // therefore stand at 3 and 6, and the last gap is 4 units wide.
    diagram.SetXAxis(0, 30, 10, 2);
    // A Y step of 0 keeps Y ticks and their grid lines out of the expected list.
    diagram.SetYAxis(0, 10, 0, 0);
    diagram.SetPlotRect(CScreenRect(0, 0, 300, 100));
    diagram.GetXAxis().majorGrid = 0;
    const std::vector<std::string> lines = Lines(diagram);
    // 10 pixels a unit: minor ticks 3 and 6 units after each major tick, none after the last.
    const std::vector<std::string> expected = {
        Line(0, 101, 0, 104),     Line(30, 101, 30, 103),   Line(60, 101, 60, 103),   Line(100, 101, 100, 104),
        Line(130, 101, 130, 103), Line(160, 101, 160, 103), Line(200, 101, 200, 104), Line(230, 101, 230, 103),
        Line(260, 101, 260, 103), Line(300, 101, 300, 104), Line(0, 100, 300, 100),   Line(0, 0, 0, 100),
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(StormhelmDiagrammTest, AStepOfZeroDrawsOnlyTheAxisLines)
{
    CStormhelmDiagramm diagram("Diagram", nullptr, -1);
    // The step is a divisor for the label count, so 0 has to be caught first. The two subdivisions
    // have no effect without a step to split.
    diagram.SetXAxis(0, 11, 0, 2);
    diagram.SetYAxis(0, 100, 0, 1);
    diagram.SetPlotRect(CScreenRect(20, 10, 380, 200));
    EXPECT_EQ(diagram.GetXLabelCount(), 0u);
    EXPECT_TRUE(diagram.GetYAxis().labels.empty());
    const std::vector<std::string> calls = Draw(diagram, 5, 7);
    // The draw position (5, 7) is added to the plot: left 20 + 5 = 25, right 400 + 5 = 405, top 10
    // + 7 = 17, bottom 210 + 7 = 217.
    const std::vector<std::string> lines = {Line(25, 217, 405, 217), Line(25, 17, 25, 217)};
    EXPECT_EQ(Only(calls, {"LineStrip"}), lines);
    EXPECT_TRUE(Only(calls, {"PrintW"}).empty()) << "no labels";
}

TEST_F(StormhelmDiagrammTest, GridLinesGoOnlyWhereTheirFlagsAreSetInTheirColours)
{
    std::unique_ptr<CStormhelmDiagramm> diagram = Months();
    diagram->SetXAxis(0, 10, 5, 1);
    diagram->SetYAxis(0, 100, 100, 1);
    diagram->SetPlotRect(CScreenRect(0, 0, 100, 100));
    // X gets the minor grid without the major one, while Y keeps its defaults of major without
    // minor. So each of the four flags is seen to act by itself.
    diagram->GetXAxis().majorGrid = 0;
    diagram->GetXAxis().minorGrid = 1;
    diagram->GetXAxis().minorGridColour = 0x11111111u;
    diagram->GetYAxis().majorGridColour = 0x22222222u;
    // The labels' colour apart, so that only the lines' colours remain.
    diagram->GetXAxis().labelColour = 0xFFABCDEFu;
    diagram->GetYAxis().labelColour = 0xFFABCDEFu;
    std::vector<std::string> calls;
    // Drops the colour changes made for the labels, which the draw mixes in among the lines.
    for (const std::string& call : Only(Draw(*diagram), {"LineStrip", "Color"}))
        if (call != "Color FFABCDEF")
            calls.push_back(call);
    const std::vector<std::string> expected = {
        // X: ticks at 0, 50 and 100 without major grid; minor ticks 5 / 2 = 2 units on, at 20 and 70, with theirs.
        "Color FF000000", Line(0, 101, 0, 104), "Color FF000000", Line(20, 101, 20, 103), "Color 11111111",
        Line(20, 100, 20, 0), "Color FF000000", Line(50, 101, 50, 104), "Color FF000000", Line(70, 101, 70, 103),
        "Color 11111111", Line(70, 100, 70, 0), "Color FF000000", Line(100, 101, 100, 104),
        // Y: ticks at 0 and 100 with the major grid, the minor tick at 50 without its grid.
        "Color FF000000", Line(-1, 0, -4, 0), "Color 22222222", Line(0, 0, 99, 0), "Color FF000000",
        Line(-1, 50, -3, 50), "Color FF000000", Line(-1, 100, -4, 100), "Color 22222222", Line(0, 100, 99, 100),
        // Axis lines; the state put back.
        "Color FF000000", Line(0, 100, 100, 100), Line(0, 0, 0, 100), "Color FFFFFFFF"};
    EXPECT_EQ(calls, expected);
}

TEST_F(StormhelmDiagrammTest, ACurveRunsFromTheBottomLeftToTheTopRightCorner)
{
    std::unique_ptr<CStormhelmDiagramm> diagram = Months();
    // One point makes no line, so the curve is refused with -1 and not stored. The next curve
    // therefore still gets index 0.
    EXPECT_EQ(diagram->AddCurve(0xFFFF0000u, {{0, 0}}), -1);
    EXPECT_TRUE(diagram->GetCurves().empty());
    EXPECT_EQ(diagram->AddCurve(0xFFFF0000u, {{0, 0}, {11, 100}}), 0);
    EXPECT_EQ(diagram->AddCurve(0xFF00FF00u, {{0, 50}, {5, 100}, {11, 0}}), 1);
    const std::vector<std::string> calls = Draw(*diagram, 100, 50);
    // With the plot's left edge at 20 and the draw position (100, 50), X value 5 lands at 20 + 380
    // x 5 / 11 + 100 = 292. Y value 50 lands at 10 + 200 - 100 + 50 = 160, as heights grow upwards
    // from the bottom.
    const std::vector<std::string> curves = {"Color FFFF0000", "LineStrip 120,260 500,60", "Color FF00FF00",
                                             "LineStrip 120,160 292,60 500,260", "Color FFFFFFFF", "ClipMode 0",
                                             "Mode 7"};
    // The curves come last, over ticks and axes, and are followed just by three calls that put the
    // state back. That makes seven calls from the end.
    const std::vector<std::string> tail(calls.end() - 7, calls.end());
    EXPECT_EQ(tail, curves);
    EXPECT_EQ(calls.front(), "Mode 1");

    // A new plot rectangle maps the curves again.
    diagram->SetPlotRect(CScreenRect(0, 0, 110, 100));
    // The mapped points are kept with the curve and hold no draw position. They have to be worked
    // out again whenever the plot changes: {11, 100} is now at (110, 0).
    const std::vector<POINT>& mapped = diagram->GetCurves()[0]->mapped;
    EXPECT_EQ(mapped[0].x, 0);
    EXPECT_EQ(mapped[0].y, 100);
    EXPECT_EQ(mapped[1].x, 110);
    EXPECT_EQ(mapped[1].y, 0);
}

TEST_F(StormhelmDiagrammTest, LabelsAreLaidOutFromTheirMeasuredSize)
{
    std::unique_ptr<CStormhelmDiagramm> diagram = Months();
    const CFont* font = static_cast<const CFont*>(diagram->GetXAxis().font.Get());
    ASSERT_NE(font, nullptr);
    // The label layout takes its height from ascent and descent, which gives 12 here and not the
    // 13 of the font's name. The sums below depend on it.
    const std::int32_t height = std::abs(font->GetDescent() - font->GetAscent());
    ASSERT_EQ(height, 12) << "the block font's ascent less its descent";
    // "Mai", 21 wide, under tick 4 at 20 + 380 x 4 / 11 = 158: x 158 - 10, y 210 + 12 + 4.
    diagram->SetXLabel(4, u"Mai");
    EXPECT_EQ(diagram->GetXAxis().labels[4].position, CScreenPoint(148, 226));
    // "50", 14 wide, at the middle Y tick: x 20 - 14 - 4, y 10 + 200 - 100 + 6.
    diagram->SetYLabel(1, u"50");
    EXPECT_EQ(diagram->GetYAxis().labels[1].position, CScreenPoint(2, 116));
    // A new plot lays all labels out again.
    diagram->SetPlotRect(CScreenRect(40, 10, 380, 200));
    EXPECT_EQ(diagram->GetXAxis().labels[4].position, CScreenPoint(168, 226));
    EXPECT_EQ(diagram->GetYAxis().labels[1].position, CScreenPoint(22, 116));
    // Drawn with the axis's font in its colour at the draw position.
    diagram->GetYAxis().labelColour = 0xFF123456u;
    const std::vector<std::string> printed = Only(Draw(*diagram, 3, 4), {"PrintW \"50\""});
    EXPECT_EQ(printed.size(), 1u);
}

TEST_F(StormhelmDiagrammTest, AnAxisWithoutARangeMapsOntoThePlotsEdge)
{
    CStormhelmDiagramm diagram("Diagram", nullptr, -1);
    diagram.SetPlotRect(CScreenRect(20, 10, 380, 200));
    // Neither axis has been set, so the range is 0 and can't be divided by. Each value then gets
    // an offset of 0: the left edge 20 for x, the bottom 210 for y.
    ASSERT_EQ(diagram.AddCurve(0xFFFF0000u, {{3, 7}, {5, 9}}), 0);
    const std::vector<POINT>& mapped = diagram.GetCurves()[0]->mapped;
    EXPECT_EQ(mapped[0].x, 20);
    EXPECT_EQ(mapped[0].y, 210);
    EXPECT_EQ(mapped[1].x, 20);
    EXPECT_EQ(mapped[1].y, 210);
    // One tick with a step and no range: at the edge too.
    diagram.SetXAxis(0, 0, 5, 0);
    // Set directly, so that the axis has a step while its range is still empty. The tick count
    // must then give one tick, not a division by zero.
    diagram.GetXAxis().step = 5;
    EXPECT_EQ(Lines(diagram).front(), Line(20, 211, 20, 214));
}

TEST_F(StormhelmDiagrammTest, AStepBelowZeroGivesNoTicks)
{
    CStormhelmDiagramm diagram("Diagram", nullptr, -1);
    // Counting from 0 in steps of -1 would never reach 11, so a negative step counts as no step:
    // no labels and no X ticks. Y has no step at all here, which leaves the two axis lines.
    diagram.SetXAxis(0, 11, -1, 0);
    EXPECT_EQ(diagram.GetXLabelCount(), 0u);
    EXPECT_TRUE(diagram.GetXAxis().labels.empty());
    diagram.SetPlotRect(CScreenRect(0, 0, 100, 100));
    EXPECT_EQ(Lines(diagram).size(), 2u) << "the axis lines only";
}

TEST_F(StormhelmDiagrammTest, ThePopulationAxisMapsWithoutWrapping)
{
    // 280 x 12,345,678 passes 2^31: taken in 32 bits the curve would stand at a wrapped height.
    CStormhelmDiagramm diagram("Diagram", nullptr, -1);
    diagram.SetXAxis(0, 11, 1, 0);
    diagram.SetYAxis(0, 13000000, 1000000, 1);
    diagram.SetPlotRect(CScreenRect(20, 10, 380, 280));
    // The product is 280 x 12,345,678 = 3,456,789,840, above the signed 32-bit limit of
    // 2,147,483,647, though the quotient of 265 is small. The multiplication itself therefore
    // needs the wider type.
    ASSERT_EQ(diagram.AddCurve(0xFFFF0000u, {{0, 12345678}, {11, 13000000}}), 0);
    const std::vector<POINT>& mapped = diagram.GetCurves()[0]->mapped;
    // 280 x 12,345,678 / 13,000,000 = 265: 10 - 265 + 280.
    EXPECT_EQ(mapped[0].y, 25);
    // The maximum itself has to reach the top edge exactly: 10 - 280 + 280 = 10.
    EXPECT_EQ(mapped[1].y, 10);
    // Label 13 is the last of 14 and stands for 13,000,000, so its layout goes through the same
    // large product as the curve.
    diagram.SetYLabel(13, u"13");
    EXPECT_EQ(diagram.GetYAxis().labels[13].position.y, 10 + 6) << "the top label at the top edge";
    const std::vector<std::string> lines = Lines(diagram);
    // Searched for instead of indexed, since minor ticks and grid lines stand between the major
    // ticks. The height is the plot's bottom, 10 + 280 = 290.
    EXPECT_NE(std::find(lines.begin(), lines.end(), Line(19, 290, 16, 290)), lines.end()) << "the last Y tick";
}
} // namespace
