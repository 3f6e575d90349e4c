// The rich-text layout, with every place worked out by hand from the fixture's font: 8 pixels a character (the
// space too), 16 high, a line advance of 18. A box of width W leaves W - 2 - pen x for the rest of a line, less
// the space that the blanks before the next word leave when it does not start the line.
#include "RichTextFixture.h"

#include "Font.h"

using namespace NK2dLib;

namespace
{
using CTextLayouterTest = RichTextFixture;

struct SLayoutCase
{
    const char* what;
    std::int32_t width;
    std::u16string text;
    std::vector<std::string> places;
};

TEST_F(CTextLayouterTest, TagsChangeTheStyleAndSpacesMakeNoPieces)
{
    std::unique_ptr<CTextBoxEx> box = MakeBox(200, 100);
    const std::vector<CTextPiece> pieces = Lay(*box, u"A <o:0xFFFF0000>red<o> word");
    EXPECT_EQ(Places(pieces), (std::vector<std::string>{"A 0 0 8 16 0", "red 16 0 40 16 0", "word 48 0 80 16 0"}));
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].textColour, kInk);
    EXPECT_EQ(pieces[1].textColour, kRed);
    EXPECT_EQ(pieces[2].textColour, kInk);
    EXPECT_EQ(pieces[0].name, "Box_TEXBOXEX_SUB0");
    EXPECT_EQ(pieces[1].name, "Box_TEXBOXEX_SUB1");
    EXPECT_EQ(pieces[2].name, "Box_TEXBOXEX_SUB2");
    for (const CTextPiece& piece : pieces)
    {
        EXPECT_FALSE(piece.IsGraphic());
        EXPECT_EQ(piece.font.Get(), box->GetFontRef().Get());
    }
    EXPECT_EQ(box->GetLayoutBottom(), 16);

    // The box's own alignment is the centre: the line of 80 moves to (200 - 80) / 2.
    STextBoxExRecord centred = Plain();
    centred.horizontalAlignment = 2;
    EXPECT_EQ(PlacesOf(200, 100, u"A <o:0xFFFF0000>red<o> word", centred),
              (std::vector<std::string>{"A 60 0 68 16 0", "red 76 0 100 16 0", "word 108 0 140 16 0"}));
}

TEST_F(CTextLayouterTest, WordsWrapAtTheWidthAndNumbersStayWhole)
{
    const SLayoutCase cases[] = {
        // 42 pixels are left after "aaaaaa" and its space: nine b's go whole to the next line, where they fit.
        {"word moves", 100, u"aaaaaa bbbbbbbbb c", {"aaaaaa 0 0 48 16 0", "bbbbbbbbb 0 18 72 34 1", "c 80 18 88 34 1"}},
        // The sixth b is the one that overflows, and the blank right behind it ends the word.
        {"last letter overflows",
         100,
         u"aaaaaa bbbbbb c",
         {"aaaaaa 0 0 48 16 0", "bbbbbb 0 18 48 34 1", "c 56 18 64 34 1"}},
        {"last word of the text", 100, u"aaaaaa bbbbbbbbb", {"aaaaaa 0 0 48 16 0", "bbbbbbbbb 0 18 72 34 1"}},
        // Sixteen b's (128) never fit: five fill the line to 96, eleven the next, and "c" goes on the third.
        {"longer than the box",
         100,
         u"aaaaaa bbbbbbbbbbbbbbbb c",
         {"aaaaaa 0 0 48 16 0", "bbbbb 56 0 96 16 0", "bbbbbbbbbbb 0 18 88 34 1", "c 0 36 8 52 2"}},
        {"number", 100, u"aaaaaa 12345678", {"aaaaaa 0 0 48 16 0", "12345678 0 18 64 34 1"}},
        {"fits", 100, u"aa bb cc", {"aa 0 0 16 16 0", "bb 24 0 40 16 0", "cc 48 0 64 16 0"}},
        // A run of blanks leaves one space and no piece, and none at the start of the text.
        {"blank runs", 100, u"  aa \t\n  bb  ", {"aa 0 0 16 16 0", "bb 24 0 40 16 0"}},
    };
    for (const SLayoutCase& c : cases)
        EXPECT_EQ(PlacesOf(c.width, 100, c.text), c.places) << c.what;
}

