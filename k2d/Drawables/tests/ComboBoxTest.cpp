/*
 * Checks the combo box through each way of making one: from a binary record, from an ini section,
 * by class name through the factory, and by copying. LoadCombo turns a record description into
 * bytes and loads it through the class's load creator. The tests then drive the result with
 * clicks, visibility changes and draw messages, and read back its children, its flags and the
 * calls noted by the recording renderer. Several tests patch or cut the record's bytes at fixed
 * offsets, so they depend on the layout that the record writer produces.
 */
#include "CompositeFixture.h"

#include "ComboBox.h"
#include "EditBox.h"
#include "ListBox.h"

#include <algorithm>
#include <functional>

using namespace NK2dLib;

namespace
{
// Writes down, as the application's filter, the window names of the drawables that an edit message reaches.
class CEditMessageLog : public CObject
{
public:
    CEditMessageLog() : CObject("editlog", nullptr) {}
    // Returns false for whatever it sees, so it claims no message for itself and only keeps a
    // list. A name is added once per delivery, so a drawable reached twice appears twice.
    bool FilterMessage(CObject* target, CMessage& message) override
    {
        // The null check and IsDrawable come before the cast, because the target arrives as a
        // plain CObject and only a drawable has a window name.
        if (message.GetType() == MSG_EDIT && target && target->IsDrawable())
            reached.push_back(static_cast<CDrawable*>(target)->GetWindowName());
        return false;
    }
    std::vector<std::string> reached;
};

// A combo box whose editing flag the test can set.
class CMarkedComboBox : public CComboBox
{
public:
    using CComboBox::CComboBox;
    // Sets the bit with an or, so that the state bits the load has set stay as they are.
    void Mark() { m_state |= kEditMark; }
};

class ComboBoxTest : public CompositeFixture
{
protected:
    // Edit box, button and list box side by side; the list starts hidden.
    SComboBoxRecord ComboRecord(const std::string& background = "-none-")
    {
        SComboBoxRecord record;
        record.background = background;
        // With the value 1 the list is enabled but not visible, so the first click on the button
        // shows it and the second hides it.
        record.listFlags = 1;
        return record;
    }
    // The name serves twice: it is the window name of the combo box and the prefix of the element
    // names in the record, as in "cb_edit". The result is null when the load refuses the record,
    // so callers assert on it first.
    std::unique_ptr<CComboBox> LoadCombo(const SComboBoxRecord& record, const char* name = "cb")
    {
        return LoadControl<CComboBox>(&CComboBox::LoadInstance, WriteComboBoxRecord(record, 13, name), name);
    }
};

TEST_F(ComboBoxTest, ARecordGivesTheThreeElementsAndTheButtonShowsAndHidesTheList)
{
    std::unique_ptr<CComboBox> combo = LoadCombo(ComboRecord());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetClassName(), "CComboBox");
    EXPECT_TRUE(combo->IsFactoryCreated());
    // The children stand in the order in which the record holds the elements: edit box, button,
    // list box.
    EXPECT_EQ(ChildNames(*combo), (std::vector<std::string>{"cb_edit", "cb_button", "cb_listbox"}));
    ASSERT_NE(combo->GetEditBox(), nullptr);
    ASSERT_NE(combo->GetButton(), nullptr);
    ASSERT_NE(combo->GetListBox(), nullptr);
    EXPECT_EQ(combo->GetListBox()->GetPosition(), CScreenPoint(0, 20));
    EXPECT_EQ(combo->GetBackgroundName(), "-none-");
    // IsLoaded speaks of the background alone: it is false here although the combo box and its
    // elements were read in full.
    EXPECT_FALSE(combo->IsLoaded());
    // "-none-" draws nothing of the combo box's own.
    EXPECT_EQ(Only(Draw(*combo), {"BlitRect", "Color"}), std::vector<std::string>{});

    CListBox& list = *combo->GetListBox();
    ASSERT_FALSE(list.IsVisible());
    Click(*combo->GetButton());
    EXPECT_TRUE(list.IsVisible());
    Click(*combo->GetButton());
    EXPECT_FALSE(list.IsVisible()) << "the second click hides the list again";
    EXPECT_TRUE(combo->Save(*std::make_unique<CMemoryChunkStream>()));
}

