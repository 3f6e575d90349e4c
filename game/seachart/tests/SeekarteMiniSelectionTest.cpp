// The mini selection: the row under a screen point below a parent, clicks that start and end on one row, the
// over-target flag, the empty list, and what a row draws where.
#include "k2d/Src/Messages.h"

#include "SeekarteMiniSelection.h"

#include "ChartFixture.h"
#include "WindowManager.h"

#include <utility>

using namespace NK2dLib;
using namespace NChartPictures;

namespace
{
constexpr std::uint32_t kLeftButton = CWindowManager::kLeftButton;
constexpr std::uint32_t kRightButton = CWindowManager::kRightButton;

// Holds a list at 10, 20 inside a parent at 100, 50, so the list's screen origin is 110, 70. The
// mouse points in the tests are screen points and are to be read from there.
class SeekarteMiniSelectionTest : public ChartFixture
{
protected:
    void SetUp() override
    {
        ChartFixture::SetUp();
        m_parent.SetPosition(100, 50);
        m_list = std::make_unique<CSeekarteMiniSelection>("Mini_Sel_Seekarte", &m_parent, -1);
        m_list->SetPosition(10, 20);
        m_list->rowClicked.connect([this](std::uint32_t button, std::uint16_t id)
                                   { m_clicks.emplace_back(button, id); });
    }
    // The list goes before the base fixture is taken down, and before its parent, which is a
    // member and lives until the fixture itself is destroyed.
    void TearDown() override
    {
        m_list.reset();
        ChartFixture::TearDown();
    }
    // Replaces the rows with copies of the given ones, each with an owner of its own. A row lists
    // its caption, flag, convoy id and ship type. Resize has to follow, as rows pushed straight
    // into the vector do not change the list's height.
    void Fill(std::initializer_list<CSeekarteMiniSelection::SRow> rows)
    {
        m_list->Clear();
        for (const CSeekarteMiniSelection::SRow& row : rows)
            m_list->GetRows().push_back(std::make_unique<CSeekarteMiniSelection::SRow>(row));
        m_list->Resize();
    }
    // The last argument sets the message's over-target flag; passing false imitates a message that
    // reaches the list while the mouse is over something else.
    void Mouse(std::uint32_t type, std::uint32_t buttons, std::int16_t x, std::int16_t y, bool over = true)
    {
        CMouseMessage message(type, buttons, x, y, 0, 0, 0, over ? 1 : 0);
        m_list->HandleMessage(message);
    }
    // A full click: press and release at one point, both carrying the over-target flag.
    void Click(std::uint32_t button, std::int16_t x, std::int16_t y)
    {
        Mouse(MSG_BUTTONDOWN, button, x, y);
        Mouse(MSG_BUTTONUP, button, x, y);
    }

    CDrawable m_parent{"Seekarte", nullptr, -1};
    std::unique_ptr<CSeekarteMiniSelection> m_list;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> m_clicks;
};

using Clicks = std::vector<std::pair<std::uint32_t, std::uint16_t>>;
} // namespace

