/*
 * Checks a tooltip that leaves its text to a child text box, from its making by the drawable
 * factory through styling and layout to placing. The fixture supplies the font, a template text
 * box read from a record, and tooltips made by class name. The tests take the box from the tooltip
 * and read its state after each call: the style copied from the template, the height that follows
 * from the text, and the offset that follows from the bounding rectangle.
 */
#include "k2d/Src/Messages.h"

#include "ExTooltipTextBoxEx.h"

#include "ControlRecords.h"
#include "Font.h"
#include "GameFonts.h"
#include "GameWidgetFixture.h"
#include "TextBoxEx.h"

#include <memory>

using namespace NK2dLib;

namespace
{
// The game's 12-pixel font as a block font: every character 6 pixels wide, 12 high.
constexpr std::int32_t kCharacter = 6;
constexpr std::int32_t kLine = 12;

class ExTooltipTest : public GameWidgetFixture
{
protected:
    void SetUp() override
    {
        GameWidgetFixture::SetUp();
        WriteGameFonts();
        m_font = AcquireGameFont(kGameFont12);
        ASSERT_NE(m_font.Get(), nullptr);
        // The recording renderer measures with the font's own character width, so "Havanna" takes
        // 7 x 6 = 42 pixels.
        m_renderer.measureAdvance = kCharacter;
    }
    void TearDown() override
    {
        // The member would otherwise hold the font until after the base fixture is torn down.
        m_font = CResourceRef();
        GameWidgetFixture::TearDown();
    }
    // The hidden template of a screen: left and top aligned in the font, 150 wide.
    std::unique_ptr<CTextBoxEx> Template()
    {
        STextBoxExRecord record;
        // The record carries only the font's name; loading finds the object m_font holds, which
        // the pointer comparison in the height test relies on.
        record.font = m_font.Get()->GetName();
        record.textColour = 0xFF202020u;
        record.backgroundColour = 0xFFF0E0C0u;
        record.horizontalAlignment = 0;
        record.verticalAlignment = 1;
        auto made = std::make_unique<CTextBoxEx>("KK_ToolTipLayout", nullptr, -1);
        CMemoryChunkStream in(Record(WriteTextBoxExRecord(record), 150, 40));
        EXPECT_TRUE(made->Load(in));
        return made;
    }
    // The cast gives null when the factory makes nothing or an object of another class.
    std::unique_ptr<CExTooltipTextBoxEx> ByName()
    {
        return std::unique_ptr<CExTooltipTextBoxEx>(dynamic_cast<CExTooltipTextBoxEx*>(
            g_pDrawableFactory->CreateDrawable("CExTooltip", "StormhelmExTooltip", nullptr)));
    }

    CResourceRef m_font;
};

TEST_F(ExTooltipTest, ATooltipMadeByNameHasItsBoxAtOnceAndALoadedOneAtFirstUse)
{
    std::unique_ptr<CExTooltipTextBoxEx> made = ByName();
    ASSERT_NE(made, nullptr);
    CTextBoxEx* box = made->GetTextBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetWindowName(), "CExTooltipTextBoxEx");
    EXPECT_EQ(box->GetParent(), made.get());
    EXPECT_TRUE(box->IsCreated());
    EXPECT_TRUE(made->IsFactoryCreated());
    EXPECT_EQ(made->GetBoundingRect().right, -2) << "unset";
    made.reset();
    EXPECT_EQ(g_pWindowManager->FindDrawable("CExTooltipTextBoxEx"), nullptr) << "the box went with the tooltip";

    CMemoryChunkStream in(ClassRecord("CExTooltip", 121, WriteTooltipRecord(false)));
    std::unique_ptr<CDrawable> loaded(g_pDrawableFactory->CreateFromFile(nullptr, in));
    auto* tooltip = dynamic_cast<CExTooltipTextBoxEx*>(loaded.get());
    ASSERT_NE(tooltip, nullptr);
    EXPECT_FALSE(tooltip->GetFollowMouse()) << "the tooltip's own record is read";
    EXPECT_EQ(tooltip->GetTextBox(), nullptr);
    // A loaded tooltip has no box until these two calls, so a caller asking for it earlier must
    // expect null.
    tooltip->SetText(u"Havanna");
    tooltip->UpdateLayout();
    ASSERT_NE(tooltip->GetTextBox(), nullptr);
    EXPECT_TRUE(tooltip->GetTextBox()->IsCreated());

