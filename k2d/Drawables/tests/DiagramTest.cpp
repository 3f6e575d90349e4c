/*
 * Checks the diagram, a control that draws a background animation, a row of coloured segments cut
 * from one shared list of vertices, and a text label for each segment. The tests feed it through
 * SetSegments or a binary record, draw it into the recording renderer and compare the noted calls
 * as text. Others follow the reference counts of its font and its two engine resources through
 * copying and destruction, or check that the renderer's state is given back after a draw. Segment
 * i uses the vertices 2i to 2i+3, so n segments need 2n+2 of them; many of the numbers below
 * follow from this.
 */
#include "Diagram.h"
#include "ControlFixture.h"
#include "Font.h"
#include "LibraryGlobals.h"
#include "ResrcStaticTexture.h"

#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// Three colours that differ from each other, from the vertices' own colours and from the labels'
// white, so a recorded call tells which segment it came from.
constexpr std::uint32_t kRed = 0xFFCC0000u;
constexpr std::uint32_t kGreen = 0xFF00CC00u;
constexpr std::uint32_t kBlue = 0xFF0000CCu;

// A texture that never makes device objects; the test holds it and reads its engine count.
class CCountedTexture : public CResrcStaticTexture
{
public:
    explicit CCountedTexture(const char* name) : CResrcStaticTexture(name, nullptr) {}
};

// A plain engine resource for the second reference that SetResources takes, so its count can be
// followed apart from the texture's.
class CCountedResrc : public CBaseResrc
{
public:
    explicit CCountedResrc(const char* name) : CBaseResrc(name, 0) {}
};

// A game diagram that fills its lists itself, as derived widgets may.
class CFilledDiagram : public CDiagram
{
public:
    using CDiagram::CDiagram;
    // Writes the members directly and so goes round the checks of SetSegments; the count may
    // disagree with the lists or be negative. Only the lengths matter, so all entries of a list
    // are alike.
    void Fill(std::int32_t count, std::size_t vertices, std::size_t colours, std::size_t anchors, std::size_t labels)
    {
        m_count = count;
        m_vertices.assign(vertices, STriangleVertex2D{1, 2, 0, 0, 0});
        m_colours.assign(colours, kRed);
        m_anchors.assign(anchors, CScreenPoint(0, 0));
        m_labels.assign(labels, u"x");
    }
};

// Writes down the 2D renderer's clipping and filter as it finds them when it is drawn.
class CStateProbe : public CDrawable
{
public:
    using CDrawable::CDrawable;
    // Reads the state from the renderer that the draw message carries, at the moment its own turn
    // comes, which shows what earlier drawables left behind.
    void OnDraw(CDrawMessage& message) override
    {
        CRenderer2D* renderer = message.GetRenderData()->GetRenderer2D();
        clipMode = renderer->ClipMode();
        clipRect = renderer->ClipRect();
        filter = renderer->TextureFilter();
        ++draws;
    }
    // The start values differ from the zeros the test expects, so a probe that was never drawn
    // cannot pass by chance.
    int clipMode = -1;
    RECT clipRect{-1, -1, -1, -1};
    int filter = -1;
    int draws = 0;
};

// Three segments over eight vertices along the bottom edge y = 40, with tops at 10, 25, 5 and 30; each
// vertex has a colour of its own, which the segments' colours replace.
std::vector<STriangleVertex2D> ThreeSegmentVertices()
{
    // Each pair is one edge, bottom first and then top. Three segments have four edges, which
    // makes eight vertices, and the first texture coordinate grows by 0.25 from edge to edge.
    return {{0, 40, 0, 1, 0x11111111u},    {0, 10, 0, 0, 0x22222222u},    {20, 40, 0.25f, 1, 0x33333333u},
            {20, 25, 0.25f, 0, 0x44444444u}, {40, 40, 0.5f, 1, 0x55555555u},  {40, 5, 0.5f, 0, 0x66666666u},
            {60, 40, 0.75f, 1, 0x77777777u}, {60, 30, 0.75f, 0, 0x88888888u}};
}

