// The log book's message roll over the sample data's layout: cards built at the next drawing in the order added,
// their parts laid out from the templates, scrolling by slider and wheel, the cards shown only inside the window
// and clipped to it, sliding after a removal, the tabs and the symbols.

#include "ScreenTestKit.h"

#include "Button.h"
#include "LogbuchNachrichtenScreen.h"
#include "Nachricht.h"
#include "NachrichtContainer.h"
#include "NachrichtenListe.h"
#include "Slider.h"
#include "TextBox.h"
#include "WindowManager.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
namespace L = NSampleWorld::LogbookLayout;

// The result is cut to 95 characters and the terminator. The format for the answer buttons takes
// both numbers: "Nachrichten_Button_%d_%d" with 9 and 1 gives "Nachrichten_Button_9_1".
std::string Name(const char* format, int a, int b = 0)
{
    char name[96];
    std::snprintf(name, sizeof name, format, a, b);
    return name;
}

// A record with headline, town, date and trash can all switched on, so that a test only has to
// change the part it is about. The symbol keeps its default.
CNachrichtEintrag CardRecord(std::int32_t id, const std::u16string& body = u"A short body.", std::int32_t buttons = 0)
{
    CNachrichtEintrag record;
    record.id = id;
    record.headline = u"Headline";
    record.headlineShown = 1;
    record.town = u"Port Royal";
    record.townShown = 1;
    record.date = u"1 May 1630";
    record.dateShown = 1;
    record.trashShown = 1;
    record.body = body;
    record.buttonCount = buttons;
    // Every caption slot is filled whatever the button count is, so a test can vary the count
    // alone.
    for (std::int32_t i = 0; i < CNachrichtEintrag::MaxButtons; ++i)
        record.buttonCaptions[static_cast<std::size_t>(i)] = u"Answer";
    return record;
}

// A test calls Open first, adds records and then runs Frame, which turns the queued records into
// cards. The helpers below use the roll without checking it.
class LogbookRollTest : public ScreenTestKit
{
protected:
    void SetUp() override
    {
        ScreenTestKit::SetUp();
        // A fatal assertion in the kit's SetUp only returns from that function, so it is asked for
        // here before anything is built on the kit.
        if (HasFatalFailure())
            return;
        LoadTexts({{CLogbuchNachrichtenScreen::NothingUnreadText}, {CLogbuchNachrichtenScreen::NothingReadText}});
        // The list is one object shared by all tests, and the symbol test adds records to it. It
        // is emptied before and after each test so that none depends on what ran earlier.
        CNachrichtenListe::Get().Reset();
        MountScreens(NSampleWorld::LogbookScreens());
        // Measured text takes 6 pixels a character, so that a body wraps.
        m_renderer.measureAdvance = 6;
    }
    void TearDown() override
    {
        // The roll is null here when SetUp gave up early, when a test opened none, or when a test
        // has already closed and deleted its own.
        if (roll)
        {
            roll->Close();
            roll.reset();
        }
        CNachrichtenListe::Get().Reset();
        ScreenTestKit::TearDown();
    }

    // The assignment builds the new screen before it deletes an old one. A test that opens several
    // must therefore close and reset the roll in between, or two screens would hold controls of
    // the same names for a moment.
    CLogbuchNachrichtenScreen& Open()
    {
        roll = std::make_unique<CLogbuchNachrichtenScreen>(1);
        roll->Init(nullptr);
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void and
        // this one returns the screen.
        EXPECT_NE(roll->GetScreen(), nullptr);
        return *roll;
    }
    // Cards of that many lines of body each.
    void AddCards(std::int32_t first, std::int32_t count)
    {
        // The ids run on from the first, so AddCards(20, 1) adds card 20 only. The records stay
        // pending until the next Frame.
        for (std::int32_t id = first; id < first + count; ++id)
            roll->AddMessage(CardRecord(id));
    }
    // The search is by name and gives null for a name not found, which the tests use to show that
    // a part was not built. Part names end in the card's id, so ids must differ within a test.
    static CDrawable* Drawable(const std::string& name) { return g_pWindowManager->FindDrawable(name); }
    // The index counts built cards only. For a record still pending, at() throws instead of
    // reading past the end.
    const RollEntry& Card(std::size_t index) const { return roll->GetCards().at(index); }
    // A wheel turn as the window layer sends it, to whatever lies under the pointer.
    void Wheel(std::int16_t delta)
    {
        // A full notch is 120, and a negative delta scrolls down the list.
        CMouseMessage wheel(MSG_MOUSEWHEEL, 0, 100, 100, 0, 0, delta, 0);
        g_pApplication->SendMessage(roll->GetScreen(), wheel);
    }