    CMemoryChunkStream out;
    EXPECT_FALSE(tooltip->Save(out));
    EXPECT_TRUE(tooltip->LoadProperties("scripts/whatever.ini"));
    EXPECT_TRUE(Only(Draw(*tooltip), {"Blit", "DrawRect", "PrintW", "Color"}).empty()) << "it draws nothing itself";
}

// A line is the font's height, and every further line adds the height and an eighth of it (the rich-text
// layout's line advance, 12 + 1 here); the box takes the template's width and grows 5 pixels below the last line.
TEST_F(ExTooltipTest, TheBoxIsAsHighAsItsLinesAndFive)
{
    std::unique_ptr<CExTooltipTextBoxEx> tooltip = ByName();
    std::unique_ptr<CTextBoxEx> style = Template();
    tooltip->CopyTextBoxFrom(style.get());
    CTextBoxEx* box = tooltip->GetTextBox();
    EXPECT_EQ(box->GetFont(), m_font.Get());
    EXPECT_EQ(box->GetBackgroundColor(), 0xFFF0E0C0u);
    // Each line is far narrower than 150 pixels, so only the <n> marks break the text.
    const struct
    {
        const char16_t* text;
        std::int32_t lines;
    } cases[] = {{u"Havanna", 1}, {u"Havanna<n>Spanien", 2}, {u"Havanna<n>Spanien<n>1570", 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lines);
        tooltip->SetText(c.text);
        tooltip->UpdateLayout();
        EXPECT_EQ(box->GetText(), c.text);
        EXPECT_EQ(box->GetRect().Width(), 150);
        // One line gives 12 + 5 = 17, two give 12 + 13 + 5 = 30, three give 12 + 26 + 5 = 43; the
        // template's height of 40 plays no part.
        EXPECT_EQ(box->GetRect().Height(), kLine + (c.lines - 1) * (kLine + kLine / 8) + 5);
    }
}

TEST_F(ExTooltipTest, TheBoxSitsBelowTheTooltipAndInsideTheBoundingRectangle)
{
    std::unique_ptr<CExTooltipTextBoxEx> tooltip = ByName();
    CTextBoxEx* box = tooltip->GetTextBox();
    // A size set by hand keeps the sums below independent of text and font.
    box->SetSize(150, 60);
    // SetPosition alone moves the box, with no layout call; the result is the box's offset from
    // the tooltip.
    const auto place = [&](std::int32_t x, std::int32_t y)
    {
        tooltip->SetPosition(x, y);
        return std::to_string(box->GetPosition().x) + " " + std::to_string(box->GetPosition().y);
    };
    EXPECT_EQ(place(700, 560), "0 32") << "unset, the box stays below the tooltip";
    EXPECT_EQ(place(-20, 900), "0 32");

    CScreenRect screen;
    screen.right = 800;
    screen.bottom = 600;
    tooltip->SetBoundingRect(screen);
    EXPECT_EQ(place(700, 100), "-50 32") << "800 - 700 - 150";
    // The tooltip's y plus the box's height is what meets the bottom edge: 560 + 60 is 20 past
    // 600, and 32 - 20 = 12.
    EXPECT_EQ(place(100, 560), "0 12") << "32 + 600 - 560 - 60";
    EXPECT_EQ(place(650, 540), "0 32") << "exactly at the edges";
    EXPECT_EQ(place(700, 560), "-50 12");
    // A rectangle whose sides lie 1 apart counts as unset.
    CScreenRect narrow;
    // The height of 600 doesn't count: a width of 1 alone also stops the vertical shift, which
    // would give 12 here.
    narrow.left = 799;
    narrow.right = 800;
    narrow.bottom = 600;
    tooltip->SetBoundingRect(narrow);
    EXPECT_EQ(place(700, 560), "0 32");
}
} // namespace
