// Ship drags through the window manager: input sequences and the messages and signals they give, the drag object
// and the copy at the pointer, and a press while an earlier drag is still in progress.
#include "k2d/Src/Messages.h"

#include "DragDropObject.h"
#include "SchiffListeSchiffDrag.h"
#include "SchiffsListeKapitaen.h"

#include "EntriesFixture.h"

#include <algorithm>

using namespace NK2dLib;

namespace
{
// One input of a sequence. Only a move reads x and y; the button calls take no position, so a
// press or release acts where the last move left the pointer and a sequence has to move before it
// presses.
struct SStep
{
    const char* action;
    std::int16_t x = 0;
    std::int16_t y = 0;
};

// One row of the table below: the inputs and the complete log they must give. The name becomes
// part of the test's name, so it has to be unique among the rows and free of spaces and
// punctuation.
struct SDragCase
{
    const char* name;
    std::vector<SStep> steps;
    // "window:message" for presses, releases and drag messages; "window.signal number" for the signals.
    std::vector<std::string> expected;
};

// Two drag entries on the left (ships 7 and 9), one on the right (ship 2), a plain entry below it and a draggable
// captain entry (captain 5) beside them.
class ShipDragWorld : public EntriesFixture
{
protected:
    void SetUp() override
    {
        EntriesFixture::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function only. Without this
        // check the entries would be built on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        m_a = Entry("A", 0, 0, 7);
        m_b = Entry("B", 0, 50, 9);
        m_c = Entry("C", 200, 0, 2);
        // Only the click is connected here, as this class stands for an entry that refuses drags.
        // Its messages still reach the log, as "P:25" and "P:28" show.
        auto* plain = Make<CSchiffListeSchiff>("P", 200, 100);
        plain->Clicked.connect([this] { m_log.lines.push_back("P.clicked"); });
        m_captain = Make<CSchiffsListeKapitaen>("K", 400, 0);
        m_captain->SetSize(150, 24);
        m_captain->SetCaptainId(5);
        m_captain->SetDraggable(true);
        // The update comes after the last entry is made and set up, so that the first move of a
        // test meets all five.
        g_pWindowManager->UpdateFrame();
    }

    // Makes a drag entry whose four signals write to the same log as the messages. One list for
    // both is what lets a test check their order, such as "C:25" before "C.entered 7".
    CSchiffListeSchiffDrag* Entry(const std::string& name, std::int16_t x, std::int16_t y, std::uint16_t ship)
    {
        auto* entry = Make<CSchiffListeSchiffDrag>(name, x, y);
        entry->SetShipId(ship);
        std::vector<std::string>& lines = m_log.lines;
        // The handlers outlive this call, so they copy the name and refer to the fixture's log,
        // never to a local of this function. The text in what is a literal and stays valid.
        const auto note = [&lines, name](const char* what)
        {
            // This ship is the number the signal carries and hides the outer parameter. A drop of
            // A on C therefore logs "C.dropped 7", the dragged ship, and not C's own number 2.
            return [&lines, name, what](std::uint32_t ship)
            { lines.push_back(name + "." + what + " " + std::to_string(ship)); };
        };
        entry->ConnectDropped(note("dropped"));
        entry->DragEntered.connect(note("entered"));
        entry->DragLeft.connect(note("left"));
        entry->Clicked.connect([&lines, name] { lines.push_back(name + ".clicked"); });
        return entry;
    }