TEST_F(ComboBoxTest, TheClickEndsEditingOnTheComboBoxAndItsVisibleDescendantsDepthFirst)
{
    // Built directly and filled with Load, because the load creator cannot make the test's own
    // subclass, which alone can set the editing flag.
    CMarkedComboBox combo("cb", nullptr, -1);
    CMemoryChunkStream in(Record(WriteComboBoxRecord(ComboRecord(), 13, "cb"), 13, 120, 80));
    ASSERT_TRUE(combo.Load(in));
    combo.Mark();
    ASSERT_TRUE(combo.GetState() & CDrawable::kEditMark);
    CEditMessageLog log;
    // The filter is in place only around the click, so messages from the load are not noted. The
    // log is a local object and has to be taken out again before it goes; an ASSERT between the
    // two calls could return early and skip the removal.
    m_application.AddMessageFilter(&log);
    Click(*combo.GetButton());
    m_application.RemoveMessageFilter(&log);
    EXPECT_FALSE(combo.GetState() & CDrawable::kEditMark);

    // Every visible drawable below the combo box, parents before their children, in the children's order.
    std::vector<std::string> visible;
    // Held in a std::function because the lambda calls itself. A hidden child is passed over
    // together with everything below it, and a drawable without children may give a null list.
    const std::function<void(const CDrawable&)> walk = [&](const CDrawable& drawable)
    {
        // Adding the name before going down to the children is what gives the parent-first order
        // that the log is compared with.
        visible.push_back(drawable.GetWindowName());
        if (const std::list<CObject*>* children = drawable.GetChildren())
            for (const CObject* child : *children)
                if (child->IsDrawable() && static_cast<const CDrawable*>(child)->IsVisible())
                    walk(*static_cast<const CDrawable*>(child));
    };
    // The walk comes after the click, which has just shown the list, so the list box and its parts
    // count as visible here.
    walk(combo);
    // The combo box and its three elements make four names, so more than four proves that the walk
    // went below the elements.
    ASSERT_GT(visible.size(), 4u) << "the list box's slider and its buttons are there too";
    // The message may reach hidden drawables too; those are dropped before the comparison. Order
    // and repeats are kept, so a wrong order or a second delivery to a visible drawable still
    // fails.
    std::vector<std::string> reachedVisible;
    for (const std::string& name : log.reached)
        if (std::find(visible.begin(), visible.end(), name) != visible.end())
            reachedVisible.push_back(name);
    EXPECT_EQ(reachedVisible, visible);
    EXPECT_EQ(log.reached.front(), "cb");
}

TEST_F(ComboBoxTest, TheBackgroundRunsWhileShownAndIsDrawnWhiteWithoutBeingStarted)
{
    // Loaded shown, the combo box runs its background from the load on.
    std::unique_ptr<CComboBox> combo = LoadCombo(ComboRecord(AnimationFile(2)));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->IsLoaded());
    CAnimation& background = combo->GetBackground();
    EXPECT_TRUE(background.IsPlaying());
    // Animation 2 changes frames at 100, 200 and 300 ms. At 150 ms the first frame is over and the
    // second still runs, which gives index 1.
    m_timers.Update(150);
    EXPECT_EQ(background.GetCurrentFrame(), 1);
    combo->SetVisible(false);
    EXPECT_FALSE(background.IsPlaying());
    // The draw message goes straight to the combo box, so it draws even while hidden. All three
    // frames are described with the same numbers, so the blit shows that a frame is drawn and
    // where, not which one.
    const std::vector<std::string> drawn = Only(Draw(*combo, 7, 9), {"BlitRect", "Color"});
    EXPECT_EQ(drawn, (std::vector<std::string>{"Color FFFFFFFF", "BlitRect 7 9 10 10 0 0 10 10"}));
    EXPECT_FALSE(background.IsPlaying()) << "drawing does not start it";
    combo->SetVisible(true);
    EXPECT_TRUE(background.IsPlaying());

    // Loaded hidden, it waits until it is shown, and draws no frame before.
    SComboBoxRecord hidden = ComboRecord(AnimationFile(2));
    CComboBox waiting("cb3", nullptr, -1);
    {
        // The common record's flags, after its tag, size and place: enabled, not visible.
        std::vector<std::uint8_t> bytes = Record(WriteComboBoxRecord(hidden, 13, "cb3"), 13, 120, 80);
        bytes[28] = 1;
        CMemoryChunkStream hiddenIn(bytes);
        ASSERT_TRUE(waiting.Load(hiddenIn));
    }
    ASSERT_FALSE(waiting.IsVisible());
    EXPECT_FALSE(waiting.GetBackground().IsPlaying());
    // Unlike the first combo box, whose stopped background still had a frame to draw, this one has
    // never played, so a draw records no blit.
    EXPECT_EQ(Only(Draw(waiting), {"BlitRect"}), std::vector<std::string>{}) << "no frame before it ran";
    EXPECT_FALSE(waiting.GetBackground().IsPlaying());
    waiting.SetVisible(true);
    EXPECT_TRUE(waiting.GetBackground().IsPlaying());

    // A background that does not load leaves the flag clear.
    std::unique_ptr<CComboBox> missing = LoadCombo(ComboRecord("missing.anim"), "cb2");
    // A missing animation file is no reason to refuse the record: the combo box is made and only
    // its flag tells.
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->IsLoaded());
}