TEST_F(SeekarteMiniSelectionTest, TheRowUnderAPointIsMeasuredFromTheScreenOrigin)
{
    Fill({{u"A", 0, 11, 1}, {u"B", 1, 12, 2}, {u"C", 2, 13, 3}});
    // The width is fixed and each row is 16 high, so three rows make 48.
    EXPECT_EQ(m_list->GetRect().Width(), 160);
    EXPECT_EQ(m_list->GetRect().Height(), 48);
    // Taken from the origin 110, 70, the point 269, 117 is 159, 47, the last pixel of row 2, while
    // 270 and 118 fall just outside and give -1. Between rows, y 85 is 15 down and still row 0, y
    // 86 is 16 down and row 1.
    const struct
    {
        std::int32_t x, y, row;
    } cases[] = {{110, 70, 0}, {269, 117, 2}, {270, 70, -1}, {110, 118, -1}, {200, 86, 1}, {200, 85, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(m_list->RowAt(c.x, c.y), c.row) << c.x << ", " << c.y;
}

TEST_F(SeekarteMiniSelectionTest, AClickReportsItsRowsConvoyOnlyWhenItStartsAndEndsThere)
{
    Fill({{u"A", 0, 11, 1}, {u"B", 1, 12, 2}, {u"C", 2, 13, 3}});
    // y 90 is 20 below the origin, hence row 1; y 106 is 36 below, hence row 2.
    Mouse(MSG_BUTTONDOWN, kLeftButton, 110, 90);
    EXPECT_EQ(m_list->GetPressedRow(), 1);
    Mouse(MSG_BUTTONUP, kLeftButton, 110, 106);
    EXPECT_EQ(m_clicks, Clicks{}) << "pressed on row 1, released on row 2";
    Click(kLeftButton, 110, 90);
    Click(kRightButton, 150, 110);
    // The signal carries 0 for the left button and 1 for the right, not the button masks of the
    // messages, and the row's convoy id, not its index: y 110 is row 2, whose id is 13.
    EXPECT_EQ(m_clicks, (Clicks{{0, 12}, {1, 13}}));
    m_clicks.clear();
    Mouse(MSG_BUTTONDOWN, kLeftButton, 110, 70);
    // The height still matches row 0, but x 270 is one past the column, so the release finds no
    // row and the press is dropped.
    Mouse(MSG_BUTTONUP, kLeftButton, 270, 70);
    EXPECT_EQ(m_clicks, Clicks{}) << "released right of the column";
}

TEST_F(SeekarteMiniSelectionTest, MessagesWithoutTheOverTargetFlagChangeNothing)
{
    Fill({{u"A", 0, 11, 1}, {u"B", 1, 12, 2}});
    Mouse(MSG_BUTTONDOWN, kLeftButton, 110, 70);
    // Aimed at row 1 on purpose: if the flag were ignored, the pressed row would change from 0 to
    // 1.
    Mouse(MSG_BUTTONDOWN, kLeftButton, 110, 90, false);
    EXPECT_EQ(m_list->GetPressedRow(), 0);
    // This release would complete a click on row 0, so the empty list of clicks shows that the
    // flag is checked on release too.
    Mouse(MSG_BUTTONUP, kLeftButton, 110, 70, false);
    EXPECT_EQ(m_clicks, Clicks{});
    Mouse(MSG_MOUSEMOVE, 0, 110, 90, false);
    EXPECT_EQ(m_list->GetHoverRow(), -1);
    Mouse(MSG_MOUSEMOVE, 0, 110, 90);
    EXPECT_EQ(m_list->GetHoverRow(), 1);
    // Both moves point at row 0, so a hover row of 1 afterwards can only be the one kept from
    // before the button was held.
    Mouse(MSG_MOUSEMOVE, kLeftButton, 110, 70);
    Mouse(MSG_MOUSEMOVE, kRightButton, 110, 70);
    EXPECT_EQ(m_list->GetHoverRow(), 1) << "a held button keeps the hover row";
}

TEST_F(SeekarteMiniSelectionTest, AnEmptyListHasNoHeightAndReportsNothing)
{
    Fill({{u"A", 0, 11, 1}});
    // Leaves a press pending on row 0, to show that Clear forgets it. Otherwise the release below
    // could report a row that no longer exists.
    Mouse(MSG_BUTTONDOWN, kLeftButton, 110, 70);
    m_list->Clear();
    EXPECT_EQ(m_list->GetRect().Width(), 160);
    EXPECT_EQ(m_list->GetRect().Height(), 0);
    EXPECT_EQ(m_list->GetPressedRow(), -1);
    EXPECT_EQ(m_list->GetHoverRow(), -1);
    Mouse(MSG_BUTTONUP, kLeftButton, 110, 70);
    // A whole click at the place of the former row finds nothing, because the list is now 0 high.
    Click(kLeftButton, 110, 70);
    EXPECT_EQ(m_clicks, Clicks{});
}

TEST_F(SeekarteMiniSelectionTest, ARowDrawsItsEdgesFlagIconAndCaptionInPlace)
{
    // The first row has a flag and a ship type; the second has flag 7 and type 0, for which no
    // picture is drawn.
    Fill({{u"Kogge", 2, 11, 3}, {u"Leer", 7, 12, 0}});
    const std::string black = "Color FF000000", grey = "Color FF808080";
    // The four edges of a row 16 high, in drawing order: top, left, right, bottom. The first two
    // are drawn in black and the last two in grey, which is why the expected calls take them in
    // pairs.
    const auto edges = [](int y)
    {
        return std::vector<std::string>{
            "DrawRect 0 " + std::to_string(y) + " 160 1", "DrawRect 0 " + std::to_string(y) + " 1 16",
            "DrawRect 159 " + std::to_string(y) + " 1 16", "DrawRect 0 " + std::to_string(y + 15) + " 160 1"};
    };
    // Keeps the calls that begin with one of these words. The hover colour is among them, so a
    // hover frame drawn without a hovering mouse would show up as an extra call.
    std::vector<std::string> drawn = Only(Draw(*m_list), {"Mode", "Color FF000000", "Color FF808080", "Color 5A",
                                                          "Color FFFAF399", "DrawRect", "BlitRect", "Pen", "PrintW"});
    // The caption's measurement: the pen moved, a print into bounds, the pen put back.
    for (std::size_t i = 1; i + 1 < drawn.size();)
        if (drawn[i].rfind("PrintW", 0) == 0 && drawn[i].ends_with(" 1 0 1 0"))
            drawn.erase(drawn.begin() + static_cast<std::ptrdiff_t>(i - 1),
                        drawn.begin() + static_cast<std::ptrdiff_t>(i + 2));
        else
            ++i;
    const std::vector<std::string> top = edges(0), second = edges(16);
    const std::int32_t flag = kFlagWidth, icon = kShipIconWidth, h = static_cast<std::int32_t>(kGlyphHeight);
    // One background covers both rows, then each row follows with edges, pictures and caption.
    // Pictures start 1 in from the row's corner and the icon follows the flag, so the first
    // caption begins at flag + icon + 1. Without pictures the second begins at 0, with its pen 16
    // lower.
    const std::vector<std::string> expected = {"Mode 6",
                                               "Color 5A000000",
                                               "DrawRect 0 0 160 32",
                                               black,
                                               top[0],
                                               top[1],
                                               grey,
                                               top[2],
                                               top[3],
                                               Picture("Seekarte_Schiff_Flagge_Holland.vyr", 1, 1),
                                               Picture("Seekarte_Schiff_03_Icn.vyr", flag + 1, 1),
                                               "Mode 7",
                                               "Pen " + std::to_string(flag + icon + 1) + " " + std::to_string(h),
                                               "PrintW \"Kogge\" 1 1 0 0",
                                               black,
                                               second[0],
                                               second[1],
                                               grey,
                                               second[2],
                                               second[3],
                                               "Mode 7",
                                               "Pen 0 " + std::to_string(16 + h),
                                               "PrintW \"Leer\" 1 1 0 0"};
    EXPECT_EQ(drawn, expected);
}

TEST_F(SeekarteMiniSelectionTest, TheHoverRowIsFramedAgainWhileTheMouseIsInside)
{
    Fill({{u"A", 7, 11, 0}, {u"B", 7, 12, 0}});
    // Sets the hover row to 1 without an enter message, so the first count shows that a hover row
    // alone does not bring the frame.
    Mouse(MSG_MOUSEMOVE, 0, 110, 90);
    const auto hoverFrames = [this] { return Only(Draw(*m_list), {"Color FFFAF399"}).size(); };
    EXPECT_EQ(hoverFrames(), 0u) << "the mouse has not entered";
    CMessage enter(MSG_MOUSEENTER);
    m_list->HandleMessage(enter);
    EXPECT_TRUE(m_list->IsMouseInside());
    const std::vector<std::string> drawn =
        Only(Draw(*m_list), {"Color FFFAF399", "DrawRect 0 16", "DrawRect 159 16", "DrawRect 0 31"});
    // The filter lets through the edges of row 1 alone, which starts at 16 and ends at 31. Its
    // ordinary four come first, then the same four again in the hover colour, set once for top and
    // left and once more for right and bottom. Drawn the other way round, the ordinary edges would
    // cover the frame.
    const std::vector<std::string> expected = {"DrawRect 0 16 160 1", "DrawRect 0 16 1 16", "DrawRect 159 16 1 16",
                                               "DrawRect 0 31 160 1", "Color FFFAF399",     "DrawRect 0 16 160 1",
                                               "DrawRect 0 16 1 16",  "Color FFFAF399",     "DrawRect 159 16 1 16",
                                               "DrawRect 0 31 160 1"};
    EXPECT_EQ(drawn, expected);
    CMessage leave(MSG_MOUSELEAVE);
    m_list->HandleMessage(leave);
    EXPECT_EQ(hoverFrames(), 0u);
}

TEST_F(SeekarteMiniSelectionTest, ItFindsItsPicturesAndFontAndTheFactoryMakesIt)
{
    for (std::int32_t flag = 0; flag < CSeekarteMiniSelection::kFlags; ++flag)
        EXPECT_TRUE(m_list->GetFlag(flag).IsSet()) << flag;
    // Ship types count from 1, unlike the flags, since type 0 stands for a row without an icon.
    for (std::int32_t type = 1; type <= CSeekarteMiniSelection::kShipTypes; ++type)
        EXPECT_TRUE(m_list->GetShipType(type).IsSet()) << type;
    // Comparing the left edge with that of the named picture ties index 4 to the blue flag; the
    // loop above would pass even with the flags in another order.
    EXPECT_EQ(m_list->GetFlag(4).Rect().left, m_markers.Left(InFolder("Seekarte_Schiff_Flagge_Blau.vyr")));
    EXPECT_NE(m_list->GetFont(), nullptr);
    std::unique_ptr<CDrawable> made(
        g_pDrawableFactory->CreateDrawable("CSeekarteMiniSelection", "Mini_Sel_Seekarte", nullptr));
    ASSERT_NE(dynamic_cast<CSeekarteMiniSelection*>(made.get()), nullptr);
    EXPECT_EQ(made->GetClassName(), "CSeekarteMiniSelection");
}