class DiagramTest : public ControlFixture
{
protected:
    // The diagram's record after the common record of a drawable at (5, 6) of 80 x 20.
    static std::vector<std::uint8_t> DiagramBytes(const SDiagramRecord& record)
    {
        return Record(WriteDiagramRecord(record));
    }
    // Loads the diagram from its record naming the font and the background.
    static bool Load(CDiagram& diagram, const std::string& font, const std::string& background = "-none-")
    {
        // Only the two names are set; the other fields keep the defaults of the record
        // description. Load can return true even when a named file is missing, so callers check
        // the font and background flags themselves.
        SDiagramRecord record;
        record.font = font;
        record.background = background;
        CMemoryChunkStream in(DiagramBytes(record));
        return diagram.Load(in);
    }
    // The anchor points are the ones worked through in the label test. The default labels are
    // empty, and an empty label prints nothing, so tests of the segments see no text calls.
    static bool SetThree(CDiagram& diagram, std::vector<std::u16string> labels = {u"", u"", u""})
    {
        return diagram.SetSegments({{10, 40}, {31, 21}, {-5, 0}}, ThreeSegmentVertices(), labels,
                                   {kRed, kGreen, kBlue});
    }
};

TEST_F(DiagramTest, ACreatedDiagramHasTheDefaults)
{
    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CDiagram", "d", nullptr));
    ASSERT_NE(made, nullptr);
    auto* diagram = dynamic_cast<CDiagram*>(made.get());
    ASSERT_NE(diagram, nullptr);
    EXPECT_EQ(diagram->GetClassName(), "CDiagram");
    EXPECT_TRUE(diagram->IsFactoryCreated());
    // No such file is written by this test, yet the call succeeds and the defaults below still
    // hold after it.
    EXPECT_TRUE(diagram->LoadProperties("any.ini"));
    EXPECT_EQ(diagram->GetSegmentCount(), 0);
    // This default of 8 is also what remains when a record brings a setting of zero or less.
    EXPECT_EQ(diagram->GetSetting(), 8);
    EXPECT_EQ(diagram->GetFontName(), "-none-");
    EXPECT_FALSE(diagram->IsFontLoaded());
    EXPECT_FALSE(diagram->IsBackgroundLoaded());
    EXPECT_EQ(diagram->GetFont(), nullptr);
}

TEST_F(DiagramTest, WithoutSegmentsOnlyTheBackgroundIsDrawn)
{
    SDiagramRecord record;
    record.background = AnimationFile(1);
    CMemoryChunkStream in(DiagramBytes(record));
    std::unique_ptr<CDrawable> loaded(CDiagram::LoadInstance("d", nullptr, &in));
    ASSERT_NE(loaded, nullptr);
    auto& diagram = static_cast<CDiagram&>(*loaded);
    EXPECT_TRUE(diagram.IsFactoryCreated());
    ASSERT_TRUE(diagram.IsBackgroundLoaded());
    // Shown, the background plays; its frame stands at the diagram's place.
    diagram.SetVisible(false);
    // The load leaves the background stopped, unlike a combo box's. Going from hidden to shown
    // starts it, and only then is there a frame to draw.
    diagram.SetVisible(true);
    const std::vector<std::string> calls = Draw(diagram, 7, 9);
    EXPECT_EQ(Only(calls, {"BlitRect"}), std::vector<std::string>{"BlitRect 7 9 10 10 0 0 10 10"}) << "the background";
    EXPECT_TRUE(Only(calls, {"DrawTriangles", "PrintW"}).empty());
    // Lists set to no segment at all draw the same.
    ASSERT_TRUE(diagram.SetSegments({}, {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}, {}, {}));
    EXPECT_EQ(diagram.GetSegmentCount(), 0);
    // The whole list of calls is compared, which works because no time passes between the two
    // draws and the background stays on its frame.
    EXPECT_EQ(Draw(diagram, 7, 9), calls);
}

