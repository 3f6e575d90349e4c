// Lights: their defaults, scene-file keys, copies and indices, and what Enable hands the device.
#include "CreationRecords.h"
#include "DirectionalLight.h"
#include "ObjectsFixture.h"
#include "RenderFixture.h"
#include "SpotLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
// Compares the four components for exact equality, w included, since w decides whether a
// translation acts on the vector. The text in what tells which vector of a loop failed.
void ExpectVector(const CVector& expected, const CVector& actual, const char* what)
{
    EXPECT_EQ(expected.x, actual.x) << what;
    EXPECT_EQ(expected.y, actual.y) << what;
    EXPECT_EQ(expected.z, actual.z) << what;
    EXPECT_EQ(expected.w, actual.w) << what;
}

// Writes an element with nothing but its Type and Name, so whatever else the light holds after
// reading must come from its defaults.
std::string LightElement(const char* typeText, const char* name)
{
    return std::string("<Object Type=\"") + typeText + "\" Name=\"" + name + "\"/>";
}

class LightTest : public ::testing::Test
{
protected:
    CObjectsWorld m_world;
    // What is read back takes the saved name, so it goes under a node of its own.
    CTransformationNode* m_back = new CTransformationNode("Back", m_world.Root(), CMatrix4x3(), CMatrix4x3());
};

TEST_F(LightTest, ALightReadWithoutAttributesHasEveryDefault)
{
    // The range is the square root of the largest finite float, rounded to float.
    const float maxRange = static_cast<float>(std::sqrt(3.4028234663852886e38));
    SObjectsElement pointText(LightElement(CPointLight::kTypeText, "Point"));
    // The lights here are locals under the root. They are destroyed when the test body ends,
    // before the fixture's world that holds their parent.
    CPointLight point(*pointText.node, m_world.Root());
    SObjectsElement spotText(LightElement(CSpotLight::kTypeText, "Spot"));
    CSpotLight spot(*spotText.node, m_world.Root());
    SObjectsElement sunText(LightElement(CDirectionalLight::kTypeText, "Sun"));
    CDirectionalLight sun(*sunText.node, m_world.Root());
    // The casts give the braced list a single element type; without them the range of the loop
    // could not be deduced from three different pointer types.
    for (const CBaseLight* light : {static_cast<const CBaseLight*>(&point), static_cast<const CBaseLight*>(&spot),
                                    static_cast<const CBaseLight*>(&sun)})
    {
        ExpectVector(CVector(0, 0, 0, 0), light->Ambient(), "ambient");
        ExpectVector(CVector(1, 1, 1, 0), light->Diffuse(), "diffuse");
        ExpectVector(CVector(1, 1, 1, 0), light->Specular(), "specular");
        ExpectVector(CVector(0, 0, 0, 1), light->Center(), "centre");
        ExpectVector(CVector(1, 1, 1, 0), light->SpcExt(), "extent");
    }
    // The directional light is left out because it is no point light and has none of these
    // parameters.
    for (const CPointLight* p : {static_cast<const CPointLight*>(&point), static_cast<const CPointLight*>(&spot)})
    {
        ExpectVector(CVector(0, 0, 0, 0), p->Displacement(), "displacement");
        EXPECT_EQ(1.0f, float(p->Att0()));
        EXPECT_EQ(0.0f, float(p->Att1()));
        EXPECT_EQ(0.0f, float(p->Att2()));
        EXPECT_EQ(maxRange, float(p->Range()));
        // The same range a second time as a literal, so the test does not rest on the square root
        // computed above alone.
        EXPECT_EQ(1.8446743e19f, float(p->Range()));
    }
    ExpectVector(CVector(0, -1, 0, 0), sun.Direction(), "sun direction");
    ExpectVector(CVector(0, -1, 0, 0), spot.Direction(), "spot direction");
    EXPECT_EQ(1.0f, float(spot.Falloff()));
    EXPECT_EQ(0.785398f, float(spot.Phi()));
    EXPECT_EQ(0.392699f, float(spot.Theta()));
}