TEST_F(ComboBoxTest, ASectionWithoutKeysTakesEveryDefault)
{
    // The definitions come from a zipped archive; the animation and page files are compiled beside them.
    Mount({{"cb.ini", "[Combobox6]\n"},
           {"default.ini", "[TextBox0]\nSize=50 20\n[Button0]\nSize=20 20\n[LISTBOX0]\nSize=70 40\n"}});
    // The file really bears this name: it is the animation description used when no Backfile is
    // given. With the default id 1 it compiles to the name checked below, and without it the
    // background would not load.
    WriteFile("PRF_DEF_FILENAME", "[ANIM1]\nTimers=timers.ini\nTimerIDs=1\nCount=1\nFrame0=1 0 0 0 0 10 10 0\n");
    std::unique_ptr<CComboBox> combo(
        static_cast<CComboBox*>(CComboBox::CreateWithProperties("cb", nullptr, 6, "cb.ini")));
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->IsFactoryCreated());
    EXPECT_EQ(combo->GetDefinitionId(), 6);
    EXPECT_EQ(combo->GetRect(), CScreenRect(0, 0, 1, 1));
    EXPECT_EQ(combo->GetPosition(), CScreenPoint(-1, -1));
    EXPECT_EQ(combo->GetEditFile(), "default.ini");
    EXPECT_EQ(combo->GetButtonFile(), "default.ini");
    EXPECT_EQ(combo->GetListFile(), "default.ini");
    EXPECT_EQ(combo->GetEditId(), 0);
    EXPECT_EQ(combo->GetButtonId(), 0);
    EXPECT_EQ(combo->GetListId(), 0);
    EXPECT_EQ(combo->GetBackgroundName(), "PRF_DEF_FILENAME_anim.00000001");
    EXPECT_TRUE(combo->IsLoaded());
    EXPECT_TRUE(combo->GetBackground().IsLoaded());
    // Made from a definition, the edit box is called "cb_editbox"; from a record or the factory it
    // ends in "_edit". Code that looks elements up by name has to allow for both.
    EXPECT_EQ(ChildNames(*combo), (std::vector<std::string>{"cb_editbox", "cb_button", "cb_listbox"}));
    ASSERT_NE(combo->GetEditBox(), nullptr);
    ASSERT_NE(combo->GetButton(), nullptr);
    ASSERT_NE(combo->GetListBox(), nullptr);
    EXPECT_EQ(combo->GetEditBox()->GetDefinitionId(), 0);
    EXPECT_EQ(combo->GetEditBox()->GetRect(), CScreenRect(0, 0, 50, 20));
    EXPECT_EQ(combo->GetButton()->GetRect(), CScreenRect(0, 0, 20, 20));
    EXPECT_EQ(combo->GetListBox()->GetRect(), CScreenRect(0, 0, 70, 40));

    // The button of a definition is connected.
    const bool shown = combo->GetListBox()->IsVisible();
    Click(*combo->GetButton());
    EXPECT_NE(combo->GetListBox()->IsVisible(), shown);
}

