/*
 * Builds screen files in memory, writes them to a temporary folder and loads them back through the
 * global drawable factory, to pin down which files give a drawable, which give null and which
 * throw. Classes are looked up in the factory's table of names and ids, so a test that needs an
 * extra class registers it before loading. A root loaded without a parent belongs to the test,
 * which holds it in a unique_ptr.
 */
#include "WindowFixture.h"

#include "ControlRecords.h"
#include "Screen.h"
#include "ScreenWriter.h"
#include "TempFolder.h"
#include "VersionedFileException.h"

#include <string>

using namespace NK2dLib;

namespace
{
class FactoryTest : public WindowFixture
{
protected:
    CDrawableFactory& Factory() { return *g_pDrawableFactory; }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        return m_folder.Write(name, std::string(bytes.begin(), bytes.end())).string();
    }
    static SScreenDrawable Child(const std::string& name, const std::string& className = "CDrawable")
    {
        SScreenDrawable child;
        child.windowName = name;
        child.className = className;
        child.width = 10;
        child.height = 10;
        return child;
    }
    CCurrentTempFolder m_folder{"factory"};
};

// A game class, to be named by replacement class names.
class CGameThing : public CDrawable
{
public:
    using CDrawable::CDrawable;
    const std::string& GetClassName() const override
    {
        static const std::string name = "CGameThing";
        return name;
    }
};
} // namespace

TEST_F(FactoryTest, TakenNamesAndIdsAndTheFreeId)
{
    // The first call offers a free id with a taken name, the second a new name with CButton's id
    // 7. Either clash is enough for a refusal, and the lookups below show that a refused call
    // leaves neither its name nor its id in the table.
    EXPECT_FALSE(Factory().RegisterDrawableClass("CButton", 120, &CDrawable::LoadInstance, &CDrawable::CreateInstance));
    EXPECT_FALSE(Factory().RegisterDrawableClass("CNew", 7, &CDrawable::LoadInstance, &CDrawable::CreateInstance));
    EXPECT_EQ(Factory().GetClassIdByName("CButton"), 7);
    EXPECT_EQ(Factory().GetClassIdByName("CNew"), -1);
    std::string name;
    EXPECT_FALSE(Factory().GetClassNameById(120, name));
    // Fills 42 ids, 100 to 141. The free id is still 19 afterwards, so it is not derived from the
    // highest id in use, which would give 142.
    for (std::uint32_t id = 100; id <= 141; ++id)
        ASSERT_TRUE(Factory().RegisterDrawableClass("CGame" + std::to_string(id), id, &LoadDrawableInstance<CGameThing>,
                                                    &CreateDrawableInstance<CGameThing>));
    EXPECT_EQ(Factory().GetFreeClassId(), 19u);
}

TEST_F(FactoryTest, ScriptsFallbackAndItsPrecedence)
{
    SScreenDrawable top = Child("Here");
    Write("scripts/only.screen", WriteScreenFile(top));
    // The same file name exists in both places with different window names, so the name read back
    // tells which copy was used: "Here" means the direct path wins over the scripts folder.
    Write("both.screen", WriteScreenFile(top));
    top.windowName = "There";
    Write("scripts/both.screen", WriteScreenFile(top));
    std::unique_ptr<CDrawable> fallback(Factory().LoadScreenFile("only.screen", nullptr));
    ASSERT_NE(fallback, nullptr);
    std::unique_ptr<CDrawable> direct(Factory().LoadScreenFile("both.screen", nullptr));
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->GetWindowName(), "Here");
    EXPECT_TRUE(direct->IsFactoryCreated());
    EXPECT_EQ(Factory().LoadScreenFile("none.screen", nullptr), nullptr);
}

TEST_F(FactoryTest, ClassRecordLayouts)
{
    ASSERT_TRUE(Factory().RegisterDrawableClass("CGameThing", 100, &LoadDrawableInstance<CGameThing>,
                                                &CreateDrawableInstance<CGameThing>));
    // The record names CButton but carries no button data. It loads all the same, because the
    // replacement class picks the loader; a CButton loaded as itself fails without that data, as
    // checked further down.
    SScreenDrawable replaced = Child("R", "CButton");
    replaced.replacementClass = "CGameThing";
    Write("replaced.screen", WriteScreenFile(replaced, 12));
    std::unique_ptr<CDrawable> game(Factory().LoadScreenFile("replaced.screen", nullptr));
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->GetClassName(), "CGameThing");

    SScreenDrawable old = Child("Old");
    // In layout 10 the class comes from the id: className is still CDrawable, yet 100 yields a
    // CGameThing. Id 99 is not registered, so the same record then gives null.
    old.classId = 100;
    Write("old.screen", WriteScreenFile(old, 10));
    std::unique_ptr<CDrawable> byId(Factory().LoadScreenFile("old.screen", nullptr));
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(byId->GetClassName(), "CGameThing");
    EXPECT_EQ(byId->GetWindowName(), "Old");
    old.classId = 99;
    Write("unknown.screen", WriteScreenFile(old, 10));
    EXPECT_EQ(Factory().LoadScreenFile("unknown.screen", nullptr), nullptr);
    // A control whose own record is missing makes the screen fail to load; with it, the control loads.
    Write("button.screen", WriteScreenFile(Child("B", "CButton")));
    EXPECT_EQ(Factory().LoadScreenFile("button.screen", nullptr), nullptr);
    SScreenDrawable button = Child("B", "CButton");
    button.ownData = WriteButtonRecord(SButtonRecord(), 13);
    Write("button.screen", WriteScreenFile(button));
    std::unique_ptr<CDrawable> loaded(Factory().LoadScreenFile("button.screen", nullptr));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetClassName(), "CButton");
}

