// The typed engine-object pointer on the engine's real world manager and error table.
#include "3DObject.h"
#include "BasicAnimator.h"
#include "CreationRecords.h"
#include "ErrorDataBase.h"
#include "GanAutoPtr.h"
#include "RecordingErrors.h"
#include "TransformationNode.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace
{
// What a call threw, copied into strings of its own because the exception is deleted before the
// result is looked at.
struct SCaught
{
    bool thrown = false;
    unsigned id = 0;
    std::string error;
    std::string thrower;
    std::string info;
};

// Runs the call and turns an engine exception, thrown as a pointer, into an SCaught. Any other
// exception, such as std::logic_error, passes through to the caller. If nothing is thrown, the
// result keeps its start values.
SCaught Catch(const std::function<void()>& call)
{
    SCaught caught;
    try
    {
        call();
    }
    catch (NGantrova::IGenericException* e)
    {
        caught.thrown = true;
        caught.id = e->ErrorCode();
        caught.error = e->StrError();
        caught.thrower = e->StrThrower();
        // The info text can be read back from the recording table's exceptions alone; for those of
        // the engine's own table info stays empty.
        if (const auto* recorded = dynamic_cast<const CRecordedException*>(e))
            caught.info = recorded->Info();
        // Must come after the copies above: the recorded exception's thrower text lives inside the
        // object.
        e->Delete();
    }
    return caught;
}

// Makes a node where a user animator was asked for.
CBaseObject* NodeInsteadOfAnimator(const char* name, const void* record)
{
    // The record arrives untyped, so this cast is right only while the function is registered for
    // RTTI_USERANIMATOR, whose creation record is SCreateUserAnimator.
    const auto* words = static_cast<const NGantrova::SCreateUserAnimator*>(record);
    return new CTransformationNode(name, static_cast<CTransformationNode*>(words->parent), CMatrix4x3(), CMatrix4x3());
}

// As the creator does for a 3D object resource of data type 3.
CBaseObject* Nothing(const char*, const void*)
{
    return nullptr;
}

// Points the links shared by all GanAutoPtr objects at the fixture's world and at a recording
// table, and puts the former links back after each test.
class GanAutoPtrTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // Saved by value before the links are replaced; m_world is used only once the base has set
        // up.
        m_saved = NGantrova::GanAutoPtrLinks();
        NGantrova::SetGanAutoPtrLinks(m_world, &m_table);
    }
    void TearDown() override
    {
        // The links go back before the base tears down, so they do not keep pointing at this
        // test's world and table.
        NGantrova::SetGanAutoPtrLinks(m_saved.worldManager, m_saved.errorTable);
        WorldFixture::TearDown();
    }

    // Creates through the pointer type under test and returns the raw pointer it converts to. The
    // temporary GanAutoPtr ends here, while the node lives on in the tree below its parent.
    CTransformationNode* NewNode(const char* name, ITransformationNode* parent)
    {
        return GanAutoPtr<CTransformationNode>(name, NGantrova::SCreateTransformationNode{nullptr, nullptr, parent});
    }

    CRecordingTable m_table;
    NGantrova::SGanAutoPtrLinks m_saved;
};
} // namespace

TEST_F(GanAutoPtrTest, SearchKeepsTheObjectOfItsKindAndNamesPathAndRootWhenNothingIsFound)
{
    CTransformationNode* ship = NewNode("Ship3", m_world->WorldRoot());
    ASSERT_NE(nullptr, ship);
    EXPECT_EQ(m_world->WorldRoot(), ship->ParentNode());
    CTransformationNode* hull = NewNode("Hull", ship);
    // Built directly, not through GanAutoPtr, so the searches below meet an object that the
    // pointer type did not make.
    auto* rudder = new CUserAnimator("Rudder", hull);

    // Found through a base of the object's own class, at the address of that base.
    const GanAutoPtr<CTransformationNode> found("Hull", ship);
    EXPECT_EQ(hull, found.Get());
    // The bar separates the levels of a path: Hull is looked up below Ship3, then Rudder below
    // Hull.
    const GanAutoPtr<CBaseAnimator> animator("Hull|Rudder", ship);
    EXPECT_EQ(static_cast<CBaseAnimator*>(rudder), animator.Get());
    // With a null root the search still reaches Rudder, which lies below Ship3 and Hull.
    EXPECT_EQ(rudder, GanAutoPtr<CUserAnimator>("Rudder", nullptr).Get());

    struct SCase
    {
        const char* path;
        ITransformationNode* root;
        std::string info;
    };
    // Asking for Hull below Hull fails because the root is not a match for its own name. With a
    // null root the text after Searchroot stays empty.
    const SCase cases[] = {
        {"Mast", ship, "Searchname: Mast\nSearchroot: Ship3"},
        // The name exists, but not as a node.
        {"Rudder", ship, "Searchname: Rudder\nSearchroot: Ship3"},
        {"Hull", hull, "Searchname: Hull\nSearchroot: Hull"},
        {"Mast", nullptr, "Searchname: Mast\nSearchroot: "},
    };
    for (const SCase& c : cases)
    {
        const SCaught caught = Catch([&] { GanAutoPtr<CTransformationNode>(c.path, c.root); });
        EXPECT_TRUE(caught.thrown) << c.info;
        EXPECT_EQ(NGantrova::OBJECT_NOT_FOUND, caught.id) << c.info;
        // The recorded thrower joins the file name and the line number 23 with " L".
        EXPECT_EQ("SRC\\interfaces\\GanAutoPtr L23", caught.thrower) << c.info;
        EXPECT_EQ(c.info, caught.info);
    }
}