TEST_F(DiagramTest, ThreeSegmentsTakeEightVerticesAndShareTheirEdges)
{
    CDiagram diagram("d", nullptr, -1);
    // The size does not scale the segments; it sets the rectangle they are clipped to, checked at
    // the end of the test.
    diagram.SetSize(80, 50);
    // Seven vertices are one short of three segments.
    std::vector<STriangleVertex2D> seven = ThreeSegmentVertices();
    seven.pop_back();
    EXPECT_FALSE(diagram.SetSegments({{0, 0}, {0, 0}, {0, 0}}, seven, {u"", u"", u""}, {kRed, kGreen, kBlue}));
    ASSERT_TRUE(SetThree(diagram));
    EXPECT_EQ(diagram.GetSegmentCount(), 3);

    // Drawn at (100, 50): the vertices move with the diagram, and every vertex of a segment has its colour.
    const std::vector<std::string> calls = Draw(diagram, 100, 50);
    // The first vertex (0, 40) lands at (100, 90). The six indices make two triangles of four
    // vertices. The edge at x = 120 appears in the first two calls, each time in that segment's
    // own colour, so the shared vertices must be coloured per call and not once in the list.
    const std::vector<std::string> expected = {
        "Source null",
        "DrawTriangles 4 2 (100,90,0,1,FFCC0000) (100,60,0,0,FFCC0000) (120,90,0.25,1,FFCC0000) "
        "(120,75,0.25,0,FFCC0000) [0,1,2,1,2,3]",
        "Source null",
        "DrawTriangles 4 2 (120,90,0.25,1,FF00CC00) (120,75,0.25,0,FF00CC00) (140,90,0.5,1,FF00CC00) "
        "(140,55,0.5,0,FF00CC00) [0,1,2,1,2,3]",
        "Source null",
        "DrawTriangles 4 2 (140,90,0.5,1,FF0000CC) (140,55,0.5,0,FF0000CC) (160,90,0.75,1,FF0000CC) "
        "(160,80,0.75,0,FF0000CC) [0,1,2,1,2,3]",
    };
    EXPECT_EQ(Only(calls, {"DrawTriangles", "Source"}), expected);
    // Clipped to the diagram's display rectangle while the segments are drawn, with the filter on.
    const std::vector<std::string> state = Only(calls, {"ClipMode", "ClipRect", "Filter", "Color"});
    // Only the first four entries are fixed, since giving the state back after the segments adds
    // further calls.
    ASSERT_GE(state.size(), 4u);
    EXPECT_EQ(state[0], "Filter 1");
    EXPECT_EQ(state[1], "Color FFFFFFFF");
    EXPECT_EQ(state[2], "ClipMode 1");
    // The rectangle runs from the draw position to position plus size: 100 + 80 = 180 and 50 + 50
    // = 100.
    EXPECT_EQ(state[3], "ClipRect 100 50 180 100");
}

TEST_F(DiagramTest, EverySegmentIsDrawnWithTheSegmentTexture)
{
    CCountedTexture texture("pics/bands.tex");
    // The texture is a local object, so the test holds a reference of its own: the count then
    // stays above zero when the diagram lets go.
    m_manager->AddRef(&texture);
    {
        CDiagram diagram("d", nullptr, -1);
        diagram.SetResources(&texture, nullptr);
        // One reference is the test's and one the diagram's.
        EXPECT_EQ(texture._RefCount(), 2u);
        ASSERT_TRUE(SetThree(diagram));
        // The source is set anew for each segment, hence three equal entries for three segments.
        EXPECT_EQ(Only(Draw(diagram), {"Source"}),
                  std::vector<std::string>(3, "SourceTexture pics/bands.tex"));
    }
    EXPECT_EQ(texture._RefCount(), 1u) << "the diagram gave its reference back";
}

TEST_F(DiagramTest, LabelsStandBetweenTheirAnchorPointsAndTheLastAtItsOwn)
{
    CDiagram diagram("d", nullptr, -1);
    ASSERT_TRUE(Load(diagram, "small.font"));
    ASSERT_TRUE(diagram.IsFontLoaded());
    // The height is the ascent less the descent, 12 - (-4) = 16. It is used twice, to lift the
    // label above the middle point and to place the pen.
    ASSERT_EQ(diagram.GetFont()->GetHeight(), 16);
    MeasureAs(25);

    // Anchors (10, 40), (31, 21), (-5, 0). Segment 0: middle (41 / 2, 61 / 2) = (20, 30), less half the
    // width (12) and the height (16): top left (8, 14). Segment 1: middle (26 / 2, 21 / 2) = (13, 10): (1, -6).
    // Segment 2, the last, stands at its anchor (-5, 0). Drawn at (100, 50), the pen one font height below
    // the top left corner.
    const struct
    {
        std::vector<std::u16string> labels;
        // The pens follow from the corners above: (8, 14) gives 100 + 8 = 108 and 50 + 14 + 16 =
        // 80; (1, -6) gives 101 and 60; (-5, 0) gives 95 and 66. An empty label leaves out its own
        // run and does not move the others.
        std::vector<std::string> runs;
    } cases[] = {
        {{u"one", u"two", u"three"}, {"108 80 FFFFFFFF", "101 60 FFFFFFFF", "95 66 FFFFFFFF"}},
        {{u"", u"two", u""}, {"101 60 FFFFFFFF"}},
        {{u"one", u"", u"three"}, {"108 80 FFFFFFFF", "95 66 FFFFFFFF"}},
        {{u"", u"", u""}, {}},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(SetThree(diagram, c.labels));
        const std::vector<std::string> calls = Draw(diagram, 100, 50);
        EXPECT_EQ(TextRuns(calls), c.runs);
        // The number of segments drawn does not depend on the labels, even when all three are
        // empty.
        EXPECT_EQ(Only(calls, {"DrawTriangles"}).size(), 3u);
    }
}

