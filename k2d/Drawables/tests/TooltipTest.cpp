/*
 * Checks the tooltip controls from layout through drawing to their stream records. The fixture
 * pins the measured text at 30 x 16, so box sizes and text positions can be worked out by hand.
 * Drawing is compared as a list of call strings, filtered down to rectangles and colours or to
 * text runs. Loading runs on byte records built in memory, some of them cut short or without
 * terminators, and failed loads are also checked for what they leave in place. The last tests
 * cover creation by class name and the global delay.
 */
#include "ControlFixture.h"
#include "TTipSimple.h"

#include <memory>

using namespace NK2dLib;

namespace
{
class TooltipTest : public ControlFixture
{
protected:
    // A tooltip with the font and a text 30 wide (top 12, bottom -4: 16 high).
    std::unique_ptr<CTTipSimple> Make(const std::u16string& text = u"Tip")
    {
        // Comes before the text and the font, because the box is already fitted when this method
        // returns, without a call to UpdateLayout.
        MeasureAs(30);
        auto tooltip = std::make_unique<CTTipSimple>("tip", nullptr, -1);
        tooltip->SetText(text);
        tooltip->SetFont(Font());
        return tooltip;
    }
};

TEST_F(TooltipTest, TheDefaultStyleFitsTheBoxAroundTheText)
{
    std::unique_ptr<CTTipSimple> tooltip = Make();
    // (tw + 4) x (th + 2); the text at ((34 + 1 + 1 - 30) / 2, (18 + 12 - 1 - 1) / 2).
    EXPECT_EQ(tooltip->GetRect(), CScreenRect(0, 0, 34, 18));
    EXPECT_EQ(tooltip->GetTextPosition(), CScreenPoint(3, 14));
    // Refits the box by itself. The margin counts on both sides of the width, 30 + 1 + 1 + 2 x 3 =
    // 38, and moves the text to (38 + 1 + 1 - 30) / 2 = 5; the height has no share in it.
    tooltip->SetTextMargin(3);
    EXPECT_EQ(tooltip->GetRect(), CScreenRect(0, 0, 38, 18));
    EXPECT_EQ(tooltip->GetTextPosition(), CScreenPoint(5, 14));

    // Borders by side: top, right, bottom, left from the style's nibbles top, left, bottom, right.
    tooltip->SetStyle(0x021F4321u);
    // From the lowest nibble up, 4321 reads top 1, left 2, bottom 3, right 4, which in side order
    // gives 1, 4, 3, 2. Index 4 is outside the sides and yields 0, as -1 does.
    const std::int32_t widths[5] = {1, 4, 3, 2, 0};
    for (int side = 0; side < 5; ++side)
        EXPECT_EQ(tooltip->GetBorderWidth(side), widths[side]) << side;
    EXPECT_EQ(tooltip->GetBorderWidth(-1), 0);
    // Needed here, since a new style alone does not refit the box.
    tooltip->UpdateLayout();
    // W = 4 + 2 + 30 + 6, H = 1 + 3 + 16; x = (42 + 4 + 2 - 30) / 2, y = (20 + 12 - 1 - 3) / 2.
    EXPECT_EQ(tooltip->GetRect(), CScreenRect(0, 0, 42, 20));
    EXPECT_EQ(tooltip->GetTextPosition(), CScreenPoint(9, 14));
}

TEST_F(TooltipTest, WithoutTextOrFontTheLayoutKeepsTheBoxAndOnlyTheBoxIsDrawn)
{
    CTTipSimple noFont("tip", nullptr, -1);
    noFont.SetSize(20, 10);
    noFont.SetText(u"Tip");
    noFont.UpdateLayout();
    EXPECT_EQ(noFont.GetRect(), CScreenRect(0, 0, 20, 10));
    EXPECT_TRUE(TextRuns(Draw(noFont)).empty());
    // One rectangle for the background and one for each of the four borders.
    EXPECT_EQ(Only(Draw(noFont), {"DrawRect"}).size(), 5u);

    std::unique_ptr<CTTipSimple> empty = Make(u"");
    // Differs from the fitted size on purpose, so a layout that ran despite the empty text would
    // show.
    empty->SetSize(20, 10);
    empty->UpdateLayout();
    EXPECT_EQ(empty->GetRect(), CScreenRect(0, 0, 20, 10));
    EXPECT_EQ(empty->GetTextPosition(), CScreenPoint(0, 0));
    EXPECT_TRUE(TextRuns(Draw(*empty)).empty());
}

TEST_F(TooltipTest, DrawOrderAndEffects)
{
    std::unique_ptr<CTTipSimple> tooltip = Make();
    // Colours are indexed top, left, bottom, right, unlike GetBorderWidth: index 1 is the left
    // border here but the right one there.
    for (int i = 0; i < 4; ++i)
        tooltip->SetBorderColor(i, 0xFF000001u + static_cast<std::uint32_t>(i));
    tooltip->SetEffectColor(0xFF00EE00u);
    // Background, top, left, bottom, right; then the default shadow one pixel down-right, then the text.
    const std::vector<std::string> calls = Draw(*tooltip, 10, 20);
    // The far borders lie inside the box: bottom at 20 + 18 - 1 = 37, right at 10 + 34 - 1 = 43.
    EXPECT_EQ(
        Only(calls,
             {"DrawRect", "Color FF808080", "Color FF000001", "Color FF000002", "Color FF000003", "Color FF000004"}),
        (std::vector<std::string>{"Color FF808080", "DrawRect 10 20 34 18", "Color FF000001", "DrawRect 10 20 34 1",
                                  "Color FF000002", "DrawRect 10 20 1 18", "Color FF000003", "DrawRect 10 37 34 1",
                                  "Color FF000004", "DrawRect 43 20 1 18"}));
    EXPECT_EQ(TextRuns(calls), (std::vector<std::string>{"14 35 FF00EE00", "13 34 FF000000"}));

    struct SCase
    {
        std::uint32_t effect;
        std::vector<std::string> runs;
    };
    // Distance 2; the text at (3, 14).
    const SCase cases[] = {
        {0x0120, {"1 12", "3 12", "5 12", "1 14", "5 14", "1 16", "3 16", "5 16", "3 14"}},
        {0x0220, {"5 16", "3 14"}},
        {0x0320, {"1 12", "3 14"}},
        {0x0020, {"3 14"}}, // kind 0
        {0x0100, {"3 14"}}, // distance 0
        {0x0420, {"3 14"}}, // kind 4
    };
    for (const SCase& c : cases)
    {
        // The effect fills the upper half of the style: 0x0120 is kind 1 at distance 2. The
        // borders stay one pixel wide, so the text keeps its place.
        tooltip->SetStyle(0x000F1111u | (c.effect << 16));
        std::vector<std::string> positions;
        for (const std::string& run : TextRuns(Draw(*tooltip)))
            positions.push_back(run.substr(0, run.rfind(' ')));
        // The order matters as well: the text comes last and so lies over its effect copies.
        EXPECT_EQ(positions, c.runs) << std::hex << c.effect;
    }

    // No background at alpha 0; no border of width 0.
    tooltip->SetBackgroundColor(0x00FFFFFFu);
    // Only the left nibble is 0. The box stays 34 wide although a new layout would give 1 + 0 + 2
    // + 30 = 33, because neither the style nor the drawing refits it.
    tooltip->SetStyle(0x021F1101u);
    EXPECT_EQ(Only(Draw(*tooltip, 10, 20), {"DrawRect"}),
              (std::vector<std::string>{"DrawRect 10 20 34 1", "DrawRect 10 37 34 1", "DrawRect 43 20 1 18"}));
}

TEST_F(TooltipTest, RecordsAndTheSaveThatWritesNothing)
{
    STooltipSimpleRecord record;
    // The opposite of what ResetProperties restores, so the two checks below can tell a loaded
    // flag from a reset one.
    record.followMouse = false;
    record.style = 0x01302222u;
    record.backgroundColour = 1;
    record.textColour = 2;
    record.effectColour = 3;
    record.borderColours = {4, 5, 6, 7};
    record.font = "small.font";
    record.animation = AnimationFile(1);
    CMemoryChunkStream in(Record(WriteTooltipSimpleRecord(record)));
    std::unique_ptr<CDrawable> loaded(CTTipSimple::LoadInstance("tip", nullptr, &in));
    ASSERT_NE(loaded, nullptr);
    auto& tooltip = static_cast<CTTipSimple&>(*loaded);
    EXPECT_FALSE(tooltip.GetFollowMouse());
    EXPECT_EQ(tooltip.GetStyle(), 0x01302222u);
    EXPECT_EQ(tooltip.GetBackgroundColor(), 1u);
    EXPECT_EQ(tooltip.GetTextColor(), 2u);
    EXPECT_EQ(tooltip.GetEffectColor(), 3u);
    EXPECT_EQ(tooltip.GetBorderColor(3), 7u);
    EXPECT_NE(tooltip.GetFont(), nullptr);
    EXPECT_TRUE(tooltip.GetAnimation().IsLoaded());
    EXPECT_EQ(tooltip.GetClassName(), "CDrawable");
    tooltip.ResetProperties();
    EXPECT_TRUE(tooltip.GetFollowMouse());

    // Success comes with an empty stream, so the result does not tell whether there is a record to
    // load.
    CMemoryChunkStream out;
    EXPECT_TRUE(tooltip.Save(out));
    EXPECT_TRUE(out.Bytes().empty());

    // An animation that cannot be loaded fails the load before the font is taken.
    std::unique_ptr<CTTipSimple> held = Make();
    CFont* font = held->GetFont();
    record.animation = "missing.anim";
    record.font = "other.font";
    CMemoryChunkStream bad(Record(WriteTooltipSimpleRecord(record)));
    EXPECT_FALSE(held->Load(bad));
    EXPECT_EQ(held->GetFont(), font);
    // A font that cannot be had leaves the one held, and the load holds on to it.
    record.animation = "-none-";
    // The font name is still "other.font"; only the animation no longer stops the load.
    CMemoryChunkStream noFont(Record(WriteTooltipSimpleRecord(record)));
    EXPECT_TRUE(held->Load(noFont));
    EXPECT_EQ(held->GetFont(), font);
    // With no font held beforehand, the same record fails: a load needs a font at its end, whether
    // new or kept.
    CTTipSimple bare("bare", nullptr, -1);
    CMemoryChunkStream noFontAgain(Record(WriteTooltipSimpleRecord(record)));
    EXPECT_FALSE(bare.Load(noFontAgain));
}

TEST_F(TooltipTest, TheBaseKeepsTheFollowMouseFlag)
{
    CTTipDrawable base("tip", nullptr, -1);
    base.SetFollowMouse(false);
    CMemoryChunkStream out;
    ASSERT_TRUE(base.Save(out));
    // The tooltip's own 24 bytes follow the 304 written ahead of them.
    ASSERT_EQ(out.Bytes().size(), 304u + 24u);
    EXPECT_EQ(std::vector<std::uint8_t>(out.Bytes().begin() + 304, out.Bytes().end()), WriteTooltipRecord(false));
    CTTipDrawable other("other", nullptr, -1);
    CMemoryChunkStream in(out.Bytes());
    ASSERT_TRUE(other.Load(in));
    EXPECT_FALSE(other.GetFollowMouse());
    // One byte short, so the cut falls within the tooltip's own part and the first 304 bytes are
    // still complete.
    CMemoryChunkStream cut(std::vector<std::uint8_t>(out.Bytes().begin(), out.Bytes().end() - 1));
    EXPECT_FALSE(other.Load(cut));
    EXPECT_TRUE(other.LoadProperties("anything.ini"));
}

TEST_F(TooltipTest, TheFactoryMakesTheSimpleTooltipAndTheDelayReachesTheWindowManager)
{
    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CTTipSimple", "tip", nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<CTTipSimple*>(made.get()), nullptr);
    EXPECT_TRUE(made->IsFactoryCreated());
    SetTooltipDelay(1234);
    EXPECT_EQ(g_pWindowManager->GetTooltipDelay(), 1234u);
}

// Names that fill their whole fields end there.
TEST_F(TooltipTest, NamesWithoutTerminatorEndAtTheirFields)
{
    std::vector<std::uint8_t> own = WriteTooltipSimpleRecord(STooltipSimpleRecord());
    // Leaves no zero byte from offset 324 to the end, so only the field length can stop a name.
    std::fill(own.begin() + 24 + 300, own.end(), 'A');
    std::vector<std::string> asked;
    m_manager->onRequest = [&](const char* name, unsigned, void*) { asked.push_back(name); };
    std::vector<std::uint8_t> bytes = Record(own);
    // A read past the record's end would pick up this letter, and one into a neighbouring name
    // would exceed 264 characters.
    bytes.push_back('Z');
    CMemoryChunkStream in(bytes);
    CTTipSimple tooltip("tip", nullptr, -1);
    EXPECT_FALSE(tooltip.Load(in));
    // The callback refers to the local list, so it is removed before the assertion below can leave
    // the test early.
    m_manager->onRequest = nullptr;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::string(264, 'A'));
}
} // namespace