TEST_F(GanAutoPtrTest, CreationKeepsNullAndRefusesAnObjectOfAnotherKind)
{
    CTransformationNode* ship = NewNode("Ship3", m_world->WorldRoot());
    const GanAutoPtr<CUserAnimator> made("Pitch", NGantrova::SCreateUserAnimator{ship});
    // An assertion that ends the test, since the next lines go through the pointer.
    ASSERT_NE(nullptr, made.Get());
    EXPECT_TRUE(made->WhoAreYou(NGantrova::RTTI_USERANIMATOR));
    EXPECT_EQ(ship, made->ParentNode());

    // From here on a 3D object request is answered with null, which the pointer accepts without
    // throwing.
    m_world->_RegisterCreator(NGantrova::RTTI_3DOBJECT, Nothing);
    const SCaught none = Catch(
        [&]
        {
            const GanAutoPtr<C3DObject> object("Hull", NGantrova::SCreate3DObject{ship, "pm.3do", "Hull"});
            EXPECT_EQ(nullptr, object.Get());
        });
    EXPECT_FALSE(none.thrown);

    // Pitch above came from the creator the world had before; the request for Roll now gets a
    // node, whose kind does not match.
    m_world->_RegisterCreator(NGantrova::RTTI_USERANIMATOR, NodeInsteadOfAnimator);
    const SCaught wrong = Catch([&] { GanAutoPtr<CUserAnimator>("Roll", NGantrova::SCreateUserAnimator{ship}); });
    EXPECT_TRUE(wrong.thrown);
    EXPECT_EQ(NGantrova::WRONG_TYPE, wrong.id);
    EXPECT_EQ("SRC\\interfaces\\GanAutoPtr L67", wrong.thrower);
    // Unlike a failed search, a wrong kind adds no text to its exception.
    EXPECT_EQ("", wrong.info);
}

TEST_F(GanAutoPtrTest, WithoutLinksNothingIsAsked)
{
    NGantrova::SetGanAutoPtrLinks(nullptr, nullptr);
    // These are std::logic_error and not engine exceptions, so Catch would not handle them.
    EXPECT_THROW(GanAutoPtr<CTransformationNode>("Mast", nullptr), std::logic_error);
    EXPECT_THROW(NewNode("Ship3", m_world->WorldRoot()), std::logic_error);
    // An empty world root shows that the refusal came before a node was made.
    EXPECT_EQ(nullptr, m_world->WorldRoot()->FirstObj());
    // A world manager without an error table is refused too, again before the creator runs.
    NGantrova::SetGanAutoPtrLinks(m_world, nullptr);
    EXPECT_THROW(NewNode("Ship3", m_world->WorldRoot()), std::logic_error);
    EXPECT_EQ(nullptr, m_world->WorldRoot()->FirstObj());
}

TEST_F(GanAutoPtrTest, TheEnginesTableMakesTheException)
{
    CErrorDataBase engineTable;
    NGantrova::SetGanAutoPtrLinks(m_world, &engineTable);
    CTransformationNode* ship = NewNode("Ship3", m_world->WorldRoot());
    const SCaught caught = Catch([&] { GanAutoPtr<CTransformationNode>("Mast", ship); });
    EXPECT_TRUE(caught.thrown);
    EXPECT_EQ(NGantrova::OBJECT_NOT_FOUND, caught.id);
    // The engine's table supplies the error's name here; the recording table's exceptions return
    // an empty string for it.
    EXPECT_EQ("OBJECT_NOT_FOUND", caught.error);
    EXPECT_EQ("SRC\\interfaces\\GanAutoPtr L23", caught.thrower);
}