TEST_F(ComboBoxTest, ASectionNamesItsPlaceBackgroundAndElements)
{
    // Three cases share these sections: the minus sign in Size=-90 30 is dropped, giving a width
    // of 90; Background=3 picks the animation of that id from Backfile; and Background=-1 asks for
    // none.
    WriteFile("cb.ini", "[Combobox2]\nSize=-90 30\nPos=12 14\nBackfile=scripts/anim.ini\nBackground=3\n"
                        "EditFile=edit.ini\nBtnFile=button.ini\nListFile=list.ini\nEditID=4\nButtonID=5\nListID=6\n"
                        "[Combobox3]\nBackground=-1\nEditFile=none.ini\nBtnFile=none.ini\nListFile=none.ini\n");
    WriteFile("edit.ini", "[TextBox4]\nPos=0 0\nSize=60 30\n");
    WriteFile("button.ini", "[Button5]\nPos=60 0\nSize=30 30\n");
    WriteFile("list.ini", "[LISTBOX6]\nPos=0 30\nSize=90 50\n");
    std::unique_ptr<CComboBox> combo(
        static_cast<CComboBox*>(CComboBox::CreateWithProperties("cb", nullptr, 2, "cb.ini")));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetRect(), CScreenRect(0, 0, 90, 30));
    EXPECT_EQ(combo->GetPosition(), CScreenPoint(12, 14));
    EXPECT_EQ(combo->GetBackgroundName(), AnimationFile(3));
    EXPECT_TRUE(combo->GetBackground().IsLoaded());
    EXPECT_EQ(combo->GetEditBox()->GetDefinitionId(), 4);
    EXPECT_EQ(combo->GetButton()->GetPosition(), CScreenPoint(60, 0));
    EXPECT_EQ(combo->GetListBox()->GetPosition(), CScreenPoint(0, 30));

    // No background, and element files that are not there: the combo box stands without its elements.
    std::unique_ptr<CComboBox> bare(
        static_cast<CComboBox*>(CComboBox::CreateWithProperties("bare", nullptr, 3, "cb.ini")));
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->IsLoaded());
    EXPECT_EQ(bare->GetEditBox(), nullptr);
    EXPECT_EQ(bare->GetButton(), nullptr);
    EXPECT_EQ(bare->GetListBox(), nullptr);

    // A missing element file only leaves that element out, but without its own definition file no
    // combo box is made at all.
    EXPECT_EQ(CComboBox::CreateWithProperties("gone", nullptr, 1, "missing.ini"), nullptr);
}

TEST_F(ComboBoxTest, ACreatedComboBoxHasTheThreeElementsAndAButtonThatDoesNothing)
{
    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CComboBox", "made", nullptr));
    // Only a view of the object for the checks; the unique_ptr above keeps the ownership.
    auto* combo = dynamic_cast<CComboBox*>(made.get());
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->IsFactoryCreated());
    EXPECT_EQ(ChildNames(*combo), (std::vector<std::string>{"made_edit", "made_button", "made_listbox"}));
    ASSERT_NE(combo->GetButton(), nullptr);
    ASSERT_NE(combo->GetListBox(), nullptr);
    ASSERT_NE(combo->GetEditBox(), nullptr);
    // The expected state is noted before the click, since this button, unlike one from a record or
    // a definition, must leave the list as it is.
    const bool shown = combo->GetListBox()->IsVisible();
    Click(*combo->GetButton());
    EXPECT_EQ(combo->GetListBox()->IsVisible(), shown);
    EXPECT_EQ(g_pDrawableFactory->GetClassIdByName("CComboBox"), 8);

    // A copy takes the place, the flag, the elements and the background, not the definitions.
    std::unique_ptr<CComboBox> source = LoadCombo(ComboRecord(AnimationFile(1)), "src");
    ASSERT_NE(source, nullptr);
    source->CopyTo(combo);
    EXPECT_EQ(combo->GetRect(), source->GetRect());
    EXPECT_TRUE(combo->IsLoaded());
    EXPECT_TRUE(combo->GetBackground().IsLoaded());
    // The animation is copied but its name is not, so an empty name on a copy does not mean that
    // it has no background.
    EXPECT_EQ(combo->GetBackgroundName(), "");
    EXPECT_EQ(combo->GetListBox()->GetPosition(), CScreenPoint(0, 20));
    EXPECT_EQ(combo->GetButton()->GetPosition(), CScreenPoint(100, 0));
}