TEST_F(DiagramTest, TheLabelRuleDividesTowardZero)
{
    CDiagram diagram("d", nullptr, -1);
    ASSERT_TRUE(Load(diagram, "small.font"));
    const struct
    {
        // The negative cases tell division from rounding down. In the third, the middle is -9 / 2
        // = -4 and -13 / 2 = -6, half the width is 4, and so the corner is (-8, -22); rounding
        // down would give (-9, -23).
        CScreenPoint next;
        CScreenPoint point;
        std::int32_t width;
        CScreenPoint expected;
    } cases[] = {
        // Middle x (-5 + 0) / 2 = -2, half of 7 is 3: -5; middle y (3 + 0) / 2 = 1, less 16: -15.
        {{-5, 3}, {0, 0}, 7, {-5, -15}},
        {{10, 40}, {30, 20}, 0, {20, 14}},
        {{-7, -9}, {-2, -4}, 9, {-8, -22}},
    };
    for (const auto& c : cases)
    {
        // The width has to be set before the call, because LabelPosition measures the text through
        // the renderer it is given.
        MeasureAs(c.width);
        EXPECT_EQ(diagram.LabelPosition(&m_renderer, c.next, c.point, u"label"), c.expected) << c.width;
    }
}

TEST_F(DiagramTest, ASettingOfZeroOrLessKeepsThePreviousOne)
{
    const struct
    {
        // The last value is the smallest 32-bit integer, written as a subtraction because
        // 2147483648 does not fit an int literal.
        std::int32_t value;
        std::int32_t kept;
    } cases[] = {{5, 5}, {1, 1}, {0, 8}, {-3, 8}, {-2147483647 - 1, 8}};
    for (const auto& c : cases)
    {
        SDiagramRecord record;
        record.setting = c.value;
        CMemoryChunkStream in(DiagramBytes(record));
        CDiagram diagram("d", nullptr, -1);
        ASSERT_TRUE(diagram.Load(in)) << c.value;
        EXPECT_EQ(diagram.GetSetting(), c.kept) << c.value;
        // Moves the setting away from its default first, so that a refused value is seen to keep
        // the previous setting, 12, and not to fall back to 8.
        diagram.SetSetting(12);
        diagram.SetSetting(c.value);
        EXPECT_EQ(diagram.GetSetting(), c.value > 0 ? c.value : 12) << c.value;
    }
}

TEST_F(DiagramTest, AMissingFontLeavesTheLabelsOutAndAMissingAnimationTheBackground)
{
    CDiagram diagram("d", nullptr, -1);
    ASSERT_TRUE(Load(diagram, "fonts/missing.font", "missing_anim.00000001"));
    EXPECT_FALSE(diagram.IsFontLoaded());
    EXPECT_FALSE(diagram.IsBackgroundLoaded());
    EXPECT_EQ(diagram.GetFont(), nullptr);
    // The name stays as the record gave it although no font came of it, so the name alone does not
    // tell whether there is a font.
    EXPECT_EQ(diagram.GetFontName(), "fonts/missing.font");
    ASSERT_TRUE(SetThree(diagram, {u"one", u"two", u"three"}));
    const std::vector<std::string> calls = Draw(diagram);
    // The prefix "Blit" covers every blit call, so this rules out the background in any form as
    // well as text.
    EXPECT_TRUE(Only(calls, {"PrintW", "Blit", "SourceImage"}).empty());
    EXPECT_EQ(Only(calls, {"DrawTriangles"}).size(), 3u) << "the segments are drawn all the same";
}