    std::unique_ptr<CLogbuchNachrichtenScreen> roll;
};

TEST_F(LogbookRollTest, TheSampleLayoutHoldsEveryControl)
{
    // The check gets a function that makes the screen instead of a finished one, so the fixture's
    // own roll stays null here.
    ExpectCompleteLayout([] { return new CLogbuchNachrichtenScreen(1); });
}

TEST_F(LogbookRollTest, CardsAreBuiltAtTheNextDrawingInTheOrderAdded)
{
    Open();
    // The header's size comes from the size template in the layout. The roll keeps the two
    // numbers, as the template itself is gone once the screen is open.
    EXPECT_EQ(roll->GetHeaderWidth(), L::kRollHeader.width);
    EXPECT_EQ(roll->GetHeaderHeight(), L::kRollHeader.height);
    EXPECT_EQ(Drawable("S0000_Nachrichten_Ueberschrift_Size_Tmpl"), nullptr) << "the size template goes";
    roll->AddMessage(CardRecord(7));
    roll->AddMessage(CardRecord(3));
    // Adding only queues the record, yet the count and the ids already include it. Cards and
    // pending records together are the roll's messages.
    EXPECT_TRUE(roll->GetCards().empty()) << "only queued";
    EXPECT_EQ(roll->GetMessageCount(), 2);
    EXPECT_EQ(roll->GetMessageIdAt(0), 7);
    EXPECT_EQ(roll->GetMessageIdAt(1), 3);
    Frame();
    ASSERT_EQ(roll->GetCards().size(), 2u);
    EXPECT_TRUE(roll->GetPending().empty());
    EXPECT_EQ(Card(0).id, 7);
    EXPECT_EQ(Card(1).id, 3);
    // A card's position is kept in the list's own coordinates, where y is 0 at the top of the
    // first card. The drawable's y, checked further down, adds the slider's y to it.
    EXPECT_EQ(Card(0).position, CScreenPoint(L::kRollWindow.x, 0));
    EXPECT_EQ(Card(1).position, CScreenPoint(L::kRollWindow.x, Card(0).height)) << "directly below the first";
    EXPECT_EQ(Card(0).width, L::kRollHeader.width);
    CDrawable* card = Drawable("Nachrichten_Conti_3");
    ASSERT_NE(card, nullptr);
    // Both pointers are compared as CDrawable, so that the entry and the window manager are seen
    // to mean the same object.
    EXPECT_EQ(card, static_cast<CDrawable*>(Card(1).card));
    EXPECT_EQ(card->GetPosition(), CScreenPoint(L::kRollWindow.x, L::kRollSlider.y + Card(0).height));
    EXPECT_TRUE(card->IsVisible());

    // The parts: headline and date at their offsets from the base point (50, 0), the town at the headline's x
    // beside a trash can, the body under the header block, a separator 10 pixels below it.
    const CScreenPoint base(50, 0);
    CDrawable* headline = Drawable("Nachrichten_Ueberschrift_3");
    ASSERT_NE(headline, nullptr);
    // The card is the parent, so the positions of the parts are relative to the card's corner and
    // do not change when it scrolls.
    EXPECT_EQ(headline->GetParent(), static_cast<CObject*>(card));
    EXPECT_EQ(headline->GetPosition(), CScreenPoint(base.x, 4));
    EXPECT_EQ(Drawable("Nachrichten_Stadt_3")->GetPosition(), CScreenPoint(base.x, 28));
    EXPECT_EQ(Drawable("Nachrichten_Datum_3")->GetPosition(), CScreenPoint(base.x + 220, 28));
    // The trash can stands 30 pixels left of the base point, at x 20.
    EXPECT_EQ(Drawable("Nachrichten_Muell_3")->GetPosition(), CScreenPoint(base.x - 30, 4));
    CDrawable* body = Drawable("Nachrichten_Text_3");
    ASSERT_NE(body, nullptr);
    // The body starts 5 pixels above the lower edge of the header block, which is why 5 is taken
    // off again in the separator's place below.
    EXPECT_EQ(body->GetPosition(), CScreenPoint(base.x, L::kRollHeader.height - 5));
    // The height is read back and not written as a number, since it depends on how the text wraps
    // at the measured width.
    const std::int32_t bodyHeight = body->GetRect().Height();
    EXPECT_GT(bodyHeight, 5) << "the laid-out text and 5";
    CDrawable* separator = Drawable("Nachrichten_Trennbalken_3");
    ASSERT_NE(separator, nullptr);
    EXPECT_EQ(separator->GetPosition().y, L::kRollHeader.height - 5 + bodyHeight + 10);
    // The separator lies at header height plus body height plus 5, so 45 pixels remain from its
    // top to the card's end, however long the body is.
    EXPECT_EQ(Card(1).height, L::kRollHeader.height + bodyHeight + 50) << "no buttons, room for the separator";
    // The blank before the 3 belongs to the name, because the id is padded to two places. Without
    // it the search would give null in symbol mode as well and the check would prove nothing.
    EXPECT_EQ(Drawable("Nachrichten_Symbol_Tmpl_ 3"), nullptr) << "symbols only in symbol mode";
    const auto* town = dynamic_cast<CTextBox*>(Drawable("Nachrichten_Stadt_3"));
    ASSERT_NE(town, nullptr);
    EXPECT_EQ(town->GetText(), u"Port Royal");
}

