// The shadow base and the planar shadow over the real Direct3D layer: the light list and its file form, the
// casters found in the box tree, the shadow matrix, the pass's states and records, and the darkened pixels.
#include "PlanarShadow.h"
#include "CreationRecords.h"
#include "DirectionalLight.h"
#include "ModifierFixture.h"
#include "PointLight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Fills the stage field of an SStateWrite when the write is a render state. Texture stage writes
// carry their stage number there, such as 0, so one list can hold both kinds in the order they
// were made.
constexpr DWORD kRender = 0xFFFFFFFFu;

// With a stencil buffer, which the pass needs.
class PlanarShadowTest : public ModifierTest
{
protected:
    // Chosen in the constructor, as gtest runs that before SetUp. The format has 24 bits of depth
    // and 8 of stencil, so the reference value 128 that the pass writes fits.
    PlanarShadowTest() { m_depthFormat = D3DFMT_D24S8; }

    // The direction is given in the frame of the parent node, so a turned parent turns the light
    // with it. Without a parent the light hangs straight under the root.
    CDirectionalLight* Sun(const char* name, const CVector& direction, CTransformationNode* parent = nullptr)
    {
        auto* light = new CDirectionalLight(name, parent ? parent : Root(), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
        light->Direction(direction);
        return light;
    }
    // Starts with no lights, no casters and no plane: a test has to set the plane and add lights,
    // then call Update to gather casters, before Apply can draw anything.
    CPlanarShadow* Shadow(const char* name, const CVector& center, const CVector& extent)
    {
        return new CPlanarShadow(name, Root(), center, extent);
    }
    // SetFlags replaces the whole set, so the solid flag is given again next to the casting one. A
    // plain Quad without this step is not taken for a caster.
    CRecordingObject* Caster(const char* name, CTransformationNode* parent, D3DCOLOR colour = 0xFFFFFFFF,
                             const CVector& extent = CVector(1, 1, 0.1f, 0))
    {
        CRecordingObject* caster = Quad(name, parent, colour, extent);
        caster->SetFlags(CBaseObject::FLAG_SOLID | CBaseObject::FLAG_CASTS_SHADOWS);
        return caster;
    }
    // One frame on a cleared target, depth and stencil.
    std::vector<D3DCOLOR> StencilFrame()
    {
        // The transforms and the box tree must be current before the renderer looks for what it
        // draws and what the shadow's box meets.
        World().Update();
        // The stencil has to go back to 0 for each frame: the pass draws only where it is not 128
        // and leaves 128 behind, so a mark from the frame before would keep that pixel from being
        // darkened again.
        RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
        m_renderer->Render(m_camera);
        return BackBufferPixels();
    }
    // Looks up the pixel a world point falls on. The point must project onto the 320 × 240 target,
    // as the index is not checked against the picture's size.
    D3DCOLOR PixelAt(const std::vector<D3DCOLOR>& pixels, float x, float y, float z) const
    {
        int px = 0, py = 0;
        ScreenOf(x, y, z, px, py);
        return pixels[py * 320 + px];
    }
};

// Each of red, green and blue within tolerance of the colour's scaled by i/255.
::testing::AssertionResult Darkened(D3DCOLOR actual, D3DCOLOR lit, unsigned intensity, int tolerance = 3)
{
    // The shifts pick blue, green and red in turn; alpha is not compared.
    for (int shift : {0, 8, 16})
    {
        // For the wall colour 0xFFC0A060 and an intensity of 128, red is 192 · 128 / 255 = 96,
        // green 80 and blue 48. An intensity of 255 asks for the colour unchanged, which is how
        // the tests check lit points.
        const int want = static_cast<int>(((lit >> shift) & 0xFF) * intensity / 255);
        const int got = static_cast<int>((actual >> shift) & 0xFF);
        // The tolerance leaves room for the rounding of the device's blending, which need not cut
        // off as the integer division does.
        if (std::abs(want - got) > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << actual << " is not " << lit << " darkened by " << std::dec << intensity;
    }
    return ::testing::AssertionSuccess();
}

// Goes through the list by both spellings of its methods, with and without the underscore, which
// must work on the same list. Then it checks what a clone takes over.
TEST_F(PlanarShadowTest, TheLightListHoldsEachLightOnceInTheOrderGiven)
{
    CPlanarShadow* shadow = Shadow("Shade", CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    EXPECT_TRUE(shadow->WhoAreYou(NGantrova::RTTI_PLANARSHADOW));
    EXPECT_TRUE(shadow->WhoAreYou(NGantrova::RTTI_BASESHADOW));
    EXPECT_TRUE(shadow->WhoAreYou(NGantrova::RTTI_BASEMODIFIER));
    EXPECT_FALSE(shadow->WhoAreYou(NGantrova::RTTI_PROJECTOR));
    // The values of a shadow that was told nothing: the loading tests below compare with the same
    // 128 and 1.
    EXPECT_EQ(128u, shadow->Intensity());
    EXPECT_EQ(1u, shadow->Antialiasing());
    CDirectionalLight* a = Sun("A", CVector(0, -1, 0, 0));
    CDirectionalLight* b = Sun("B", CVector(0, -1, 0, 0));
    CDirectionalLight* c = Sun("C", CVector(0, -1, 0, 0));
    shadow->AddLight(a);
    shadow->AddLight(b);
    // The second a is dropped and does not move the first: a, b, a, c gives a, b, c.
    shadow->AddLight(a);
    shadow->_AddLight(c);
    // Reads the list through the count and the index, as a caller would, and checks on each call
    // that both counts agree.
    const auto list = [&]
    {
        std::vector<CBaseLight*> lights;
        for (unsigned i = 0; i < shadow->LightNumber(); ++i)
            lights.push_back(shadow->Light(i));
        EXPECT_EQ(shadow->_LightNumber(), shadow->LightNumber());
        return lights;
    };
    EXPECT_EQ((std::vector<CBaseLight*>{a, b, c}), list());
    CDirectionalLight* absent = Sun("Absent", CVector(0, -1, 0, 0));
    // Removing a light that was never added leaves the list as it is.
    shadow->RemoveLight(absent);
    EXPECT_EQ((std::vector<CBaseLight*>{a, b, c}), list());
    // Taking one from the middle closes the gap, so the indices of the lights behind it go down by
    // one and their order stays.
    shadow->RemoveLight(b);
    EXPECT_EQ((std::vector<CBaseLight*>{a, c}), list());
    shadow->_RemoveLight(a);
    EXPECT_EQ((std::vector<CBaseLight*>{c}), list());
    EXPECT_EQ(c, shadow->_Light(0));

    // An intensity above 255 is kept as given and not cut to a byte here; the pass takes the low
    // byte when it builds its colour.
    shadow->Intensity(300);
    shadow->_Antialiasing(3);
    EXPECT_EQ(300u, shadow->_Intensity());
    EXPECT_EQ(3u, shadow->Antialiasing());
    shadow->Plane(CVector(0, 1, 0, -2));
    // By now only c is left in the list, so the clone must name one light. The plane, the
    // intensity and the antialiasing go along as well.
    auto* clone = dynamic_cast<CPlanarShadow*>(shadow->Clone(Root(), "Copy", 0));
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(300u, clone->Intensity());
    EXPECT_EQ(3u, clone->Antialiasing());
    EXPECT_EQ(1u, clone->LightNumber());
    EXPECT_TRUE(VectorNear(clone->Plane(), CVector(0, 1, 0, -2)));
    // Casters are the result of an Update of the shadow itself, so the clone has none until its
    // own.
    EXPECT_TRUE(clone->_Casters().empty());
}

// Lights are written as names and not as owned children, so reading back depends on the world
// still holding lights with these names.
TEST_F(PlanarShadowTest, TheLightsAreSavedByNameAndFoundAgainWhenRead)
{
    CPlanarShadow* bare = Shadow("Bare", CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    // With an empty list neither the element nor the count is written, so a reader must take their
    // absence for no lights.
    const std::string plain = ObjectsSavedText(*bare);
    EXPECT_EQ(std::string::npos, plain.find("Lights")) << plain;
    EXPECT_EQ(std::string::npos, plain.find("LightNumber")) << plain;

    CPlanarShadow* shadow = Shadow("Shade", CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    CDirectionalLight* a = Sun("A", CVector(0, -1, 0, 0));
    // This light sits below a node, yet it is saved as plain B without the node's name, and must
    // be found by that alone.
    auto* b = new CPointLight("B", Node("Lamp", 0, 3, 0), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    shadow->AddLight(a);
    shadow->AddLight(b);
    shadow->Intensity(40);
    shadow->Antialiasing(4);
    const std::string saved = ObjectsSavedText(*shadow);
    // Each name on a line of its own, indented like every text line of the element.
    EXPECT_NE(std::string::npos, saved.find("<Lights>\r\n\t\tA\n\t\tB\n\t</Lights>")) << saved;
    EXPECT_NE(std::string::npos, saved.find("LightNumber=\"2\"")) << saved;

    // Deleting the shadow leaves both lights alive. The loaded one must find the very same
    // objects, which is why the checks below compare addresses.
    delete shadow;
    SObjectsElement element(saved);
    auto* loaded = new CPlanarShadow(*element.node, Root());
    ASSERT_EQ(2u, loaded->LightNumber());
    EXPECT_EQ(a, loaded->Light(0));
    EXPECT_EQ(b, loaded->Light(1));
    // Intensity 40 and antialiasing 4 were set before saving, but a loaded shadow starts from 128
    // and 1, and its plane is all zero. Whoever loads one has to set these again.
    EXPECT_EQ(128u, loaded->Intensity());
    EXPECT_EQ(1u, loaded->Antialiasing());
    EXPECT_TRUE(VectorNear(loaded->Plane(), CVector(0, 0, 0, 0)));
}

// The count comes from the file and the names from the text, one a line, as names may hold blanks: whichever
// ends first ends the list, a name too long for the reader's buffer names no light, and a name that finds no
// light is passed over.
TEST_F(PlanarShadowTest, TheNamesAreReadAsTheTextHoldsThem)
{
    // The lights the cases may name have to be in the world before an element is read, as names
    // are resolved in the constructor.
    Sun("A", CVector(0, -1, 0, 0));
    Sun("B", CVector(0, -1, 0, 0));
    Sun("Evening Sun", CVector(0, -1, 0, 0));
    // Sits below a node, so the lookup by bare name has to reach deeper than the root's own
    // objects.
    new CDirectionalLight("Lamp", Node("Post", 0, 0, 0), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    // An object with a valid name that is no light: the lookup must go by type as well as by name.
    new CRecordingObject("Box", Root(), 0xFFFFFFFF, CVector(1, 1, 1, 0));
    const std::string longName(40, 'A');
    // Each case pairs an element with the names expected in the list. For example, a count of 3
    // over A, Nobody and Box leaves only A, since one name finds nothing and the other finds an
    // object that is no light.
    const struct
    {
        const char* what;
        std::string element;
        std::vector<std::string> lights;
    } cases[] = {
        {"count above the names", "<Object Name=\"S\" LightNumber=\"5\"><Lights>A\nB\n</Lights></Object>", {"A", "B"}},
        {"count below the names", "<Object Name=\"S\" LightNumber=\"1\"><Lights>B\nA</Lights></Object>", {"B"}},
        {"a name too long",
         "<Object Name=\"S\" LightNumber=\"2\"><Lights>" + longName + "\nB</Lights></Object>",
         {"B"}},
        {"a name of no light",
         "<Object Name=\"S\" LightNumber=\"3\"><Lights>A\r\nNobody\r\nBox</Lights></Object>",
         {"A"}},
        {"a light below a node",
         "<Object Name=\"S\" LightNumber=\"2\"><Lights>Lamp\n\t\tA</Lights></Object>",
         {"Lamp", "A"}},
        {"a name twice", "<Object Name=\"S\" LightNumber=\"2\"><Lights>A\nA</Lights></Object>", {"A"}},
        {"a name with a blank",
         "<Object Name=\"S\" LightNumber=\"2\"><Lights>Evening Sun  \nB</Lights></Object>",
         {"Evening Sun", "B"}},
        {"two names on a line are one name",
         "<Object Name=\"S\" LightNumber=\"2\"><Lights>A B\nB</Lights></Object>",
         {"B"}},
        {"markup after the last name",
         "<Object Name=\"S\" LightNumber=\"4\"><Lights>B\nA</Lights><X Name=\"B\"/></Object>",
         {"B", "A"}},
        {"no count", "<Object Name=\"S\"><Lights>A\nB</Lights></Object>", {}},
        {"no names", "<Object Name=\"S\" LightNumber=\"2\"/>", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SObjectsElement element(c.element);
        // A local, so it ends with its case and the next element named S is read into a world
        // without the former one.
        CPlanarShadow shadow(*element.node, Root());
        std::vector<std::string> names;
        for (unsigned i = 0; i < shadow.LightNumber(); ++i)
        {
            // DumpName writes into the caller's buffer. The longest light here, Evening Sun, takes
            // 11 characters and the closing zero, well within 32.
            char name[32] = "";
            shadow.Light(i)->DumpName(name);
            names.emplace_back(name);
        }
        EXPECT_EQ(c.lights, names);
        // None of the elements speaks of these two, and a list that ends early must not disturb
        // them.
        EXPECT_EQ(128u, shadow.Intensity());
        EXPECT_EQ(1u, shadow.Antialiasing());
    }
}

// The full way round for a blank inside a name: written on one line, read as one name. Splitting
// at blanks would look for Evening and Sun and lose the first light.
TEST_F(PlanarShadowTest, LightsWhoseNamesHoldBlanksReadBack)
{
    CPlanarShadow* shadow = Shadow("Shade", CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    CDirectionalLight* evening = Sun("Evening Sun", CVector(0, -1, 0, 0));
    CDirectionalLight* moon = Sun("Moon", CVector(0, -1, 0, 0));
    shadow->AddLight(evening);
    shadow->AddLight(moon);
    const std::string saved = ObjectsSavedText(*shadow);
    delete shadow;
    SObjectsElement element(saved);
    CPlanarShadow loaded(*element.node, Root());
    ASSERT_EQ(2u, loaded.LightNumber()) << saved;
    EXPECT_EQ(evening, loaded.Light(0));
    EXPECT_EQ(moon, loaded.Light(1));
}

// Lights and casters are not owned: one deleted while the shadow names it casts nothing more, is not saved,
// and the others go on.
TEST_F(PlanarShadowTest, ALightOrACasterThatEndsIsPassedOver)
{
    CPlanarShadow* shadow = Shadow("Shade", CVector(0, 0, 5, 1), CVector(5, 5, 5, 0));
    // The plane is the one where −z + 10 = 0, that is z = 10, with its normal towards the light
    // that shines along +z.
    shadow->Plane(CVector(0, 0, -1, 10));
    CDirectionalLight* gone = Sun("Gone", CVector(0, 0, 1, 0));
    CDirectionalLight* kept = Sun("Kept", CVector(0, 0, 1, 0));
    shadow->AddLight(gone);
    shadow->AddLight(kept);
    CRecordingObject* first = Caster("First", Node("FirstNode", 1, 0, 4));
    // The node is kept, as the test ends the second caster by deleting the node above it.
    CTransformationNode* secondNode = Node("SecondNode", -1, 1, 6);
    Caster("Second", secondNode);
    World().Update();
    // Gathers the casters from the box tree, so it must follow the world's update, which puts the
    // new boxes in place.
    shadow->Update(nullptr);
    ASSERT_EQ(2u, shadow->_Casters().size());

    World().DeleteObject(gone);
    // The caster below goes with its node, so the shadow must notice the end of an object it was
    // not told about directly.
    World().DeleteObject(secondNode);
    // The slot of a deleted light stays and reads as null, so the count is still 2 and the index
    // of the kept light does not change. Code that walks the list must expect null.
    EXPECT_EQ(2u, shadow->LightNumber());
    EXPECT_EQ(nullptr, shadow->Light(0));
    EXPECT_EQ(kept, shadow->Light(1));
    EXPECT_EQ(1, std::count(shadow->_Casters().begin(), shadow->_Casters().end(), nullptr));
    // One live caster under one live light gives a single draw of a quad, which counts as 2.
    EXPECT_EQ(2u, shadow->Apply(0, nullptr));
    EXPECT_EQ(1u, first->records.size());
    const std::string saved = ObjectsSavedText(*shadow);
    // Saving leaves the empty slot out of both the names and the count: LightNumber() is 2 here,
    // while the file says 1.
    EXPECT_NE(std::string::npos, saved.find("<Lights>\r\n\t\tKept\n\t</Lights>")) << saved;
    EXPECT_NE(std::string::npos, saved.find("LightNumber=\"1\"")) << saved;
    // No light is no entry.
    shadow->AddLight(nullptr);
    EXPECT_EQ(2u, shadow->LightNumber());
}

TEST_F(PlanarShadowTest, MadeByTypeIdAndLoadedFromAScene)
{
    // A scene is read in order: the light is found when it comes before the shadow.
    CDirectionalLight* sun = Sun("Sun", CVector(0, -1, 0, 0));
    const CVector center(1, 2, 3, 1), extent(4, 5, 6, 0);
    // The record holds pointers, so the centre and the extent must live until CreateObject
    // returns.
    const NGantrova::SCreateShadow record{Root(), &center, &extent};
    auto* made = dynamic_cast<CPlanarShadow*>(World().CreateObject("Shade", NGantrova::RTTI_PLANARSHADOW, &record));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(Root(), made->_ParentNode());
    EXPECT_TRUE(VectorNear(made->_Center(), center));
    EXPECT_TRUE(VectorNear(made->_SpcExt(), extent));
    EXPECT_EQ(0u, made->Flags());
    // Null for both is allowed: the extent then falls back to 1 along each axis.
    const NGantrova::SCreateShadow none{Root(), nullptr, nullptr};
    auto* plain = dynamic_cast<CPlanarShadow*>(World().CreateObject("Plain", NGantrova::RTTI_PLANARSHADOW, &none));
    ASSERT_NE(nullptr, plain);
    EXPECT_TRUE(VectorNear(plain->_SpcExt(), CVector(1, 1, 1, 0)));

    made->AddLight(sun);
    made->Intensity(7);
    // After the reset the test no longer uses sun or made and looks both objects up by name in the
    // loaded world.
    World().SaveScene("shadow.xml", Root());
    World().Reset();
    World().LoadScene("shadow.xml", Root());
    auto* loaded = dynamic_cast<CPlanarShadow*>(World().FindObject("Shade", nullptr, NGantrova::RTTI_PLANARSHADOW));
    ASSERT_NE(nullptr, loaded);
    // The 7 set before saving does not come back, as in the reading test above.
    EXPECT_EQ(128u, loaded->Intensity());
    EXPECT_TRUE(VectorNear(loaded->_SpcExt(), extent));
    ASSERT_EQ(1u, loaded->LightNumber());
    // The light is a new object after loading, so it is compared with what the world finds under
    // its name and not with the old pointer.
    EXPECT_EQ(World().FindObject("Sun", nullptr, NGantrova::RTTI_DIRECTIONALLIGHT), loaded->Light(0));
}

TEST_F(PlanarShadowTest, TheMatrixTakesPointsAlongTheLightOntoThePlane)
{
    CMatrix4x4 m;
    // The simplest case: the plane y = 0 lit straight down. Only y changes, so (1, 2, 3) becomes
    // (1, 0, 3), and w comes out as exactly 1 without a division.
    CPlanarShadow::_ShadowMatrix(CVector(0, 1, 0, 0), CVector(0, -1, 0, 0), m);
    const float points[][3] = {{1, 2, 3}, {-4, 7, 0.5f}, {0, 0, 0}};
    for (const auto& p : points)
    {
        CVector out;
        // Points are row vectors multiplied from the left, with the fourth component taken as 1,
        // so row 3 of the matrix is added as it is.
        for (int j = 0; j < 4; ++j)
            (&out.x)[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j];
        EXPECT_TRUE(VectorNear(out, CVector(p[0], 0, p[2], 1)));
    }
    // Any plane and light: the point lands on the plane, moved along the light; w of the light plays no part.
    const struct
    {
        // A plane is its unit normal and its distance term: (0, 0, 1, −10) is z = 10. With light
        // (0.5, 0, 1), the point (1.5, 3, −2) below has to travel 12 units of depth and lands at
        // (7.5, 3, 10).
        CVector plane, light;
    } cases[] = {{CVector(0, 0, 1, -10), CVector(0.5f, 0, 1, 0)},
                 {CVector(0, 1, 0, 2), CVector(1, -2, 0.5f, 1)},
                 {CVector(0.6f, 0.8f, 0, -1), CVector(-1, -1, -1, 0)}};
    for (const auto& c : cases)
    {
        CPlanarShadow::_ShadowMatrix(c.plane, c.light, m);
        const float p[4] = {1.5f, 3, -2, 1};
        float q[4];
        for (int j = 0; j < 4; ++j)
            q[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + p[3] * m.m[3][j];
        // Guards the division below. Only the size counts, since w may be negative when the normal
        // points along the light, as in the first case.
        ASSERT_GT(std::fabs(q[3]), 1e-6f);
        const CVector r(q[0] / q[3], q[1] / q[3], q[2] / q[3], 1);
        // Putting the landed point into the plane's equation must give 0.
        EXPECT_NEAR(0.0f, c.plane.x * r.x + c.plane.y * r.y + c.plane.z * r.z + c.plane.w, 1e-4f);
        const float d[3] = {r.x - p[0], r.y - p[1], r.z - p[2]};
        const float l[3] = {c.light.x, c.light.y, c.light.z};
        // The cross product of the way moved and the light is zero only if they are parallel. For
        // the first case the way is (6, 0, 12) and the light (0.5, 0, 1).
        const float cross[3] = {d[1] * l[2] - d[2] * l[1], d[2] * l[0] - d[0] * l[2], d[0] * l[1] - d[1] * l[0]};
        for (float value : cross)
            EXPECT_NEAR(0.0f, value, 1e-4f);
    }
}

TEST_F(PlanarShadowTest, NothingIsDrawnWithoutCastersWhenInactiveOrForCastersThatDoNotCast)
{
    // The box covers −3 to 3 in x and y and 2 to 8 in z, which takes in the three quads near the
    // axis and leaves out the one at x = 20.
    CPlanarShadow* shadow = Shadow("Shade", CVector(0, 0, 5, 1), CVector(3, 3, 3, 0));
    shadow->Plane(CVector(0, 0, -1, 10));
    shadow->AddLight(Sun("Sun", CVector(0, 0, 1, 0)));
    // Without casters, or inactive, the pass does not even set its states.
    const auto applyDraws = [&](unsigned expected, bool statesWritten = true)
    {
        // Notes how much the device has recorded before Apply, so each call is judged by what it
        // adds.
        const std::size_t draws = Device().draws.size(), writes = Device().writes.size();
        EXPECT_EQ(expected, shadow->Apply(0, nullptr));
        if (expected == 0)
            EXPECT_EQ(draws, Device().draws.size());
        EXPECT_EQ(statesWritten, writes != Device().writes.size());
    };
    applyDraws(0, false);
    CRecordingObject* caster = Caster("Card", Node("CardNode", 0, 0, 5));
    // Made by Quad and not by Caster, so it lies in the box without the flag.
    CRecordingObject* silent = Quad("Silent", Node("SilentNode", 1, 0, 5));
    CRecordingObject* sleeping = Caster("Sleeping", Node("SleepingNode", -1, 0, 5));
    Caster("Outside", Node("OutsideNode", 20, 0, 5));
    World().Update();
    // The world's update alone gives the shadow no casters; its own Update does.
    applyDraws(0, false);
    shadow->Update(nullptr);
    // Only the number is compared: Card and Sleeping are in, Silent and Outside are not.
    ASSERT_EQ((std::vector<CVisible3DObject*>{caster, sleeping}.size()), shadow->_Casters().size());
    // Put to sleep after it was gathered, so it is still in the list and has to be skipped while
    // drawing.
    sleeping->Active(false);
    applyDraws(2);
    EXPECT_EQ(1u, caster->records.size());
    EXPECT_TRUE(silent->records.empty());
    EXPECT_TRUE(sleeping->records.empty());
    // A caster that stops casting after the update is passed over too.
    caster->SetFlags(CBaseObject::FLAG_SOLID);
    // The list is not empty, so the states are set, yet nothing is drawn.
    applyDraws(0);
    // Casting is switched on again so that the shadow's own inactivity is the only reason left for
    // drawing nothing.
    caster->SetFlags(CBaseObject::FLAG_SOLID | CBaseObject::FLAG_CASTS_SHADOWS);
    shadow->Active(false);
    applyDraws(0, false);
    EXPECT_EQ(1u, caster->records.size());
}

TEST_F(PlanarShadowTest, EachCasterIsDrawnForEachLightWithItsWorldTimesTheShadowMatrix)
{
    CPlanarShadow* shadow = Shadow("Shade", CVector(0, 0, 5, 1), CVector(5, 5, 5, 0));
    const CVector plane(0, 0, -1, 10);
    shadow->Plane(plane);
    CMatrix4x3 turn;
    // With row vectors, x goes to y and y to −x: a quarter turn about z.
    turn.m[0][0] = 0, turn.m[0][1] = 1, turn.m[1][0] = -1, turn.m[1][1] = 0;
    auto* sunNode = Node("SunNode", 0, 0, 0, nullptr, turn);
    // Turned a quarter about z by its node: (1, 0, 1) becomes (0, 1, 1).
    CDirectionalLight* sun = Sun("Sun", CVector(1, 0, 1, 0), sunNode);
    auto* lamp = new CPointLight("Lamp", Node("LampNode", 2, 3, -4), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    shadow->AddLight(sun);
    shadow->AddLight(lamp);
    // More than a byte holds: 0x1C0 is 448, and the low byte 0xC0 is what appears in each channel
    // of the texture factor below.
    shadow->Intensity(0x1C0);
    CRecordingObject* first = Caster("First", Node("FirstNode", 1, 0, 4));
    CRecordingObject* second = Caster("Second", Node("SecondNode", -1, 1, 6));
    World().Update();
    shadow->Update(nullptr);
    ASSERT_EQ(2u, shadow->_Casters().size());

    const std::size_t writes = Device().writes.size();
    // Two casters under two lights are four draws of a quad, each counted as 2.
    EXPECT_EQ(8u, shadow->Apply(0, nullptr));
    const std::vector<SStateWrite> all(Device().writes.begin() + writes, Device().writes.end());
    // Blending with zero and the source colour multiplies the target by the factor, here 0xC0 /
    // 255. The stencil lets a pixel through only while it is not 128 and then sets it to 128, so
    // overlapping shadows darken it once. Depth is not written, and the bias keeps the flattened
    // casters from losing against the surface they lie on.
    const std::vector<SStateWrite> set = {{0, D3DTSS_COLORARG1, D3DTA_TFACTOR},
                                          {0, D3DTSS_COLOROP, D3DTOP_SELECTARG1},
                                          {kRender, D3DRS_SRCBLEND, D3DBLEND_ZERO},
                                          {kRender, D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR},
                                          {kRender, D3DRS_TEXTUREFACTOR, 0xC0C0C0},
                                          {kRender, D3DRS_STENCILREF, 128},
                                          {kRender, D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE},
                                          {kRender, D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL},
                                          {kRender, D3DRS_ALPHABLENDENABLE, TRUE},
                                          {kRender, D3DRS_STENCILENABLE, TRUE},
                                          {kRender, D3DRS_ZWRITEENABLE, FALSE},
                                          {kRender, D3DRS_ZBIAS, 1}};
    // The blend factors and the texture factor are not in this list; with blending switched off
    // again the factors have no effect.
    const std::vector<SStateWrite> restored = {{0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
                                               {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
                                               {kRender, D3DRS_STENCILREF, 0},
                                               {kRender, D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
                                               {kRender, D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
                                               {kRender, D3DRS_ALPHABLENDENABLE, FALSE},
                                               {kRender, D3DRS_STENCILENABLE, FALSE},
                                               {kRender, D3DRS_ZWRITEENABLE, TRUE},
                                               {kRender, D3DRS_ZBIAS, 0}};
    // The first writes and the last ones are compared apart, so the list must be long enough for
    // both without overlap. What the draws write in between is left open.
    ASSERT_GE(all.size(), set.size() + restored.size());
    EXPECT_EQ(set, std::vector<SStateWrite>(all.begin(), all.begin() + set.size()));
    EXPECT_EQ(restored, std::vector<SStateWrite>(all.end() - restored.size(), all.end()));
    // Starts as a pointer that is not null, so the null checked below must come from the device.
    IDirect3DBaseTexture8* texture = reinterpret_cast<IDirect3DBaseTexture8*>(1);
    RenderDevice()->GetTexture(0, &texture);
    EXPECT_EQ(nullptr, texture);

    // The sun turned by its node, the lamp at its place: both as lights at infinity.
    const CVector directions[] = {CVector(0, 1, 1, 0), CVector(2, 3, -4, 0)};
    for (CRecordingObject* caster : {first, second})
    {
        ASSERT_EQ(2u, caster->records.size());
        // The records of a caster follow the order of the light list: the sun first, then the
        // lamp.
        for (int light = 0; light < 2; ++light)
        {
            const SRenderModifier& r = caster->records[light];
            EXPECT_FLOAT_EQ(1.0f, r.lodFactor);
            EXPECT_FALSE(r.useTextureStage);
            EXPECT_EQ(0u, r.texCoordIndexFlags);
            CMatrix4x4 m, want;
            CPlanarShadow::_ShadowMatrix(plane, directions[light], m);
            // The caster goes into the world first and is flattened there, as the plane and the
            // light are in world space. The other order would flatten it in its own frame.
            CMatrix4x4::Multiply(caster->_ParentNode()->FinalTrfm(), m, want);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    EXPECT_NEAR(want.m[i][j], r.worldMatrix.m[i][j], 1e-5f) << light << " " << i << j;
            // The caster's centre lands on the plane.
            const D3DMATRIX& w = r.worldMatrix;
            // Row 3 is where the caster's own origin goes, still to be divided by w. For the first
            // caster and the sun, (1, 0, 4) moves 6 units along (0, 1, 1) to (1, 6, 10).
            const float z = w.m[3][2] / w.m[3][3];
            EXPECT_NEAR(10.0f, z, 1e-4f);
        }
    }
}

// A card between the camera and a wall, lit along (0.5, 0, 1): its shadow falls on the wall 1.5 to the right for
// every unit of depth between them. The plane's normal faces the light: with it turned away, w would come out
// negative and the flattened card would be clipped. The wall is seen at x from 1.43 (the card's edge seen from the eye)
// to 2.5.
TEST_F(PlanarShadowTest, TheWallIsDarkenedInsideTheFootprintByTheIntensity)
{
    const D3DCOLOR wallColour = 0xFFC0A060;
    Quad("Wall", Node("WallNode", 0, 0, 10), wallColour, CVector(6, 6, 0.1f, 0));
    CRecordingObject* card = Caster("Card", Node("CardNode", 0, 0, 7), 0xFF2040FF);
    // Reaches from 5 to 11 in z, so both the card and the wall lie in it, but only the card casts.
    CPlanarShadow* shadow = Shadow("Shade", CVector(0, 0, 8, 1), CVector(5, 5, 3, 0));
    shadow->Plane(CVector(0, 0, -1, 10));
    shadow->AddLight(Sun("Sun", CVector(0.5f, 0, 1, 0)));
    World().Update();
    shadow->Update(nullptr);
    m_renderer->AddModifier(shadow);
    // From black over half to unchanged: at 255 the pass still runs, but multiplies by one.
    for (unsigned intensity : {0u, 128u, 255u})
    {
        SCOPED_TRACE(intensity);
        shadow->Intensity(intensity);
        const std::size_t passes = card->records.size();
        const std::vector<D3DCOLOR> pixels = StencilFrame();
        // At least one more draw of the card, so a picture that merely looks right at 255 still
        // proves that the pass reached it.
        EXPECT_LE(passes + 1, card->records.size());
        bool failed = false;
        const struct
        {
            // The card spans −1 to 1 and is moved by 1.5, so its shadow covers x from 0.5 to 2.5
            // and y from −1 to 1. Thus 2.3 is inside, while 2.7 and the points at y = ±1.3 are
            // outside.
            float x, y;
            bool shadowed;
        } points[] = {{2.0f, 0.0f, true},  {2.3f, 0.8f, true},   {1.6f, -0.8f, true},  {2.7f, 0.0f, false},
                      {2.0f, 1.3f, false}, {2.0f, -1.3f, false}, {-2.0f, 0.0f, false}, {4.0f, 3.0f, false}};
        for (const auto& p : points)
        {
            const D3DCOLOR seen = PixelAt(pixels, p.x, p.y, 10);
            const ::testing::AssertionResult ok = Darkened(seen, wallColour, p.shadowed ? intensity : 255);
            EXPECT_TRUE(ok) << p.x << ", " << p.y;
            failed |= !ok;
        }
        // The card itself keeps its colour.
        EXPECT_TRUE(Darkened(PixelAt(pixels, 0, 0, 7), 0xFF2040FF, 255));
        KeepPicture("planar-shadow-" + std::to_string(intensity) + ".png", 320, 240, pixels, failed);
    }
}

// Two shadows, each over its own card, whose footprints overlap: the overlap is darkened once.
TEST_F(PlanarShadowTest, WhereTwoShadowsOverlapThePixelsAreDarkenedOnce)
{
    const D3DCOLOR wallColour = 0xFFE0E0E0;
    Quad("Wall", Node("WallNode", 0, 0, 10), wallColour, CVector(6, 6, 0.1f, 0));
    Caster("CardA", Node("CardANode", 0, 0, 7));
    // Four units before the wall, so its shadow moves by 2 and covers x from 1.5 to 3.5 and y from
    // 0.5 to 2.5. That of CardA covers 0.5 to 2.5 and −1 to 1.
    Caster("CardB", Node("CardBNode", 0.5f, 1.5f, 6));
    CDirectionalLight* sun = Sun("Sun", CVector(0.5f, 0, 1, 0));
    // The boxes are only 0.6 deep, 6.7 to 7.3 here and 5.7 to 6.3 for the other, so each shadow
    // gathers its own card alone.
    CPlanarShadow* a = Shadow("ShadeA", CVector(0, 0, 7, 1), CVector(1.2f, 1.2f, 0.3f, 0));
    CPlanarShadow* b = Shadow("ShadeB", CVector(0.5f, 1.5f, 6, 1), CVector(1.2f, 1.2f, 0.3f, 0));
    World().Update();
    for (CPlanarShadow* shadow : {a, b})
    {
        shadow->Plane(CVector(0, 0, -1, 10));
        shadow->AddLight(sun);
        shadow->Update(nullptr);
        ASSERT_EQ(1u, shadow->_Casters().size());
        m_renderer->AddModifier(shadow);
    }
    const std::vector<D3DCOLOR> pixels = StencilFrame();
    bool failed = false;
    const struct
    {
        // The first point lies in both footprints, the next two in one each, the last two in none.
        // Darkened once, 0xE0 becomes 112; a second pass over it would leave 56.
        float x, y;
        unsigned intensity;
    } points[] = {{2.2f, 0.65f, 128}, {2.0f, -0.5f, 128}, {3.0f, 2.0f, 128}, {3.8f, 0.0f, 255}, {2.8f, -0.5f, 255}};
    for (const auto& p : points)
    {
        const ::testing::AssertionResult ok = Darkened(PixelAt(pixels, p.x, p.y, 10), wallColour, p.intensity);
        EXPECT_TRUE(ok) << p.x << ", " << p.y;
        failed |= !ok;
    }
    KeepPicture("planar-shadow-overlap.png", 320, 240, pixels, failed);
}

// A cube a unit above the ground, lit mostly from the side, and the ground seen at an angle from above: the
// cube flattened onto the ground along the light darkens it to i/255 inside the footprint worked out in the test.
TEST_F(PlanarShadowTest, ACubeAboveTheGroundDarkensItsFootprint)
{
    const D3DCOLOR groundColour = 0xFFB0C0D0;
    // The cube's underside is at y = −1, one unit above the ground at −2.
    const float cube[3] = {0.5f, -0.5f, 8}, half = 0.5f, groundY = -2;
    const float light[3] = {1.0f, -0.6f, -0.3f};
    CMatrix4x3 flat;
    // Lays the quad flat: its y axis goes to z and its z axis to −y.
    flat.m[1][1] = 0, flat.m[1][2] = 1, flat.m[2][1] = -1, flat.m[2][2] = 0;
    Quad("Ground", Node("GroundNode", 0, groundY, 9, nullptr, flat), groundColour, CVector(5, 5, 0.1f, 0));
    auto* box = new CShadowCube("Cube", Node("CubeNode", cube[0], cube[1], cube[2]), half, 0xFFE06030);
    box->CastShadow(true);
    CPlanarShadow* shadow = Shadow("Shade", CVector(0, -1, 9, 1), CVector(8, 3, 8, 0));
    // The plane's last term is the negated height: (0, 1, 0, 2) is y = −2, with the normal up
    // towards the light.
    shadow->Plane(CVector(0, 1, 0, -groundY));
    // The cube's centre is 1.5 above the ground, so it moves 2.5 times the light's direction and
    // lands at (3, −2, 7.25).
    shadow->AddLight(Sun("Sun", CVector(light[0], light[1], light[2], 0)));
    World().Update();
    shadow->Update(nullptr);
    ASSERT_EQ(1u, shadow->_Casters().size());
    for (unsigned intensity : {0u, 128u, 255u})
    {
        SCOPED_TRACE(intensity);
        shadow->Intensity(intensity);
        // The shadow is applied by the renderer to the objects its box meets.
        const std::vector<D3DCOLOR> pixels = StencilFrame();
        const SGroundSeen seen = CheckGroundShadow(pixels, groundColour, groundY, cube, half, light, intensity);
        // Makes sure the comparison saw enough pixels of both kinds, as it would also succeed on a
        // picture in which none was looked at.
        EXPECT_GT(seen.shadowed, 20);
        EXPECT_GT(seen.lit, 1000);
        KeepPicture("planar-shadow-cube-" + std::to_string(intensity) + ".png", 320, 240, pixels, seen.failed);
    }
}
} // namespace