TEST_F(DiagramTest, ACopyMovesTheFontAndBothEngineReferences)
{
    CCountedTexture texture("pics/bands.tex");
    CCountedResrc kept("kept.bin");
    CCountedTexture oldTexture("pics/old.tex");
    CCountedResrc oldKept("old.bin");
    // The element type is spelled out because the four pointers have two different types. The
    // test's own references keep these local objects above a count of zero throughout.
    for (CBaseResrc* held : std::initializer_list<CBaseResrc*>{&texture, &kept, &oldTexture, &oldKept})
        m_manager->AddRef(held);
    // The same font under a second name. Diagrams that name the same file share one font object,
    // so the copy could not be seen to change fonts without this.
    WriteFile("other.font", ReadFile("small.font"));
    {
        CDiagram source("source", nullptr, -1);
        ASSERT_TRUE(Load(source, "small.font", AnimationFile(2)));
        source.SetVisible(false);
        // Starts the source's background, so that the draws compared at the end include an
        // animation frame.
        source.SetVisible(true);
        source.SetResources(&texture, &kept);
        source.SetSetting(21);
        ASSERT_TRUE(SetThree(source, {u"a", u"b", u"c"}));
        CFont* font = source.GetFont();
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetRefCount(), 1u);

        CDiagram target("target", nullptr, -1);
        ASSERT_TRUE(Load(target, "other.font"));
        target.SetResources(&oldTexture, &oldKept);
        CFont* otherFont = target.GetFont();
        ASSERT_NE(otherFont, nullptr);
        // An extra reference that keeps the target's first font alive after the copy; without it
        // the count read below could belong to a deleted object.
        const CResourceRef keepOther(target.GetFontRef());
        EXPECT_EQ(otherFont->GetRefCount(), 2u);

        source.CopyTo(&target);
        EXPECT_EQ(target.GetFont(), font);
        EXPECT_EQ(font->GetRefCount(), 2u) << "the copy holds the source's font";
        EXPECT_EQ(otherFont->GetRefCount(), 1u) << "and gave its own back";
        // Three holders now: the test, the source and the target. The old pair falls back to the
        // test's single reference, so the copy has to release what it replaces.
        EXPECT_EQ(texture._RefCount(), 3u);
        EXPECT_EQ(kept._RefCount(), 3u);
        EXPECT_EQ(oldTexture._RefCount(), 1u);
        EXPECT_EQ(oldKept._RefCount(), 1u);
        EXPECT_EQ(target.GetSegmentTexture(), &texture);
        EXPECT_EQ(target.GetKeptResource(), &kept);
        EXPECT_EQ(target.GetSegmentCount(), 3);
        EXPECT_EQ(target.GetSetting(), 21);
        EXPECT_EQ(target.GetFontName(), "small.font");
        EXPECT_TRUE(target.IsBackgroundLoaded());
        // Animation 2 has three frames; the target was loaded without a background, so the frames
        // can only come from the source.
        EXPECT_EQ(target.GetBackground().GetFrameCount(), 3);
        MeasureAs(4);
        const std::vector<std::string> copied = Draw(target);
        // Draw clears the recorded calls and returns a copy of the new ones, so the first result
        // outlives the second draw.
        const std::vector<std::string> original = Draw(source);
        const std::initializer_list<const char*> drawing = {"DrawTriangles", "BlitRect", "SourceTexture", "SourceImage"};
        EXPECT_EQ(Only(copied, drawing), Only(original, drawing)) << "the copy draws as its source";
        EXPECT_EQ(TextRuns(copied), TextRuns(original));
        EXPECT_EQ(TextRuns(copied).size(), 3u);
    }
    // Both diagrams are gone by now, so a count other than one would mean a reference kept or
    // released twice.
    for (CBaseResrc* held : std::initializer_list<CBaseResrc*>{&texture, &kept, &oldTexture, &oldKept})
        EXPECT_EQ(held->_RefCount(), 1u) << held->ResrcName();
}

