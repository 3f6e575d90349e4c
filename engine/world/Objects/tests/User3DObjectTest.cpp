// Visible and user objects: their switches, scene-file keys, the sorting of lights by kind and the hand-over of
// both draws to the client's render function.
#include "User3DObject.h"
#include "CreationRecords.h"
#include "DirectionalLight.h"
#include "ObjectsFixture.h"
#include "RenderModifier.h"
#include "SpotLight.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Writes down what each draw was handed.
class CRecordingRenderFunction : public NGantrova::CUserRenderFunction
{
public:
    // The two overloads return different numbers, 7 and 11, so a test can tell which one a draw
    // reached and that its result was passed back.
    unsigned Render(const SRenderModifier& modifier) override
    {
        modifierDetails.push_back(modifier.lodFactor);
        return 7;
    }
    unsigned Render(CBaseLight* const* lights, unsigned count, CFloat detail) override
    {
        // The first light is read only when there is one; an empty list is noted as null.
        firstLights.push_back(count ? lights[0] : nullptr);
        counts.push_back(count);
        details.push_back(detail);
        return 11;
    }

    // Each call adds one entry to the lists of its overload, so their sizes also count the calls.
    std::vector<float> modifierDetails;
    std::vector<CBaseLight*> firstLights;
    std::vector<unsigned> counts;
    std::vector<float> details;
};

// Opens the light sorting up.
class CSortingObject : public CUser3DObject
{
public:
    using CUser3DObject::_IdentifyDirLights;
    using CUser3DObject::_IdentifyPointLights;
    using CUser3DObject::_IdentifySpotLights;
    using CUser3DObject::CUser3DObject;
};

class User3DObjectTest : public ::testing::Test
{
protected:
    // Creates the object through the world, under the root node. The cast gives null when the
    // world returns nothing or another type, so callers assert on the result before using it.
    CUser3DObject* Make(const char* name)
    {
        const NGantrova::SCreateUser3DObject record{m_world.Root(), nullptr, nullptr};
        return dynamic_cast<CUser3DObject*>(m_world.World().CreateObject(name, NGantrova::RTTI_USER3DOBJECT, &record));
    }

    // A fixture member outlives the locals of a test body, so lights and objects on the stack are
    // gone before the root node they were attached to.
    CObjectsWorld m_world;
};

TEST_F(User3DObjectTest, ANewObjectIsVisibleLitNotSolidAndWithoutShadows)
{
    CUser3DObject* object = Make("Sail");
    ASSERT_NE(nullptr, object);
    // Visibility and lighting are stored inverted: their bits mean hidden and unlit. Flags of 0
    // therefore describe a visible, lit object, while the shadow bits, set when on, leave it
    // without shadows.
    EXPECT_EQ(0u, object->Flags());
    EXPECT_EQ(1u, object->IsVisible());
    EXPECT_NE(0u, object->IsLight());
    EXPECT_EQ(0u, object->IsSolid());
    EXPECT_EQ(0, object->Priority());
    EXPECT_EQ(nullptr, object->CollisionObject());
    EXPECT_EQ(nullptr, object->RenderFunction());
    EXPECT_TRUE(object->WhoAreYou(NGantrova::RTTI_USER3DOBJECT));
    EXPECT_TRUE(object->WhoAreYou(NGantrova::RTTI_VISIBLE3DOBJECT));
    // The type query answers yes for the class itself and for the visible object, but not for
    // every object type.
    EXPECT_FALSE(object->WhoAreYou(NGantrova::RTTI_3DOBJECT));
}