// A list-box record that yields no drawable leaves the list null; the button then only ends editing.
TEST_F(ComboBoxTest, AComboBoxWhoseListRecordYieldsNothingOnlyEndsEditing)
{
    std::vector<std::uint8_t> own = WriteComboBoxRecord(ComboRecord(), 13, "cb");
    // The list's class record follows the block, the edit box and the button; its class name is at offset 16.
    const std::size_t list = 268 + (416 + 304 + 872) + (416 + 304 + 3168);
    // Confirms the offset before anything is overwritten, so a change in the writer's layout fails
    // here and not in some later, puzzling way.
    ASSERT_EQ(std::string(own.begin() + static_cast<std::ptrdiff_t>(list + 16),
                          own.begin() + static_cast<std::ptrdiff_t>(list + 24)),
              "CListBox");
    // The new name has eight letters like "CListBox", so copying eight bytes replaces it exactly
    // and leaves the bytes after it alone.
    const char unknown[] = "CNoClass";
    std::copy(unknown, unknown + 8, own.begin() + static_cast<std::ptrdiff_t>(list + 16));
    CMarkedComboBox combo("cb", nullptr, -1);
    CMemoryChunkStream in(Record(own, 13, 120, 80));
    ASSERT_TRUE(combo.Load(in));
    EXPECT_EQ(combo.GetListBox(), nullptr);
    ASSERT_NE(combo.GetButton(), nullptr);
    combo.Mark();
    CEditMessageLog log;
    m_application.AddMessageFilter(&log);
    Click(*combo.GetButton());
    m_application.RemoveMessageFilter(&log);
    EXPECT_FALSE(combo.GetState() & CDrawable::kEditMark);
    // Compared whole, with no filtering by visibility: without a list the message goes to these
    // three and nowhere else.
    EXPECT_EQ(log.reached, (std::vector<std::string>{"cb", "cb_edit", "cb_button"}));
}

TEST_F(ComboBoxTest, AFileThatEndsInsideTheComboBoxLeavesNothingBehind)
{
    const std::vector<std::uint8_t> whole = Record(WriteComboBoxRecord(ComboRecord(), 13, "cb"), 13, 120, 80);
    CDrawable parent("parent", nullptr, -1);
    // Inside the block, and inside the button's common record after the edit box was made.
    for (std::size_t cut : {std::size_t{304 + 100}, std::size_t{304 + 268 + 416 + 304 + 872 + 416 + 10}})
    {
        CMemoryChunkStream in(
            std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        // The second cut, at 2590 bytes, falls 10 bytes into the button's common record. By then
        // the edit box exists, so the refusal also has to clear away a half-built combo box.
        EXPECT_EQ(CComboBox::LoadInstance("cb", &parent, &in), nullptr) << cut;
        // The parent was passed to the creator, so a refused combo box must also be gone from its
        // children; a null list shows that none is left.
        EXPECT_EQ(parent.GetChildren(), nullptr) << cut;
    }
    // A list box that ends early refuses its own record: the combo box stands without it.
    CMemoryChunkStream in(std::vector<std::uint8_t>(whole.begin(), whole.end() - 3));
    // Declared after the parent, so the combo box is deleted while its parent still exists.
    std::unique_ptr<CDrawable> shortened(CComboBox::LoadInstance("cb", &parent, &in));
    ASSERT_NE(shortened, nullptr);
    EXPECT_EQ(static_cast<CComboBox*>(shortened.get())->GetListBox(), nullptr);
    EXPECT_EQ(ChildNames(*shortened), (std::vector<std::string>{"cb_edit", "cb_button"}));
}

// A background name that fills its 264-byte field ends at the end of the field.
TEST_F(ComboBoxTest, ACraftedRecordWithoutZeroBytesEndsTheBackgroundNameAtItsField)
{
    std::vector<std::uint8_t> own = WriteComboBoxRecord(ComboRecord(), 13, "cb");
    // Covers bytes 4 to 267, the whole name field. The edit box's class record begins at 268, so a
    // name read up to the next zero byte would run on into it.
    std::fill(own.begin() + 4, own.begin() + 268, static_cast<std::uint8_t>('z'));
    std::unique_ptr<CComboBox> combo = LoadControl<CComboBox>(&CComboBox::LoadInstance, own, "cb");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetBackgroundName(), std::string(264, 'z'));
    EXPECT_FALSE(combo->IsLoaded());
    EXPECT_NE(combo->GetEditBox(), nullptr) << "the elements after the name are read in their place";
}
} // namespace