TEST_F(LogbookRollTest, ALongerBodyMakesATallerCardAndAHiddenTrashCanLeavesTheTownInPlace)
{
    Open();
    CNachrichtEintrag plain = CardRecord(1);
    // The flags hide the trash can and the date but do not keep them from being built: both are
    // found further down and are merely invisible.
    plain.trashShown = 0;
    plain.dateShown = 0;
    roll->AddMessage(plain);
    std::u16string longBody;
    // Forty times eleven characters are 440, or 2,640 pixels at 6 a character, which takes more
    // lines than the short body of the first card.
    for (int i = 0; i < 40; ++i)
        longBody += u"many words ";
    roll->AddMessage(CardRecord(2, longBody));
    Frame();
    ASSERT_EQ(roll->GetCards().size(), 2u);
    EXPECT_GT(Card(1).height, Card(0).height);
    // With the trash can shown the town stands at x 50, the headline's x. Without it the
    // template's offset of 10 counts, which gives 60.
    EXPECT_EQ(Drawable("Nachrichten_Stadt_1")->GetPosition().x, 50 + 10) << "the town template's own x offset";
    EXPECT_FALSE(Drawable("Nachrichten_Muell_1")->IsVisible());
    EXPECT_FALSE(Drawable("Nachrichten_Datum_1")->IsVisible());
    EXPECT_TRUE(Drawable("Nachrichten_Datum_2")->IsVisible());
}

TEST_F(LogbookRollTest, AnswerButtonsAreSpreadOverTheHeaderWidthAndCutToThree)
{
    // The width the buttons leave free is divided by their number, and each button stands one such
    // step further right. 400 less three times 100 leaves 100, a step of 33, hence 33, 66 and 99.
    // A single button gets the whole 300. Three of 120 do not fit into 300, and the negative step
    // becomes 0. A count of 5 is cut to 3 before the division.
    const struct
    {
        std::int32_t headerWidth, buttonWidth, count;
        std::vector<std::int32_t> xs;
    } cases[] = {
        {300, 50, 3, {50, 100, 150}},
        {300, 120, 3, {0, 0, 0}},
        {400, 100, 5, {33, 66, 99}},
        {400, 100, 1, {300}},
    };
    for (const auto& c : cases)
    {
        // The layouts are fetched anew for each case, so the widths of the case before do not
        // carry over.
        std::vector<NSampleWorld::SScreenLayout> screens = NSampleWorld::LogbookScreens();
        for (SScreenDrawable& child : screens.front().root.children)
        {
            if (child.windowName == "S0000_Nachrichten_Ueberschrift_Size_Tmpl")
                child.width = c.headerWidth;
            // rfind with position 0 tests only the start of the name, so the width reaches each
            // button template whatever number follows.
            if (child.windowName.rfind("S0000_Nachrichten_Button_Tmpl_", 0) == 0)
                child.width = c.buttonWidth;
        }
        MountScreens(screens);
        Open();
        roll->AddMessage(CardRecord(9, u"Body", c.count));
        Frame();
        ASSERT_EQ(roll->GetCards().size(), 1u);
        for (int i = 0; i < 3; ++i)
        {
            CDrawable* button = Drawable(Name("Nachrichten_Button_%d_%d", 9, i));
            // A button must exist exactly for the positions listed, so the last case with its
            // single position also proves that buttons 1 and 2 are absent.
            ASSERT_EQ(button != nullptr, i < static_cast<int>(c.xs.size())) << c.count << " " << i;
            // The listed positions count from the base point, so its x of 50 comes off first.
            if (button)
                EXPECT_EQ(button->GetPosition().x - 50, c.xs[static_cast<std::size_t>(i)])
                    << c.headerWidth << " " << c.buttonWidth << " " << i;
        }
        EXPECT_EQ(Drawable(Name("Nachrichten_Button_%d_%d", 9, 3)), nullptr) << "never a fourth";
        // The next case uses card id 9 again. The old screen is closed and deleted and a frame
        // without elapsed time is run, so that a search by name cannot find a button of the
        // previous case.
        roll->Close();
        roll.reset();
        Frame(0);
    }
}