    // Runs the steps; every drag that starts has its drag object and copy watched.
    void Run(const std::vector<SStep>& steps)
    {
        for (const SStep& step : steps)
        {
            const std::string action = step.action;
            if (action == "move")
                g_pWindowManager->OnMouseMove(CScreenPoint(step.x, step.y));
            else if (action == "ldown")
                g_pWindowManager->OnLeftButtonDown();
            else if (action == "lup")
                g_pWindowManager->OnLeftButtonUp();
            else if (action == "rdown")
                g_pWindowManager->OnRightButtonDown();
            else if (action == "rup")
                g_pWindowManager->OnRightButtonUp();
            // Looked up after every step, since a press can start a drag and a release can end it
            // within one call. The stored pointers are only compared, never followed, because the
            // drag they name may already be deleted.
            CDragObject* drag = g_pWindowManager->GetDragObject();
            if (drag && std::find(m_drags.begin(), m_drags.end(), drag) == m_drags.end())
            {
                m_drags.push_back(drag);
                // Each new drag adds two flags, the drag object's and then its copy's. The first
                // drag thus owns m_gone[0] and m_gone[1], the second m_gone[2] and m_gone[3], and
                // tests index by that order.
                m_gone.push_back(Watch(drag));
                m_gone.push_back(Watch(drag->GetDragDrawable()));
            }
        }
    }
    // Counts the flags not yet set, so 0 means that all the drag objects and copies seen by Run
    // are deleted. It is also 0 when no drag ever started.
    int LiveWatched() const
    {
        return static_cast<int>(std::count_if(m_gone.begin(), m_gone.end(), [](const bool* gone) { return !*gone; }));
    }

