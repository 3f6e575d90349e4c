// The town marker: its layouts, its two buttons under every sequence of mouse messages, its part tests and
// tooltips, what it draws and in which colours, the values outside its tables, and its row of the factory.
#include "k2d/Src/Messages.h"

#include "SeekarteStadt.h"

#include "ChartFixture.h"
#include "Font.h"
#include "TTipDrawable.h"
#include "TownMarkerLayout.h"

#include <functional>

using namespace NK2dLib;
using namespace NChartPictures;

namespace
{
// The marker's display position in the tests.
constexpr std::int32_t kAtX = 100;
// Mouse messages carry display coordinates, while hit tests and the points below are relative to
// the marker. Only the helper for mouse messages adds this position.
constexpr std::int32_t kAtY = 50;

// Points relative to the marker in layout 0: the picture at (41, 30) 60 x 40, the square button at (0, 85)
// 24 x 20, the icons 26 x 20 at x 27, 52 and 78 on y 85.
const CScreenPoint kOnPicture(71, 50);
const CScreenPoint kOnButton(10, 95);
// This point is inside the marker's 130 x 120 area but outside its parts: the picture ends at x
// 101 and starts at y 30.
const CScreenPoint kAway(125, 10);

class SeekarteStadtTest : public ChartFixture
{
protected:
    // The group is needed before anything is laid out, and the layout then fixes where the button
    // and the icons stand. Number, ware, settlers and event are left unset, so a test adds just
    // the parts it wants.
    CSeekarteStadt* Town(std::int32_t group = 0)
    {
        auto* town = Make<CSeekarteStadt>("Seekarte_Stadt_" + std::to_string(m_owned.size()), kAtX, kAtY);
        town->SetSize(130, 120);
        town->SetGroup(group);
        town->SetLayout(0);
        town->SetName(u"Abcde");
        return town;
    }
    static void Mouse(CSeekarteStadt& town, std::uint32_t type, const CScreenPoint& local, std::uint32_t buttons = 0)
    {
        // The message takes 16-bit coordinates, hence the casts. The sums stay small, at most 225
        // for the points used here.
        CMouseMessage message(type, buttons, static_cast<std::int16_t>(kAtX + local.x),
                              static_cast<std::int16_t>(kAtY + local.y), 0, 0, 0, 1);
        town.HandleMessage(message);
    }
    static bool Hits(CSeekarteStadt& town, const CScreenPoint& point)
    {
        // Here the point is passed on as it is, without the marker's display position.
        CHitTestMessage message(point);
        town.HandleMessage(message);
        return message.hit != 0;
    }
    // The tooltip's answer: -1 for none, else the text id (0 for the drawable's own text).
    static std::int32_t Tooltip(CSeekarteStadt& town)
    {
        // Three outcomes become one number: no result gives -1, a text to be looked up gives its
        // id, and the drawable's own text gives 0.
        CTooltipMessage message;
        town.HandleMessage(message);
        if (!message.GetResult())
            return -1;
        return message.lookUp ? static_cast<std::int32_t>(message.stringId) : 0;
    }
    std::vector<std::string> Drawn(CSeekarteStadt& town, std::int32_t x = 200, std::int32_t y = 100)
    {
        return Only(Draw(town, x, y), {"Color", "BlitRect", "Pen"});
    }
};

TEST_F(SeekarteStadtTest, EveryLayoutPlacesThePictureTheNameTheFlagAndTheNumber)
{
    // Four layouts with eight flag values each: flags 0 to 3 have a picture, and 4 to 7 must leave
    // the flag out. Picture and name stay at the same place in all four layouts; the square button
    // moves.
    for (std::int32_t layout = 0; layout < 4; ++layout)
        for (std::uint32_t flag = 0; flag < 8; ++flag)
        {
            SCOPED_TRACE("layout " + std::to_string(layout) + " flag " + std::to_string(flag));
            CSeekarteStadt* town = Town();
            ASSERT_NE(town->GetFont(), nullptr);
            // The text height is asserted first because the name and number positions expected
            // below depend on it.
            ASSERT_EQ(town->GetFont()->GetTextHeight(&m_renderer, u"Abcde"), 12);
            town->SetLayout(layout);
            town->SetNationFlag(flag);
            town->SetNumber(7);
            EXPECT_EQ(town->GetPicturePosition(), CScreenPoint(41, 30));
            EXPECT_EQ(town->GetNamePosition(), CScreenPoint(53, 82));
            const CScreenPoint button = TownMarkerLayout::kLayouts[static_cast<std::size_t>(layout)].squareButton;
            // "7" is 10 x 12 in the 24 x 20 button.
            EXPECT_EQ(town->GetNumberPosition(), CScreenPoint(button.x + 7, button.y + 4));
            // Drawn at (0, 0), the blits stand at the marker's local coordinates and can be
            // compared with the positions directly.
            const std::vector<std::string> blits = Only(Draw(*town, 0, 0), {"BlitRect"});
            const char* flags[4] = {"Seekarte_Schiff_Flagge_England.vyr", "Seekarte_Schiff_Flagge_Frankreich.vyr",
                                    "Seekarte_Schiff_Flagge_Holland.vyr", "Seekarte_Schiff_Flagge_Spanien.vyr"};
            bool flagDrawn = false;
            // All four pictures are looked for at the flag's place, so a flag value of 4 to 7
            // passes only if none of them is there.
            for (std::uint32_t f = 0; f < 4; ++f)
                flagDrawn |= std::find(blits.begin(), blits.end(), Picture(flags[f], 53 + 55, 88 - 16)) != blits.end();
            EXPECT_EQ(flagDrawn, flag < 4);
            if (flag < 4)
            {
                EXPECT_EQ(town->GetFlagPosition(), CScreenPoint(108, 72));
            }
            EXPECT_NE(std::find(blits.begin(), blits.end(), Picture("Button_Quadrat_Normal.vyr", button.x, button.y)),
                      blits.end());
        }
}

TEST_F(SeekarteStadtTest, AMarkerWithoutATownLaysOutNothing)
{
    // Without a group the name, flag and layout are stored but place nothing, and the marker draws
    // nothing.
    auto* town = Make<CSeekarteStadt>("Empty");
    EXPECT_EQ(town->GetGroup(), -1);
    town->SetName(u"Abcde");
    town->SetNationFlag(1);
    town->SetLayout(2);
    EXPECT_EQ(town->GetPicturePosition(), CScreenPoint(0, 0));
    EXPECT_EQ(town->GetNamePosition(), CScreenPoint(0, 0));
    EXPECT_EQ(town->GetFlagPosition(), CScreenPoint(0, 0));
    EXPECT_TRUE(Drawn(*town).empty());
    // The first group lays out what was given before.
    EXPECT_EQ(town->SetGroup(3), -1);
    EXPECT_EQ(town->GetNamePosition(), CScreenPoint(53, 82));
    EXPECT_EQ(town->SetGroup(3), 3);
}

TEST_F(SeekarteStadtTest, AFreshMarkerStartsNormalWithoutAFlag)
{
    CSeekarteStadt town("Fresh", nullptr, -1);
    // The word comes to 1 + 32 + 8192 = 8225. Bits 2, 3, 7, 8 and 9, which the mouse messages set,
    // are all clear at the start.
    EXPECT_EQ(town.GetStateWord(), 1u | (1u << 5) | (4u << 11));
    EXPECT_EQ(town.GetWare(), 255);
    EXPECT_EQ(town.GetEvent(), -1);
    EXPECT_EQ(town.GetSettlers(), -1);
    EXPECT_EQ(town.GetLayout(), 0);
    // The centre is the picture's corner (41, 30) plus half of its 60 x 40 size, and it can be
    // asked for without a marker.
    EXPECT_EQ(CSeekarteStadt::GetPictureCentre(), CScreenPoint(71, 50));
    EXPECT_EQ(town.GetClassName(), "CSeekarteStadt");
}

TEST_F(SeekarteStadtTest, MouseSequencesSetTheStatesAndEmitTheClicks)
{
    using Step = std::function<void(CSeekarteStadt&)>;
    // Each helper returns a step that runs later, after the helper's own parameters are gone. The
    // point and the buttons are therefore captured by value.
    const auto enter = [](const CScreenPoint& p)
    { return Step([p](CSeekarteStadt& t) { Mouse(t, MSG_MOUSEENTER, p); }); };
    const auto move = [](const CScreenPoint& p)
    { return Step([p](CSeekarteStadt& t) { Mouse(t, MSG_MOUSEMOVE, p); }); };
    const auto down = [](const CScreenPoint& p, std::uint32_t b)
    { return Step([p, b](CSeekarteStadt& t) { Mouse(t, MSG_BUTTONDOWN, p, b); }); };
    const auto up = [](const CScreenPoint& p, std::uint32_t b)
    { return Step([p, b](CSeekarteStadt& t) { Mouse(t, MSG_BUTTONUP, p, b); }); };
    // Leaving carries no point, so the marker cannot work out a part from it and has to clear its
    // hover bits outright.
    const Step leave = [](CSeekarteStadt& t)
    {
        CMessage m(MSG_MOUSELEAVE);
        t.HandleMessage(m);
    };
    const Step disable = [](CSeekarteStadt& t) { t.SetEnabled(false); };
    const Step enable = [](CSeekarteStadt& t) { t.SetEnabled(true); };
    constexpr std::uint32_t L = CWindowManager::kLeftButton;
    constexpr std::uint32_t R = CWindowManager::kRightButton;
    // Bits 2, 3, 7, 8 and 9 of the state word.
    constexpr std::uint32_t b2 = 1u << 2, b3 = 1u << 3, b7 = 1u << 7, b8 = 1u << 8, b9 = 1u << 9;
    const struct
    {
        const char* name;
        std::int32_t group;
        std::uint8_t number;
        // The steps run in order on one marker. A press survives moving off the picture, so coming
        // back shows it pressed again, but releasing elsewhere ends it without a click.
        std::vector<Step> steps;
        // Both states use the same numbers: 0 disabled, 1 normal, 2 hovered and 3 pressed.
        std::int32_t picture, button;
        std::uint32_t bits;
        // One letter for each click in the order it arrives: L and R for the picture, B for the
        // button. Groups 5 and 8 hover and press like the others but must give no letter.
        const char* signals;
    } cases[] = {
        {"enter over the picture", 0, 0, {enter(kOnPicture)}, 2, 1, b2 | b9, ""},
        {"enter over the button", 0, 4, {enter(kOnButton)}, 1, 2, b7 | b9, ""},
        {"press, move away, release elsewhere",
         0,
         0,
         {enter(kOnPicture), down(kOnPicture, L), move(kAway), up(kAway, L)},
         1,
         1,
         b9,
         ""},
        {"press, away and back",
         0,
         0,
         {enter(kOnPicture), down(kOnPicture, L), move(kAway), move(kOnPicture)},
         3,
         1,
         b2 | b3 | b9,
         ""},
        {"left click on the picture",
         0,
         0,
         {enter(kOnPicture), down(kOnPicture, L), up(kOnPicture, L)},
         2,
         1,
         b2 | b9,
         "L"},
        {"right click on the picture",
         0,
         0,
         {enter(kOnPicture), down(kOnPicture, R), up(kOnPicture, R)},
         2,
         1,
         b2 | b9,
         "R"},
        {"an undiscovered town takes no click",
         5,
         0,
         {enter(kOnPicture), down(kOnPicture, L), up(kOnPicture, L)},
         2,
         1,
         b2 | b9,
         ""},
        {"nor on the preview map",
         8,
         0,
         {enter(kOnPicture), down(kOnPicture, R), up(kOnPicture, R)},
         2,
         1,
         b2 | b9,
         ""},
        {"left click on the button",
         0,
         4,
         {enter(kOnButton), down(kOnButton, L), up(kOnButton, L)},
         1,
         2,
         b7 | b9,
         "B"},
        {"a right release on the button does nothing",
         0,
         4,
         {enter(kOnButton), down(kOnButton, R), up(kOnButton, R)},
         1,
         2,
         b7 | b9,
         ""},
        {"leaving", 0, 4, {enter(kOnButton), down(kOnButton, L), leave}, 1, 1, b8, ""},
        {"disabled",
         0,
         0,
         {disable, enter(kOnPicture), down(kOnPicture, L), up(kOnPicture, L)},
         0,
         0,
         b2 | b3 | b9,
         ""},
        {"enabled again while pressed",
         0,
         0,
         {disable, enter(kOnPicture), down(kOnPicture, L), enable},
         3,
         1,
         b2 | b3 | b9,
         ""},
        {"enabled again while hovered", 0, 0, {disable, enter(kOnPicture), enable}, 2, 1, b2 | b9, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new marker, so no pressed or hover bit from one case reaches the next.
        CSeekarteStadt* town = Town(c.group);
        // A number of 0 removes the button, so the cases on the button pass 4.
        town->SetNumber(c.number);
        std::string signals;
        // The three handlers refer to a string that ends with this pass of the loop, while the
        // marker stays with the fixture. No click may be sent to this marker afterwards.
        town->leftClicked.connect([&signals] { signals += "L"; });
        town->rightClicked.connect([&signals] { signals += "R"; });
        town->buttonClicked.connect([&signals] { signals += "B"; });
        for (const Step& step : c.steps)
            step(*town);
        EXPECT_EQ(town->GetPictureState(), c.picture);
        // A disabled marker reports 0 for both states but goes on tracking the mouse in its bits.
        // That is why enabling it in the middle of a press gives 3 at once, and enabling it under
        // the mouse gives 2.
        EXPECT_EQ(town->GetButtonState(), c.button);
        EXPECT_EQ(town->GetStateWord() & (b2 | b3 | b7 | b8 | b9), c.bits);
        EXPECT_EQ(signals, c.signals);
    }
}

// The tooltip follows the part under the mouse, and the window manager shows the new text once per change.
TEST_F(SeekarteStadtTest, TheHoveredPartFollowsThePointAndRefreshesTheTooltipOncePerChange)
{
    // A fixed size makes the box independent of its text and of any font.
    class CTip : public CTTipDrawable
    {
    public:
        CTip() : CTTipDrawable("Tooltip", nullptr, -1) {}
        void UpdateLayout() override { SetSize(100, 20); }
    };
    class CQueries : public CObject
    {
    public:
        CQueries() : CObject("queries", nullptr) {}
        bool FilterMessage(CObject*, CMessage& message) override
        {
            // Each tooltip message counts as one query. Returning false leaves the message to the
            // town, which still has to answer it.
            count += message.GetType() == MSG_TOOLTIP ? 1 : 0;
            return false;
        }
        int count = 0;
    };
    // The parts' texts come from the table; an empty one would show no box.
    m_application.namesEveryText = true;
    CTip tip;
    tip.Create();
    g_pWindowManager->UpdateFrame();
    g_pWindowManager->SetTooltip(&tip);
    CSeekarteStadt* town = Town();
    // Number, ware, settlers and event are all set so that each part exists and can be hovered.
    town->SetNumber(2);
    town->SetWare(7);
    town->SetSettlers(0);
    town->SetEvent(2);
    town->SetTooltipText(u"Stadt");
    CQueries queries;
    town->AddMessageFilter(&queries);
    g_pWindowManager->UpdateFrame();
    // The first move goes through the window manager, in display coordinates, so that it knows
    // which drawable is under the mouse. The moves in the table below are sent to the town
    // directly.
    g_pWindowManager->OnMouseMove(CScreenPoint(kAtX + kOnPicture.x, kAtY + kOnPicture.y));
    ASSERT_EQ(town->GetHoveredPart(), CSeekarteStadt::kPartPicture);
    g_pWindowManager->ShowTooltip();
    // The box must be showing, because the cases count the queries made to refresh a visible
    // tooltip.
    ASSERT_TRUE(tip.IsVisible());
    const struct
    {
        CScreenPoint point;
        std::int32_t part;
        // A query is expected only when the part differs from the one before. The first case is
        // still on the picture, where the move above left it, and so expects 0; going on to the
        // button expects 1.
        int queries;
    } cases[] = {
        {{72, 51}, 1, 0},
        {kOnButton, 2, 1},
        {{11, 96}, 2, 0},
        {{40, 95}, 5, 1},
        // Ware (27 to 53) and settlers (52 to 78) share two columns, settlers and event (78 to 104) one: the
        // settler test comes last and wins both.
        {{52, 95}, 4, 1},
        {{53, 95}, 4, 0},
        {{78, 95}, 4, 0},
        {{90, 95}, 3, 1},
        {{104, 105}, 3, 0},
        {{105, 106}, 0, 1},
        {kOnPicture, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        // The count starts again for each point, so it shows the effect of one move.
        queries.count = 0;
        Mouse(*town, MSG_MOUSEMOVE, c.point);
        EXPECT_EQ(town->GetHoveredPart(), c.part);
        EXPECT_EQ(queries.count, c.queries);
    }
    // The filter and the box are local, but the town and the window manager outlive this function.
    // Both must be detached before the locals are destroyed.
    town->RemoveMessageFilter(&queries);
    g_pWindowManager->SetTooltip(nullptr);
    // The setting belongs to the fixture's application, so it is put back once the texts are no
    // longer needed.
    m_application.namesEveryText = false;
}

TEST_F(SeekarteStadtTest, EveryPartHitsOnItsEdgesAndNotOnePixelOutside)
{
    CSeekarteStadt* town = Town();
    town->SetNumber(3);
    town->SetWare(0);
    town->SetSettlers(1);
    town->SetEvent(4);
    // The rectangles, edges included: picture, button and the three icons.
    const struct
    {
        // Right and bottom are left plus width and top plus height, and both still hit. The
        // picture from 41 with a width of 60 therefore answers for x 41 to 101, which is 61
        // columns.
        std::int32_t left, top, right, bottom;
    } parts[] = {{41, 30, 101, 70}, {0, 85, 24, 105}, {27, 85, 53, 105}, {52, 85, 78, 105}, {78, 85, 104, 105}};
    for (const auto& p : parts)
    {
        SCOPED_TRACE(std::to_string(p.left) + "," + std::to_string(p.top));
        const std::int32_t midX = (p.left + p.right) / 2;
        const std::int32_t midY = (p.top + p.bottom) / 2;
        EXPECT_TRUE(Hits(*town, {p.left, midY}));
        EXPECT_TRUE(Hits(*town, {p.right, midY}));
        EXPECT_TRUE(Hits(*town, {midX, p.top}));
        EXPECT_TRUE(Hits(*town, {midX, p.bottom}));
        EXPECT_TRUE(Hits(*town, {p.right, p.bottom}));
        // Only the rows above and below are tested in the loop. To the side, a neighbour may
        // answer instead: x 54 is just past the ware but inside the settlers. The outer columns
        // are tested one by one after the loop.
        EXPECT_FALSE(Hits(*town, {midX, p.top - 1}));
        EXPECT_FALSE(Hits(*town, {midX, p.bottom + 1}));
    }
    EXPECT_FALSE(Hits(*town, {40, 50}));
    EXPECT_FALSE(Hits(*town, {102, 50}));
    EXPECT_FALSE(Hits(*town, {-1, 95}));
    EXPECT_FALSE(Hits(*town, {105, 95}));
    EXPECT_FALSE(Hits(*town, {115, 95})) << "the mission marker takes no part in the tests";

    // Number 0 takes the button out of the tests and the drawing.
    town->SetNumber(0);
    EXPECT_FALSE(Hits(*town, kOnButton));
    // Drawn at (200, 100), the button at (0, 85) would appear at (200, 185); no call may contain
    // that blit.
    for (const std::string& call : Drawn(*town))
        EXPECT_EQ(call.find(Picture("Button_Quadrat_Normal.vyr", 200, 185)), std::string::npos);
}

TEST_F(SeekarteStadtTest, TheIconsGiveTheirTextsAndTheRestIsTheDrawablesOwn)
{
    CSeekarteStadt* town = Town();
    town->SetTooltipText(u"Stadt");
    town->SetNumber(1);
    const struct
    {
        const char* name;
        // The setters all act on the same marker, so icons from earlier cases stay. Each point is
        // chosen where only the icon in question can answer; x 65, for example, lies in the
        // settlers alone.
        std::function<void(CSeekarteStadt&)> set;
        CScreenPoint point;
        // Event texts count up from 6800. The settler texts run the other way, 6807 for 0 and 6806
        // for 1. Ware 7 gives 6789, but ware 18 is not eleven further on, as 6800 is already event
        // 0's text; it gives 6906.
        std::int32_t text;
    } cases[] = {
        {"event 2", [](CSeekarteStadt& t) { t.SetEvent(2); }, {90, 95}, 6802},
        {"event 0", [](CSeekarteStadt& t) { t.SetEvent(0); }, {90, 95}, 6800},
        {"settlers available", [](CSeekarteStadt& t) { t.SetSettlers(0); }, {65, 95}, 6807},
        {"settlers needed", [](CSeekarteStadt& t) { t.SetSettlers(1); }, {65, 95}, 6806},
        {"ware 7", [](CSeekarteStadt& t) { t.SetWare(7); }, {40, 95}, 6789},
        {"ware 18", [](CSeekarteStadt& t) { t.SetWare(18); }, {40, 95}, 6906},
        {"the picture", [](CSeekarteStadt&) {}, kOnPicture, 0},
        {"the button", [](CSeekarteStadt&) {}, kOnButton, 0},
        {"nothing", [](CSeekarteStadt&) {}, kAway, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.set(*town);
        // The move has to come before the question, because the answer depends on the part last
        // hovered.
        Mouse(*town, MSG_MOUSEMOVE, c.point);
        EXPECT_EQ(Tooltip(*town), c.text);
    }
    // Without a text of its own the drawable has no tooltip.
    CSeekarteStadt* plain = Town();
    Mouse(*plain, MSG_MOUSEMOVE, kOnPicture);
    EXPECT_EQ(Tooltip(*plain), -1);
}

TEST_F(SeekarteStadtTest, AnUndiscoveredTownDrawsNothingButHitsHoversAndExplainsItsIcons)
{
    // Group 5 is an undiscovered town and group 8 one on the preview map. Neither is drawn, not
    // even its icons or mission marker, but both keep their parts for hit test, hover and tooltip.
    for (std::int32_t group : {5, 8})
    {
        SCOPED_TRACE(group);
        CSeekarteStadt* town = Town(group);
        town->SetEvent(3);
        town->SetMissionMarker(true);
        EXPECT_TRUE(Drawn(*town).empty());
        EXPECT_TRUE(Hits(*town, kOnPicture));
        Mouse(*town, MSG_MOUSEENTER, kOnPicture);
        EXPECT_EQ(town->GetPictureState(), 2);
        Mouse(*town, MSG_MOUSEMOVE, {90, 95});
        EXPECT_EQ(town->GetHoveredPart(), CSeekarteStadt::kPartEvent);
        // The text follows the event as for a drawn town: 6800 + 3.
        EXPECT_EQ(Tooltip(*town), 6803);
    }
}

TEST_F(SeekarteStadtTest, ItDrawsThePictureTheOutlinedNameTheFlagTheButtonAndTheIconsInOrder)
{
    CSeekarteStadt* town = Town();
    town->SetNationFlag(2);
    town->SetNumber(7);
    town->SetWare(3);
    town->SetSettlers(1);
    town->SetEvent(2);
    town->SetMissionMarker(true);
    std::vector<std::string> expected = {"Color FFFFFFFF", Picture("Stadt_01_Normal1.vyr", 241, 130)};
    // The outline is the name printed at the eight neighbouring pixels, row by row, before the
    // name itself goes on top. The pen starts at 200 + 53 = 253 and at 100 + 82 + 12 = 194, the 12
    // being the text height.
    const std::int32_t outline[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (const auto& o : outline)
    {
        expected.push_back("Color FF000000");
        expected.push_back("Pen " + std::to_string(253 + o[0]) + " " + std::to_string(194 + o[1]));
    }
    // White is set again after each text, or the pictures that follow would be tinted. The number
    // is printed twice: a half-transparent shadow one pixel right and down, then the number at 200
    // + 7 and 100 + 85 + 4 + 12 = 201.
    const std::vector<std::string> tail = {"Color FFE6E628",
                                           "Pen 253 194",
                                           "Color FFFFFFFF",
                                           Picture("Seekarte_Schiff_Flagge_Holland.vyr", 308, 172),
                                           Picture("Button_Quadrat_Normal.vyr", 200, 185),
                                           "Color 80FFFFFF",
                                           "Pen 208 202",
                                           "Color FF502814",
                                           "Pen 207 201",
                                           "Color FFFFFFFF",
                                           Picture("Seekarte_Ware_04.vyr", 227, 185),
                                           Picture("Seekarte_Siedler_Benoetigt.vyr", 252, 185),
                                           Picture("Seekarte_Ereignis_Seuche.vyr", 278, 185),
                                           Picture("Seekarte_Missionsmarker.vyr", 305, 185)};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(Drawn(*town), expected);
    const std::vector<std::string> texts = Only(Draw(*town, 200, 100), {"PrintW"});
    // Eleven prints are eight for the outline, one for the name and two for the number.
    ASSERT_EQ(texts.size(), 11u);
    EXPECT_EQ(texts.front().rfind("PrintW \"Abcde\"", 0), 0u);
    EXPECT_EQ(texts.back().rfind("PrintW \"7\"", 0), 0u);

    // The highlight's colour; the picture of the state; the mission marker only with its flag.
    town->SetNameHighlight(true);
    town->SetMissionMarker(false);
    Mouse(*town, MSG_MOUSEENTER, kOnPicture);
    const std::vector<std::string> lit = Drawn(*town);
    EXPECT_EQ(lit[1], Picture("Stadt_01_Hover1.vyr", 241, 130));
    // Index 18 is the name's own colour: two calls for the picture come first, then eight pairs of
    // colour and pen for the outline.
    EXPECT_EQ(lit[18], "Color FFFFFFD2");
    // Without the mission marker exactly one call is gone, and the event icon becomes the last
    // one.
    EXPECT_EQ(lit.size(), expected.size() - 1);
    EXPECT_EQ(lit.back(), Picture("Seekarte_Ereignis_Seuche.vyr", 278, 185));
}

TEST_F(SeekarteStadtTest, TheTownPicturesFollowGroupAndStateAndTheWaresTheirTable)
{
    const struct
    {
        // Groups 0 and 6 are tried disabled because they differ: group 0 keeps its normal picture,
        // while group 6 has a disabled one.
        std::int32_t group;
        bool disabled;
        const char* picture;
    } pictures[] = {{0, true, "Stadt_01_Normal1.vyr"},
                    {4, false, "Stadt_05_Normal1.vyr"},
                    {6, true, "Stadt_Blau_Disabled.vyr"},
                    {7, false, "Stadt_Rot_Normal.vyr"}};
    for (const auto& p : pictures)
    {
        SCOPED_TRACE(p.picture);
        CSeekarteStadt* town = Town(p.group);
        town->SetEnabled(!p.disabled);
        // The picture follows the opening Color call, so it stands at index 1.
        EXPECT_EQ(Drawn(*town).at(1), Picture(p.picture, 241, 130));
    }
    const struct
    {
        // The pictures are numbered one higher than the ware. Ware 19 shares the picture of 18,
        // and 20 and 255 have none.
        std::uint8_t ware;
        const char* picture;
    } wares[] = {{0, "Seekarte_Ware_01.vyr"},
                 {17, "Seekarte_Ware_18.vyr"},
                 {18, "Seekarte_Ware_19.vyr"},
                 {19, "Seekarte_Ware_19.vyr"},
                 {20, nullptr},
                 {255, nullptr}};
    for (const auto& w : wares)
    {
        SCOPED_TRACE(int(w.ware));
        CSeekarteStadt* town = Town();
        town->SetWare(w.ware);
        const std::vector<std::string> drawn = Drawn(*town);
        // Without a ware picture the last call is the white set after the name, since this marker
        // has no number and no other icon.
        EXPECT_EQ(drawn.back(), w.picture ? Picture(w.picture, 227, 185) : "Color FFFFFFFF");
    }
}

// Values outside the tables are kept, as the chart's bookkeeping passes them on, but shown as none.
TEST_F(SeekarteStadtTest, ValuesOutsideTheTablesShowAsNoneWithOneLineEach)
{
    const struct
    {
        const char* name;
        // Each case gives a setter, a getter for what was stored and a point on the part
        // concerned, so one loop can check that the value is kept while the part is absent.
        std::function<void(CSeekarteStadt&)> set;
        std::function<std::int32_t(const CSeekarteStadt&)> stored;
        std::int32_t value;
        CScreenPoint point;
    } cases[] = {
        {"group", [](CSeekarteStadt& t) { t.SetGroup(9); }, [](const CSeekarteStadt& t) { return t.GetGroup(); }, 9,
         kOnPicture},
        {"event",
         [](CSeekarteStadt& t) { t.SetEvent(6); },
         [](const CSeekarteStadt& t) { return t.GetEvent(); },
         6,
         {90, 95}},
        {"settler state",
         [](CSeekarteStadt& t) { t.SetSettlers(2); },
         [](const CSeekarteStadt& t) { return t.GetSettlers(); },
         2,
         {65, 95}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSeekarteStadt* town = Town();
        town->SetTooltipText(u"Stadt");
        const std::vector<std::string> before = Drawn(*town);
        // The log is cleared just before the setter, so the one line counted below comes from
        // setting the value and not from the drawing above.
        m_lines.lines.clear();
        c.set(*town);
        EXPECT_EQ(c.stored(*town), c.value);
        EXPECT_EQ(LinesWith("town marker"), 1u);
        // Group 9 takes even the picture out of the hit test, unlike groups 5 and 8, which are not
        // drawn but still hit.
        EXPECT_FALSE(Hits(*town, c.point));
        Mouse(*town, MSG_MOUSEMOVE, c.point);
        EXPECT_EQ(town->GetHoveredPart(), 0);
        EXPECT_EQ(Tooltip(*town), 0) << "the drawable's own text";
        // The 9 singles out the group case, where nothing at all is drawn. The bad event or
        // settler state must leave the drawing just as it was without that icon.
        EXPECT_EQ(Drawn(*town), c.value == 9 ? std::vector<std::string>() : before);
    }
    // A layout outside the four is drawn as layout 0.
    CSeekarteStadt* town = Town();
    // The button needs a number to exist. The hit at (10, 95) then shows that layout 0's place at
    // (0, 85) is used, although the stored layout stays 4.
    town->SetNumber(1);
    m_lines.lines.clear();
    town->SetLayout(4);
    EXPECT_EQ(town->GetLayout(), 4);
    EXPECT_EQ(LinesWith("town marker"), 1u);
    EXPECT_TRUE(Hits(*town, kOnButton));
}

TEST_F(SeekarteStadtTest, TheFactoryMakesTheMarkerAndItGivesItsFontBack)
{
    std::unique_ptr<CDrawable> made(
        g_pDrawableFactory->CreateDrawable("CSeekarteStadt", "Seekarte_Stadt_00000001", nullptr));
    auto* town = dynamic_cast<CSeekarteStadt*>(made.get());
    ASSERT_NE(town, nullptr);
    EXPECT_TRUE(town->IsFactoryCreated());
    CFont* font = town->GetFont();
    ASSERT_NE(font, nullptr);
    // The count already includes the reference held by the first marker, so the second may add
    // exactly one.
    const std::uint32_t held = font->GetRefCount();
    {
        // The inner block ends the second marker's life before the count is read again, which must
        // then be back at the earlier value.
        CSeekarteStadt second("Second", nullptr, -1);
        EXPECT_EQ(second.GetFont(), font) << "one font for every marker";
        EXPECT_EQ(font->GetRefCount(), held + 1);
    }
    EXPECT_EQ(font->GetRefCount(), held);
    CDrawable parent("Parent", nullptr, -1);
    CMemoryChunkStream in(ClassRecord("CSeekarteStadt", 103, {}, 13, 130, 120), 13);
    // The marker comes after its parent in this scope and is destroyed before it.
    std::unique_ptr<CDrawable> loaded(g_pDrawableFactory->CreateFromFile(&parent, in));
    EXPECT_NE(dynamic_cast<CSeekarteStadt*>(loaded.get()), nullptr);
}
} // namespace