// Both signals carry the card's id, and the button signal adds the button's index counted from 0.
// The second button of card 4 therefore reports 4 and 1.
TEST_F(LogbookRollTest, TheButtonsAndTheTrashCanReportTheirCard)
{
    Open();
    roll->buttonClicked.connect(
        [this](std::int32_t id, std::int32_t button)
        { m_slots.calls.push_back("button " + std::to_string(id) + " " + std::to_string(button)); });
    roll->trashClicked.connect(m_slots.Slot1<std::int32_t>("trash"));
    roll->AddMessage(CardRecord(4, u"Body", 2));
    Frame();
    ClickOn(*Drawable("Nachrichten_Button_4_1"));
    ClickOn(*Drawable("Nachrichten_Muell_4"));
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"button 4 1", "trash 4"}));
}

TEST_F(LogbookRollTest, RemovingTheTopCardSlidesTheOthersUpAtTwoHundredPixelsASecond)
{
    Open();
    AddCards(1, 3);
    Frame();
    const std::int32_t height = Card(0).height;
    const CScreenPoint second = Card(1).position;
    // The card leaves the list at once, so index 0 now means the former second card. Only the
    // closing of the gap is spread over the following frames.
    roll->RemoveMessage(1, true);
    ASSERT_EQ(roll->GetCards().size(), 2u);
    EXPECT_EQ(Card(0).position, second) << "nothing moves before the next drawing";
    std::int32_t frames = 0;
    std::int32_t expected = second.y;
    // The limit of 1,000 frames ends the loop if the cards should stand still.
    while (Card(0).position.y > 0 && frames < 1000)
    {
        Frame(20);
        ++frames;
        // 200 pixels a second are 4 in 20 ms. The last step is shortened so that the card stops at
        // 0 and does not pass it.
        expected = std::max(0, expected - 4);
        ASSERT_EQ(Card(0).position.y, expected) << "20 ms of frame time, 4 pixels: frame " << frames;
        // The three cards have the same body and so the same height, which is why the second
        // card's first y is also the distance between neighbours.
        EXPECT_EQ(Card(1).position.y - Card(0).position.y, second.y) << "the cards keep their distance";
    }
    // This is the height divided by 4 and rounded up: 201 pixels would take 50 full steps and one
    // of a single pixel, 51 frames.
    EXPECT_EQ(frames, (height + 3) / 4);
    EXPECT_EQ(Drawable("Nachrichten_Conti_2")->GetPosition().y, L::kRollSlider.y);

    // Without the flag they jump at the next drawing.
    const std::int32_t gap = Card(0).height;
    roll->RemoveMessage(2, false);
    // One frame of 20 ms would move a sliding card by only 4 pixels, so reaching 0 within it shows
    // the jump.
    Frame(20);
    EXPECT_EQ(Card(0).position.y, 0);
    EXPECT_EQ(Card(0).id, 3);
    EXPECT_GT(gap, 0);
    EXPECT_FALSE(roll->HasMessage(2));
}