    CSchiffListeSchiffDrag* m_a = nullptr;
    CSchiffListeSchiffDrag* m_b = nullptr;
    CSchiffListeSchiffDrag* m_c = nullptr;
    CSchiffsListeKapitaen* m_captain = nullptr;
    std::vector<CDragObject*> m_drags;
    std::vector<bool*> m_gone;
};

class ShipDragSequenceTest : public ShipDragWorld, public ::testing::WithParamInterface<SDragCase>
{
};

TEST_P(ShipDragSequenceTest, GivesItsMessagesAndSignalsAndLeavesNoDragBehind)
{
    Run(GetParam().steps);
    EXPECT_EQ(m_log.lines, GetParam().expected);
    EXPECT_EQ(g_pWindowManager->GetDragObject(), nullptr);
    // A free name does not prove that the copy is deleted, since the copy gives its name up while
    // the drag still runs. The count of watched objects below covers that.
    EXPECT_EQ(g_pWindowManager->FindDrawable("Schiff_DragDrop"), nullptr);
    EXPECT_EQ(g_pWindowManager->FindDrawable("Kapitaen_DragDrop"), nullptr);
    EXPECT_EQ(LiveWatched(), 0) << "every drag object and copy is deleted";
    // The drag object is a child of the entry it started from. An entry that never had a child
    // returns null and one that lost its child may return an empty list, so both pass.
    for (CDrawable* entry : {static_cast<CDrawable*>(m_a), static_cast<CDrawable*>(m_b), static_cast<CDrawable*>(m_c),
                             static_cast<CDrawable*>(m_captain)})
        EXPECT_TRUE(!entry->GetChildren() || entry->GetChildren()->empty()) << entry->GetWindowName();
}

// In the logs 4 is the press, 5 the release, 25 a drag arriving over an entry, 27 a drag leaving
// it and 28 the drop. An entry that took the 25 gets the 28, and the source gets no release. If
// the target refused, the source first gets its 5, with its click if it is a ship entry, and the
// target's 28 follows. For A dropped on P this gives "P:25", "A:5", "A.clicked", "P:28".
const SDragCase kDragCases[] = {
    {"ADropOnAnotherEntry",
     {{"move", 10, 10}, {"ldown"}, {"move", 210, 10}, {"lup"}},
     {"A:4", "C:25", "C.entered 7", "C:28", "C.dropped 7"}},
    {"TheSourceTakesItsOwnDrop",
     {{"move", 10, 10}, {"ldown"}, {"move", 20, 10}, {"lup"}},
     {"A:4", "A:25", "A.entered 7", "A:28", "A.dropped 7"}},
    {"LeavingEveryDrawableRaisesDragLeft",
     {{"move", 10, 10}, {"ldown"}, {"move", 20, 10}, {"move", 150, 150}, {"lup"}},
     {"A:4", "A:25", "A.entered 7", "A:27", "A.left 7", "A:5", "A.clicked"}},
    {"APlainEntryTakesNoDrop",
     {{"move", 10, 10}, {"ldown"}, {"move", 210, 110}, {"lup"}},
     {"A:4", "P:25", "A:5", "A.clicked", "P:28"}},
    {"ACaptainDragIsNotTakenByAShipEntry",
     {{"move", 410, 10}, {"ldown"}, {"move", 210, 10}, {"lup"}},
     {"K:4", "C:25", "K:5", "C:28"}},
    {"ARightPressStartsNoDrag", {{"move", 10, 10}, {"rdown"}, {"move", 210, 10}, {"rup"}}, {"A:4", "A:5"}},
    // The first release was lost outside the window: the press on B ends A's drag and starts its own.
    {"APressDuringADragStartsTheNextOne",
     {{"move", 10, 10}, {"ldown"}, {"move", 10, 60}, {"ldown"}, {"move", 210, 10}, {"lup"}},
     {"A:4", "B:25", "B.entered 7", "B:4", "C:25", "C.entered 9", "C:28", "C.dropped 9"}},
};
INSTANTIATE_TEST_SUITE_P(Sequences, ShipDragSequenceTest, ::testing::ValuesIn(kDragCases),
                         [](const ::testing::TestParamInfo<SDragCase>& info) { return std::string(info.param.name); });

// The same world for tests that look at a drag between its steps. Run may be called several times
// in one test; the pointer, the drag and the watch flags carry over from call to call.
class ShipDragTest : public ShipDragWorld
{
};

TEST_F(ShipDragTest, APressMakesTheDragObjectAndTheCopyAtThePointer)
{
    // The type 3 picks the picture, while the ship number 7 from SetUp is what the drag carries.
    // The two differ so that a mix-up would show.
    m_a->SetShip(3);
    m_a->SetBarValue(50);
    Run({{"move", 10, 10}, {"ldown"}});
    auto* drag = dynamic_cast<CDragDropObject*>(g_pWindowManager->GetDragObject());
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->GetName(), "Schiff_DragObject");
    EXPECT_EQ(drag->GetTypeName(), "SchiffDrag");
    EXPECT_EQ(drag->GetParent(), m_a);
    EXPECT_EQ(drag->GetShipId(), 7);
    EXPECT_EQ(drag->GetSourceWindowName(), "A");
    // A ship drag keeps its number in a field of its own and leaves the user value at 0. A captain
    // drag does the opposite and carries its number in the user value.
    EXPECT_EQ(drag->GetUserValue(), 0u);
    auto* copy = dynamic_cast<CSchiffListeSchiffDrag*>(drag->GetDragDrawable());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetWindowName(), "Schiff_DragDrop");
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(copy->GetPosition(), CScreenPoint(0, 0));
    EXPECT_EQ(drag->GetHotspot(), CScreenPoint(0, 0));
    EXPECT_TRUE(copy->IsCreated());
    EXPECT_TRUE(copy->IsVisible());
    EXPECT_EQ(g_pWindowManager->FindDrawable("Schiff_DragDrop"), nullptr) << "the copy's name is free at once";
    EXPECT_EQ(copy->GetShipId(), CSchiffListeSchiffDrag::kNoShip) << "a copy has no ship number of its own";
    EXPECT_TRUE(m_a->IsHover());
    EXPECT_FALSE(copy->IsHover());
    EXPECT_EQ(copy->GetShipPart(), m_a->GetShipPart());
    // The bar value 50 came along with the copy: 31 x (100 - 50) / 100 = 15.5, truncated to 15.
    EXPECT_EQ(copy->GetRedLength(), 15);

    // Over C the next frame draws the copy at the pointer, after every entry.
    Run({{"move", 210, 10}});
    g_pWindowManager->Frame();
    const std::vector<std::string> blits = Only(m_renderer.calls, {"BlitRect"});
    // The copy has its corner at the pointer and is not hovered, so its background is the normal
    // part at (210, 10). C's is the hover part at (200, 0), which keeps the two blits apart.
    const std::string copyBackground = PartBlit(PART_NORMAL, 210, 10);
    ASSERT_FALSE(blits.empty());
    EXPECT_EQ(std::count(blits.begin(), blits.end(), copyBackground), 1);
    const auto at = std::find(blits.begin(), blits.end(), copyBackground);
    EXPECT_EQ(std::count(at, blits.end(), PartBlit(PART_HOVER, 200, 0)), 0) << "C is drawn before the copy";
    EXPECT_EQ(std::count(blits.begin(), at, PartBlit(PART_HOVER, 200, 0)), 1) << "C is hovered";
    EXPECT_EQ(*(at + 1), ShipBlit(3, 220, 10 + 37 - ShipPictureHeight(3)));

    bool* gone = Watch(copy);
    Run({{"lup"}});
    EXPECT_TRUE(*gone);
    m_renderer.calls.clear();
    g_pWindowManager->Frame();
    EXPECT_EQ(Only(m_renderer.calls, {copyBackground.c_str()}), std::vector<std::string>{});
}