// Whatever the diagram set for its segments is given back: the texture filter, the clip switch and the clip
// rectangle read the same after the draw as before it.
TEST_F(DiagramTest, TheRenderStateAfterTheDrawIsTheStateBeforeIt)
{
    const struct
    {
        // The cases differ from one another in all three values. The third has clipping off but
        // still a rectangle set, which must come back too.
        int filter;
        int clipMode;
        RECT clip;
    } cases[] = {{0, 0, {0, 0, 0, 0}}, {1, 1, {3, 4, 300, 200}}, {2, 0, {-10, -10, 10, 10}}};
    CDiagram diagram("d", nullptr, -1);
    ASSERT_TRUE(Load(diagram, "small.font", AnimationFile(1)));
    // With a font, a background and three labels, the draw goes through all its steps, so a state
    // changed by any of them would show.
    ASSERT_TRUE(SetThree(diagram, {u"a", u"b", u"c"}));
    for (const auto& c : cases)
    {
        m_renderer.SetTextureFilter(c.filter);
        m_renderer.SetClipMode(c.clipMode);
        m_renderer.SetClipRect(c.clip);
        // Clears the recorded calls but not the renderer's state, so the values set just above are
        // the ones the diagram finds.
        Draw(diagram, 40, 30);
        EXPECT_EQ(m_renderer.TextureFilter(), c.filter);
        EXPECT_EQ(m_renderer.ClipMode(), c.clipMode);
        const RECT after = m_renderer.ClipRect();
        // RECT has no comparison of its own, so its four sides are put into vectors, which also
        // print on a failure.
        EXPECT_EQ(std::vector<long>({after.left, after.top, after.right, after.bottom}),
                  std::vector<long>({c.clip.left, c.clip.top, c.clip.right, c.clip.bottom}));
    }
}

// A drawable drawn after a diagram in the frame was cut to the diagram's rectangle.
TEST_F(DiagramTest, TheDrawableAfterADiagramIsNotClippedToIt)
{
    auto* screen = new CDrawable("screen", nullptr, -1);
    std::unique_ptr<CDrawable> owner(screen);
    screen->SetSize(800, 600);
    auto* diagram = new CDiagram("diagram", screen, -1);
    diagram->SetPosition(10, 20);
    diagram->SetSize(80, 50);
    ASSERT_TRUE(SetThree(*diagram));
    auto* probe = new CStateProbe("probe", screen, -1);
    // The diagram spans x from 10 to 90 and the probe starts at 200, so a clip rectangle left
    // behind would have cut the probe away entirely.
    probe->SetPosition(200, 20);
    probe->SetSize(40, 40);
    screen->Create();
    m_renderer.calls.clear();
    // Goes through the window manager and not the Draw helper, because the two siblings have to be
    // drawn one after the other within one frame.
    ASSERT_TRUE(g_pWindowManager->Frame());
    ASSERT_EQ(Only(m_renderer.calls, {"DrawTriangles"}).size(), 3u) << "the diagram was drawn first";
    ASSERT_EQ(probe->draws, 1);
    EXPECT_EQ(probe->clipMode, 0);
    EXPECT_EQ(std::vector<long>({probe->clipRect.left, probe->clipRect.top, probe->clipRect.right,
                                 probe->clipRect.bottom}),
              std::vector<long>({0, 0, 0, 0}));
    EXPECT_EQ(probe->filter, 0);
}

