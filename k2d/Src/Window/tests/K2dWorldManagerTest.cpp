// The library's world manager on the engine's world: scene files written by the engine, loaded under bases of
// their own, and the scenes shown and hidden by activation.
#include "K2dWorldManager.h"

#include "EngineWorld.h"
#include "IGenericException.h"
#include "ResrcManager.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// What a scene file of the tests holds: a top node named after the file, with a visible object on it, a deck
// node below with another one, a light and a camera.
struct SSceneNames
{
    std::string top;
    std::string thing;
    std::string deckThing;
    std::string light;
    std::string camera;
};

// The set-up order matters: resource manager, engine world, then Init on the library's manager
// once that world is current. TearDown removes the world before the resource manager. m_manager is
// a plain member, so it is destroyed only after TearDown, when no world is current any more.
class K2dWorldManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_resources = std::make_unique<CResrcManager>(2, 0x0A000000);
        m_engine = std::make_unique<CTestEngineWorld>();
        m_world = &m_engine->World();
        ASSERT_EQ(m_world, CWorldManager::Current());
        ASSERT_TRUE(m_manager.Init());
    }
    void TearDown() override
    {
        m_engine.reset();
        EXPECT_EQ(nullptr, CWorldManager::Current());
        m_resources.reset();
    }

    CTransformationNode* Root() const { return m_world->WorldRoot(); }

    // Writes the scene with the engine's SaveScene and takes it out of the world again.
    SSceneNames WriteScene(const std::string& file, const std::string& prefix)
    {
        // With prefix "s" the names are sTop, sThing, sDeck, sLamp and sCam. The node sNode, which
        // holds the deck object one level deeper, is not among the names returned.
        SSceneNames names{prefix + "Top", prefix + "Thing", prefix + "Deck", prefix + "Lamp", prefix + "Cam"};
        CTransformationNode* top = CTestEngineWorld::Node(names.top, Root());
        CTestEngineWorld::Thing(names.thing, top);
        CTestEngineWorld::Thing(names.deckThing, CTestEngineWorld::Node(prefix + "Node", top));
        NGantrova::SCreateLight light;
        light.parent = top;
        EXPECT_NE(nullptr, m_world->CreateObject(names.light.c_str(), NGantrova::RTTI_DIRECTIONALLIGHT, &light));
        CTestEngineWorld::Camera(names.camera, top);
        m_engine->SaveAndRemove(file, top);
        // The world must be empty again here, or a later Find could hit the objects built for
        // saving instead of the loaded ones.
        EXPECT_EQ(nullptr, Root()->FirstObj());
        return names;
    }
    void WriteFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(m_folder.Path() / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    std::string ReadFile(const std::string& name) const
    {
        std::ifstream in(m_folder.Path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    IBaseObject* Find(const std::string& path, NGantrova::RTTI kind = NGantrova::RTTI_BASEOBJECT) const
    {
        return m_world->FindObject(path.c_str(), Root(), kind);
    }
    CTransformationNode* Base(const std::string& sceneName) const
    {
        // The manager names a base by adding "_base" to the scene name, so "ship" is looked up as
        // "ship_base". A failed lookup stays null through the cast, which the tests use to show
        // that no base exists.
        return dynamic_cast<CTransformationNode*>(Find(sceneName + "_base", NGantrova::RTTI_TRANSFORMATIONNODE));
    }
    bool Shown(const std::string& name) const
    {
        // A missing object is recorded as a failure as well as giving false, so EXPECT_FALSE on
        // the result cannot pass just because the object was never loaded.
        auto* object = dynamic_cast<CVisible3DObject*>(Find(name, NGantrova::RTTI_VISIBLE3DOBJECT));
        EXPECT_NE(nullptr, object) << name;
        return object && object->IsVisible();
    }
    void Hide(const std::string& name) const
    {
        if (auto* object = dynamic_cast<CVisible3DObject*>(Find(name, NGantrova::RTTI_VISIBLE3DOBJECT)))
            object->Visibility(false);
    }
    // Returns all flags as one number, so a comparison before and after notices any changed bit,
    // not just visibility.
    std::uint32_t FlagsOf(const std::string& name) const
    {
        IBaseObject* object = Find(name);
        EXPECT_NE(nullptr, object) << name;
        return object ? object->Flags() : 0;
    }

    CCurrentTempFolder m_folder{"k2dworld"};
    std::unique_ptr<CResrcManager> m_resources;
    std::unique_ptr<CTestEngineWorld> m_engine;
    CWatchedWorld* m_world = nullptr;
    CK2dWorldManager m_manager;
};

TEST_F(K2dWorldManagerTest, ASceneLoadsUnderItsBaseOnceAndTheSecondCallReturnsAtOnce)
{
    const SSceneNames names = WriteScene("ship.xml", "s");
    m_world->calls.clear();
    ASSERT_TRUE(m_manager.LoadScene("ship.xml", "ship"));
    CTransformationNode* base = Base("ship");
    ASSERT_NE(nullptr, base);
    EXPECT_EQ(Root(), base->ParentNode());
    EXPECT_TRUE(base->LocalTrfm().IsIdentity());
    EXPECT_TRUE(base->PivotTrfm().IsIdentity());
    IBaseObject* top = Find(names.top);
    ASSERT_NE(nullptr, top);
    EXPECT_EQ(static_cast<ITransformationNode*>(base), top->ParentNode());
    EXPECT_EQ(std::vector<CTransformationNode*>{base}, m_manager.GetSceneBases());
    EXPECT_EQ(nullptr, m_manager.GetCurrentSceneBase()) << "the base was not found, it was made";

    // "another.xml" was never written, yet the call succeeds: the base is found, so no file is
    // loaded. Finding the base also makes it the current one, which creating it did not do.
    EXPECT_TRUE(m_manager.LoadScene("another.xml", "ship"));
    EXPECT_EQ(std::vector<std::string>{"LoadScene ship.xml"}, m_world->calls);
    EXPECT_EQ(base, m_manager.GetCurrentSceneBase());
    EXPECT_EQ(1u, m_manager.GetSceneBases().size());
}

// Engine names hold 20 characters, not the 21 the library once allowed: a scene name of 16 characters made the
// engine throw out of the load.
TEST_F(K2dWorldManagerTest, SceneNamesOfFifteenCharactersLoadAndLongerOnesAreRefused)
{
    WriteScene("named.xml", "n");
    struct SCase
    {
        std::string name;
        bool loads;
    };
    // The suffix "_base" takes 5 of the 20 characters: 15 + 5 = 20 fits, 16 + 5 = 21 does not. The
    // short name comes last to show that a refusal does not block later loads.
    const std::vector<SCase> cases = {{std::string(15, 'a'), true}, {std::string(16, 'b'), false}, {"c", true}};
    for (const SCase& c : cases)
    {
        m_world->calls.clear();
        const std::size_t before = m_manager.GetSceneBases().size();
        EXPECT_EQ(c.loads, m_manager.LoadScene("named.xml", c.name)) << c.name;
        EXPECT_EQ(c.loads, Base(c.name) != nullptr) << c.name;
        EXPECT_EQ(before + (c.loads ? 1 : 0), m_manager.GetSceneBases().size()) << c.name;
        EXPECT_EQ(c.loads ? 1u : 0u, m_world->calls.size()) << c.name << ": a refused name loads nothing";
    }
}

TEST_F(K2dWorldManagerTest, BaseNamesLongerThanTheEnginesNamesAreRefused)
{
    // CreateSceneBase takes the full name and adds no suffix, so here the limit is 20 itself and
    // not 15. One character more is refused with false, without an exception.
    EXPECT_TRUE(m_manager.CreateSceneBase(std::string(20, 'x')));
    EXPECT_FALSE(m_manager.CreateSceneBase(std::string(21, 'y')));
    ASSERT_EQ(1u, m_manager.GetSceneBases().size());
    EXPECT_EQ(m_manager.GetSceneBases()[0], Find(std::string(20, 'x'), NGantrova::RTTI_TRANSFORMATIONNODE));
}

TEST_F(K2dWorldManagerTest, ABaseThatComesOutOfAnotherKindIsTheEnginesWrongTypeError)
{
    // From here on the engine answers a request for a transformation node with a CUser3DObject. It
    // is hung under the parent from the creation record, so the object is real and only its kind
    // is unexpected.
    m_world->_RegisterCreator(NGantrova::RTTI_TRANSFORMATIONNODE,
                              [](const char* name, const void* record) -> CBaseObject*
                              {
                                  const auto* node = static_cast<const NGantrova::SCreateTransformationNode*>(record);
                                  return new CUser3DObject(name, static_cast<CTransformationNode*>(node->parent),
                                                           CVector(0, 0, 0, 1), CVector(1, 1, 1, 0), nullptr);
                              });
    unsigned error = 0;
    try
    {
        m_manager.CreateSceneBase("odd_base");
    }
    catch (NGantrova::IGenericException* exception)
    {
        // The engine throws a pointer, which the catcher has to release with Delete, so the code
        // is read first. If nothing is thrown, error keeps its 0.
        error = exception->ErrorCode();
        exception->Delete();
    }
    EXPECT_EQ(unsigned(NGantrova::WRONG_TYPE), error);
    EXPECT_TRUE(m_manager.GetSceneBases().empty());
}

TEST_F(K2dWorldManagerTest, ActivationShowsTheFoundScenesVisibleObjectsAndHidesEveryOthers)
{
    const SSceneNames a = WriteScene("a.xml", "a");
    const SSceneNames b = WriteScene("b.xml", "b");
    ASSERT_TRUE(m_manager.LoadScene("a.xml", "alpha"));
    ASSERT_TRUE(m_manager.LoadScene("b.xml", "beta"));
    // Light and camera are taken from different scenes: by the end a's light has been through a
    // show and then a hide, b's camera through a hide and then a show.
    const std::uint32_t lightA = FlagsOf(a.light);
    const std::uint32_t cameraB = FlagsOf(b.camera);
    // Hidden by hand first, so that seeing it again after alpha is activated is the work of
    // ActivateScene and not its state after loading.
    Hide(a.deckThing);

    m_manager.ActivateScene("alpha");
    EXPECT_EQ(Base("alpha"), m_manager.GetCurrentSceneBase());
    EXPECT_TRUE(Shown(a.thing));
    EXPECT_TRUE(Shown(a.deckThing)) << "nested nodes are walked";
    EXPECT_FALSE(Shown(b.thing));
    EXPECT_FALSE(Shown(b.deckThing));

    m_manager.ActivateScene("beta");
    EXPECT_FALSE(Shown(a.thing));
    EXPECT_FALSE(Shown(a.deckThing));
    EXPECT_TRUE(Shown(b.thing));
    EXPECT_TRUE(Shown(b.deckThing));
    EXPECT_EQ(lightA, FlagsOf(a.light)) << "lights are left alone";
    EXPECT_EQ(cameraB, FlagsOf(b.camera)) << "cameras are left alone";
}

// "no_cam_specified_base" is longer than the engine's names, so that scene never exists: the look-up finds
// nothing and nothing changes.
TEST_F(K2dWorldManagerTest, AnEmptyNameLooksForTheSceneWithoutCamera)
{
    const SSceneNames a = WriteScene("a.xml", "a");
    ASSERT_TRUE(m_manager.LoadScene("a.xml", "alpha"));
    // One object hidden and one visible: a call that showed or hid everything would upset one of
    // the two checks.
    Hide(a.thing);
    // Hide and Shown look objects up through the same world, so finds is cleared after Hide and
    // read before the first Shown.
    m_world->finds.clear();
    m_manager.ActivateScene("");
    EXPECT_EQ(std::vector<std::string>{"no_cam_specified_base"}, m_world->finds);
    EXPECT_EQ(nullptr, m_manager.GetCurrentSceneBase());
    EXPECT_FALSE(Shown(a.thing));
    EXPECT_TRUE(Shown(a.deckThing));
}

TEST_F(K2dWorldManagerTest, AnUnknownNameChangesNoObject)
{
    const SSceneNames a = WriteScene("a.xml", "a");
    const SSceneNames b = WriteScene("b.xml", "b");
    ASSERT_TRUE(m_manager.LoadScene("a.xml", "alpha"));
    ASSERT_TRUE(m_manager.LoadScene("b.xml", "beta"));
    // The hidden object sits in alpha while beta stays fully visible, so a change to either scene
    // would be noticed when gamma is not found.
    Hide(a.thing);
    m_manager.ActivateScene("gamma");
    EXPECT_EQ(nullptr, m_manager.GetCurrentSceneBase());
    EXPECT_FALSE(Shown(a.thing));
    EXPECT_TRUE(Shown(a.deckThing));
    EXPECT_TRUE(Shown(b.thing));
    EXPECT_TRUE(Shown(b.deckThing));
}

TEST_F(K2dWorldManagerTest, ResetEmptiesTheWorldAndForgetsTheBases)
{
    WriteScene("ship.xml", "s");
    ASSERT_TRUE(m_manager.LoadScene("ship.xml", "ship"));
    m_manager.Reset();
    EXPECT_TRUE(m_manager.GetSceneBases().empty());
    // Root() asks the world each time, so it gives the root made by the reset; a pointer kept from
    // before would not.
    EXPECT_EQ(Root(), m_manager.GetWorldRoot()) << "the engine's new root";
    EXPECT_EQ(nullptr, Root()->FirstObj());
    // The same scene name would return at once if its base were still known, so a logged LoadScene
    // shows that it is not.
    m_world->calls.clear();
    EXPECT_TRUE(m_manager.LoadScene("ship.xml", "ship"));
    EXPECT_EQ(std::vector<std::string>{"LoadScene ship.xml"}, m_world->calls) << "loaded again after the reset";
    EXPECT_NE(nullptr, Base("ship"));
}

TEST_F(K2dWorldManagerTest, AFileTheEngineCannotReadLeavesNoBaseAndIsTriedAgain)
{
    const SSceneNames names = WriteScene("good.xml", "g");
    const std::string good = ReadFile("good.xml");
    WriteFile("cut.xml", good.substr(0, good.size() / 2));
    struct SCase
    {
        const char* file;
        const char* what;
    };
    // Both cases use the same scene name. If the missing file left its base behind, the truncated
    // one would count as already loaded and return true.
    for (const SCase& c : {SCase{"missing.xml", "a missing file"}, SCase{"cut.xml", "a truncated file"}})
    {
        EXPECT_FALSE(m_manager.LoadScene(c.file, "ship")) << c.what;
        EXPECT_EQ(nullptr, Base("ship")) << c.what;
        EXPECT_TRUE(m_manager.GetSceneBases().empty()) << c.what;
        EXPECT_EQ(nullptr, Root()->FirstObj()) << c.what;
    }
    // Same file name and scene name as the failed try, now with the full contents: the failure is
    // not remembered.
    WriteFile("cut.xml", good);
    m_world->calls.clear();
    EXPECT_TRUE(m_manager.LoadScene("cut.xml", "ship"));
    EXPECT_EQ(std::vector<std::string>{"LoadScene cut.xml"}, m_world->calls);
    ASSERT_NE(nullptr, Base("ship"));
    EXPECT_NE(nullptr, Find(names.deckThing));
}
} // namespace