TEST_F(CTextLayouterTest, LineBreaksHyphensAndBrackets)
{
    const SLayoutCase cases[] = {
        {"break", 200, u"ab<n>cd", {"ab 0 0 16 16 0", "cd 0 18 16 34 1"}},
        {"two breaks leave an empty line", 200, u"ab<n><n>cd", {"ab 0 0 16 16 0", "cd 0 36 16 52 2"}},
        // A break with N pixels moves on by N - 16 after the line advance.
        {"break of 40", 200, u"ab<n:40>cd", {"ab 0 0 16 16 0", "cd 0 42 16 58 1"}},
        {"unreadable spacing counts 0", 200, u"ab<n:x>cd", {"ab 0 0 16 16 0", "cd 0 2 16 18 1"}},
        {"hyphen", 200, u"ab<->cd", {"ab 0 0 16 16 0", "- 16 0 24 16 0", "cd 0 18 16 34 1"}},
        {"brackets", 200, u"<al>x<ar>", {"< 0 0 8 16 0", "x 8 0 16 16 0", "> 16 0 24 16 0"}},
        {"letters in any case, others ignored",
         200,
         u"<AL>x<aq>y<Zz>",
         {"< 0 0 8 16 0", "x 8 0 16 16 0", "y 16 0 24 16 0"}},
        {"unknown tags", 200, u"a<q:1><>b", {"a 0 0 8 16 0", "b 8 0 16 16 0"}},
        // Without a later ">" the rest from the "<" on is text.
        {"open bracket", 200, u"a <b c", {"a 0 0 8 16 0", "<b 16 0 32 16 0", "c 40 0 48 16 0"}},
    };
    for (const SLayoutCase& c : cases)
        EXPECT_EQ(PlacesOf(c.width, 100, c.text), c.places) << c.what;

    std::unique_ptr<CTextBoxEx> box = MakeBox(200, 100);
    const std::vector<CTextPiece> pieces = Lay(*box, u"x<o:0xFF00FF00>y <z");
    EXPECT_EQ(Places(pieces), (std::vector<std::string>{"x 0 0 8 16 0", "y 8 0 16 16 0", "<z 24 0 40 16 0"}));
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].textColour, kInk);
    EXPECT_EQ(pieces[1].textColour, 0xFF00FF00u);
    EXPECT_EQ(pieces[2].textColour, 0xFF00FF00u) << "the last '<' opens no tag";
}

TEST_F(CTextLayouterTest, ShadowTagsAndTheirDefaults)
{
    STextBoxExRecord record = Plain();
    record.shadowType = 1;
    record.shadowSize = 1;
    record.shadowColour = 0xFF00FF00u;
    std::unique_ptr<CTextBoxEx> box = MakeBox(300, 100, record);
    // Types by exact name; without an argument the box's; a wrong-case name and an unknown second letter leave it.
    const std::vector<CTextPiece> pieces =
        Lay(*box, u"<wt:SHADOW_TL>a <wt>b <wt:shadow_br>c <wt:SHADOW_BR>d <wt:SHADOW_NONE>e <wx:SHADOW_TL>f "
                  u"<wc:0x80FF0000>g <wc:no>h <wc:0x1><wc>i");
    const std::int32_t types[] = {3, 1, 1, 2, 0, 0, 0, 0, 0};
    const std::uint32_t colours[] = {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u,
                                     0xFF00FF00u, 0x80FF0000u, 0xFF00FF00u, 0xFF00FF00u};
    ASSERT_EQ(pieces.size(), 9u);
    for (std::size_t k = 0; k < pieces.size(); ++k)
    {
        EXPECT_EQ(pieces[k].shadowType, types[k]) << k;
        EXPECT_EQ(pieces[k].shadowColour, colours[k]) << k;
    }

    // Sizes: shadows add S to both sides of the piece, outlines 2 x S; 0 and below add nothing.
    record.shadowType = 0;
    box = MakeBox(300, 100, record);
    const std::vector<CTextPiece> sized = Lay(*box, u"<wt:SHADOW_BR><ws:2>a <wt:SHADOW_OUTLINE>b <wt:SHADOW_TL>c "
                                                    u"<ws:0>d <wt:SHADOW_OUTLINE><ws:-3>e <ws>f");
    EXPECT_EQ(Places(sized), (std::vector<std::string>{"a 0 0 10 18 0", "b 18 0 30 20 0", "c 38 0 48 18 0",
                                                       "d 56 0 64 16 0", "e 72 0 80 16 0", "f 88 0 98 18 0"}));
    ASSERT_EQ(sized.size(), 6u);
    EXPECT_EQ(sized[4].shadowSize, -3);
    EXPECT_EQ(sized[5].shadowSize, 1) << "the box's size again";
}

