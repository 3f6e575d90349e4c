// The captain entry: its layout for the ranks, its drawing, and captain drags through the window manager, with the
// entry inert while it is not draggable.
#include "k2d/Src/Messages.h"

#include "DragDropObject.h"
#include "SchiffsListeKapitaen.h"

#include "EntriesFixture.h"
#include "Font.h"
#include "GameFonts.h"

#include <algorithm>

using namespace NK2dLib;

namespace
{
// Works with entries placed in the window manager for the drags, and with loose entries for layout
// and drawing, which need no pointer.
class SchiffsListeKapitaenTest : public EntriesFixture
{
protected:
    CSchiffsListeKapitaen* Captain(const std::string& name, std::int16_t x, std::int16_t y, std::uint16_t captain,
                                   bool draggable)
    {
        auto* entry = Make<CSchiffsListeKapitaen>(name, x, y);
        entry->SetSize(150, 24);
        entry->SetCaptainId(captain);
        entry->SetDraggable(draggable);
        std::vector<std::string>& lines = m_log.lines;
        // The captain's drop signal gives two numbers, the dragged captain first and the entry's
        // own second. "B.dropped 7 2" is captain 7 dropped on the entry of captain 2.
        entry->ConnectDropped(
            [&lines, name](std::uint32_t dragged, std::uint32_t own)
            { lines.push_back(name + ".dropped " + std::to_string(dragged) + " " + std::to_string(own)); });
        entry->DragEntered.connect([&lines, name] { lines.push_back(name + ".entered"); });
        entry->DragLeft.connect([&lines, name] { lines.push_back(name + ".left"); });
        // Runs after the entry has its place and size, before a test moves the pointer onto it.
        g_pWindowManager->UpdateFrame();
        return entry;
    }
    void Press(std::int16_t x, std::int16_t y)
    {
        // The button call has no position of its own, so the pointer has to be moved first.
        g_pWindowManager->OnMouseMove(CScreenPoint(x, y));
        g_pWindowManager->OnLeftButtonDown();
    }
    // Each drag message, with a drag of each type name, sent to the entry directly: what it accepted.
    std::vector<std::string> Answers(CSchiffsListeKapitaen& entry)
    {
        // Both drags carry the number 7 but differ in type name, so only the type can explain a
        // different answer.
        CDragObject captain("Kapitaen_Dragobject", "captain", nullptr, 7);
        CDragDropObject ship(7, "Ship", "ship", nullptr);
        std::vector<std::string> accepted;
        for (CDragObject* drag : {static_cast<CDragObject*>(&captain), static_cast<CDragObject*>(&ship)})
            for (std::uint32_t type : {25u, 26u, 27u, 28u})
            {
                CDragMessage message(type, drag, &entry);
                SendLibraryMessage(&entry, message);
                // Only accepted messages are listed, captain drag first, each with its numbers in
                // rising order. An empty list means that all eight were refused.
                if (message.accepted)
                    accepted.push_back(drag->GetTypeName() + ":" + std::to_string(type));
            }
        return accepted;
    }
};

TEST_F(SchiffsListeKapitaenTest, ANonDraggableEntryStartsNoDragAndAnswersNothing)
{
    CSchiffsListeKapitaen* entry = Captain("K", 0, 0, 7, false);
    Press(10, 10);
    EXPECT_EQ(g_pWindowManager->GetDragObject(), nullptr);
    EXPECT_EQ(entry->GetChildren(), nullptr);
    g_pWindowManager->OnLeftButtonUp();
    // Drops what the press and release logged, so that the comparison below sees the direct
    // messages alone.
    m_log.lines.clear();
    // Not even 26 is accepted here. While the entry is not draggable it refuses that one too,
    // unlike a ship entry.
    EXPECT_EQ(Answers(*entry), std::vector<std::string>{});
    EXPECT_EQ(m_log.lines, (std::vector<std::string>{"K:25", "K:27", "K:28", "K:25", "K:27", "K:28"})) << "no signal";
}

TEST_F(SchiffsListeKapitaenTest, ADraggableEntryTakesCaptainsOnly)
{
    CSchiffsListeKapitaen* entry = Captain("K", 0, 0, 2, true);
    // Number 26 is accepted for the ship drag as well, since the entry checks the type for 25, 27
    // and 28 but not for 26.
    EXPECT_EQ(Answers(*entry),
              (std::vector<std::string>{"Kapitaen_Dragobject:25", "Kapitaen_Dragobject:26", "Kapitaen_Dragobject:27",
                                        "Kapitaen_Dragobject:28", "SchiffDrag:26"}));
    // A signal follows the message that raised it. The three messages of the ship drag at the end
    // raise none.
    EXPECT_EQ(m_log.lines, (std::vector<std::string>{"K:25", "K.entered", "K:27", "K.left", "K:28", "K.dropped 7 2",
                                                     "K:25", "K:27", "K:28"}));
}

TEST_F(SchiffsListeKapitaenTest, ACaptainDroppedOnAnEntryReportsBothNumbers)
{
    // A is at the top and B starts at y 100, so a release at 110 is on B, one at 12 still on A and
    // one at 300 on neither. Going straight from A to B sends A no 27; that message comes only
    // when the pointer is over no entry.
    const struct
    {
        const char* name;
        std::int16_t releaseY;
        std::vector<std::string> expected;
    } cases[] = {
        {"on the other side's entry", 110, {"A:4", "A:25", "A.entered", "B:25", "B.entered", "B:28", "B.dropped 7 2"}},
        {"on its own entry", 12, {"A:4", "A:25", "A.entered", "A:28", "A.dropped 7 7"}},
        {"on nothing", 300, {"A:4", "A:25", "A.entered", "A:27", "A.left", "A:5"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every row makes entries called A and B again, so those of the row before have to go
        // first. The log is emptied after them and before the new ones are made.
        m_owned.clear();
        m_log.lines.clear();
        Captain("A", 0, 0, 7, true);
        Captain("B", 0, 100, 2, true);
        Press(10, 10);
        auto* drag = g_pWindowManager->GetDragObject();
        ASSERT_NE(drag, nullptr);
        EXPECT_EQ(drag->GetTypeName(), "Kapitaen_Dragobject");
        EXPECT_EQ(drag->GetName(), "Kapitaen_DragObject");
        EXPECT_EQ(drag->GetUserValue(), 7u);
        // A first short move inside A makes the drag arrive there, which gives "A:25" and
        // "A.entered" before the pointer goes on to its goal.
        g_pWindowManager->OnMouseMove(CScreenPoint(12, 11));
        g_pWindowManager->OnMouseMove(CScreenPoint(12, c.releaseY));
        g_pWindowManager->OnLeftButtonUp();
        EXPECT_EQ(m_log.lines, c.expected);
        EXPECT_EQ(g_pWindowManager->GetDragObject(), nullptr);
        EXPECT_EQ(g_pWindowManager->FindDrawable("Kapitaen_DragDrop"), nullptr);
    }
}

TEST_F(SchiffsListeKapitaenTest, TheLayoutPutsTheNameBesideTheInsignia)
{
    // The offset is 3 plus the insignia's width: for rank 3 it is 3 + 14 + 6 = 23 and for rank 0
    // it is 3 + 14 = 17. Ranks -1 and 5 lie just outside the range, and the offset (1, 2) set
    // beforehand has to survive.
    const struct
    {
        std::int32_t rank;
        // The insignia of rank r is 14 + 2r wide; the name starts 3 pixels after it.
        bool laidOut;
        CScreenPoint offset;
    } cases[] = {{3, true, {23, 0}}, {0, true, {17, 0}}, {4, true, {25, 0}}, {5, false, {1, 2}}, {-1, false, {1, 2}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rank);
        CSchiffsListeKapitaen entry("K", nullptr, -1);
        entry.SetTextOffset(CScreenPoint(1, 2));
        entry.SetHorizontalAlignment(CTextBox::ALIGN_JUSTIFIED);
        entry.SetVerticalAlignment(CTextBox::VALIGN_TOP);
        entry.SetText(u"Jan Pieterszoon");
        // Makes the layout valid first, and setting the rank leaves it so. The invalid layout at
        // the end can then only come from the resize.
        entry.LayoutJustified();
        entry.SetUserValue(c.rank);
        ASSERT_TRUE(entry.IsLayoutValid());
        entry.SetSize(150, 24);
        EXPECT_EQ(entry.GetTextOffset(), c.offset);
        if (c.laidOut)
        {
            EXPECT_EQ(entry.GetHorizontalAlignment(), CTextBox::ALIGN_LEFT);
            EXPECT_EQ(entry.GetVerticalAlignment(), CTextBox::VALIGN_CENTER);
            EXPECT_EQ(entry.GetInsigniaPosition(), CScreenPoint(3, 3));
        }
        else
        {
            EXPECT_EQ(entry.GetHorizontalAlignment(), CTextBox::ALIGN_JUSTIFIED);
            EXPECT_EQ(entry.GetVerticalAlignment(), CTextBox::VALIGN_TOP);
        }
        EXPECT_FALSE(entry.IsLayoutValid()) << "the text is laid out again";
    }

    // Creation lays out too; a later rank waits for the next resize.
    CSchiffsListeKapitaen created("Created", nullptr, -1);
    // The rank is set before Create, which places the name at 3 + 14 + 4 = 21. Rank 4 would need
    // 25, but the offset stays at 21 because nothing resizes the entry again.
    created.SetUserValue(2);
    created.Create();
    EXPECT_EQ(created.GetTextOffset(), CScreenPoint(21, 0));
    created.SetUserValue(4);
    EXPECT_EQ(created.GetTextOffset(), CScreenPoint(21, 0));
}

TEST_F(SchiffsListeKapitaenTest, ThePlateTheInsigniaThenTheNameInRenderModeSix)
{
    // The font files have to exist before a font is acquired from them.
    WriteGameFonts();
    CSchiffsListeKapitaen entry("K", nullptr, -1);
    entry.SetFont(AcquireGameFont(kGameFont12));
    entry.SetText(u"Drake");
    entry.SetUserValue(1);
    entry.SetSize(150, 24);
    const std::vector<std::string> calls = Only(Draw(entry, 40, 50), {"Mode", "BlitRect", "PrintW", "DrawBitmapText"});
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "Mode 6");
    EXPECT_EQ(calls[1], PartBlit(PART_PLATE, 40, 50));
    // The insignia sits 3 to the right of and 3 below the plate's corner, and the part for a rank
    // is found by adding the rank to PART_RANK0.
    EXPECT_EQ(calls[2], PartBlit(PART_RANK0 + 1, 43, 53));
    const auto text = std::find_if(calls.begin(), calls.end(),
                                   [](const std::string& call) { return call.rfind("PrintW \"Drake\"", 0) == 0; });
    EXPECT_NE(text, calls.end()) << "the name is drawn after them";
    // Just the plate and the insignia are blitted before the name, so neither can cover it.
    EXPECT_EQ(
        std::count_if(calls.begin(), text, [](const std::string& call) { return call.rfind("BlitRect", 0) == 0; }), 2);

    // No resize follows, so the draw itself has to check the rank and leave the insignia out.
    entry.SetUserValue(5);
    const std::vector<std::string> noRank = Only(Draw(entry, 40, 50), {"BlitRect"});
    EXPECT_EQ(noRank, (std::vector<std::string>{PartBlit(PART_PLATE, 40, 50)})) << "a rank of 5 shows no insignia";
}

TEST_F(SchiffsListeKapitaenTest, TheDragCopyShowsTheNameWithTheFirstInsignia)
{
    CSchiffsListeKapitaen* entry = Captain("A", 0, 0, 7, true);
    entry->SetText(u"Drake");
    entry->SetUserValue(3);
    // The resize lays the source out for rank 3, with its name at 23. The copy below must not take
    // over that offset.
    entry->SetSize(150, 24);
    entry->SetTextColor(0xFF102030u);
    Press(10, 10);
    ASSERT_NE(g_pWindowManager->GetDragObject(), nullptr);
    auto* copy = dynamic_cast<CSchiffsListeKapitaen*>(g_pWindowManager->GetDragObject()->GetDragDrawable());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetWindowName(), "Kapitaen_DragDrop");
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(copy->GetPosition(), CScreenPoint(0, 0));
    EXPECT_EQ(copy->GetText(), u"Drake");
    EXPECT_EQ(copy->GetTextColor(), 0xFF102030u);
    EXPECT_EQ(copy->GetRect(), CScreenRect(0, 0, 150, 24));
    // The rank, the captain number and the draggable state stay behind, so the copy cannot start
    // or take a drag itself. The number travels in the drag object.
    EXPECT_EQ(copy->GetUserValue(), 0);
    EXPECT_EQ(copy->GetCaptainId(), 0u);
    EXPECT_FALSE(copy->IsDraggable());
    // The copy is laid out for its own rank 0, 3 + 14 = 17, which fits the first insignia that it
    // draws.
    EXPECT_EQ(copy->GetTextOffset(), CScreenPoint(17, 0));
    EXPECT_EQ(Only(Draw(*copy, 100, 100), {"BlitRect"}),
              (std::vector<std::string>{PartBlit(PART_PLATE, 100, 100), PartBlit(PART_RANK0, 103, 103)}));
    // Ends the drag, so that none is left when the fixture is taken down.
    g_pWindowManager->OnLeftButtonUp();
}
} // namespace