TEST_F(User3DObjectTest, EachSwitchChangesOnlyItsOwnBit)
{
    struct SCase
    {
        const char* name;
        void (*set)(CVisible3DObject&, bool);
        std::uint32_t bit;
        // For example, Visibility(false) sets 0x80000, while CastShadow(true) sets 0x2000.
        bool setWhen; // the value that sets the bit
    } cases[] = {
        {"Visibility", [](CVisible3DObject& o, bool b) { o.Visibility(b); }, 0x80000, false},
        {"Lighting", [](CVisible3DObject& o, bool b) { o.Lighting(b); }, 0x4, false},
        {"CastShadow", [](CVisible3DObject& o, bool b) { o.CastShadow(b); }, 0x2000, true},
        {"ReceiveShadow", [](CVisible3DObject& o, bool b) { o.ReceiveShadow(b); }, 0x4000, true},
        {"_Visibility", [](CVisible3DObject& o, bool b) { o._Visibility(b); }, 0x80000, false},
        {"_Lighting", [](CVisible3DObject& o, bool b) { o._Lighting(b); }, 0x4, false},
        {"_CastShadow", [](CVisible3DObject& o, bool b) { o._CastShadow(b); }, 0x2000, true},
        {"_ReceiveShadow", [](CVisible3DObject& o, bool b) { o._ReceiveShadow(b); }, 0x4000, true},
    };
    CUser3DObject* object = Make("Switches");
    ASSERT_NE(nullptr, object);
    // Every other switch set first, so a setter that touched a neighbour would show.
    object->Visibility(false);
    object->Lighting(false);
    object->CastShadow(true);
    object->ReceiveShadow(true);
    // Each setter clears, sets, clears and sets its bit again. The last step restores the starting
    // state, so the next case also runs with all the neighbouring bits set.
    for (const SCase& c : cases)
    {
        CVisible3DObject& o = *object;
        c.set(o, !c.setWhen);
        // The whole word is kept, not just the bit, so that any other change shows. For Visibility
        // it is 0x6004 here and must be 0x86004 once the bit is set.
        const std::uint32_t cleared = object->Flags();
        EXPECT_EQ(0u, cleared & c.bit) << c.name;
        c.set(o, c.setWhen);
        EXPECT_EQ(cleared | c.bit, object->Flags()) << c.name;
        c.set(o, !c.setWhen);
        EXPECT_EQ(cleared, object->Flags()) << c.name;
        c.set(o, c.setWhen);
    }
    // All four bits together, 0x86004: neither the setters nor their underscored twins left
    // anything else behind.
    EXPECT_EQ(0x80000u | 0x4u | 0x2000u | 0x4000u, object->Flags());
    object->Visibility(true);
    object->Lighting(true);
    EXPECT_EQ(1u, object->IsVisible());
    EXPECT_NE(0u, object->IsLight());
    object->Visibility(false);
    EXPECT_EQ(0u, object->IsVisible());
    EXPECT_EQ(0u, object->_IsVisible());
    object->Lighting(false);
    EXPECT_EQ(0u, object->IsLight());
    // Priorities are signed; a negative one must come back unchanged.
    object->Priority(-3);
    EXPECT_EQ(-3, object->_Priority());
}

TEST_F(User3DObjectTest, AnElementWithoutAABBHasTheDefaultBoxAndPriorityZeroIsNotSaved)
{
    // This element has a type and a name only, so every value checked below comes from the
    // reader's defaults.
    SObjectsElement bare(std::string("<Object Type=\"") + CUser3DObject::kTypeText + "\" Name=\"Bare\"/>");
    CUser3DObject read(*bare.node, m_world.Root());
    const CVector c = read.Center();
    const CVector e = read.SpcExt();
    EXPECT_EQ(0.0f, c.x);
    EXPECT_EQ(0.0f, c.y);
    EXPECT_EQ(0.0f, c.z);
    // The centre is a point, with w of 1, and the extent a direction, with w of 0.
    EXPECT_EQ(1.0f, c.w);
    EXPECT_EQ(1.0f, e.x);
    EXPECT_EQ(1.0f, e.y);
    EXPECT_EQ(1.0f, e.z);
    EXPECT_EQ(0.0f, e.w);
    EXPECT_EQ(0, read.Priority());

    const std::string text = ObjectsSavedText(read);
    // Leaving out a priority of 0 loses nothing, because an element without the key reads as 0.
    EXPECT_EQ(std::string::npos, text.find("Priority")) << text;
    EXPECT_NE(std::string::npos, text.find(CUser3DObject::kTypeText)) << text;
    // Any other priority has to be written, sign included, or the object read back would fall to
    // 0.
    read.Priority(-12);
    const std::string withPriority = ObjectsSavedText(read);
    SObjectsElement back(withPriority);
    auto* node = new CTransformationNode("Back", m_world.Root(), CMatrix4x3(), CMatrix4x3());
    CUser3DObject again(*back.node, node);
    EXPECT_EQ(-12, again.Priority()) << withPriority;
}