TEST_F(ShipDragTest, APressDuringADragLeavesExactlyOneCopy)
{
    // The move carries A's drag onto B without a release, so the next press reaches B while the
    // first drag is in force.
    Run({{"move", 10, 10}, {"ldown"}, {"move", 10, 60}});
    ASSERT_EQ(m_gone.size(), 2u);
    Run({{"ldown"}});
    ASSERT_EQ(m_gone.size(), 4u);
    EXPECT_TRUE(*m_gone[0] && *m_gone[1]) << "A's drag object and copy are gone";
    EXPECT_FALSE(*m_gone[2] || *m_gone[3]);
    EXPECT_TRUE(!m_a->GetChildren() || m_a->GetChildren()->empty());
    ASSERT_NE(m_b->GetChildren(), nullptr);
    // The one child is the new drag object. The copy has no parent and would not be counted here.
    EXPECT_EQ(m_b->GetChildren()->size(), 1u);
    auto* drag = dynamic_cast<CDragDropObject*>(g_pWindowManager->GetDragObject());
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->GetShipId(), 9);
    EXPECT_EQ(drag->GetDragDrawable()->GetWindowName(), "Schiff_DragDrop");
    Run({{"lup"}});
}

// Message 26 is never sent; a drag entry answers it whatever it carries.
TEST_F(ShipDragTest, MessageTwentySixIsAcceptedWithoutATest)
{
    CDragObject other("Kapitaen_Dragobject", "Other", nullptr, 0);
    // Sent straight to the entry, with no drag running in the window manager. Number 26 is
    // accepted even for a captain drag, which the same entry refuses as a drag over it.
    CDragMessage message(MSG_RESERVED26, &other, m_c);
    SendLibraryMessage(m_c, message);
    EXPECT_EQ(message.accepted, 1);
    CDragMessage over(MSG_DRAGOVER, &other, m_c);
    SendLibraryMessage(m_c, over);
    EXPECT_EQ(over.accepted, 0);
    // A drag that claims the ship type name but carries no ship is not taken.
    CDragObject impostor("SchiffDrag", "Impostor", nullptr, 3);
    // The type name alone is not enough: this is a plain CDragObject and no CDragDropObject, and
    // its user value 3 is not taken for a ship number.
    CDragMessage drop(MSG_DROP, &impostor, m_c);
    SendLibraryMessage(m_c, drop);
    EXPECT_EQ(drop.accepted, 0);
    // The log holds the two messages without a signal after either, so a refused drag stays silent
    // towards listeners. Message 26 leaves no line at all.
    EXPECT_EQ(m_log.lines, (std::vector<std::string>{"C:25", "C:28"}));
}
} // namespace