TEST_F(CTextLayouterTest, AFixedLineAdvanceHoldsAcrossFontsUntilItIsLifted)
{
    // Line 2 is in the 24-high font: the font tag lifts the pen by 8 so that the line's bottom stays.
    EXPECT_EQ(PlacesOf(200, 200, u"a<z:30><n>b<n><f:big.font>c<n>d<z><n>e"),
              (std::vector<std::string>{"a 0 0 8 16 0", "b 0 30 8 46 1", "c 0 52 8 76 2", "d 0 82 8 106 3",
                                        "e 0 109 8 133 4"}));
    EXPECT_EQ(PlacesOf(200, 200, u"a<z:abc><n>b"), (std::vector<std::string>{"a 0 0 8 16 0", "b 0 18 8 34 1"}))
        << "an unreadable advance changes nothing";
}

TEST_F(CTextLayouterTest, AFontTagKeepsTheLineBottomAndAnUnknownFontKeepsTheFont)
{
    std::unique_ptr<CTextBoxEx> box = MakeBox(200, 100);
    std::vector<CTextPiece> pieces = Lay(*box, u"a <f:big.font>b");
    EXPECT_EQ(Places(pieces), (std::vector<std::string>{"a 0 0 8 16 0", "b 16 -8 24 16 0"}));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(SharedFont(pieces[1].font)->GetHeight(), 24);

    for (const char16_t* text : {u"a <f:nosuch.font>b", u"a <f>b", u"a <f: \t>b"})
    {
        pieces = Lay(*box, text);
        EXPECT_EQ(Places(pieces), (std::vector<std::string>{"a 0 0 8 16 0", "b 16 0 24 16 0"})) << Narrow(text);
        ASSERT_EQ(pieces.size(), 2u);
        EXPECT_EQ(pieces[1].font.Get(), box->GetFontRef().Get()) << Narrow(text);
    }
}

TEST_F(CTextLayouterTest, TabStops)
{
    m_renderer.measureAdvance = 10;
    const SLayoutCase cases[] = {
        // From 50 to 100, from 150 to 200, from 250 to the smallest stop one font height lower.
        {"stops",
         300,
         u"<ts:100><ts:200>aaaaa<t>bbbbb<t>ccccc<t>d",
         {"aaaaa 0 0 50 16 0", "bbbbb 100 0 150 16 0", "ccccc 200 0 250 16 0", "d 100 16 110 32 1"}},
        {"nearest, whatever the order", 300, u"<ts:200><ts:100>aa<t>bb", {"aa 0 0 20 16 0", "bb 100 0 120 16 0"}},
        {"all removed", 300, u"<ts:100><tr:-1>aa<t>bb", {"aa 0 0 20 16 0", "bb 20 0 40 16 0"}},
        {"one removed", 300, u"<ts:100><ts:200><tr:100>aa<t>bb", {"aa 0 0 20 16 0", "bb 200 0 220 16 0"}},
        {"refused beyond the box and below 0", 300, u"<ts:400><ts:-5>aa<t>bb", {"aa 0 0 20 16 0", "bb 20 0 40 16 0"}},
        {"any other second letter is a tab", 300, u"<ts:100>aa<tq>bb", {"aa 0 0 20 16 0", "bb 100 0 120 16 0"}},
    };
    for (const SLayoutCase& c : cases)
        EXPECT_EQ(PlacesOf(c.width, 100, c.text), c.places) << c.what;
}