TEST_F(User3DObjectTest, LightsAreSortedByKindInListOrder)
{
    CSortingObject object("Sorter", m_world.Root(), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0), nullptr);
    CDirectionalLight sun("Sun", m_world.Root(), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    CPointLight point("Point", m_world.Root(), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    CSpotLight spot("Spot", m_world.Root(), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    // The number is room to reserve, not a starting size: the list is empty until the first
    // push_back.
    scratchvector<CBaseLight*> lights(3);
    lights.push_back(&sun);
    lights.push_back(&point);
    lights.push_back(&spot);
    scratchvector<CBaseLight*> points(3);
    object._IdentifyPointLights(points, lights);
    // A spot light counts as a point light as well, so it appears in both the point and the spot
    // list. The sun is in neither, and the order of the input list is kept.
    EXPECT_EQ((std::vector<CBaseLight*>{&point, &spot}), std::vector<CBaseLight*>(points.begin(), points.end()));
    scratchvector<CBaseLight*> spots(3);
    object._IdentifySpotLights(spots, lights);
    EXPECT_EQ(std::vector<CBaseLight*>{&spot}, std::vector<CBaseLight*>(spots.begin(), spots.end()));
    scratchvector<CBaseLight*> suns(3);
    object._IdentifyDirLights(suns, lights);
    EXPECT_EQ(std::vector<CBaseLight*>{&sun}, std::vector<CBaseLight*>(suns.begin(), suns.end()));
}

TEST_F(User3DObjectTest, BothDrawsGoToTheRenderFunctionOrDrawNothing)
{
    CUser3DObject* object = Make("Cannon");
    ASSERT_NE(nullptr, object);
    SRenderModifier modifier;
    // 0.5, 0.75 and 0.25 are exact in binary, so the recorded floats can be compared with plain
    // equality.
    modifier.lodFactor = 0.5f;
    CDirectionalLight sun("Sun", m_world.Root(), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    CPointLight point("Point", m_world.Root(), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    scratchvector<CBaseLight*> lights(2);
    // The point light goes in first, ahead of the sun, so the recorded first light shows that the
    // draw hands the list on in its own order.
    lights.push_back(&point);
    lights.push_back(&sun);
    // Without a render function both draws return 0.
    EXPECT_EQ(0u, object->_Render(modifier));
    EXPECT_EQ(0u, object->_Render(lights, CFloat(0.75f)));

    CRecordingRenderFunction function;
    object->RenderFunction(&function);
    EXPECT_EQ(&function, object->RenderFunction());
    EXPECT_EQ(7u, object->_Render(modifier));
    EXPECT_EQ(11u, object->_Render(lights, CFloat(0.75f)));
    // Exactly one entry in each list means that each draw called the function once.
    EXPECT_EQ(std::vector<float>{0.5f}, function.modifierDetails);
    EXPECT_EQ(std::vector<CBaseLight*>{&point}, function.firstLights);
    EXPECT_EQ(std::vector<unsigned>{2}, function.counts);
    EXPECT_EQ(std::vector<float>{0.75f}, function.details);

    // A copy shares the very function; deleting the copy leaves it to the first object.
    auto* copy = dynamic_cast<CUser3DObject*>(object->Clone(m_world.Root(), "CannonCopy", 0));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(&function, copy->RenderFunction());
    EXPECT_EQ(object->Priority(), copy->Priority());
    // The copy is deleted through the world that made it. The draw after it must still reach the
    // function, which brings the recorded light draws to two.
    m_world.World().DeleteObject(copy);
    EXPECT_EQ(11u, object->_Render(lights, CFloat(0.25f)));
    EXPECT_EQ(2u, function.counts.size());
    // The function is a local and dies with the test body, while the object lives on in the world,
    // so the pointer is taken out first.
    object->RenderFunction(nullptr);
}
} // namespace