TEST_F(LogbookRollTest, AWheelNotchScrollsThirtyPixels)
{
    Open();
    AddCards(1, 12);
    Frame();
    CSlider& slider = *roll->GetSlider();
    // The list must be able to scroll further than the test does, otherwise the end of the slider
    // and not the notch would decide the offset.
    ASSERT_GT(slider.GetMaximum(), 60);
    const std::int32_t y = Card(0).card->GetPosition().y;
    // Half a notch moves nothing but is remembered: the second -60 completes -120 and the roll
    // moves by 30 pixels.
    Wheel(-60);
    EXPECT_EQ(roll->GetScrollOffset(), 0) << "half a notch";
    Wheel(-60);
    EXPECT_EQ(roll->GetScrollOffset(), 30);
    EXPECT_EQ(slider.GetValue(), 30);
    // No Frame has run since the wheel turned, so the cards are placed while the message is
    // handled and not at the next drawing.
    EXPECT_EQ(Card(0).card->GetPosition().y, y - 30) << "placed at once";
    Wheel(120);
    EXPECT_EQ(roll->GetScrollOffset(), 0);
    Wheel(120);
    EXPECT_EQ(roll->GetScrollOffset(), 0) << "not above the top";
}

TEST_F(LogbookRollTest, OnlyTheCardsInsideTheWindowAreShown)
{
    Open();
    AddCards(1, 12);
    Frame();
    // The expected rule, worked out apart from the roll. Both edges count as inside, so a card
    // whose bottom just touches the window's top is still shown.
    const auto inside = [&](const RollEntry& card)
    {
        const std::int32_t top = card.position.y - roll->GetScrollOffset();
        return top + card.height >= 0 && top <= L::kRollSlider.height;
    };
    for (std::int32_t offset : {0, 150, 400})
    {
        roll->GetSlider()->SetValue(offset, true);
        // The handler is called directly with the value just set, to make the roll follow the
        // slider as it does during a drag.
        roll->OnSliderChanging(offset);
        std::size_t shown = 0;
        for (const RollEntry& card : roll->GetCards())
        {
            EXPECT_EQ(card.card->IsVisible(), inside(card)) << offset << " card " << card.id;
            shown += card.card->IsVisible() ? 1 : 0;
        }
        // At least one card shown and at least one hidden at every offset, so the comparison above
        // has seen both outcomes.
        EXPECT_GT(shown, 0u);
        EXPECT_LT(shown, roll->GetCards().size()) << offset;
    }
}

TEST_F(LogbookRollTest, TheSliderReachesTheLastCardsBottom)
{
    Open();
    AddCards(1, 1);
    Frame();
    // A list shorter than the window gives 0 and not a negative maximum.
    EXPECT_EQ(roll->GetSlider()->GetMaximum(), 0) << "one card fits";
    AddCards(2, 11);
    Frame();
    const RollEntry& last = roll->GetCards().back();
    // At the largest value the last card's bottom meets the window's bottom. A list 1,000 pixels
    // high in a window of 300 would scroll up to 700.
    EXPECT_EQ(roll->GetSlider()->GetMaximum(), last.position.y + last.height - L::kRollSlider.height);
    // Clearing takes effect without a drawing: slider, count and viewport are checked with no
    // Frame in between.
    roll->ClearMessages();
    EXPECT_EQ(roll->GetSlider()->GetMinimum(), 0);
    EXPECT_EQ(roll->GetSlider()->GetMaximum(), 0);
    EXPECT_EQ(roll->GetMessageCount(), 0);
    EXPECT_TRUE(roll->GetViewport().items.empty());
}