TEST_F(CTextLayouterTest, TextFlowsAroundAGraphicWithText)
{
    std::unique_ptr<CTextBoxEx> box = MakeBox(200, 100);
    // Line 1's band (18 to 36) holds the graphic's bottom-right corner and its text would overlap: it skips
    // to 31. Line 2's band (36 to 54) holds neither corner.
    std::vector<CTextPiece> pieces = Lay(*box, u"<gs:textfluss_mittext><g:tall.screen>aaaa<n>bbbb<n>cccc<n>dddd");
    EXPECT_EQ(Places(pieces),
              (std::vector<std::string>{"tall.screen 0 0 30 30 0", "aaaa 30 0 62 16 0", "bbbb 31 18 63 34 1",
                                        "cccc 0 36 32 52 2", "dddd 0 54 32 70 3"}));
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_TRUE(pieces[0].IsGraphic());
    EXPECT_EQ(pieces[0].flowMode, CTextPiece::FLOW_WITH_TEXT);
    // The graphic took one number when it was made.
    EXPECT_EQ(pieces[0].name, "Box_TEXBOXEX_SUB1");
    EXPECT_EQ(pieces[1].name, "Box_TEXBOXEX_SUB2");
    EXPECT_EQ(box->GetLayoutBottom(), 70);

    // In the middle of a line it sits at the top, after the space; a later line that sees it without
    // overlapping it stays, and lines with such a graphic keep their places under any alignment.
    STextBoxExRecord centred = Plain();
    centred.horizontalAlignment = 2;
    const std::u16string middle = u"aaaa <gs:TEXTFLUSS_MITTEXT><g:tall.screen>bbbb<n>cc";
    EXPECT_EQ(PlacesOf(200, 100, middle), (std::vector<std::string>{"aaaa 0 0 32 16 0", "tall.screen 40 0 70 30 0",
                                                                    "bbbb 70 0 102 16 0", "cc 0 18 16 34 1"}));
    EXPECT_EQ(PlacesOf(200, 100, middle, centred),
              (std::vector<std::string>{"aaaa 0 0 32 16 0", "tall.screen 40 0 70 30 0", "bbbb 70 0 102 16 0",
                                        "cc 92 18 108 34 1"}));
}

// A segment that the placement itself broke onto the next line was placed there without looking at that line's
// graphics, and so over them, unless it was wider than the box.
TEST_F(CTextLayouterTest, ASegmentBrokenOntoTheNextLineStillSkipsTheGraphicThere)
{
    // Twenty b's (160) do not fit after "aaaa" and its space; on line 1 the graphic's corner is in the band.
    EXPECT_EQ(PlacesOf(200, 100, u"<gs:TEXTFLUSS_MITTEXT><g:tall.screen>aaaa bbbbbbbbbbbbbbbbbbbb"),
              (std::vector<std::string>{"tall.screen 0 0 30 30 0", "aaaa 30 0 62 16 0",
                                        "bbbbbbbbbbbbbbbbbbbb 31 18 191 34 1"}));
}

