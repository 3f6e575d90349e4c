/*
 * Tests the pull-down control, which is built from a button, a list, a background and two further
 * buttons. Records of several format versions are written to memory and loaded, to check which
 * elements come from the file and which are made. Other tests send mouse messages to the button
 * and watch the visibility of the list. By swapping the global drawable factory for one that
 * refuses an element or logs copies, the tests also cover partial failures and the order of
 * copying. A swapped factory is taken out again before its test goes on to use the library's own.
 */
#include "CompositeFixture.h"

#include "ButtonPullDown.h"
#include "ListBox.h"
#include "Static.h"

using namespace NK2dLib;

namespace
{
// A class whose copies into another drawable are written down by window name.
template <class T> class CCopyLogged : public T
{
public:
    // The log is held by reference and must outlive the drawable.
    CCopyLogged(const std::string& name, CObject* parent, std::vector<std::string>& log)
        : T(name, parent, -1), m_log(log)
    {
    }
    void CopyTo(CDrawable* other) override
    {
        // Logs the name of the source, not of the drawable that receives the copy. The this-> is
        // required because the base depends on the template parameter and its members are not
        // found by a bare name.
        m_log.push_back(this->GetWindowName());
        T::CopyTo(other);
    }

private:
    std::vector<std::string>& m_log;
};

// Makes the pull-down's element classes as ones whose copies are written down.
class CCopyLogFactory : public CDrawableFactory
{
public:
    // Only the three element classes are replaced; other names go on to the library's factory.
    CDrawable* CreateDrawable(const std::string& className, const std::string& windowName, CObject* parent) override
    {
        if (className == "CButton")
            return new CCopyLogged<CButton>(windowName, parent, copies);
        if (className == "CListBox")
            return new CCopyLogged<CListBox>(windowName, parent, copies);
        if (className == "CStatic")
            return new CCopyLogged<CStatic>(windowName, parent, copies);
        return CDrawableFactory::CreateDrawable(className, windowName, parent);
    }
    // The elements made here keep a reference to this list, so the factory has to outlive them.
    std::vector<std::string> copies;
};

class ButtonPullDownTest : public CompositeFixture
{
protected:
    // A list at (4, 24) of 90 x 60 and a background of 10 x 10 at (0, 0).
    static SPullDownRecord PullDownRecord(std::uint32_t flags)
    {
        SPullDownRecord record;
        record.flags = flags;
        record.list = {4, 24, 90, 60};
        record.background = {0, 0, 10, 10};
        return record;
    }
    // The version goes both into writing the record and into reading it, so the two agree on which
    // elements the bytes contain.
    std::unique_ptr<CButtonPullDown> LoadPullDown(const SPullDownRecord& record, std::uint32_t version,
                                                  const char* name = "pd")
    {
        return LoadControl<CButtonPullDown>(&CButtonPullDown::LoadInstance, WritePullDownRecord(record, version, name),
                                            name, version);
    }
};

TEST_F(ButtonPullDownTest, EachFormatReadsItsElementsAndMakesTheOthers)
{
    struct SCase
    {
        std::uint32_t version;
        std::uint32_t flags;
        // The background's place after the load.
        CScreenPoint position;
        CScreenRect size;
    };
    // With flags 1 in format 11 or 12 the background read as 10 x 10 at (0, 0) ends up at (4, 24)
    // with 90 x 60, the list's place and size. With flags 0 it keeps the values of the file.
    const SCase cases[] = {
        // Before format 9 the background is made, not read, and the flags are not read either.
        {8, 1, {0, 0}, {0, 0, 0, 0}},
        {8, 0, {0, 0}, {0, 0, 0, 0}},
        {9, 0, {0, 0}, {0, 0, 10, 10}},
        {11, 1, {4, 24}, {0, 0, 90, 60}},
        {12, 0, {0, 0}, {0, 0, 10, 10}},
        // The background takes exactly the list's size and position.
        {12, 1, {4, 24}, {0, 0, 90, 60}},
    };
    for (const SCase& c : cases)
    {
        const std::string name = "pd" + std::to_string(c.version) + "_" + std::to_string(c.flags);
        std::unique_ptr<CButtonPullDown> pullDown = LoadPullDown(PullDownRecord(c.flags), c.version, name.c_str());
        ASSERT_NE(pullDown, nullptr) << name;
        EXPECT_TRUE(pullDown->IsFactoryCreated());
        // The record for format 8 with flags 1 still reports 0, as the flags are ignored before
        // format 9.
        EXPECT_EQ(pullDown->GetFlags(), c.version >= 9 ? c.flags : 0u) << name;
        ASSERT_NE(pullDown->GetButton(), nullptr) << name;
        ASSERT_NE(pullDown->GetList(), nullptr) << name;
        ASSERT_NE(pullDown->GetBackground(), nullptr) << name;
        ASSERT_NE(pullDown->GetUpButton(), nullptr) << name;
        ASSERT_NE(pullDown->GetDownButton(), nullptr) << name;
        EXPECT_EQ(pullDown->GetButton()->GetWindowName(), name + "_btn");
        EXPECT_EQ(pullDown->GetList()->GetWindowName(), name + "_lb");
        EXPECT_EQ(pullDown->GetBackground()->GetWindowName(), name + "_bg");
        EXPECT_EQ(pullDown->GetUpButton()->GetWindowName(), name + "_btnup");
        EXPECT_EQ(pullDown->GetDownButton()->GetWindowName(), name + "_btndown");
        EXPECT_EQ(pullDown->GetBackground()->GetPosition(), c.position) << name;
        EXPECT_EQ(pullDown->GetBackground()->GetRect(), c.size) << name;
        // Made buttons have no place of their own; read ones keep the file's.
        EXPECT_EQ(pullDown->GetUpButton()->GetPosition(), c.version >= 12 ? CScreenPoint(100, 20) : CScreenPoint(0, 0))
            << name;
        // The background lies behind the list it is shown with.
        const std::vector<std::string> children = ChildNames(*pullDown);
        ASSERT_FALSE(children.empty());
        EXPECT_EQ(children.front(), name + "_bg") << name;
        EXPECT_FALSE(pullDown->LoadProperties("any.ini"));
        EXPECT_TRUE(pullDown->Save(*std::make_unique<CMemoryChunkStream>()));
    }
}

TEST_F(ButtonPullDownTest, TheCreateMessageClosesTheListAndThePressOpensIt)
{
    // The two values differ in whether the extra buttons are visible in the file: hidden with 1,
    // shown with 3. The button, list and background must end up the same in both cases.
    for (std::uint32_t elementFlags : {1u, 3u})
    {
        SPullDownRecord record = PullDownRecord(1);
        record.elementFlags = elementFlags;
        const std::string name = "pd" + std::to_string(elementFlags);
        std::unique_ptr<CButtonPullDown> pullDown = LoadPullDown(record, 12, name.c_str());
        ASSERT_NE(pullDown, nullptr);
        pullDown->Create();
        CButton& button = *pullDown->GetButton();
        CListBox& list = *pullDown->GetList();
        CStatic& background = *pullDown->GetBackground();
        EXPECT_TRUE(button.IsVisible()) << elementFlags;
        EXPECT_FALSE(list.IsVisible()) << elementFlags;
        EXPECT_FALSE(background.IsVisible()) << elementFlags;
        // The extra buttons keep what the file said.
        EXPECT_EQ(pullDown->GetUpButton()->IsVisible(), elementFlags == 3u);

        // A press opens the list at once, before the button is released.
        CMouseMessage enter(MSG_MOUSEENTER, 0, 0, 0, 0, 0, 0, 1);
        button.HandleMessage(enter);
        CMouseMessage down(MSG_BUTTONDOWN, 1, 0, 0, 0, 0, 0, 1);
        button.HandleMessage(down);
        EXPECT_FALSE(button.IsVisible());
        EXPECT_TRUE(list.IsVisible());
        EXPECT_TRUE(background.IsVisible());
        // The record's flags are 1, so the background matches the list's size.
        EXPECT_EQ(background.GetRect(), list.GetRect());

        // Closing swaps the three back: the button shows again while the list and its background
        // hide. The two toggles then open and close the list once more.
        pullDown->ShowList(false);
        EXPECT_TRUE(button.IsVisible());
        EXPECT_FALSE(list.IsVisible());
        EXPECT_FALSE(background.IsVisible());
        pullDown->ToggleList();
        EXPECT_TRUE(list.IsVisible());
        pullDown->ToggleList();
        EXPECT_FALSE(list.IsVisible());
    }
    // The right button does not open it.
    std::unique_ptr<CButtonPullDown> pullDown = LoadPullDown(PullDownRecord(0), 12, "right");
    ASSERT_NE(pullDown, nullptr);
    pullDown->Create();
    CMouseMessage enter(MSG_MOUSEENTER, 0, 0, 0, 0, 0, 0, 1);
    pullDown->GetButton()->HandleMessage(enter);
    // The same message as above except for the 2 in place of the 1, which names the other mouse
    // button.
    CMouseMessage down(MSG_BUTTONDOWN, 2, 0, 0, 0, 0, 0, 1);
    pullDown->GetButton()->HandleMessage(down);
    EXPECT_FALSE(pullDown->GetList()->IsVisible());
}

TEST_F(ButtonPullDownTest, CreatingMakesTheFiveElementsOrNothing)
{
    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CButtonPullDown", "made", nullptr));
    auto* pullDown = dynamic_cast<CButtonPullDown*>(made.get());
    ASSERT_NE(pullDown, nullptr);
    EXPECT_TRUE(pullDown->IsFactoryCreated());
    EXPECT_EQ(g_pDrawableFactory->GetClassIdByName("CButtonPullDown"), 13);
    // The order in which the children lie: the background comes first, so that it is behind the
    // rest.
    EXPECT_EQ(ChildNames(*pullDown),
              (std::vector<std::string>{"made_bg", "made_btn", "made_lb", "made_btnup", "made_btndown"}));

    // Without its fourth element the three made and the pull-down go.
    CDrawableFactory* const library = g_pDrawableFactory;
    CDrawable parent("parent", nullptr, -1);
    for (const char* refused : {"pd_btnup", "pd_btn", "pd_btndown"})
    {
        // The factory refuses one element by name and counts what it made and what was deleted.
        // The two counts must match wherever the refusal comes.
        CRefusingFactory refusing(refused, "pd");
        g_pDrawableFactory = &refusing;
        EXPECT_EQ(CButtonPullDown::CreateInstance("pd", &parent), nullptr) << refused;
        // The global points at a local of this loop, so it is set back before that local goes.
        g_pDrawableFactory = library;
        EXPECT_EQ(refusing.deleted, refusing.made) << refused;
        // The unfinished pull-down has also left its parent, which has no list of children any
        // more.
        EXPECT_EQ(parent.GetChildren(), nullptr) << refused;
    }
    CRefusingFactory fourth("pd_btnup", "pd");
    g_pDrawableFactory = &fourth;
    CButtonPullDown::CreateInstance("pd", &parent);
    g_pDrawableFactory = library;
    // The up button is the fourth element to be made, so its refusal leaves exactly three to
    // delete.
    EXPECT_EQ(fourth.made, 3);
    EXPECT_EQ(fourth.deleted, 3);
}

TEST_F(ButtonPullDownTest, AStreamExceptionDuringTheLoadDeletesEveryElement)
{
    const std::vector<std::uint8_t> whole = Record(WritePullDownRecord(PullDownRecord(1), 12, "pd"), 12, 120, 80);
    // Inside the block, and inside the down button's common record (48 bytes in format 12) after the other four.
    const std::size_t downButton = whole.size() - (48 + 3168);
    // The first cut, at 148 bytes, falls 100 bytes into the pull-down's own block, before an
    // element is read. The second falls 20 bytes into the down button, when four elements already
    // exist.
    for (std::size_t cut : {std::size_t{48 + 100}, downButton + 20})
    {
        std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        CButtonPullDown pullDown("pd", nullptr, -1);
        CMemoryChunkStream in(bytes, 12);
        // Loaded into an existing object first, because only there can the cleared element
        // pointers be seen; LoadInstance below gives back nothing to look at.
        EXPECT_FALSE(pullDown.Load(in)) << cut;
        EXPECT_EQ(ChildNames(pullDown), std::vector<std::string>{}) << cut;
        EXPECT_EQ(pullDown.GetButton(), nullptr);
        EXPECT_EQ(pullDown.GetList(), nullptr);
        EXPECT_EQ(pullDown.GetBackground(), nullptr);
        EXPECT_EQ(pullDown.GetUpButton(), nullptr);
        EXPECT_EQ(pullDown.GetDownButton(), nullptr);

        CDrawable parent("parent", nullptr, -1);
        CMemoryChunkStream again(bytes, 12);
        EXPECT_EQ(CButtonPullDown::LoadInstance("pd", &parent, &again), nullptr) << cut;
        EXPECT_EQ(parent.GetChildren(), nullptr) << cut;
    }
    // An element of the wrong class is not kept, and the load fails: a static where the button belongs.
    SPullDownRecord record = PullDownRecord(0);
    std::vector<std::uint8_t> own = WritePullDownRecord(record, 8, "pd");
    const std::size_t button = 268;
    // Guards the offsets: if the layout changed, the line below would overwrite some other byte
    // and the test would pass or fail for the wrong reason.
    ASSERT_EQ(own[button + 12], 7) << "the button's class id";
    own[button + 12] = 1;
    CDrawable parent("parent", nullptr, -1);
    CMemoryChunkStream in(Record(own, 8, 120, 80), 8);
    EXPECT_EQ(CButtonPullDown::LoadInstance("pd", &parent, &in), nullptr);
    EXPECT_EQ(parent.GetChildren(), nullptr);
}

TEST_F(ButtonPullDownTest, ACopyTakesTheElementsInTheirOrderButNotTheFlags)
{
    CDrawableFactory* const library = g_pDrawableFactory;
    CCopyLogFactory logging;
    g_pDrawableFactory = &logging;
    // Only the source is made with the logging factory. The target comes from the library's, so
    // each entry in the log is a copy out of a source element.
    std::unique_ptr<CDrawable> source(CButtonPullDown::CreateInstance("src", nullptr));
    g_pDrawableFactory = library;
    ASSERT_NE(source, nullptr);
    std::unique_ptr<CDrawable> target(CButtonPullDown::CreateInstance("dst", nullptr));
    ASSERT_NE(target, nullptr);
    source->CopyTo(target.get());
    // This order differs from that of the children, where the background is first; here it is
    // copied last.
    EXPECT_EQ(logging.copies, (std::vector<std::string>{"src_btn", "src_btnup", "src_btndown", "src_lb", "src_bg"}));

    std::unique_ptr<CButtonPullDown> loaded = LoadPullDown(PullDownRecord(1), 12);
    ASSERT_NE(loaded, nullptr);
    auto* copy = static_cast<CButtonPullDown*>(target.get());
    loaded->CopyTo(copy);
    // The loaded pull-down has flags 1, while the target keeps its own 0.
    EXPECT_EQ(copy->GetFlags(), 0u);
    EXPECT_EQ(copy->GetRect(), loaded->GetRect());
    EXPECT_EQ(copy->GetList()->GetPosition(), CScreenPoint(4, 24));
    // The source's background was already fitted to the list when it was loaded, so its 90 x 60
    // arrives here although the flag behind it does not.
    EXPECT_EQ(copy->GetBackground()->GetRect(), CScreenRect(0, 0, 90, 60));
    EXPECT_EQ(copy->GetDownButton()->GetPosition(), CScreenPoint(100, 64));
}
} // namespace