TEST_F(LogbookRollTest, ACardsDrawingIsClippedToTheWindowAndTheRectangleBefore)
{
    Open();
    AddCards(1, 1);
    Frame();
    // A rectangle that nothing else uses, so it can be recognised when the card puts it back. The
    // recorded calls are cleared afterwards, as this call would otherwise be among them.
    m_renderer.SetClipRect(1, 2, 3, 4);
    m_renderer.calls.clear();
    Frame();
    const std::vector<std::string> clips = Only(m_renderer.calls, {"ClipMode", "ClipRect"});
    // The renderer's rectangle is given by its left, top, right and bottom edges, so width and
    // height are added to the corner.
    const std::string window = "ClipRect " + std::to_string(L::kRollWindow.x) + " " + std::to_string(L::kRollWindow.y) +
                               " " + std::to_string(L::kRollWindow.x + L::kRollWindow.width) + " " +
                               std::to_string(L::kRollWindow.y + L::kRollWindow.height);
    const auto on = std::find(clips.begin(), clips.end(), window);
    ASSERT_NE(on, clips.end());
    // The entry before the match is read next, which is only allowed if the match is not the first
    // one.
    ASSERT_NE(on, clips.begin());
    EXPECT_EQ(*(on - 1), "ClipMode 1");
    // The card's parts switch clipping on and off around their own drawing, inside the window's rectangle; the
    // card's end switches it off and puts the rectangle back.
    ASSERT_GE(clips.end() - on, 3);
    EXPECT_EQ(*(clips.end() - 2), "ClipMode 0");
    EXPECT_EQ(clips.back(), "ClipRect 1 2 3 4") << "the rectangle found is put back";
    // The one rectangle counted after the window's own is the restoring one.
    EXPECT_EQ(std::count_if(on + 1, clips.end(), [](const std::string& c) { return c.rfind("ClipRect", 0) == 0; }), 1)
        << "nothing else changes the rectangle";

    // A move takes the window along.
    roll->MoveTo(CScreenPoint(100, 50));
    // The expected rectangle is built from corner and size, while its right and bottom members
    // hold edges, as the checks against 800 and 600 below use them.
    EXPECT_EQ(roll->GetRollWindow(),
              CScreenRect(100 + L::kRollWindow.x, 50 + L::kRollWindow.y, L::kRollWindow.width, L::kRollWindow.height));
    roll->MoveTo(CScreenPoint(500, 400));
    EXPECT_EQ(roll->GetRollWindow().right, 800) << "clipped to the display";
    EXPECT_EQ(roll->GetRollWindow().bottom, 600);
}

TEST_F(LogbookRollTest, IdsCountTheCardsFirstThenThePendingRecords)
{
    Open();
    AddCards(10, 2);
    Frame();
    // No Frame follows, so card 20 stays pending beside the two built cards.
    AddCards(20, 1);
    // Indices 0 and 1 are the built cards. Index 2 is the first pending record, after taking off
    // the two cards. One below and one above the range give -1.
    const std::vector<std::pair<std::int32_t, std::int32_t>> cases = {{-1, -1}, {0, 10}, {1, 11}, {2, 20}, {3, -1}};
    for (const auto& [index, id] : cases)
        EXPECT_EQ(roll->GetMessageIdAt(index), id) << index;
    EXPECT_TRUE(roll->HasMessage(11));
    EXPECT_TRUE(roll->HasMessage(20));
    roll->RemoveMessage(20, true);
    EXPECT_FALSE(roll->HasMessage(20)) << "a pending record goes too";
    EXPECT_EQ(roll->GetMessageCount(), 2);
}

TEST_F(LogbookRollTest, TheModesShowTheirTabsAndSelectWithoutASignal)
{
    Open();
    roll->unreadTabSelected.connect(m_slots.Slot("unread"));
    roll->readTabSelected.connect(m_slots.Slot("read"));
    roll->tradeRoutesTabSelected.connect(m_slots.Slot("routes"));
    roll->piratesTabSelected.connect(m_slots.Slot("pirates"));
    const auto shown = [&]
    {
        std::string s;
        for (const char* name : {"S0000_Nachrichten_Btn_Ungelesen", "S0000_Nachrichten_Btn_Gelesen",
                                 "S0000_Nachrichten_Btn_Handelsrouten", "S0000_Nachrichten_Btn_Vendral"})
            s += roll->FindControl(name)->IsVisible() ? '1' : '0';
        return s;
    };
    const auto nothing = [&] { return roll->FindControl<CTextBox>("S0000_Nachrichten_Nothing_Text")->GetText(); };
    // Modes 0 and 1 show the first two tabs, mode 2 the last two. In mode 2 the tab argument
    // counts from the third tab, so 1 selects index 3. An unknown mode such as 7 becomes 0.
    const struct
    {
        std::int32_t mode, tab, modeAfter;
        const char* tabs;
        std::int32_t selected;
        std::u16string nothing;
    } cases[] = {
        {1, 5, 1, "1100", 0, u"6765"}, {0, 1, 0, "1100", 1, u"6764"}, {2, 1, 2, "0011", 3, u"6764"},
        {2, 0, 2, "0011", 2, u"6764"}, {7, 1, 0, "1100", 1, u"6764"},
    };
    for (const auto& c : cases)
    {
        roll->SetMode(c.mode, c.tab);
        EXPECT_EQ(roll->GetMode(), c.modeAfter) << c.mode;
        EXPECT_EQ(shown(), c.tabs) << c.mode;
        EXPECT_EQ(roll->GetTabs().GetSelected(), c.selected) << c.mode << " " << c.tab;
        EXPECT_EQ(nothing(), c.nothing) << c.mode;
    }
    // Selecting by SetMode must stay silent. Only the clicks below may signal.
    EXPECT_TRUE(m_slots.Take().empty());
    roll->SetMode(0, 0);
    ClickOn(*roll->FindControl("S0000_Nachrichten_Btn_Gelesen"));
    // The tab clicked next is visible in mode 2 only, so the mode has to change first.
    roll->SetMode(2, 0);
    ClickOn(*roll->FindControl("S0000_Nachrichten_Btn_Vendral"));
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"read", "pirates"}));
}