TEST_F(DiagramTest, InconsistentListsAreRefusedAndNeverReadPast)
{
    const std::vector<STriangleVertex2D> eight = ThreeSegmentVertices();
    // One vertex short of the 2 * 3 + 2 = 8 that three segments need.
    const std::vector<STriangleVertex2D> seven(eight.begin(), eight.end() - 1);
    const std::vector<CScreenPoint> three{{0, 0}, {1, 1}, {2, 2}};
    const std::vector<std::u16string> labels{u"a", u"b", u"c"};
    const std::vector<std::uint32_t> colours{kRed, kGreen, kBlue};
    const struct
    {
        const char* what;
        std::vector<CScreenPoint> anchors;
        std::vector<STriangleVertex2D> vertices;
        // Each of the first three cases makes one list too short and leaves the others right, so
        // each length check is tried on its own.
        std::vector<std::u16string> labels;
    } refused[] = {
        {"vertices", three, seven, labels},
        {"anchor points", {{0, 0}, {1, 1}}, eight, labels},
        {"labels", three, eight, {u"a", u"b"}},
        {"no vertices", {}, {}, {}},
    };
    CDiagram diagram("d", nullptr, -1);
    // One segment before: a refusal leaves it as it was.
    ASSERT_TRUE(diagram.SetSegments({{0, 0}}, {eight.begin(), eight.begin() + 4}, {u""}, {kBlue}));
    const std::vector<std::string> before = Draw(diagram);
    for (const auto& c : refused)
    {
        // The last case passes no colours either, and so asks for zero segments; it is refused
        // only because even those need two vertices.
        const std::vector<std::uint32_t> wanted = c.vertices.empty() ? std::vector<std::uint32_t>{} : colours;
        EXPECT_FALSE(diagram.SetSegments(c.anchors, c.vertices, c.labels, wanted)) << c.what;
        EXPECT_EQ(diagram.GetSegmentCount(), 1) << c.what;
        EXPECT_EQ(Draw(diagram), before) << c.what;
    }
    // More anchor points, labels and vertices than the colours need are taken.
    EXPECT_TRUE(diagram.SetSegments({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, eight, {u"", u"", u"", u""}, {kRed}));
    EXPECT_EQ(diagram.GetSegmentCount(), 1);

    // Lists filled directly, out of step with the count, reach a copy: it draws what the lists hold.
    const struct
    {
        std::int32_t count;
        std::size_t vertices, colours, anchors, labels;
        // The segments drawn are the least of the count, the colours, the anchor points, the
        // labels and (vertices - 2) / 2, and not below zero. In the first case (8 - 2) / 2 = 3 is
        // the limit, in the second the two colours; a single vertex or a count of -1 gives none.
        std::size_t drawn;
    } filled[] = {
        {5, 8, 5, 5, 5, 3},  {5, 12, 2, 5, 5, 2}, {5, 12, 5, 1, 5, 1}, {5, 12, 5, 5, 0, 0},
        {2, 12, 5, 5, 5, 2}, {3, 1, 3, 3, 3, 0},  {-1, 8, 3, 3, 3, 0},
    };
    for (const auto& f : filled)
    {
        CFilledDiagram source("source", nullptr, -1);
        source.Fill(f.count, f.vertices, f.colours, f.anchors, f.labels);
        CDiagram copy("copy", nullptr, -1);
        // The copy, an ordinary diagram, is what gets drawn, so lists that never passed the checks
        // of SetSegments must be limited on the way into it or while drawing.
        source.CopyTo(&copy);
        EXPECT_EQ(Only(Draw(copy), {"DrawTriangles"}).size(), f.drawn) << f.count << " " << f.vertices;
    }
}

TEST_F(DiagramTest, ASavedDiagramLoadsAgainWithItsNames)
{
    SDiagramRecord record;
    record.setting = 14;
    record.font = "small.font";
    record.background = AnimationFile(3);
    CMemoryChunkStream in(DiagramBytes(record));
    CDiagram original("d", nullptr, -1);
    ASSERT_TRUE(original.Load(in));
    ASSERT_TRUE(original.IsFontLoaded());
    ASSERT_TRUE(original.IsBackgroundLoaded());

    CMemoryChunkStream out;
    ASSERT_TRUE(original.Save(out));
    // The common record takes 304 bytes and the diagram's own 528: 8 bytes, then 256 for the font
    // name and 264 for the background name.
    ASSERT_EQ(out.Bytes().size(), 304u + 528u);
    // Compared byte for byte with what the record writer makes, so the unused bytes of the name
    // fields count as well.
    EXPECT_EQ(std::vector<std::uint8_t>(out.Bytes().begin() + 304, out.Bytes().end()), WriteDiagramRecord(record));
    CMemoryChunkStream again(out.Bytes());
    CDiagram reloaded("r", nullptr, -1);
    ASSERT_TRUE(reloaded.Load(again));
    EXPECT_EQ(reloaded.GetSetting(), 14);
    EXPECT_TRUE(reloaded.IsFontLoaded());
    // The same pointer, not just an equal font: both diagrams name the same file and share what
    // was loaded for it.
    EXPECT_EQ(reloaded.GetFont(), original.GetFont());
    EXPECT_TRUE(reloaded.IsBackgroundLoaded());
    EXPECT_EQ(reloaded.GetRect(), original.GetRect());

    // One that never loaded any saves "-none-" twice and loads as empty as it was.
    CDiagram empty("e", nullptr, -1);
    CMemoryChunkStream emptyOut;
    ASSERT_TRUE(empty.Save(emptyOut));
    EXPECT_EQ(std::vector<std::uint8_t>(emptyOut.Bytes().begin() + 304, emptyOut.Bytes().end()),
              WriteDiagramRecord(SDiagramRecord()));
    CMemoryChunkStream emptyIn(emptyOut.Bytes());
    std::unique_ptr<CDrawable> emptyAgain(CDiagram::LoadInstance("e2", nullptr, &emptyIn));
    ASSERT_NE(emptyAgain, nullptr);
    EXPECT_FALSE(static_cast<CDiagram&>(*emptyAgain).IsFontLoaded());

    CMemoryChunkStream failing;
    // The stream now refuses to write, and Save has to pass that failure on to its caller.
    failing.failWrites = true;
    EXPECT_FALSE(original.Save(failing));
}

// Records saved before the names were written carry empty names: they mean no font and no background,
// never a font to look up under the empty name.
TEST_F(DiagramTest, EmptyNamesInARecordMeanNone)
{
    SDiagramRecord record;
    record.font.clear();
    record.background.clear();
    CMemoryChunkStream in(DiagramBytes(record));
    std::unique_ptr<CDrawable> loaded(CDiagram::LoadInstance("d", nullptr, &in));
    ASSERT_NE(loaded, nullptr);
    auto& diagram = static_cast<CDiagram&>(*loaded);
    // Empty names are turned into "-none-" on loading, so the rest of the code has one way to say
    // that there is nothing.
    EXPECT_EQ(diagram.GetFontName(), "-none-");
    EXPECT_EQ(diagram.GetBackgroundName(), "-none-");
    EXPECT_FALSE(diagram.IsFontLoaded());
    // The request list is checked as well as the flag, because a lookup that was made and failed
    // would leave the flag clear too.
    EXPECT_TRUE(m_manager->requests.empty()) << "nothing was asked of the engine";
}

TEST_F(DiagramTest, NamesWithoutTerminatorEndAtTheirField)
{
    std::vector<std::uint8_t> own = WriteDiagramRecord(SDiagramRecord());
    // The font name field is bytes 8 to 263 and the background's follows directly, so a font name
    // read past its field would pick up the letters A.
    std::fill(own.begin() + 8, own.begin() + 264, 'F');
    std::fill(own.begin() + 264, own.end(), 'A');
    CMemoryChunkStream in(Record(own));
    CDiagram diagram("d", nullptr, -1);
    ASSERT_TRUE(diagram.Load(in));
    EXPECT_EQ(diagram.GetFontName(), std::string(256, 'F'));
    EXPECT_EQ(diagram.GetBackgroundName(), std::string(264, 'A'));
    EXPECT_FALSE(diagram.IsFontLoaded());
    EXPECT_FALSE(diagram.IsBackgroundLoaded());
}

TEST_F(DiagramTest, ARecordCutShortIsRefused)
{
    std::vector<std::uint8_t> bytes = DiagramBytes(SDiagramRecord());
    // One missing byte at the very end, inside the background name, is enough for the creator to
    // return null and not a partly filled diagram.
    bytes.resize(bytes.size() - 1);
    CMemoryChunkStream in(bytes);
    EXPECT_EQ(CDiagram::LoadInstance("d", nullptr, &in), nullptr);
    // A record that says another size still loads.
    SDiagramRecord odd;
    // The size in the record, 500 instead of 528, is not relied on: the fields are read from their
    // fixed places, and the setting of 3 arrives.
    odd.size = 500;
    odd.setting = 3;
    CMemoryChunkStream oddIn(DiagramBytes(odd));
    CDiagram diagram("d", nullptr, -1);
    EXPECT_TRUE(diagram.Load(oddIn));
    EXPECT_EQ(diagram.GetSetting(), 3);
}

TEST_F(DiagramTest, TheBackgroundPlaysWhileTheDiagramIsShown)
{
    CDiagram diagram("d", nullptr, -1);
    ASSERT_TRUE(Load(diagram, "-none-", AnimationFile(1)));
    // A loaded background waits although the diagram was not hidden; the change to shown further
    // down is what starts it.
    EXPECT_FALSE(diagram.GetBackground().IsPlaying());
    diagram.SetVisible(false);
    diagram.SetVisible(true);
    EXPECT_TRUE(diagram.GetBackground().IsPlaying());
    EXPECT_TRUE(diagram.GetBackground().IsForward());
    diagram.SetVisible(false);
    EXPECT_FALSE(diagram.GetBackground().IsPlaying());
}
} // namespace
