/*
 * Checks CTextBox, the plain text box with one font, an effect and four borders. Its properties
 * come from a section of an ini file, from a binary record in several versions, or from setters,
 * and the cases compare what each route sets with what it leaves alone. Drawing is checked through
 * the recorded calls: background, border strips, effect copies and then the text. Justified text
 * has a stored word layout that a draw fills in and that certain changes make invalid, so the
 * cases draw first and then look at words, widths and gap.
 */
#include "TextBox.h"
#include "ControlFixture.h"
#include "Font.h"

#include <memory>

using namespace NK2dLib;

namespace
{
// A font that loads under any name, to stand under a name no file can have.
class CAnyNameFont : public CFont
{
public:
    // Reads no file, so the font holds no metrics from one. That is enough where the test compares
    // the pointer and draws no text.
    bool Load(const char*, std::uint32_t) override { return true; }
};

class TextBoxTest : public ControlFixture
{
protected:
    // 100 x 30 with borders top 1, right 2, bottom 3, left 4.
    static void Frame(CTextBox& box)
    {
        box.SetSize(100, 30);
        box.SetBorderWidth(CTextBox::BORDER_TOP, 1);
        box.SetBorderWidth(CTextBox::BORDER_RIGHT, 2);
        box.SetBorderWidth(CTextBox::BORDER_BOTTOM, 3);
        box.SetBorderWidth(CTextBox::BORDER_LEFT, 4);
    }
};

TEST_F(TextBoxTest, PropertySections)
{
    // The sections mix stray blanks, a tab, a negative size, other letter cases and empty values,
    // so that parsing and the fallback values are tested together.
    WriteFile("scripts/boxes.ini", "[TEXTBOX1]\nSize=60 -30\nPos=5 6\nSpecial= shadow \nHAlign=left\nVAlign=bottom\n"
                                   "TextColor0=0xFF00FF00\nTextColor2=0x80000000\nBorderCol4=0x11223344\n"
                                   "[TEXTBOX2]\nSpecial=Shadow\nHAlign=Right\nVAlign=top\n"
                                   "[TEXTBOX3]\nSize=\nPos=\nSpecial=outline\nHAlign= right\t\nVAlign=middle\n");
    struct SCase
    {
        std::int32_t id;
        CScreenRect rect;
        CScreenPoint position;
        std::int32_t kind;
        std::int32_t size;
        std::int32_t horizontal;
        std::int32_t vertical;
        std::uint32_t text;
        std::uint32_t effect;
        std::uint32_t background;
    };
    // In the first case the height -30 comes out as 30, the word "shadow" is found despite its
    // blanks, and BorderCol4 supplies the background colour. In the second there is no Size key,
    // which gives the default 100 by 25; the empty Size of the third keeps the 40 by 10 set
    // before.
    const SCase cases[] = {
        {1, CScreenRect(0, 0, 60, 30), CScreenPoint(5, 6), 2, 1, 0, 2, 0xFF00FF00u, 0x80000000u, 0x11223344u},
        // Words compare with their case; a section without colours gives white text on black.
        {2, CScreenRect(0, 0, 100, 25), CScreenPoint(0, 0), 0, 0, 2, 1, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u},
        // Empty values leave the size and position.
        {3, CScreenRect(0, 0, 40, 10), CScreenPoint(7, 7), 1, 1, 1, 0, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u},
    };
    for (const SCase& c : cases)
    {
        CTextBox box("t", nullptr, c.id);
        // Values that differ from the defaults, so that a property reset by the load can be told
        // from one it left alone.
        box.SetSize(40, 10);
        box.SetPosition(7, 7);
        box.SetEffectKind(3);
        box.SetEffectSize(9);
        ASSERT_TRUE(box.LoadProperties("scripts/boxes.ini")) << c.id;
        EXPECT_EQ(box.GetRect(), c.rect) << c.id;
        EXPECT_EQ(box.GetPosition(), c.position) << c.id;
        EXPECT_EQ(box.GetEffectKind(), c.kind) << c.id;
        EXPECT_EQ(box.GetEffectSize(), c.size) << c.id;
        EXPECT_EQ(box.GetHorizontalAlignment(), c.horizontal) << c.id;
        EXPECT_EQ(box.GetVerticalAlignment(), c.vertical) << c.id;
        EXPECT_EQ(box.GetTextColor(), c.text) << c.id;
        EXPECT_EQ(box.GetEffectColor(), c.effect) << c.id;
        EXPECT_EQ(box.GetBackgroundColor(), c.background) << c.id;
        EXPECT_EQ(box.GetFont(), nullptr) << c.id;
    }

    // No file: the reset, with black text.
    CTextBox reset("r", nullptr, 1);
    reset.SetSize(10, 10);
    reset.SetPosition(3, 3);
    reset.SetTextColor(0xFFFFFFFFu);
    reset.SetHorizontalAlignment(0);
    reset.SetVerticalAlignment(2);
    reset.SetText(u"kept");
    // An empty file name counts as success. Size, position, colours and alignments go back to
    // their defaults, while the text is kept. The text colour becomes black here, not the white of
    // a section without colours.
    ASSERT_TRUE(reset.LoadProperties(""));
    EXPECT_EQ(reset.GetRect(), CScreenRect(0, 0, 100, 25));
    EXPECT_EQ(reset.GetPosition(), CScreenPoint(0, 0));
    EXPECT_EQ(reset.GetTextColor(), 0xFF000000u);
    EXPECT_EQ(reset.GetHorizontalAlignment(), 2);
    EXPECT_EQ(reset.GetVerticalAlignment(), 0);
    EXPECT_EQ(reset.GetBorderColor(0), 0xFF002046u);
    EXPECT_EQ(reset.GetText(), u"kept");

    std::unique_ptr<CDrawable> made(CTextBox::CreateWithProperties("m", nullptr, 1, "scripts/boxes.ini"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsFactoryCreated());
}

TEST_F(TextBoxTest, TheFontListLiesBesideThePropertyFile)
{
    // Font=3 in the box's section leads to the section [Font3] of the list in the same folder.
    WriteFile("scripts/menu/box.ini", "[TEXTBOX1]\nFont=3\n");
    WriteFile("scripts/menu/fonts.ini", "[Font3]\nFont=fonts\\small.vyr\nFntFile=fonts\\small.fnt\n");
    WriteFile("box.ini", "[TEXTBOX1]\nFont=3\n[TEXTBOX2]\nFont=-1\n");
    CTextBox box("t", nullptr, 1);
    ASSERT_TRUE(box.LoadProperties("scripts\\menu\\box.ini"));
    // The folder is taken from the path as written, backslashes included, and "/fonts.ini" is
    // added to it, which explains the mixed separators.
    EXPECT_EQ(m_names.GetFontBaseName(), "scripts\\menu/fonts.ini");
    ASSERT_NE(box.GetFont(), nullptr);
    CFont* font = box.GetFont();
    EXPECT_EQ(font->GetAscent(), 12);

    // Without a folder the list is "/fonts.ini", which holds no font: the font stays.
    m_names.SetFontBaseName("other.ini");
    ASSERT_TRUE(box.LoadProperties("box.ini"));
    EXPECT_EQ(m_names.GetFontBaseName(), "/fonts.ini");
    EXPECT_EQ(box.GetFont(), font);
    // -1 asks for no font at all.
    CTextBox other("o", nullptr, 2);
    m_names.SetFontBaseName("other.ini");
    ASSERT_TRUE(other.LoadProperties("box.ini"));
    // With -1 the list name is not touched either, so the lookup is skipped before it starts.
    EXPECT_EQ(m_names.GetFontBaseName(), "other.ini");
}

// A list naming a ".fnt" that is not there leaves the box without that font; the rest of its section loads.
TEST_F(TextBoxTest, AFontWhoseMetricFileIsMissingIsLeftOut)
{
    WriteFile("scripts/menu/box.ini", "[TEXTBOX1]\nFont=7\nTextColor0=0xFF123456\n");
    WriteFile("scripts/menu/fonts.ini", "[Font7]\nFont=fonts\\small.vyr\nFntFile=fonts\\gone.fnt\n");
    CTextBox box("t", nullptr, 1);
    bool loaded = false;
    // The result is stored from inside the macro so that one call shows both things: that nothing
    // is thrown and that the load reports success.
    EXPECT_NO_THROW(loaded = box.LoadProperties("scripts/menu/box.ini"));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(box.GetFont(), nullptr);
    EXPECT_EQ(box.GetTextColor(), 0xFF123456u);
}

TEST_F(TextBoxTest, RecordsOfEveryVersion)
{
    LoadTexts("texts", {{7, u"seven"}});
    struct SCase
    {
        std::uint32_t version;
        std::int32_t stringId;
        std::int32_t effectSize;
        const char* font;
        std::u16string text;
        std::int32_t size;
        std::int32_t rightBorder;
        std::uint32_t rightColour;
        bool font_held;
    };
    // Version 1 carries neither a string id nor borders: the text stays, the right width becomes
    // 0, and the border colour is the one set before the load. Later versions replace both. An
    // effect size of -5 keeps the earlier 9, while 0 is a real value and is taken.
    const SCase cases[] = {
        {1, 7, 3, "small.font", u"before", 3, 0, 0xFF0000FFu, true},   // no id, no borders: widths 0
        {2, 7, -5, "-none-", u"seven", 9, 5, 0xFFAABBCCu, false},      // -5 keeps the size
        {13, -1, 4, "small.font", u"before", 4, 5, 0xFFAABBCCu, true}, // no id keeps the text
        {13, 7, 0, "-none-", u"seven", 0, 5, 0xFFAABBCCu, false},
    };
    for (const SCase& c : cases)
    {
        STextBoxRecord record;
        record.font = c.font;
        record.stringId = c.stringId;
        record.textOffsetX = 2;
        record.textOffsetY = -3;
        record.textColour = 0xFF010203u;
        record.effectColour = 0xFF040506u;
        record.backgroundColour = 0x80070809u;
        record.effectKind = 1;
        record.effectSize = c.effectSize;
        record.horizontalAlignment = 3;
        record.verticalAlignment = 1;
        record.borderColours = {0xFF111111u, 0xFFAABBCCu, 0xFF333333u, 0xFF444444u};
        record.borderWidths = {1, 5, 3, 4};
        // The version goes to both writers, since the common record and the box's own part have to
        // agree on it.
        CMemoryChunkStream in(Record(WriteTextBoxRecord(record, c.version), c.version), c.version);
        CTextBox box("t", nullptr, -1);
        box.SetText(u"before");
        box.SetEffectSize(9);
        box.SetBorderColor(CTextBox::BORDER_RIGHT, 0xFF0000FFu);
        box.SetBorderWidth(CTextBox::BORDER_RIGHT, 6);
        // Lays the words out before the load, so that the last check in the loop shows that
        // loading drops an existing layout.
        box.LayoutJustified();
        ASSERT_TRUE(box.Load(in)) << c.version;
        // A version read with the wrong length would leave bytes behind or run short, so the
        // stream must be used up exactly.
        EXPECT_EQ(in.Remaining(), 0u) << c.version;
        EXPECT_EQ(box.GetText(), c.text) << c.version;
        EXPECT_EQ(box.GetEffectSize(), c.size) << c.version;
        EXPECT_EQ(box.GetBorderWidth(CTextBox::BORDER_RIGHT), c.rightBorder) << c.version;
        EXPECT_EQ(box.GetBorderColor(CTextBox::BORDER_RIGHT), c.rightColour) << c.version;
        EXPECT_EQ(box.GetFont() != nullptr, c.font_held) << c.version;
        EXPECT_EQ(box.GetTextOffset(), CScreenPoint(2, -3)) << c.version;
        EXPECT_EQ(box.GetTextColor(), 0xFF010203u) << c.version;
        EXPECT_EQ(box.GetEffectColor(), 0xFF040506u) << c.version;
        EXPECT_EQ(box.GetBackgroundColor(), 0x80070809u) << c.version;
        EXPECT_EQ(box.GetEffectKind(), 1) << c.version;
        EXPECT_EQ(box.GetHorizontalAlignment(), 3) << c.version;
        EXPECT_EQ(box.GetVerticalAlignment(), 1) << c.version;
        EXPECT_FALSE(box.IsLayoutValid()) << c.version;
    }
}

TEST_F(TextBoxTest, ASavedTextBoxReloadsWithoutFontAndKeepsItsText)
{
    CTextBox box("t", nullptr, -1);
    box.SetFont(Font());
    box.SetText(u"first");
    box.SetTextOffset(CScreenPoint(1, 2));
    box.SetTextColor(3);
    box.SetEffectColor(4);
    box.SetBackgroundColor(5);
    box.SetEffectKind(2);
    box.SetEffectSize(6);
    box.SetHorizontalAlignment(1);
    box.SetVerticalAlignment(3);
    for (int i = 0; i < 4; ++i)
    {
        box.SetBorderColor(i, 0xFF000010u + static_cast<std::uint32_t>(i));
        box.SetBorderWidth(i, 10 + i);
    }
    CMemoryChunkStream out;
    ASSERT_TRUE(box.Save(out));
    // Font and string id are left at the record's own defaults: the saved record carries neither,
    // although the box has a font and a text.
    STextBoxRecord expected;
    expected.textOffsetX = 1;
    expected.textOffsetY = 2;
    expected.textColour = 3;
    expected.effectColour = 4;
    expected.backgroundColour = 5;
    expected.effectKind = 2;
    expected.effectSize = 6;
    expected.horizontalAlignment = 1;
    expected.verticalAlignment = 3;
    expected.borderColours = {0xFF000010u, 0xFF000011u, 0xFF000012u, 0xFF000013u};
    expected.borderWidths = {10, 11, 12, 13};
    // 304 bytes of common record and 600 of the box's own.
    ASSERT_EQ(out.Bytes().size(), 304u + 600u);
    EXPECT_EQ(std::vector<std::uint8_t>(out.Bytes().begin() + 304, out.Bytes().end()),
              WriteTextBoxRecord(expected, 13));

    CMemoryChunkStream in(out.Bytes());
    CTextBox reloaded("r", nullptr, -1);
    // The saved record holds no text, so the text the second box has before loading must still be
    // there afterwards.
    reloaded.SetText(u"second");
    ASSERT_TRUE(reloaded.Load(in));
    EXPECT_EQ(reloaded.GetFont(), nullptr);
    EXPECT_EQ(reloaded.GetText(), u"second");
    EXPECT_EQ(reloaded.GetBorderWidth(CTextBox::BORDER_LEFT), 13);
    EXPECT_EQ(reloaded.GetVerticalAlignment(), 3);
    CMemoryChunkStream failing;
    failing.failWrites = true;
    EXPECT_FALSE(box.Save(failing));
}

TEST_F(TextBoxTest, TextPositionsForEveryAlignmentAndEffect)
{
    // 100 x 30, borders 1 2 3 4 (top, right, bottom, left), effect size 2, text 30 wide, top 12, bottom -4.
    struct SCase
    {
        std::int32_t horizontal;
        std::int32_t vertical;
        std::int32_t kind;
        std::int32_t x;
        std::int32_t y;
    };
    // Left gives x = 4, the left border, and right gives 100 - 2 - 30 = 68. Top gives y = 1 + 12 =
    // 13 and bottom 30 - 3 - 4 = 23. An outline of size 2 moves the text inwards by 2, to 6, 66,
    // 15 and 21. Kind 2 leaves the left and top positions as they are.
    const SCase cases[] = {
        {0, 0, 0, 4, 19},  {0, 0, 1, 6, 19},  {0, 0, 2, 4, 19},  {1, 0, 0, 68, 19},
        {1, 0, 1, 66, 19}, {1, 0, 3, 66, 19}, {2, 0, 0, 38, 19}, {2, 0, 1, 38, 19},
        {2, 1, 0, 38, 13}, {2, 1, 1, 38, 15}, {2, 1, 2, 38, 13}, {2, 2, 0, 38, 23},
        {2, 2, 1, 38, 21}, {2, 2, 3, 38, 21}, {2, 3, 0, 38, 22}, {2, 3, 1, 38, 22},
    };
    // Fixes the measured width at 30 whatever the text, so the positions do not depend on glyphs.
    MeasureAs(30);
    for (const SCase& c : cases)
    {
        CTextBox box("t", nullptr, -1);
        Frame(box);
        box.SetFont(Font());
        box.SetText(u"Hi");
        box.SetTextColor(0xFF0000AAu);
        box.SetEffectKind(c.kind);
        box.SetEffectSize(2);
        box.SetHorizontalAlignment(c.horizontal);
        box.SetVerticalAlignment(c.vertical);
        const std::vector<std::string> runs = TextRuns(Draw(box, 10, 20));
        ASSERT_FALSE(runs.empty());
        // The text itself is drawn after its effect copies, so the last run is the one to compare.
        // The box is drawn at 10, 20, which is added to the table's position.
        EXPECT_EQ(runs.back(), std::to_string(10 + c.x) + " " + std::to_string(20 + c.y) + " FF0000AA")
            << c.horizontal << " " << c.vertical << " " << c.kind;
        // Kind 1 draws eight copies around the text, which makes nine runs; kinds 2 and 3 draw one
        // copy, which makes two.
        EXPECT_EQ(runs.size(), c.kind == 0 ? 1u : c.kind == 1 ? 9u : 2u);
    }

    // The offset moves the text; the effect copies lie around it.
    CTextBox box("t", nullptr, -1);
    box.SetSize(100, 30);
    box.SetFont(Font());
    box.SetText(u"Hi");
    box.SetEffectColor(0xFF00EE00u);
    box.SetTextOffset(CScreenPoint(1, -1));
    box.SetEffectKind(1);
    box.SetEffectSize(2);
    // Centre: x = (100 - 30) / 2 + 1 = 36, y = (30 + 12) / 2 - 1 = 20.
    EXPECT_EQ(TextRuns(Draw(box)), (std::vector<std::string>{"34 18 FF00EE00", "36 18 FF00EE00", "38 18 FF00EE00",
                                                             "34 20 FF00EE00", "38 20 FF00EE00", "34 22 FF00EE00",
                                                             "36 22 FF00EE00", "38 22 FF00EE00", "36 20 FF000000"}));
    // Kind 2 puts its copy 2 to the right and below, from 36, 20 to 38, 22. Kind 3, further down,
    // puts it the same distance to the left and above, at 34, 18.
    box.SetEffectKind(2);
    EXPECT_EQ(TextRuns(Draw(box)), (std::vector<std::string>{"38 22 FF00EE00", "36 20 FF000000"}));
    box.SetEffectKind(3);
    EXPECT_EQ(TextRuns(Draw(box)), (std::vector<std::string>{"34 18 FF00EE00", "36 20 FF000000"}));

    // A centred text wider than the box starts half its overflow to the left of it.
    MeasureAs(130);
    box.SetEffectKind(0);
    box.SetTextOffset(CScreenPoint(0, 0));
    EXPECT_EQ(TextRuns(Draw(box)), (std::vector<std::string>{"-15 21 FF000000"}));
}

TEST_F(TextBoxTest, JustifiedWordsFillTheWidth)
{
    // Each word measures 10 here, blanks included, so " b" is as wide as "a".
    MeasureAs(10);
    CTextBox box("t", nullptr, -1);
    box.SetSize(100, 30);
    box.SetFont(Font());
    box.SetHorizontalAlignment(CTextBox::ALIGN_JUSTIFIED);
    // Two one-letter words and two blanks: three slots, the second word keeps one blank and ends flush right.
    box.SetText(u"a  b");
    // The words take 20 of the 100 pixels. The other 80 are shared by the two blanks, which gives
    // the gap of 40, and the second word starts at 100 - 10 = 90.
    EXPECT_EQ(TextRuns(Draw(box)), (std::vector<std::string>{"0 21 FF000000", "90 21 FF000000"}));
    EXPECT_EQ(box.GetWords(), (std::vector<std::u16string>{u"a", u" b"}));
    EXPECT_EQ(box.GetWordWidths(), (std::vector<std::int32_t>{10, 10}));
    EXPECT_FLOAT_EQ(box.GetGap(), 40.0f);

    // Four words in 101 pixels: a gap of 61 / 3, drawn whole, the last word flush right.
    box.SetSize(101, 30);
    box.SetText(u"a b c d");
    // 101 - 4 * 10 leaves 61 for three gaps. Drawn with the whole part, 20, the words start at 0,
    // 30 and 60; the last one is set from the right edge, at 101 - 10 = 91 and not 90.
    EXPECT_EQ(TextRuns(Draw(box)),
              (std::vector<std::string>{"0 21 FF000000", "30 21 FF000000", "60 21 FF000000", "91 21 FF000000"}));
    EXPECT_NEAR(box.GetGap(), 61.0f / 3.0f, 1e-4);
    EXPECT_NEAR(box.GetGapFraction(), 61.0f / 3.0f - 20.0f, 1e-4);

    // One word ends flush right; words wider than the box leave no gap.
    box.SetText(u"word");
    EXPECT_EQ(TextRuns(Draw(box)), (std::vector<std::string>{"91 21 FF000000"}));
    // Two words of 60 need 120 pixels and the box has 101, so the gap stops at 0 instead of going
    // negative.
    MeasureAs(60);
    box.SetText(u"x y");
    Draw(box);
    EXPECT_FLOAT_EQ(box.GetGap(), 0.0f);
}

TEST_F(TextBoxTest, WhichChangesLayTheJustifiedWordsOutAgain)
{
    MeasureAs(10);
    struct SCase
    {
        const char* change;
        // A plain function pointer, so the lambdas may not capture; the font is passed in as an
        // argument for that reason.
        void (*apply)(CTextBox&, const CResourceRef&);
        bool invalidates;
    };
    // Changes to the text, its measure or the room for it drop the layout. Colours and the
    // vertical alignment do not affect how words spread across the width, so they keep it. Setting
    // the same font again counts as a change too.
    const SCase cases[] = {
        {"text", [](CTextBox& b, const CResourceRef&) { b.SetText(u"c d"); }, true},
        {"font", [](CTextBox& b, const CResourceRef& f) { b.SetFont(f); }, true},
        {"effect kind", [](CTextBox& b, const CResourceRef&) { b.SetEffectKind(1); }, true},
        {"effect size", [](CTextBox& b, const CResourceRef&) { b.SetEffectSize(2); }, true},
        {"border width", [](CTextBox& b, const CResourceRef&) { b.SetBorderWidth(3, 2); }, true},
        {"offset", [](CTextBox& b, const CResourceRef&) { b.SetTextOffset(CScreenPoint(1, 0)); }, true},
        {"horizontal alignment", [](CTextBox& b, const CResourceRef&) { b.SetHorizontalAlignment(3); }, true},
        {"size", [](CTextBox& b, const CResourceRef&) { b.SetSize(90, 30); }, true},
        {"text colour", [](CTextBox& b, const CResourceRef&) { b.SetTextColor(1); }, false},
        {"effect colour", [](CTextBox& b, const CResourceRef&) { b.SetEffectColor(1); }, false},
        {"background colour", [](CTextBox& b, const CResourceRef&) { b.SetBackgroundColor(1); }, false},
        {"border colour", [](CTextBox& b, const CResourceRef&) { b.SetBorderColor(0, 1); }, false},
        {"vertical alignment", [](CTextBox& b, const CResourceRef&) { b.SetVerticalAlignment(2); }, false},
    };
    const CResourceRef font = Font();
    for (const SCase& c : cases)
    {
        CTextBox box("t", nullptr, -1);
        box.SetSize(100, 30);
        box.SetFont(font);
        box.SetText(u"a b");
        box.SetHorizontalAlignment(CTextBox::ALIGN_JUSTIFIED);
        // The layout is made by drawing. Without this step it would be invalid from the start, and
        // the cases expecting a change would prove nothing.
        Draw(box);
        ASSERT_TRUE(box.IsLayoutValid()) << c.change;
        c.apply(box, font);
        EXPECT_EQ(!box.IsLayoutValid(), c.invalidates) << c.change;
    }
}

TEST_F(TextBoxTest, BackgroundAndBorderStrips)
{
    CTextBox box("t", nullptr, -1);
    Frame(box);
    box.SetBackgroundColor(0x80FFFFFFu);
    box.SetBorderColor(CTextBox::BORDER_TOP, 0xFF000001u);
    box.SetBorderColor(CTextBox::BORDER_RIGHT, 0xFF000002u);
    box.SetBorderColor(CTextBox::BORDER_BOTTOM, 0xFF000003u);
    box.SetBorderColor(CTextBox::BORDER_LEFT, 0xFF000004u);
    // Top, right, left, bottom; without a font nothing more.
    EXPECT_EQ(
        Only(Draw(box, 10, 20), {"Color", "DrawRect", "PrintW"}),
        (std::vector<std::string>{"Color 80FFFFFF", "DrawRect 10 20 100 30", "Color FF000001", "DrawRect 10 20 100 1",
                                  "Color FF000002", "DrawRect 108 20 2 30", "Color FF000004", "DrawRect 10 20 4 30",
                                  "Color FF000003", "DrawRect 10 47 100 3"}));
    // A strip of width 0 and a background of alpha 0 draw nothing, whatever their colours.
    box.SetBorderWidth(CTextBox::BORDER_RIGHT, 0);
    box.SetBorderWidth(CTextBox::BORDER_BOTTOM, 0);
    box.SetBackgroundColor(0x00FFFFFFu);
    EXPECT_EQ(Only(Draw(box, 10, 20), {"DrawRect"}),
              (std::vector<std::string>{"DrawRect 10 20 100 1", "DrawRect 10 20 4 30"}));
}

// A name that fills its whole field ends there instead of running into the text-id name behind it.
TEST_F(TextBoxTest, AFontNameWithoutTerminatorEndsAtItsField)
{
    // 256 characters are exactly the length of the font name field, so no room is left for a
    // terminator.
    const std::string name(256, 'F');
    // Registered under the long name, the font can be found if the box reads exactly the 256
    // characters of the field; one more or fewer would ask for another name.
    CFont* standIn = static_cast<CFont*>(m_registry->Acquire(new CAnyNameFont, name.c_str(), 0));
    ASSERT_NE(standIn, nullptr);
    std::vector<std::uint8_t> own = WriteTextBoxRecord(STextBoxRecord(), 13);
    // The name field follows the 4-byte size word, so it covers bytes 4 to 259.
    std::fill(own.begin() + 4, own.begin() + 260, 'F');
    CMemoryChunkStream in(Record(own));
    {
        // The box lives in a scope of its own, so it is gone before the test gives up its own
        // reference to the font below.
        CTextBox box("t", nullptr, -1);
        ASSERT_TRUE(box.Load(in));
        EXPECT_EQ(box.GetFont(), standIn);
    }
    // The font is deleted once the registry counts no more holders; deleting it earlier would
    // leave a holder with a dangling pointer.
    if (m_registry->Release(standIn) == 0)
        delete standIn;
}

TEST_F(TextBoxTest, ACopyTakesTheLayoutWithIt)
{
    MeasureAs(10);
    CTextBox box("t", nullptr, -1);
    box.SetSize(100, 30);
    box.SetFont(Font());
    box.SetText(u"a b");
    box.SetHorizontalAlignment(CTextBox::ALIGN_JUSTIFIED);
    box.SetEffectSize(-5);
    // Makes the layout that the copy is expected to bring along.
    Draw(box);
    std::unique_ptr<CDrawable> clone(g_pDrawableFactory->CloneDrawable("CTextBox", "copy", nullptr, &box));
    ASSERT_NE(clone, nullptr);
    auto& copy = static_cast<CTextBox&>(*clone);
    // The copy has not been drawn, so a valid layout here can only have come from the source.
    EXPECT_TRUE(copy.IsLayoutValid());
    EXPECT_EQ(copy.GetWords(), box.GetWords());
    EXPECT_EQ(copy.GetFont(), box.GetFont());
    EXPECT_EQ(copy.GetText(), u"a b");
    // A negative effect size does not travel.
    EXPECT_EQ(copy.GetEffectSize(), 0);
}
} // namespace