TEST_F(FactoryTest, NamesEndAtTheEndOfTheirFields)
{
    // Class name field filled to its end, the window name running straight after it: the class read is
    // the 64 bytes alone, so no registered class matches.
    std::vector<std::uint8_t> bytes = WriteScreenFile(Child("W"));
    // With 28 bytes before the first record and the class name 16 bytes into it, the field covers
    // bytes 44 to 107. Filling all 64 leaves no terminating zero.
    std::fill(bytes.begin() + 28 + 16, bytes.begin() + 28 + 80, 'C');
    Write("nozero.screen", bytes);
    // This 65-character name is what a read running on into the window name would produce.
    // Registering it first would let such a read succeed, so the null below proves the read stops
    // at 64.
    ASSERT_TRUE(Factory().RegisterDrawableClass(std::string(64, 'C') + "W", 100, &CDrawable::LoadInstance,
                                                &CDrawable::CreateInstance));
    EXPECT_EQ(Factory().LoadScreenFile("nozero.screen", nullptr), nullptr);
    ASSERT_TRUE(Factory().RegisterDrawableClass(std::string(64, 'C'), 101, &CDrawable::LoadInstance,
                                                &CDrawable::CreateInstance));
    std::unique_ptr<CDrawable> taken(Factory().LoadScreenFile("nozero.screen", nullptr));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->GetWindowName(), "W");
}

TEST_F(FactoryTest, ScreensWithChildren)
{
    SScreenDrawable screen;
    screen.isScreen = true;
    screen.className = "CScreen";
    screen.windowName = "A";
    screen.width = 800;
    screen.height = 600;
    Write("empty.screen", WriteScreenFile(screen));
    std::unique_ptr<CDrawable> empty(Factory().LoadScreenFile("empty.screen", nullptr));
    ASSERT_NE(empty, nullptr);
    // Without children the list itself is absent, so callers must test the pointer before they
    // walk it.
    EXPECT_EQ(empty->GetChildren(), nullptr);

    // One unregistered class, in the last child, is enough to fail the whole screen, even though B
    // and C before it can be loaded.
    screen.children = {Child("B"), Child("C"), Child("D", "CUnknown")};
    Write("third.screen", WriteScreenFile(screen));
    EXPECT_EQ(Factory().LoadScreenFile("third.screen", nullptr), nullptr);

    screen.children.pop_back();
    Write("two.screen", WriteScreenFile(screen));
    std::unique_ptr<CDrawable> two(Factory().LoadScreenFile("two.screen", nullptr));
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->GetChildren()->size(), 2u);
    EXPECT_EQ(m_application->calls.front(), "LoadStringTable A");

    auto* x = static_cast<CScreen*>(Factory().CreateDrawable("CScreen", "X", nullptr));
    std::unique_ptr<CDrawable> owner(x);
    // The copies are named by putting the target's window name before the child's, X and B giving
    // XB, and they keep their order.
    two->CopyTo(x);
    ASSERT_NE(x->GetChildren(), nullptr);
    std::vector<std::string> names;
    for (CObject* child : *x->GetChildren())
        names.push_back(static_cast<CDrawable*>(child)->GetWindowName());
    EXPECT_EQ(names, (std::vector<std::string>{"XB", "XC"}));
}

TEST_F(FactoryTest, AFileEndingInsideARecordLeavesNoDrawable)
{
    std::vector<std::uint8_t> bytes = WriteScreenFile(Child("W"));
    // Ends the file 100 bytes into the first record. With the root itself incomplete the result is
    // null, not an exception, unlike the cut child in the next test.
    bytes.resize(28 + 100);
    Write("cut.screen", bytes);
    EXPECT_EQ(Factory().LoadScreenFile("cut.screen", nullptr), nullptr);
}

// A child cut inside its own data used to stay under the screen with the exception on its way out.
TEST_F(FactoryTest, AHalfReadDrawableIsDeletedBeforeItsExceptionGoesOn)
{
    SScreenDrawable screen;
    screen.isScreen = true;
    screen.className = "CScreen";
    screen.windowName = "S";
    screen.children = {Child("B"), Child("C")};
    std::vector<std::uint8_t> bytes = WriteScreenFile(screen);
    // The missing 100 bytes come off the last child, so the read fails with the screen already
    // under its parent. A real parent is passed below so that a screen left behind would show up
    // in its child list.
    bytes.resize(bytes.size() - 100);
    Write("half.screen", bytes);
    CDrawable parent("Parent", nullptr, -1);
    EXPECT_THROW(Factory().LoadScreenFile("half.screen", &parent), CExceptionEof);
    EXPECT_EQ(parent.GetChildren(), nullptr);
    // The screen's text table went with it.
    EXPECT_EQ(m_application->calls.back(), "UnloadStringTable S");
}

TEST_F(FactoryTest, APressOnAnEmptyPartOfAScreenReachesTheDrawableBelow)
{
    CLoggingDrawable* below = Make("Below", 0, 0, 100, 100);
    SScreenDrawable screen;
    screen.isScreen = true;
    screen.className = "CScreen";
    screen.windowName = "S";
    screen.width = 100;
    screen.height = 100;
    // The screen covers the same 100 by 100 area and has no children, so the press at 50,50 finds
    // no control in it and has to go on to Below.
    Write("over.screen", WriteScreenFile(screen));
    std::unique_ptr<CDrawable> loaded(Factory().LoadScreenFile("over.screen", nullptr));
    ASSERT_NE(loaded, nullptr);
    loaded->Create();
    NextFrame();
    Wm().OnMouseMove(CScreenPoint(50, 50));
    Wm().OnLeftButtonDown();
    EXPECT_EQ(log, (std::vector<std::string>{"Below:9/0/1", "Below:2/0/1", "Below:4/1/1", "Below:13"}));
    (void)below;
}