TEST_F(CTextLayouterTest, FlowModesPlaceTheGraphic)
{
    struct SFlowCase
    {
        const char16_t* mode;
        std::int32_t flow;
        std::string graphic;
        std::string after;
        bool background;
    };
    // The coin is 20 x 10; the text height is 16.
    const SFlowCase cases[] = {
        {u"TEXTFLUSS_NORMAL", 1, "coin.screen 0 0 20 10 0", "a 20 0 28 16 0", false},
        {u"TEXTFLUSS_MITTEXT", 2, "coin.screen 0 0 20 10 0", "a 21 0 29 16 0", false},
        {u"TEXTFLUSS_KEINEHOEHE", 3, "coin.screen 0 3 20 13 0", "a 20 0 28 16 0", false},
        {u"TEXTFLUSS_HINTERGRUND:50,5", 4, "coin.screen 0 5 20 50 0", "a 20 0 28 16 0", true},
        {u"TEXTFLUSS_HINTERGRUND", 4, "coin.screen 0 0 20 0 0", "a 20 0 28 16 0", true},
        {u"textfluss_hintergrund:50,x", 4, "coin.screen 0 0 20 0 0", "a 20 0 28 16 0", true},
        {u"TEXTFLUSS_BASELINE", 5, "coin.screen 0 6 20 16 0", "a 20 0 28 16 0", false},
        {u"Textfluss_Baseline", 5, "coin.screen 0 6 20 16 0", "a 20 0 28 16 0", false},
        {u"SOMETHING", 2, "coin.screen 0 0 20 10 0", "a 21 0 29 16 0", false},
    };
    for (const SFlowCase& c : cases)
    {
        std::unique_ptr<CTextBoxEx> box = MakeBox(200, 100);
        const std::vector<CTextPiece> pieces = Lay(*box, u"<gs:" + std::u16string(c.mode) + u"><g:coin.screen>a");
        const std::string what = Narrow(c.mode);
        EXPECT_EQ(Places(pieces), (std::vector<std::string>{c.graphic, c.after})) << what;
        ASSERT_EQ(pieces.size(), 2u) << what;
        EXPECT_EQ(pieces[0].flowMode, c.flow) << what;
        EXPECT_EQ(pieces[0].IsBackground(), c.background) << what;
        // Graphics without height and behind the text do not count for the bottom.
        EXPECT_EQ(box->GetLayoutBottom(), 16) << what;
    }

    // A normal graphic taller than the line advance makes it its height and an eighth: 40 + 5.
    EXPECT_EQ(
        PlacesOf(200, 100, u"a <gs:TEXTFLUSS_NORMAL><g:high.screen> b<n>c"),
        (std::vector<std::string>{"a 0 0 8 16 0", "high.screen 16 0 36 40 0", "b 44 0 52 16 0", "c 0 45 8 61 1"}));
}

TEST_F(CTextLayouterTest, LineAlignments)
{
    STextBoxExRecord centred = Plain();
    centred.horizontalAlignment = 2;
    STextBoxExRecord shifted = centred;
    shifted.originX = 10;
    struct SAlignCase
    {
        const char* what;
        STextBoxExRecord record;
        std::u16string text;
        std::vector<std::string> places;
    };
    const SAlignCase cases[] = {
        {"centre", centred, u"aaa bb", {"aaa 76 0 100 16 0", "bb 108 0 124 16 0"}},
        {"centre from an origin", shifted, u"aaa bb", {"aaa 76 0 100 16 0", "bb 108 0 124 16 0"}},
        {"right", Plain(), u"<r>aaa bb", {"aaa 152 0 176 16 0", "bb 184 0 200 16 0"}},
        {"right keeps the gaps", Plain(), u"<ts:100><r>aa<t>bb", {"aa 84 0 100 16 0", "bb 184 0 200 16 0"}},
        // Gap (201 - 48) / 2 = 76.5 from the right: c ends at 200, b at trunc(192 - 76.5), a starts at 0.
        {"block", Plain(), u"<b>aaa bb c", {"aaa 0 0 24 16 0", "bb 99 0 115 16 0", "c 192 0 200 16 0"}},
        // A gap of 153 / 5 = 30.6: the positions run on in fractions, a piece does not lose a pixel at each step.
        {"block with a fractional gap",
         Plain(),
         u"<b>a b c d e f",
         {"a 0 0 8 16 0", "b 37 0 45 16 0", "c 76 0 84 16 0", "d 114 0 122 16 0", "e 153 0 161 16 0",
          "f 192 0 200 16 0"}},
        {"block, two lines",
         Plain(),
         u"<b>aaa bb c<n>dd ee",
         {"aaa 0 0 24 16 0", "bb 99 0 115 16 0", "c 192 0 200 16 0", "dd 0 18 16 34 1", "ee 184 18 200 34 1"}},
        // Line 1 runs around the graphic of line 0 ("ddd" skips it to 131, the space left out): 0 to 99 without the
        // line's last piece, from the left with a gap of 44 / 2; 131 to 200 with it, from the right with a gap
        // of 30 / 2, and its first piece at 131.
        {"block around a graphic",
         Plain(),
         u"<ts:100><t><gs:textfluss_mittext><g:tall.screen><n><b>aaa bb cc ddd e f",
         {"tall.screen 100 0 130 30 0", "aaa 0 18 24 34 1", "bb 46 18 62 34 1", "cc 84 18 100 34 1",
          "ddd 131 18 155 34 1", "e 169 18 177 34 1", "f 192 18 200 34 1"}},
    };
    for (const SAlignCase& c : cases)
        EXPECT_EQ(PlacesOf(200, 100, c.text, c.record), c.places) << c.what;

    // A line of mixed alignments keeps its places; the vertical offset (100 - 16) / 2 still applies.
    STextBoxExRecord middle = Plain();
    middle.verticalAlignment = 0;
    EXPECT_EQ(PlacesOf(200, 100, u"<c>aaa <r>bbb", middle),
              (std::vector<std::string>{"aaa 0 42 24 58 0", "bbb 32 42 56 58 0"}));
}