TEST_F(LightTest, DefaultColoursAreSavedWithoutColorAndOthersRoundTripExactly)
{
    CPointLight plain("Plain", m_world.Root(), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    const std::string plainText = ObjectsSavedText(plain);
    // A colour at its default is left out of the text, so the reading below has to fill in the
    // same values for the round trip to hold.
    EXPECT_EQ(std::string::npos, plainText.find("Color")) << plainText;
    EXPECT_EQ(std::string::npos, plainText.find("Att0")) << plainText;
    SObjectsElement plainBack(plainText);
    CPointLight plainRead(*plainBack.node, m_back);
    ExpectVector(plain.Ambient(), plainRead.Ambient(), "ambient");
    ExpectVector(plain.Diffuse(), plainRead.Diffuse(), "diffuse");
    ExpectVector(plain.Specular(), plainRead.Specular(), "specular");

    CSpotLight coloured("Coloured", m_world.Root(), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    // Values such as 0.1, 0.3 and 0.7 have no exact binary form, so they come back equal only if
    // the text carries enough digits. The 2.5 and 123.5 below lie above 1 and would show a clamp
    // to the colour range.
    coloured.Ambient(CVector(0.1f, 0.2f, 0.3f, 0.4f));
    coloured.Diffuse(CVector(0.375f, 0.7f, 2.5f, 1.0f));
    coloured.Specular(CVector(0.0f, 0.015625f, 123.5f, 0.5f));
    coloured.Displacement(CVector(1.5f, -2.0f, 0.25f, 0.0f));
    coloured.Att1(CFloat(0.125f));
    coloured.Range(CFloat(77.0f));
    coloured.Direction(CVector(0.6f, -0.8f, 0, 0));
    coloured.Phi(CFloat(1.1f));
    const std::string text = ObjectsSavedText(coloured);
    EXPECT_NE(std::string::npos, text.find("<Color>")) << text;
    SObjectsElement back(text);
    CSpotLight read(*back.node, m_back);
    ExpectVector(coloured.Ambient(), read.Ambient(), "ambient");
    ExpectVector(coloured.Diffuse(), read.Diffuse(), "diffuse");
    ExpectVector(coloured.Specular(), read.Specular(), "specular");
    ExpectVector(coloured.Displacement(), read.Displacement(), "displacement");
    ExpectVector(coloured.Direction(), read.Direction(), "direction");
    EXPECT_EQ(0.125f, float(read.Att1()));
    EXPECT_EQ(77.0f, float(read.Range()));
    EXPECT_EQ(1.1f, float(read.Phi()));
    // Theta was never set, so it must still read as its default beside parameters that were
    // changed and saved.
    EXPECT_EQ(0.392699f, float(read.Theta()));
}

TEST_F(LightTest, AClonedLightKeepsItsParametersAndTakesANewIndex)
{
    CPointLight point("Point", m_world.Root(), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    point.Displacement(CVector(1, 2, 3, 0));
    CSpotLight spot("Spot", m_world.Root(), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    spot.Direction(CVector(1, 0, 0, 0));
    spot.Falloff(CFloat(2.0f));
    spot.Phi(CFloat(0.5f));
    spot.Theta(CFloat(0.25f));
    // Taken before either copy is made. The copies are expected to get next and next + 1 in the
    // order of cloning, so no other light may be created between here and the last Clone.
    const std::uint32_t next = CBaseLight::_NextLightIndex();
    EXPECT_GT(next, spot._LightIndex());
    EXPECT_GT(next, point._LightIndex());

    // The copies are owned by the test and go away at its end, while the world still stands. A
    // clone of the wrong kind would give a null pointer, which the assertion below catches before
    // anything is read from it.
    std::unique_ptr<CPointLight> pointCopy(dynamic_cast<CPointLight*>(point.Clone(m_world.Root(), "PointCopy", 0)));
    std::unique_ptr<CSpotLight> spotCopy(dynamic_cast<CSpotLight*>(spot.Clone(m_world.Root(), "SpotCopy", 0)));
    ASSERT_TRUE(pointCopy && spotCopy);
    ExpectVector(CVector(1, 2, 3, 0), pointCopy->Displacement(), "displacement");
    ExpectVector(CVector(1, 0, 0, 0), spotCopy->Direction(), "direction");
    EXPECT_EQ(2.0f, float(spotCopy->Falloff()));
    EXPECT_EQ(0.5f, float(spotCopy->Phi()));
    EXPECT_EQ(0.25f, float(spotCopy->Theta()));
    EXPECT_EQ(next, pointCopy->_LightIndex());
    EXPECT_EQ(next + 1, spotCopy->_LightIndex());
    EXPECT_TRUE(spotCopy->WhoAreYou(NGantrova::RTTI_SPOTLIGHT));
}

TEST_F(LightTest, KindsAnswerTheirOwnAndTheirBasesNumbers)
{
    CDirectionalLight sun("Sun", m_world.Root(), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    CPointLight point("Point", m_world.Root(), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    CSpotLight spot("Spot", m_world.Root(), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    struct SCase
    {
        // A light says yes to its own kind and to the kinds it is built on, but not to a more
        // special kind or a neighbour. The spot light answers to the point light's number, while
        // the point light refuses the spot light's and the sun refuses the point light's.
        const CBaseLight* light;
        NGantrova::RTTI kind;
        bool answer;
    } cases[] = {
        {&spot, NGantrova::RTTI_SPOTLIGHT, true},         {&spot, NGantrova::RTTI_POINTLIGHT, true},
        {&spot, NGantrova::RTTI_BASELIGHT, true},         {&spot, NGantrova::RTTI_BASE3DOBJECT, true},
        {&spot, NGantrova::RTTI_DIRECTIONALLIGHT, false}, {&point, NGantrova::RTTI_SPOTLIGHT, false},
        {&point, NGantrova::RTTI_POINTLIGHT, true},       {&sun, NGantrova::RTTI_DIRECTIONALLIGHT, true},
        {&sun, NGantrova::RTTI_POINTLIGHT, false},        {&sun, NGantrova::RTTI_BASELIGHT, true},
        {&sun, NGantrova::RTTI_VISIBLE3DOBJECT, false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.answer, c.light->WhoAreYou(c.kind)) << c.kind;
}

TEST_F(LightTest, CreatorsAndLoadersMakeEachKind)
{
    const CVector center(1, 2, 3, 1);
    const CVector extent(4, 5, 6, 0);
    // The record holds the addresses of the centre and the extent, so both must outlive every
    // CreateObject call that reads it. One record serves all three kinds.
    const NGantrova::SCreateLight record{m_world.Root(), &center, &extent};
    struct SCase
    {
        int id;
        const char* typeText;
    } cases[] = {{NGantrova::RTTI_DIRECTIONALLIGHT, CDirectionalLight::kTypeText},
                 {NGantrova::RTTI_POINTLIGHT, CPointLight::kTypeText},
                 {NGantrova::RTTI_SPOTLIGHT, CSpotLight::kTypeText}};
    for (const SCase& c : cases)
    {
        // The id alone picks the kind of light; name and record stay the same on each turn.
        auto* light = dynamic_cast<CBaseLight*>(m_world.World().CreateObject("Made", c.id, &record));
        ASSERT_NE(nullptr, light) << c.id;
        EXPECT_TRUE(light->WhoAreYou(NGantrova::RTTI(c.id)));
        EXPECT_TRUE(light->IsModified()) << "made by name, it starts modified";
        ExpectVector(center, light->Center(), "centre");
        ExpectVector(extent, light->SpcExt(), "extent");
        // The saved text must name the kind by the same type text under which the loader is looked
        // up below, or a saved light could not be read again.
        EXPECT_NE(std::string::npos, ObjectsSavedText(*light).find(c.typeText));
        // Deleted on each turn, so no earlier light called Made is left when the next one is
        // created under that name.
        m_world.World().DeleteObject(light);

        SObjectsElement element(LightElement(c.typeText, "Loaded"));
        // Gets the loader by type text and calls it directly, without going through a scene file.
        CWorldManager::Loader loader = m_world.World()._FindLoader(c.typeText);
        ASSERT_NE(nullptr, loader) << c.typeText;
        CBaseObject* loaded = loader(*element.node, m_world.Root());
        EXPECT_TRUE(loaded->WhoAreYou(NGantrova::RTTI(c.id)));
        m_world.World().DeleteObject(loaded);
    }
}

// Runs lights against a counting device that records each upload and each switch, so a test can
// compare what Enable sent with what it should send.
class LightDeviceTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        InitializeDevice();
        // Made only once the device is there, and held by pointer so that TearDown can choose when
        // it goes.
        m_world = std::make_unique<CObjectsWorld>();
    }
    void TearDown() override
    {
        // The world goes before the base class tears down. Left to the fixture's destructor, it
        // would outlast RenderTest::TearDown and its objects would be destroyed after it.
        m_world.reset();
        RenderTest::TearDown();
    }

    std::unique_ptr<CObjectsWorld> m_world;
};

TEST_F(LightDeviceTest, EnableUploadsOnlyAfterAChangeAndEnablesEveryTime)
{
    CMatrix4x3 moved;
    moved.m[3][0] = 10, moved.m[3][1] = 20, moved.m[3][2] = 30;
    auto* node = new CTransformationNode("Lamp post", m_world->Root(), moved, CMatrix4x3());
    // Updating the world comes before Transform, so the light is placed by a node whose own place
    // is already worked out.
    m_world->World().Update();
    CPointLight point("Point", node, CVector(1, 0, 0, 1), CVector(1, 1, 1, 0));
    point.Transform();
    CCountingDevice& device = Device();
    // The logs are emptied so that the counts and positions below start from zero, whatever was
    // sent during setup.
    device.lightUploads.clear();
    device.lightSwitches.clear();

    EXPECT_EQ(D3D_OK, point.Enable());
    EXPECT_EQ(D3D_OK, point.Enable());
    ASSERT_EQ(1u, device.lightUploads.size()) << "unchanged, the second Enable uploads nothing";
    // Both calls switch the light on, though only the first uploads it.
    const std::vector<CCountingDevice::SLightSwitch> twice{{point._LightIndex(), true}, {point._LightIndex(), true}};
    EXPECT_EQ(twice, device.lightSwitches);
    const D3DLIGHT8& first = device.lightUploads[0].light;
    EXPECT_EQ(point._LightIndex(), device.lightUploads[0].index);
    EXPECT_EQ(D3DLIGHT_POINT, first.Type);
    // The centre (1, 0, 0, 1) moved by (10, 20, 30) gives (11, 20, 30). The default displacement
    // is all zero, w too, and adds nothing.
    EXPECT_EQ(11.0f, first.Position.x);
    EXPECT_EQ(20.0f, first.Position.y);
    EXPECT_EQ(30.0f, first.Position.z);
    EXPECT_EQ(1.0f, first.Attenuation0);
    EXPECT_EQ(0.0f, first.Direction.y);
    // Enable clears the modified flag once the light is uploaded, which is why the second call had
    // nothing to send.
    EXPECT_FALSE(point.IsModified());

    // A displacement with w 1 is moved by the node's translation too.
    point.Displacement(CVector(0, 2, 0, 1));
    EXPECT_TRUE(point.IsModified());
    point.Enable();
    ASSERT_EQ(2u, device.lightUploads.size());
    const D3DLIGHT8& second = device.lightUploads[1].light;
    // The displacement (0, 2, 0, 1) becomes (10, 22, 30) and is added to the moved centre (11, 20,
    // 30), which gives (21, 42, 60).
    EXPECT_EQ(21.0f, second.Position.x);
    EXPECT_EQ(42.0f, second.Position.y);
    EXPECT_EQ(60.0f, second.Position.z);

    // Nothing has moved since the last upload, yet Transform marks the light modified all the same
    // and so costs one more upload.
    point.Transform();
    EXPECT_TRUE(point.IsModified()) << "a transformed light uploads its new place";
    point.Enable();
    EXPECT_EQ(3u, device.lightUploads.size());
}

TEST_F(LightDeviceTest, DirectionsTurnWithTheParentAndAreNotNormalised)
{
    CMatrix4x3 turned; // a quarter turn about z, scaled by 2, moved away
    turned.m[0][0] = 0, turned.m[0][1] = 2, turned.m[1][0] = -2, turned.m[1][1] = 0, turned.m[2][2] = 2;
    turned.m[3][0] = 5, turned.m[3][1] = 6, turned.m[3][2] = 7;
    auto* node = new CTransformationNode("Turned", m_world->Root(), turned, CMatrix4x3());
    m_world->World().Update();
    CDirectionalLight sun("Sun", node, CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    sun.Diffuse(CVector(0.5f, 0.25f, 1, 1));
    CSpotLight spot("Spot", node, CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    // Only the spot light is transformed, as its position is checked below. The sun must get its
    // turned direction from Enable without this call.
    spot.Transform();
    Device().lightUploads.clear();
    sun.Enable();
    spot.Enable();
    // Uploads are logged in the order of the Enable calls, so entry 0 is the sun and entry 1 the
    // spot light.
    ASSERT_EQ(2u, Device().lightUploads.size());
    const D3DLIGHT8& s = Device().lightUploads[0].light;
    EXPECT_EQ(D3DLIGHT_DIRECTIONAL, s.Type);
    // (0, -1, 0, 0) times the matrix: the row of y, negated; the translation does not act with w 0.
    EXPECT_EQ(2.0f, s.Direction.x);
    EXPECT_EQ(0.0f, s.Direction.y);
    EXPECT_EQ(0.0f, s.Direction.z);
    // A directional light has neither place nor reach in Direct3D, so both fields are expected to
    // stay zero although the node was moved away.
    EXPECT_EQ(0.0f, s.Position.x);
    EXPECT_EQ(0.0f, s.Range);
    // The vector's x, y, z and w go to r, g, b and a in that order.
    EXPECT_EQ(0.5f, s.Diffuse.r);
    EXPECT_EQ(0.25f, s.Diffuse.g);
    EXPECT_EQ(1.0f, s.Diffuse.a);
    const D3DLIGHT8& p = Device().lightUploads[1].light;
    EXPECT_EQ(D3DLIGHT_SPOT, p.Type);
    // Same default direction and same parent as the sun, hence the same result: its length is 2,
    // as the node's scale is left in.
    EXPECT_EQ(2.0f, p.Direction.x);
    // The centre (0, 0, 0, 1) lands on the translation row itself, (5, 6, 7); turn and scale have
    // nothing to act on.
    EXPECT_EQ(5.0f, p.Position.x);
    EXPECT_EQ(6.0f, p.Position.y);
    EXPECT_EQ(7.0f, p.Position.z);
    EXPECT_EQ(0.785398f, p.Phi);
    EXPECT_EQ(0.392699f, p.Theta);
    EXPECT_EQ(1.0f, p.Falloff);
}
} // namespace