TEST_F(LogbookRollTest, TheSymbolComesFromTheNewsMessagesType)
{
    const struct
    {
        std::uint16_t type;
        std::uint8_t flag;
        const char* file;
    } cases[] = {
        {18, 0, "Log_Aufstieg"},         {305, 0, "Log_Aufstieg"},        {300, 0, "Log_Seuche"},
        {301, 0, "Log_Goldfund"},        {302, 0, "Log_Schiffe"},         {314, 0, "Log_Schiffe"},
        {304, 1, "Log_Krieg"},           {304, 0, "Log_Frieden"},         {304, 2, "Log_Frieden"},
        {306, 0, "Log_VendralVersenkt"}, {307, 0, "Log_Vendralsieg"},     {308, 0, "Log_Hungernot"},
        {309, 0, "Log_Annektion"},       {311, 0, "Log_Indianerangriff"}, {313, 0, "Log_Piratface"},
        {303, 0, "Log_Default"},         {310, 0, "Log_Default"},         {1, 0, "Log_Default"},
    };
    for (const auto& c : cases)
    {
        CNachricht message;
        message.type = c.type;
        message.senderKind = 0;
        // Only type 304 shows an effect of this parameter here: exactly 1 gives the war symbol,
        // while 0 and also 2 give the peace symbol.
        message.parameters[2] = c.flag;
        const std::uint16_t index = CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message);
        // Each case adds a further record, and the symbol is then looked up by the index returned
        // for it.
        ASSERT_NE(index, CNachrichtenListe::NoRecord);
        EXPECT_EQ(CLogbuchNachrichtenScreen::SymbolFile(index), std::string("scripts\\menu\\") + c.file + ".anim")
            << c.type << " " << int{c.flag};
    }
}

// An index past the pool used to read beyond it; it gives the default symbol.
TEST_F(LogbookRollTest, ASymbolIndexOutsideThePoolGivesTheDefaultSymbol)
{
    const std::uint32_t capacity = CNachrichtenListe::Get().GetCapacity();
    // The capacity itself is the first index outside the pool, as the valid ones end one below it.
    for (std::uint32_t index : {capacity, capacity + 1, 0xFFFFFFFFu})
        EXPECT_STREQ(CLogbuchNachrichtenScreen::SymbolFile(index), "scripts\\menu\\Log_Default.anim") << index;
    Open();
    // The mode is set before the record is drawn, since it decides which parts the card gets: a
    // symbol in place of the separator, and the headline 30 pixels further right.
    roll->SetSymbolMode(true);
    CNachrichtEintrag record = CardRecord(5);
    // The same out-of-range index now goes through a whole card, which still gets a visible
    // symbol.
    record.symbol = capacity + 7;
    roll->AddMessage(record);
    Frame();
    CDrawable* symbol = Drawable("Nachrichten_Symbol_Tmpl_ 5");
    ASSERT_NE(symbol, nullptr) << "\"%2i\" pads the id";
    EXPECT_TRUE(symbol->IsVisible());
    EXPECT_EQ(Drawable("Nachrichten_Trennbalken_5"), nullptr) << "no separator with symbols";
    EXPECT_EQ(Drawable("Nachrichten_Ueberschrift_5")->GetPosition().x, 80);
    EXPECT_EQ(Drawable("Nachrichten_Text_5")->GetRect().Width(), L::kRollHeader.width - 15);
}

TEST_F(LogbookRollTest, CloseTakesTheWheelFilterAlong)
{
    Open();
    AddCards(1, 2);
    Frame();
    roll->Close();
    EXPECT_EQ(roll->GetWheelFilter(), nullptr);
    EXPECT_EQ(roll->GetMessageCount(), 0);
    // A drawing after Close must manage without the roll's cards and its filter.
    Frame();
    // Deleted here so that TearDown finds no roll and does not close it a second time.
    roll.reset();
}
} // namespace