TEST_F(CTextLayouterTest, VerticalAlignment)
{
    struct SVerticalCase
    {
        std::int32_t alignment;
        std::int32_t height;
        std::u16string text;
        std::vector<std::string> places;
        std::int32_t bottom;
    };
    const SVerticalCase cases[] = {
        {1, 100, u"a", {"a 0 0 8 16 0"}, 16},
        {0, 100, u"a", {"a 0 42 8 58 0"}, 58},
        {2, 100, u"a", {"a 0 85 8 101 0"}, 101},
        // Taller than the box: no offset either way.
        {2, 20, u"a<n>b<n>c", {"a 0 0 8 16 0", "b 0 18 8 34 1", "c 0 36 8 52 2"}, 52},
        {0, 20, u"a<n>b<n>c", {"a 0 0 8 16 0", "b 0 18 8 34 1", "c 0 36 8 52 2"}, 52},
    };
    for (const SVerticalCase& c : cases)
    {
        STextBoxExRecord record = Plain();
        record.verticalAlignment = c.alignment;
        std::unique_ptr<CTextBoxEx> box = MakeBox(200, c.height, record);
        EXPECT_EQ(Places(Lay(*box, c.text)), c.places) << c.alignment << " " << c.height;
        EXPECT_EQ(box->GetLayoutBottom(), c.bottom) << c.alignment << " " << c.height;
    }
}

TEST_F(CTextLayouterTest, AGraphicThatYieldsNothingAddsNoWidthAndNoPiece)
{
    // Missing, cut short (its load throws), without a name, and a tag whose second character is not ':'.
    const struct
    {
        const char16_t* text;
        const char* second;
    } cases[] = {
        {u"a <g:missing.screen>b", "b 16 0 24 16 0"},
        {u"a <g:cut.screen>b", "b 16 0 24 16 0"},
        {u"a <g:>b", "b 16 0 24 16 0"},
        {u"a <gx:coin.screen>b", "b 16 0 24 16 0"},
        {u"a<g:cut.screen>b", "b 8 0 16 16 0"},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<CTextBoxEx> box = MakeBox(200, 100);
        const std::vector<CTextPiece> pieces = Lay(*box, c.text);
        EXPECT_EQ(Places(pieces), (std::vector<std::string>{"a 0 0 8 16 0", c.second})) << Narrow(c.text);
        ASSERT_EQ(pieces.size(), 2u);
        EXPECT_EQ(pieces[1].name, "Box_TEXBOXEX_SUB1") << Narrow(c.text);
    }
}

// A line advance of 0 brought the pen back under the graphic after every push: the placement never ended.
TEST_F(CTextLayouterTest, AZeroLineAdvanceBesideAGraphicStillEnds)
{
    // The 26 digits (208) are wider than the box: pushed to 31 by the graphic, they break the line, which
    // leaves the pen where the pass began, and are placed there.
    EXPECT_EQ(PlacesOf(200, 100, u"<gs:TEXTFLUSS_MITTEXT><g:tall.screen><z:0><n>12345678901234567890123456"),
              (std::vector<std::string>{"tall.screen 0 0 30 30 0", "12345678901234567890123456 0 0 208 16 3"}));
}

TEST_F(CTextLayouterTest, ABoxWithoutAFontLaysOutToNothing)
{
    STextBoxExRecord record = Plain();
    record.font = "-none-";
    std::unique_ptr<CTextBoxEx> box = MakeBox(200, 100, record);
    EXPECT_TRUE(Lay(*box, u"some text").empty());
    EXPECT_EQ(box->GetLayoutBottom(), 0);
}
} // namespace
