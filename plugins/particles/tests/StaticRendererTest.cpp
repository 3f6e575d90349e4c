/*
 * Draws static particles on the test device and checks the frame read back, the draws, shader
 * creations and constants the device recorded, and the state of the shared shader linker. A test
 * opens a pool, hangs a renderer on a node of its own, draws with a list of lights and compares
 * the outcome with numbers worked out by hand or by a small software rasteriser. The linked
 * program and its key are shared between renderers, as are the buffers of a shape, so some tests
 * draw with two renderers in turn. The test keeps a reference to each pool it opens, while
 * renderers and lights go with their nodes. Expected frames rest on the view's scale of four
 * pixels to a unit.
 */
#include "DirectionalLight.h"
#include "ParticleCreationRecords.h"
#include "PdaWriter.h"
#include "PointLight.h"
#include "RendererFixture.h"
#include "ResrcDynIndexBuffer.h"
#include "ResrcDynVertexBuffer.h"
#include "ResrcDynamicParticlePool.h"
#include "ResrcPdaParticlePool.h"
#include "StaticParticleRenderer.h"
#include "StaticParticleShader.h"
#include "TransformationNode.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
using NStaticParticleFragments::EFragment;

// Vectors are rows multiplied from the left, so the last row is the displacement.
CMatrix4x3 Translation(float x, float y, float z)
{
    // The elements not set here keep the default constructor's values, which the tests use
    // elsewhere as the neutral place.
    CMatrix4x3 m;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// A quarter turn about y: z goes to x.
CMatrix4x3 QuarterTurn()
{
    // Row 2 is the image of z, (1, 0, 0), and row 0 the image of x, (0, 0, -1). It undoes the turn
    // that the directional light test gives its camera, so the two together leave view space
    // unchanged.
    CMatrix4x3 m;
    m.m[0][0] = 0, m.m[0][2] = -1, m.m[2][0] = 1, m.m[2][2] = 0;
    return m;
}

// The full fill limit draws all records but the last: (n x 0xFFFF) / 0x10000 is n - 1.
const CVector kLeftOut(0, 0, -10, 1);

// Adds to the base fixture what the static renderer needs: the PDA pool type, an effect that shows
// the bare vertex colour, a PDA file in the archive and the shader linker. The helpers build
// pools, renderers and lights, and those on a node of their own must be given back with Drop.
class StaticRendererTest : public ParticleRenderTest
{
protected:
    void SetUp() override
    {
        // The base comes first: the manager, the plug-in's links and the renderer used from here
        // on are made there.
        ParticleRenderTest::SetUp();
        // The base registers type 201 only; without this line no PDA file could be opened as a
        // pool.
        Manager().RegisterType(CResrcPdaParticlePool::kTypeId, NParticleSystem::CreatePdaPool);
        // The vertex colour alone.
        AddEffect("corners.fx", NObjectsFiles::Effect("SOL0", {"T0"},
                                                      "pass P0\n"
                                                      "render CULLMODE 1\n"
                                                      "render ZENABLE 0\n"
                                                      "stage 0 COLOROP 2\n"
                                                      "stage 0 COLORARG1 0\n"
                                                      "stage 0 ALPHAOP 2\n"
                                                      "stage 0 ALPHAARG1 0\n"));
        // Three positions, hence the three records the pool tests expect of this file.
        const std::string pda = NPdaWriter::Write({{1, 2, 3}, {-1, 0, 4}, {0, 5, 6}});
        Files().Add("clouds\\stars.pda", NMeshWriter::Bytes(pda.begin(), pda.end()));
        Mount();
        // Makes the linker that a draw takes its program from. With none, RenderParticles draws
        // nothing and returns 0.
        NStaticParticleShader::Init();
    }
    void TearDown() override
    {
        // Gives back the test's own references while the manager still exists; the base's TearDown
        // comes last for that reason.
        for (CBaseResrc* pool : m_pools)
            Manager().Release(pool);
        // Kill goes before the state is emptied, since the state holds the linker and the program
        // it has to release.
        NStaticParticleShader::Kill();
        NStaticParticleShader::State() = {};
        ParticleRenderTest::TearDown();
    }

    // A pool of type 201 of the positions, held by the test; its name.
    const char* Pool(const char* name, const std::vector<CVector>& positions)
    {
        // Returning the name lets the call stand as an argument of Renderer, which finds the open
        // pool by it.
        OpenPool(name, positions);
        return name;
    }
    CResrcBaseParticlePool* OpenPool(const char* name, const std::vector<CVector>& positions,
                                     unsigned type = CResrcDynamicParticlePool::kTypeId)
    {
        // One record for each position. The 16 agrees with the 16 bytes of a CVector copied into
        // each record below.
        NGantrova::SCreateDynamicParticlePool record{unsigned(positions.size()), 16, 0};
        auto* pool = static_cast<CResrcBaseParticlePool*>(Manager().GetResource(name, type, &record, false));
        for (unsigned i = 0; i < positions.size(); ++i)
            std::memcpy(pool->Record(i), &positions[i], 16);
        // The reference from GetResource belongs to the test from here on. It keeps the pool open
        // when a renderer goes, which is why an extra user shows as a count of 2.
        m_pools.push_back(pool);
        return pool;
    }

    // Makes a renderer on a fresh node, so that Drop can delete it without touching another
    // object. The pool must be open or in the archive by then, as the constructor looks it up.
    // Building one also forgets the key of the program linked last, so the next draw links again.
    CStaticParticleRenderer* Renderer(const char* pool, std::uint32_t shape = 0, const char* name = "Stars")
    {
        CTransformationNode* node = new CTransformationNode(name, Root(), CMatrix4x3(), CMatrix4x3());
        auto* renderer = new CStaticParticleRenderer(name, NGantrova::SCreateStaticParticleRenderer{node, pool, shape});
        // A draw without an effect throws, so each renderer made here gets one at once.
        renderer->_EffectContainer().Effect("corners.fx");
        return renderer;
    }
    // Deletes the parent node and with it whatever else hangs there, such as a clone made on the
    // same node. It is not for objects placed directly on the root.
    static void Drop(CBaseObject* object) { delete object->_ParentNode(); }

    // Lit by nothing but its own emissive colour.
    static void Emissive(CStaticParticleRenderer& renderer, float r, float g, float b)
    {
        // The material is read, changed and written back, so its other colours stay as they were.
        D3DMATERIAL8 material = renderer._EffectContainer().Material();
        material.Emissive = {r, g, b, 1};
        renderer._EffectContainer().Material(material);
    }

    // Clears to black first, so a pixel no particle covers is 0 in the result and can be compared
    // with a frame built from zeros. Draws through RenderParticles, where the fill limit applies.
    std::vector<std::uint32_t> Draw(const CStaticParticleRenderer& renderer, const scratchvector<CBaseLight*>& lights)
    {
        Clear();
        renderer.RenderParticles(lights, {1, 0, 0});
        return Viewport();
    }

    // The last value written to the register.
    std::array<float, 4> Constant(DWORD reg)
    {
        // Searched from the end, because a register may be written by several draws. A test that
        // wants the value of one draw empties the list before it.
        for (auto it = Device().constantWrites.rbegin(); it != Device().constantWrites.rend(); ++it)
            if (it->reg == reg)
                return it->value;
        // The failure is recorded here because the zeros returned could equal the value a test
        // expects.
        ADD_FAILURE() << "c" << reg << " was not written";
        return {};
    }

    // The fragment at that place of the program linked last, kFragmentCount past its end.
    static EFragment LinkedFragment(std::size_t index)
    {
        // A program shorter than expected gives a value that equals no real fragment, so the
        // comparison fails instead of reading past the end.
        const std::vector<EFragment>& linked = NStaticParticleShader::State().fragments;
        return index < linked.size() ? linked[index] : NStaticParticleFragments::kFragmentCount;
    }

    // Makes a light on its own node at the place given; Drop removes both.
    template <class TLight> TLight* Light(const char* name, const CMatrix4x3& place)
    {
        CTransformationNode* node = new CTransformationNode(name, Root(), CMatrix4x3(), place);
        // The node is transformed before the light, which takes its place from the node.
        node->Transform();
        auto* light = new TLight(name, node, CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
        light->Transform();
        return light;
    }

    ::testing::AssertionResult NearFrame(const std::vector<std::uint32_t>& expected,
                                         const std::vector<std::uint32_t>& drawn, int tolerance)
    {
        // Compares red, green and blue apart, each within the tolerance, and ignores the top byte.
        // At the first difference both frames are written as pictures, the expected one under its
        // own suffix so that it does not replace the drawn one. Index 1,312 is reported as (32,
        // 20): 1,312 % 64 and 1,312 / 64.
        for (int i = 0; i < kSize * kSize; ++i)
            for (int shift : {0, 8, 16})
                if (std::abs(int((expected[i] >> shift) & 0xFF) - int((drawn[i] >> shift) & 0xFF)) > tolerance)
                {
                    KeepViewport(drawn);
                    KeepViewport(expected, ".expected");
                    return ::testing::AssertionFailure() << "first difference at (" << i % kSize << ", " << i / kSize
                                                         << "): " << std::hex << drawn[i] << " for " << expected[i];
                }
        return ::testing::AssertionSuccess();
    }

    // The same comparison for a single pixel, without writing pictures.
    static ::testing::AssertionResult NearColour(std::uint32_t expected, std::uint32_t drawn, int tolerance)
    {
        for (int shift : {0, 8, 16})
            if (std::abs(int((expected >> shift) & 0xFF) - int((drawn >> shift) & 0xFF)) > tolerance)
                return ::testing::AssertionFailure() << std::hex << drawn << " for " << expected;
        return ::testing::AssertionSuccess();
    }

    // Stays empty; a draw with it uses the program without lights.
    scratchvector<CBaseLight*> m_noLights;
    // One entry for one reference. A test that releases a pool itself must take it out of here, or
    // TearDown releases it a second time.
    std::vector<CBaseResrc*> m_pools;
};

// One draw of a pool and the primitive counts it must lead to.
struct SStaticBatchCase
{
    // Serves as the pool's name too. The pools stay open until TearDown, so the names have to
    // differ for each case to get a pool of its own size.
    const char* name;
    unsigned records;
    std::uint32_t shape;
    // The share of the records to draw, in parts of 0x10000: 0x8000 is one half.
    std::uint32_t fillLimit;
    // What the draw returns: two for each record drawn, for triangles as well as quads. Ten
    // triangles give 20 here but 10 in the list of draws.
    unsigned result;
    // Primitives of each draw.
    std::vector<unsigned> draws;
    // Drawn through the depth sort, which takes every record.
    bool sorted = false;
};

// Checks the count of records drawn, records x limit / 0x10000 rounded down, and how it is cut
// into draws of at most 256 records.
TEST_F(StaticRendererTest, TheFillLimitSetsTheCountAndTheRecordsGoInBatchesOf256)
{
    // 69,998 quads are 273 full batches, 273 x 256 = 69,888, and one of 110 more. A quad is two
    // triangles, so the draws have 512 primitives and the last 220.
    std::vector<unsigned> many(273, 512);
    many.push_back(2 * 110);
    // At the default limit 300 records become 300 x 65,535 / 65,536 = 299: one batch of 256 quads
    // and one of 43, which is 512 and 86 primitives. Half the limit leaves 150 quads in a single
    // draw. The sorted cases ignore the limit: 300 quads at 0x8000 still give 512 and 88. Above
    // 65,536 records the rounding costs two records, not one, hence 69,998.
    const SStaticBatchCase cases[] = {
        {"300 records at the default limit", 300, 0, 0xFFFF, 598, {512, 86}},
        {"300 records at half the limit", 300, 0, 0x8000, 300, {300}},
        {"ten triangles, sorted", 10, 1, 0xFFFF, 20, {10}, true},
        {"eleven triangles at the default limit", 11, 1, 0xFFFF, 20, {10}},
        {"300 quads, sorted", 300, 0, 0x8000, 600, {512, 88}, true},
        {"one record at the default limit", 1, 0, 0xFFFF, 0, {}},
        // (70,000 x 65,535) / 65,536 needs 64 bits.
        {"70,000 records", 70000, 0, 0xFFFF, 2 * 69998, many},
    };
    for (const SStaticBatchCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Behind the camera: the draws are counted, not seen.
        CStaticParticleRenderer* renderer =
            Renderer(Pool(c.name, std::vector<CVector>(c.records, CVector(0, 0, -10, 1))), c.shape);
        // Set for the sorted cases too, where it must have no effect.
        renderer->FillLimit(c.fillLimit);
        EXPECT_EQ(c.records, renderer->LiveCount());
        // The device goes on recording from case to case, so both lists start empty for the draw
        // that follows.
        Device().draws.clear();
        Device().indexedDraws.clear();
        if (c.sorted)
            renderer->ZSort(CBaseParticleAnimator::ZSORT_BACK_TO_FRONT);
        // Only _Render goes by the sort order set above; RenderParticles is the direct path that
        // obeys the limit.
        EXPECT_EQ(c.result, c.sorted ? renderer->_Render(m_noLights, CFloat(1))
                                     : renderer->RenderParticles(m_noLights, {1, 0, 0}));
        // Collected in draw order, so a wrong split fails even where the sum is right.
        std::vector<unsigned> primitives;
        for (const CCountingDevice::SDraw& draw : Device().draws)
        {
            EXPECT_EQ(c.shape == 0, draw.indexed);
            primitives.push_back(draw.primitives);
        }
        EXPECT_EQ(c.draws, primitives);
        // Quads take four vertices a record from the shared index pattern, triangles three in a plain list.
        for (const CCountingDevice::SIndexedDraw& draw : Device().indexedDraws)
            EXPECT_EQ(2 * draw.vertices, 4 * draw.primitives);
        Drop(renderer);
    }
}

// Buffers are found by a name made from their size and layout, so what sets the shapes apart is
// the vertices a record needs.
TEST_F(StaticRendererTest, QuadsAndTrianglesShareTheBuffersOfTheirShape)
{
    CStaticParticleRenderer* quads = Renderer(Pool("a", {CVector(0, 0, -10, 1), CVector(0, 0, -10, 1)}));
    // The pool is already open under "a", so the second renderer takes it by name alone.
    CStaticParticleRenderer* triangles = Renderer("a", 1, "Triangles");
    quads->RenderParticles(m_noLights, {1, 0, 0});
    triangles->RenderParticles(m_noLights, {1, 0, 0});
    ASSERT_NE(nullptr, quads->VertexBuffer());
    // The number after N is one batch of 256 records: 4 x 256 = 1,024 vertices for quads, 3 x 256
    // = 768 for triangles, and 6 x 256 = 1,536 indices below.
    EXPECT_EQ("DynVbDat_N1024_S16_FVF0_U208_P0", std::string(quads->VertexBuffer()->ResrcName()));
    EXPECT_EQ("DynVbDat_N768_S16_FVF0_U208_P0", std::string(triangles->VertexBuffer()->ResrcName()));
    ASSERT_NE(nullptr, quads->IndexBuffer());
    EXPECT_EQ("DynVbDat_N1536_U208_F65_P0", std::string(quads->IndexBuffer()->ResrcName()));
    // Triangles are drawn as a plain list and need no index pattern.
    EXPECT_EQ(nullptr, triangles->IndexBuffer());
    // The buffer's user value names the renderer that wrote the pattern last; the next test
    // depends on it.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(quads), quads->IndexBuffer()->UserValue());
    EXPECT_NE(std::string::npos, m_debug.lines.find("CStaticParticleRenderer::CreateVertexBuffers()\n"));
    Drop(quads);
    Drop(triangles);
}

// The index buffer is shared, and a renderer writes the quad pattern again only when the user
// value is not its own. The test spoils the pattern to make a rewrite visible.
TEST_F(StaticRendererTest, ThePatternIsWrittenWithTheDiscardOptionWhenAnotherUserFilledIt)
{
    Device().recordVertexLocks = true;
    CStaticParticleRenderer* first = Renderer(Pool("a", {CVector(0, 0, 5, 1), kLeftOut}), 0, "First");
    CStaticParticleRenderer* second = Renderer("a", 0, "Second");
    first->Extend(CVector(2, 1, 0, 0));
    second->Extend(CVector(2, 1, 0, 0));
    Emissive(*first, 1, 1, 1);
    Emissive(*second, 1, 1, 1);
    // Half sizes 2 and 1 about the centre are 8 and 4 pixels each way: columns 24 to 39, rows 28
    // to 35.
    const std::vector<std::uint32_t> quad = RectangleFrame(24, 39, 28, 35);
    EXPECT_TRUE(NearFrame(quad, Draw(*first, m_noLights), 0));
    CResrcDynIndexBuffer* indices = first->IndexBuffer();
    // Spoiled in the first renderer's name, the pattern is not written again and nothing shows.
    std::memset(indices->Lock(reinterpret_cast<std::uintptr_t>(first), 0, 0, 0), 0, 6 * 256 * 2);
    // The 3,072 bytes zeroed are all 1,536 indices of two bytes. With each index 0 the triangles
    // have no area, so the next draw leaves the frame black.
    indices->Unlock();
    // The loops of an empty range do not run, so the expected frame is all black.
    EXPECT_TRUE(NearFrame(RectangleFrame(0, -1, 0, -1), Draw(*first, m_noLights), 0));
    // The user value is still the first renderer's, so the second writes the pattern anew and its
    // quad appears.
    EXPECT_TRUE(NearFrame(quad, Draw(*second, m_noLights), 0));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second), indices->UserValue());
    // Now the second renderer is the last user, and the first shows its quad again.
    EXPECT_TRUE(NearFrame(quad, Draw(*first, m_noLights), 0));
    Drop(first);
    Drop(second);
}

// Places particles by the projection alone, then moves their node to show that the pool's
// positions are taken in the space of the renderer's parent.
TEST_F(StaticRendererTest, FourRecordsAppearAsFourSquaresWhereTheProjectionPutsThem)
{
    const std::vector<CVector> places = {CVector(-4, -4, 5, 1), CVector(4, -4, 5, 1), CVector(-4, 4, 5, 1),
                                         CVector(2, 3, 8, 1)};
    std::vector<CVector> records = places;
    // The fill limit drops the last of the five records, so this one goes and the four places are
    // all drawn.
    records.push_back(kLeftOut);
    CStaticParticleRenderer* renderer = Renderer(Pool("four", records));
    renderer->Extend(CVector(0.5f, 0.5f, 0, 0));
    Emissive(*renderer, 1, 1, 1);
    // Four pixels a unit about the centre of the 64-pixel view, y up.
    std::vector<std::uint32_t> expected(kSize * kSize, 0);
    // For the place (-4, -4) the rows run from 32 + 14 = 46 to 49 and the columns from 32 - 18 =
    // 14 to 17, a square of 4 x 4 pixels. The depth does not matter under an orthographic
    // projection.
    for (const CVector& p : places)
        for (int y = int(32 - 4 * (p.y + 0.5f)); y < int(32 - 4 * (p.y - 0.5f)); ++y)
            for (int x = int(32 + 4 * (p.x - 0.5f)); x < int(32 + 4 * (p.x + 0.5f)); ++x)
                expected[y * kSize + x] = 0xFFFFFF;
    EXPECT_TRUE(NearFrame(expected, Draw(*renderer, m_noLights), 0));

    // Under a parent moved by (1, 0, 0) the squares move one unit right.
    renderer->_ParentNode()->Dynamic(true);
    // One unit is four pixels, so the expected frame is the first one shifted by four columns. The
    // pool itself is not touched.
    renderer->_ParentNode()->LocalTrfm(Translation(1, 0, 0));
    renderer->_ParentNode()->Transform();
    std::vector<std::uint32_t> moved(kSize * kSize, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 4; x < kSize; ++x)
            moved[y * kSize + x] = expected[y * kSize + x - 4];
    EXPECT_TRUE(NearFrame(moved, Draw(*renderer, m_noLights), 0));
    Drop(renderer);
}

// With no light the colour is the emissive part plus the material's ambient times the device's
// ambient state.
TEST_F(StaticRendererTest, WithoutLightsTheParticlesTakeTheEmissiveAndAmbientColour)
{
    CStaticParticleRenderer* renderer = Renderer(Pool("one", {CVector(0, 0, 5, 1), kLeftOut}), 1);
    renderer->Extend(CVector(4, 4, 0, 0));
    D3DMATERIAL8 material = renderer->_EffectContainer().Material();
    material.Emissive = {0.1f, 0.2f, 0.0f, 1.0f};
    material.Ambient = {0.5f, 0.25f, 1.0f, 1.0f};
    renderer->_EffectContainer().Material(material);
    // Red 128, green 192 and blue 64, which the expected colour below divides by 255.
    RenderDevice()->SetRenderState(D3DRS_AMBIENT, 0xFF80C040);
    const std::vector<std::uint32_t> drawn = Draw(*renderer, m_noLights);
    // Put back at once, so the checks that follow cannot leave the state behind if one stops the
    // test.
    RenderDevice()->SetRenderState(D3DRS_AMBIENT, 0);
    // Compared in link order, and the fragment for no lights stands where a lit program clamps its
    // sum.
    EXPECT_EQ(
        std::vector<EFragment>({NStaticParticleFragments::kTransformVertex, NStaticParticleFragments::kCalcExtends,
                                NStaticParticleFragments::kParticleNormal, NStaticParticleFragments::kCalcUv,
                                NStaticParticleFragments::kNoLights, NStaticParticleFragments::kProjectVertex}),
        NStaticParticleShader::State().fragments);
    const auto byte = [](float f) { return std::uint32_t(std::lround(std::min(f, 1.0f) * 255)); };
    // Green is 51 + 48 = 99 and blue 64, but red is 25.5 + 64 = 89.5, halfway between two values,
    // so the pixel is compared with a tolerance of 1.
    const std::uint32_t colour =
        byte(0.1f + 0.5f * 128 / 255) << 16 | byte(0.2f + 0.25f * 192 / 255) << 8 | byte(0.0f + 1.0f * 64 / 255);
    // A triangle from (-4, 4) over (4, 4) to (0, -4): at its centre line, and nothing beside its point.
    EXPECT_TRUE(NearColour(colour, drawn[20 * kSize + 32], 1));
    // Column 20, row 46 is the point (-3, -3.5). There the triangle is only 0.25 wide on either
    // side of the centre, though a quad would cover it.
    EXPECT_EQ(0u, drawn[46 * kSize + 20]);
    Drop(renderer);
}
} // namespace

namespace
{
// The lights handed in and the slots they must get.
struct SLightSortCase
{
    unsigned directional, point;
    // Of four slots, d is the directional count up to 4 and p the point count up to what d leaves:
    // 6 and 1 give 4 and 0, 1 and 5 give 1 and 3.
    unsigned d, p;
};

// Reads the choice of lights off the fragments linked, as each slot has a fragment of its own for
// each kind of light.
TEST_F(StaticRendererTest, TheDirectionalLightsTakeTheFirstSlotsAndThePointLightsWhatIsLeft)
{
    const SLightSortCase cases[] = {{3, 3, 3, 1}, {0, 0, 0, 0}, {6, 1, 4, 0}, {1, 5, 1, 3}, {0, 2, 0, 2}};
    for (const SLightSortCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.directional) + " directional, " + std::to_string(c.point) + " point");
        // Both records lie behind the camera. One of them is still drawn, which is enough to link
        // the program.
        CStaticParticleRenderer* renderer = Renderer(Pool("one", {kLeftOut, kLeftOut}));
        std::vector<CBaseLight*> made;
        scratchvector<CBaseLight*> lights;
        // Mixed in the list: the kinds are picked out in list order.
        for (unsigned i = 0; i < std::max(c.directional, c.point); ++i)
        {
            if (i < c.point)
                made.push_back(Light<CPointLight>(("Point" + std::to_string(i)).c_str(), CMatrix4x3()));
            if (i < c.directional)
                made.push_back(Light<CDirectionalLight>(("Sun" + std::to_string(i)).c_str(), CMatrix4x3()));
        }
        for (CBaseLight* light : made)
            lights.push_back(light);
        renderer->RenderParticles(lights, {1, 0, 0});
        using namespace NStaticParticleFragments;
        // The order is part of what is checked: these three first, then the lights by slot, then
        // texture coordinates, the clamp and the projection.
        std::vector<EFragment> expected = {kTransformVertex, kCalcExtends, kParticleNormal};
        for (unsigned k = 0; k < c.d; ++k)
            expected.push_back(EFragment(kLightDistance1 + k));
        // The point lights go on from the slot after the last directional one. With 3 and 1 the
        // loop starts at k = 3 and gives kLightPoint4.
        for (unsigned k = c.d; k < c.d + c.p; ++k)
            expected.push_back(EFragment(kLightPoint1 + k));
        expected.insert(expected.end(), {kCalcUv, c.d + c.p ? kClampDiffuse : kNoLights, kProjectVertex});
        EXPECT_EQ(expected, NStaticParticleShader::State().fragments);
        // The function must name the same list as the draw that counted the lights itself.
        EXPECT_EQ(expected, NStaticParticleShader::Fragments(c.d, c.p, false));
        Drop(renderer);
        for (CBaseLight* light : made)
            Drop(light);
    }
}

// Follows one point light through to its shader constants. The values differ from light to light,
// so taking the wrong one of the three would show.
TEST_F(StaticRendererTest, ThreeAndThreeLightsFillTheFourthSlotWithTheFirstPointLight)
{
    CStaticParticleRenderer* renderer = Renderer(Pool("one", {kLeftOut, kLeftOut}));
    D3DMATERIAL8 material = renderer->_EffectContainer().Material();
    material.Diffuse = {0.5f, 1.0f, 0.25f, 1.0f};
    material.Ambient = {1, 1, 1, 1};
    renderer->_EffectContainer().Material(material);
    std::vector<CBaseLight*> made;
    scratchvector<CBaseLight*> lights;
    for (int i = 0; i < 3; ++i)
    {
        auto* point = Light<CPointLight>(("Point" + std::to_string(i)).c_str(), Translation(float(i + 1), 2, 3));
        point->Diffuse(CVector(1, 0.5f, float(i), 1));
        point->Att0(0.5f);
        point->Att1(float(i));
        point->Att2(2);
        made.push_back(point);
        // The lights alternate in the list, yet the three directional ones must fill slots 1 to 3
        // and leave the fourth to Point0.
        made.push_back(Light<CDirectionalLight>(("Sun" + std::to_string(i)).c_str(), CMatrix4x3()));
    }
    for (CBaseLight* light : made)
    {
        // The same ambient for all six makes the sum tell how many were used: four give 0.5, six
        // would give 0.75.
        light->Ambient(CVector(0.125f, 0, 0, 0));
        lights.push_back(light);
    }
    CMatrix4x4 view;
    // Moves the world one unit along z in view space, so a light at (1, 2, 3) is seen at (1, 2,
    // 4).
    view.m[3][2] = 1;
    m_renderer->SetViewMatrix(view);
    // Drops what was written earlier, so the constants read below come from this draw.
    Device().constantWrites.clear();
    renderer->RenderParticles(lights, {1, 0, 0});
    // Index 6 is the seventh fragment: three leading ones, three directional lights, then this.
    EXPECT_EQ(NStaticParticleFragments::kLightPoint4, LinkedFragment(6));
    // Slot 4 is c28 to c31: the first point light's colour times the material's, its place seen from the camera
    // one unit behind, its attenuation.
    EXPECT_EQ((std::array<float, 4>{0.5f, 0.5f, 0, 1}), Constant(29));
    EXPECT_EQ((std::array<float, 4>{1, 2, 4, 1}), Constant(30));
    EXPECT_EQ((std::array<float, 4>{0.5f, 0, 2, 0}), Constant(31));
    // The ambient of the four lights used, not of the two left out.
    EXPECT_FLOAT_EQ(0.5f, Constant(13)[0]);
    EXPECT_EQ((std::array<float, 4>{0, 0, 0, 0}), Constant(14));
    EXPECT_EQ((std::array<float, 4>{1, 1, 1, 1}), Constant(15));
    m_renderer->SetViewMatrix(CMatrix4x4());
    Drop(renderer);
    for (CBaseLight* light : made)
        Drop(light);
}

// Just one linked program is kept, with a key for its combination of lights. The creations counted
// by the device show when the key is found again and when it is lost.
TEST_F(StaticRendererTest, OneLightCombinationLinksOnceUntilARendererIsMade)
{
    CStaticParticleRenderer* renderer = Renderer(Pool("one", {CVector(0, 0, -10, 1), CVector(0, 0, -10, 1)}));
    CDirectionalLight* sun = Light<CDirectionalLight>("Sun", CMatrix4x3());
    scratchvector<CBaseLight*> lights;
    lights.push_back(sun);
    // Counted anew at each call, so the checks speak of the increase since the line below.
    const auto links = [&] { return Device().shaderCreations.size(); };
    const std::size_t before = links();
    renderer->RenderParticles(lights, {1, 0, 0});
    renderer->RenderParticles(lights, {1, 0, 0});
    EXPECT_EQ(before + 1, links()) << "the same combination twice";
    // Kept to recognise the program among the deletions after the next link.
    const DWORD first = NStaticParticleShader::State().linked;
    EXPECT_EQ(1, NStaticParticleShader::State().key);

    // The constructor resets the key although the light combination stays the same, so the next
    // draw has to link again.
    CStaticParticleRenderer* other = Renderer("one", 0, "Other");
    EXPECT_EQ(NStaticParticleShader::kNoKey, NStaticParticleShader::State().key);
    renderer->RenderParticles(lights, {1, 0, 0});
    EXPECT_EQ(before + 2, links()) << "a renderer made from parameters in between";
    EXPECT_EQ(std::vector<DWORD>{first},
              std::vector<DWORD>(Device().shaderDeletions.end() - 1, Device().shaderDeletions.end()))
        << "the program linked before is released";

    // The copy hangs on the source's own node and goes with it in Drop.
    auto* clone = dynamic_cast<CStaticParticleRenderer*>(renderer->Clone(renderer->ParentNode(), "Copy", 0));
    ASSERT_NE(nullptr, clone);
    renderer->RenderParticles(lights, {1, 0, 0});
    EXPECT_EQ(before + 3, links()) << "a clone in between";

    // The look-at program differs in its extends fragment, so it does not share the cached one.
    other->LookAt(CStaticParticleRenderer::LOOKAT_VIEWER, nullptr);
    other->RenderParticles(lights, {1, 0, 0});
    EXPECT_EQ(before + 4, links());
    EXPECT_EQ(NStaticParticleFragments::kCalcExtendsWithLookAt, LinkedFragment(1));
    // Going back links once more, because the look-at program has replaced the earlier one.
    renderer->RenderParticles(lights, {1, 0, 0});
    EXPECT_EQ(before + 5, links());
    EXPECT_EQ(NStaticParticleFragments::kCalcExtends, LinkedFragment(1));
    Drop(renderer);
    Drop(other);
    Drop(sun);
}
} // namespace

namespace
{
// The element of a renderer as a scene file holds it, after the class text.
std::string StaticElement(const std::string& attributes, const std::string& children = "<Dim/>")
{
    // The attributes follow the closing quote of PoolResrc directly, so a text passed in must
    // begin with a space.
    return "<Object Type=\".?AVCStaticParticleRenderer@@\" Name=\"Stars\" PoolResrc=\"stars\"" + attributes + ">" +
           children + "</Object>";
}

// The attributes of a scene element and the shape they must give: 1 for triangles, 0 for quads.
struct SShapeCase
{
    const char* name;
    const char* attributes;
    std::uint32_t shape;
};

// A triangle renderer's shape went into a second "Type" that the writer refuses and the reader never reached; it
// is "ShapeType" now, and the second "Type" of older hand-written scenes still reads.
TEST_F(StaticRendererTest, TheShapeIsReadFromShapeTypeOrASecondType)
{
    // The element names this pool, and the constructor throws if it finds none.
    Pool("stars", {CVector(0, 0, 5, 1)});
    const SShapeCase cases[] = {
        {"ShapeType", " ShapeType=\"Triangle\"", 1},
        {"a second Type", " Type=\"Triangle\"", 1},
        {"none", "", 0},
        {"compared exactly", " ShapeType=\"triangle\"", 0},
        {"a longer text", " ShapeType=\"Triangles\"", 0},
        {"a second Type of another text", " Type=\"Triangles\"", 0},
    };
    for (const SShapeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case has a node of its own, so deleting it takes the renderer along before the next
        // one.
        SObjectsElement element(StaticElement(c.attributes));
        CTransformationNode* node = new CTransformationNode("Node", Root(), CMatrix4x3(), CMatrix4x3());
        CStaticParticleRenderer* renderer = nullptr;
        // An engine exception is caught and reported with its text, so the case at fault can be
        // seen.
        const SEngineCaught caught =
            CatchEngineException([&] { renderer = new CStaticParticleRenderer(*element.node, node); });
        ASSERT_FALSE(caught.thrown) << caught.info;
        EXPECT_EQ(c.shape, renderer->Shape());
        delete node;
    }
}

// Saves a renderer, reads the text back and saves again. The two texts must be equal, which also
// covers attributes not checked one by one.
TEST_F(StaticRendererTest, ATriangleRendererSavesAndReadsBackAsTriangles)
{
    Pool("stars", {CVector(0, 0, 5, 1), CVector(1, 1, 5, 1)});
    CStaticParticleRenderer* renderer = Renderer("stars", 1);
    renderer->Extend(CVector(2, 3, 0, 0));
    renderer->QuadCenter(CVector(0.5f, 0, 0, 0));
    renderer->LookAt(CStaticParticleRenderer::LOOKAT_VIEWER, nullptr);
    renderer->ZSort(CBaseParticleAnimator::ZSORT_BACK_TO_FRONT);
    const std::string text = ObjectsSavedText(*renderer);
    EXPECT_NE(std::string::npos, text.find("ShapeType=\"Triangle\"")) << text;
    // The search from the end includes the space and so passes over "ShapeType=". The two
    // positions agree only if the first "Type=" is also the last attribute of that name.
    EXPECT_EQ(text.find("Type="), text.rfind(" Type=") + 1) << "one Type attribute: " << text;
    EXPECT_NE(std::string::npos, text.find("PoolResrc=\"stars\"")) << text;
    EXPECT_NE(std::string::npos, text.find("LookAt=\"viewer\"")) << text;
    const std::size_t start = text.find("<Object");
    ASSERT_NE(std::string::npos, start) << text;
    // The reader gets the text from the element on, without anything the writer puts before it.
    SObjectsElement element(text.substr(start));
    CTransformationNode* other = new CTransformationNode("Other", Root(), CMatrix4x3(), CMatrix4x3());
    CStaticParticleRenderer* back = nullptr;
    const SEngineCaught failed =
        CatchEngineException([&] { back = new CStaticParticleRenderer(*element.node, other); });
    ASSERT_FALSE(failed.thrown) << failed.info << text;
    EXPECT_EQ(CStaticParticleRenderer::SHAPE_TRIANGLE, back->Shape());
    EXPECT_EQ(CStaticParticleRenderer::LOOKAT_VIEWER, back->LookAtMode());
    // The pool is still open, so reading finds that same pool by name and loads no second one.
    EXPECT_EQ(renderer->Pool(), back->Pool());
    EXPECT_EQ(2u, back->LiveCount());
    EXPECT_EQ(3.0f, back->Extend().y);
    EXPECT_EQ(0.5f, back->QuadCenter().x);
    EXPECT_EQ(int(CBaseParticleAnimator::ZSORT_BACK_TO_FRONT), back->ZSort());
    EXPECT_EQ(std::string("corners.fx"), back->_EffectContainer().Effect());
    EXPECT_EQ(text, ObjectsSavedText(*back));
    delete other;
    Drop(renderer);

    // At its defaults only the pool and an empty "Dim" are written.
    CStaticParticleRenderer* plain =
        new CStaticParticleRenderer("Plain", NGantrova::SCreateStaticParticleRenderer{Root(), "stars", 0});
    const std::string empty = ObjectsSavedText(*plain);
    EXPECT_NE(std::string::npos, empty.find("<Dim/>")) << empty;
    for (const char* name : {"ShapeType", "LookAt", "Extend", "Dim Center", "EffectContainer", "ZSort"})
        EXPECT_EQ(std::string::npos, empty.find(name)) << name << ": " << empty;
    delete plain;
}

// Mode 1 looks at the viewer, mode 2 at an object. A name that is not found keeps mode 2 without
// an object and so looks at the eye, the origin of view space.
TEST_F(StaticRendererTest, LookAtViewerIsReadWithoutRegardToCaseAndAnUnknownNameLooksAtTheEye)
{
    Pool("stars", {CVector(0, 0, 5, 1), kLeftOut});
    CTransformationNode* mast = new CTransformationNode("Mast", Root(), CMatrix4x3(), Translation(3, 4, 5));
    mast->Transform();
    struct SCase
    {
        const char* name;
        const char* attributes;
        std::uint32_t mode;
        bool found;
        // The look-at point in view space: the mast at (3, 4, 5) becomes (3, 4, 6, 1) with the
        // camera one unit back.
        std::array<float, 4> point;
    };
    // The camera stands one unit behind the origin.
    const SCase cases[] = {
        {"VIEWER", " LookAt=\"VIEWER\"", 1, false, {0, 0, 0, 0}},
        {"viewer", " LookAt=\"viewer\"", 1, false, {0, 0, 0, 0}},
        {"a name the world lacks", " LookAt=\"Nowhere\"", 2, false, {0, 0, 0, 0}},
        {"a node of the world", " LookAt=\"Mast\"", 2, true, {3, 4, 6, 1}},
        {"none", "", 0, false, {0, 0, 0, 0}},
    };
    CMatrix4x4 view;
    view.m[3][2] = 1;
    m_renderer->SetViewMatrix(view);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // These renderers do not come from the helper, so the effect they need to draw is part of
        // the element.
        SObjectsElement element(StaticElement(c.attributes, "<EffectContainer Path=\"corners.fx\"/><Dim/>"));
        CTransformationNode* node = new CTransformationNode("Node", Root(), CMatrix4x3(), CMatrix4x3());
        CStaticParticleRenderer* renderer = nullptr;
        const SEngineCaught caught =
            CatchEngineException([&] { renderer = new CStaticParticleRenderer(*element.node, node); });
        ASSERT_FALSE(caught.thrown) << caught.info;
        EXPECT_EQ(c.mode, renderer->LookAtMode());
        EXPECT_EQ(c.found ? static_cast<CBaseObject*>(mast) : nullptr, renderer->LookAtObject());
        // Otherwise the point of the case before could still be found in c10.
        Device().constantWrites.clear();
        EXPECT_EQ(2u, renderer->RenderParticles(m_noLights, {1, 0, 0}));
        EXPECT_EQ(c.point, Constant(10));
        // The look-at fragment goes by the mode, not by whether an object was found.
        EXPECT_EQ(c.mode != 0 ? NStaticParticleFragments::kCalcExtendsWithLookAt
                              : NStaticParticleFragments::kCalcExtends,
                  LinkedFragment(1));
        delete node;
    }
    m_renderer->SetViewMatrix(CMatrix4x4());
    delete mast;
}
} // namespace

namespace
{
// The pool's box has the centre (0, 1, 0) and half size (1, 1, 0). The renderer keeps the centre
// and widens each axis by the full lengths of the quad's centre and extend.
TEST_F(StaticRendererTest, TheBoxIsThePoolsWidenedByTheLengthsOfCentreAndExtend)
{
    CStaticParticleRenderer* renderer =
        Renderer(Pool("box", {CVector(-1, 0, 0, 1), CVector(1, 2, 0, 1), CVector(0, 1, 0, 1)}));
    const float r2 = std::sqrt(2.0f);
    const auto expectBox = [&](const CVector& centre, const CVector& extent)
    {
        EXPECT_FLOAT_EQ(centre.x, renderer->_Center().x);
        EXPECT_FLOAT_EQ(centre.y, renderer->_Center().y);
        EXPECT_FLOAT_EQ(centre.z, renderer->_Center().z);
        EXPECT_FLOAT_EQ(1.0f, renderer->_Center().w);
        EXPECT_FLOAT_EQ(extent.x, renderer->_SpcExt().x);
        EXPECT_FLOAT_EQ(extent.y, renderer->_SpcExt().y);
        EXPECT_FLOAT_EQ(extent.z, renderer->_SpcExt().z);
    };
    // The default extend (1, 1, 0, 0) and centre 0.
    expectBox(CVector(0, 1, 0, 1), CVector(1 + r2, 1 + r2, r2, 0));
    // The length takes in all four parts: (0, 0, 3, 4) is 5 long, so x grows to 1 + 5 + the root
    // of 2 and z, flat in the pool, to 5 + the root of 2.
    renderer->QuadCenter(CVector(0, 0, 3, 4));
    expectBox(CVector(0, 1, 0, 1), CVector(6 + r2, 6 + r2, 5 + r2, 0));
    renderer->QuadCenter(CVector(0, 0, 0, 0));
    // With both vectors zero the pool's own box is left.
    renderer->Extend(CVector(0, 0, 0, 0));
    expectBox(CVector(0, 1, 0, 1), CVector(1, 1, 0, 0));
    Drop(renderer);
}

// A pool name, what is open under it beforehand, and the type and record count the renderer must
// end up with.
struct SPoolCase
{
    const char* name;
    const char* pool;
    // The type the test opens the pool as first, 0 for none.
    unsigned opened;
    unsigned type;
    unsigned records;
};

// Counts references to show who holds the pool: the test and the renderer for an open one, the
// renderer alone for one loaded from the archive.
TEST_F(StaticRendererTest, ThePoolIsAnOpenOneOfTheNameElseTheArchivesPdaFile)
{
    const SPoolCase cases[] = {
        {"an open 201 pool", "stars", CResrcDynamicParticlePool::kTypeId, CResrcDynamicParticlePool::kTypeId, 2},
        {"an open 202 pool", "clouds\\stars.pda", CResrcPdaParticlePool::kTypeId, CResrcPdaParticlePool::kTypeId, 3},
        {"a PDA file nobody opened", "clouds\\stars.pda", 0, CResrcPdaParticlePool::kTypeId, 3},
    };
    for (const SPoolCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CBaseResrc* open = nullptr;
        if (c.opened == CResrcDynamicParticlePool::kTypeId)
            open = OpenPool(c.pool, {CVector(1, 1, 1, 1), CVector(2, 2, 2, 1)});
        else if (c.opened)
            m_pools.push_back(open = Manager().GetResource(c.pool, c.opened, nullptr, false));
        CStaticParticleRenderer* renderer = Renderer(c.pool);
        ASSERT_NE(nullptr, renderer->Pool());
        if (open)
        {
            EXPECT_EQ(open, renderer->Pool());
            EXPECT_EQ(2u, open->RefCount());
        }
        else
            EXPECT_EQ(1u, renderer->Pool()->RefCount());
        EXPECT_EQ(c.type, renderer->Pool()->TypeId());
        EXPECT_EQ(c.records, renderer->LiveCount());
        // Used after the Drop only where the test still holds the pool; in the other case the pool
        // has gone and it is looked up by name.
        CBaseResrc* pool = renderer->Pool();
        Drop(renderer);
        if (open)
            EXPECT_EQ(1u, pool->RefCount());
        else
            EXPECT_EQ(nullptr, Manager().FindOpen(c.pool, c.type)) << "the renderer's reference went with it";
        // The second and third cases use the same file name, so the pool has to be closed between
        // them or the third would find it open.
        for (CBaseResrc* held : m_pools)
            Manager().Release(held);
        // Already released above, so TearDown must not find them.
        m_pools.clear();
    }
}

// The PDA pool is opened first, which shows that the type decides and not the order of opening.
TEST_F(StaticRendererTest, A201PoolIsTakenBeforeA202OfTheSameName)
{
    CBaseResrc* pda = Manager().GetResource("clouds\\stars.pda", CResrcPdaParticlePool::kTypeId, nullptr, false);
    m_pools.push_back(pda);
    CBaseResrc* dynamic = OpenPool("clouds\\stars.pda", {CVector(0, 0, 0, 1)});
    CStaticParticleRenderer* renderer = Renderer("clouds\\stars.pda");
    EXPECT_EQ(dynamic, renderer->Pool());
    // The test's reference alone: the renderer took none on the pool it passed over.
    EXPECT_EQ(1u, pda->RefCount());
    Drop(renderer);
}

// Both ways of making a renderer, from parameters and from a scene element, must report the
// missing pool and leave nothing behind in the manager or on the node.
TEST_F(StaticRendererTest, APoolThatIsNowhereFailsWithTheFileError)
{
    OpenPool("stars", {CVector(0, 0, 0, 1)});
    // Open under another type the name is not found, and nothing is made by looking.
    EXPECT_EQ(nullptr, Manager().FindOpen("stars", CResrcPdaParticlePool::kTypeId));
    EXPECT_EQ(nullptr, Manager().FindOpen("nowhere.pda", CResrcPdaParticlePool::kTypeId));
    EXPECT_FALSE(Manager().IsLoaded("nowhere.pda"));
    unsigned open = 0;
    // Counts the open resources now; the count after the two failures must be the same.
    Manager().VisitResources([&open](CBaseResrc&) { ++open; });

    CTransformationNode* node = new CTransformationNode("Node", Root(), CMatrix4x3(), CMatrix4x3());
    const SEngineCaught made = CatchEngineException(
        [&] {
            new CStaticParticleRenderer("Lost", NGantrova::SCreateStaticParticleRenderer{node, "nowhere.pda", 0});
        });
    EXPECT_TRUE(made.thrown);
    EXPECT_EQ(long(NGantrova::RESRC_NOT_FOUND), made.id);
    EXPECT_NE(std::string::npos, made.info.find("File: nowhere.pda\n")) << made.info;
    EXPECT_NE(std::string::npos, made.info.find("Object: Lost\n")) << made.info;
    EXPECT_NE(std::string::npos, made.callers.find("World\\Objects\\Particles\\StaticParticleRenderer"))
        << made.callers;
    EXPECT_NE(std::string::npos, made.callers.find("239")) << made.callers;

    // Neither the open pool "stars" nor the archive's "clouds\stars.pda" answers to this name.
    SObjectsElement element("<Object Type=\".?AVCStaticParticleRenderer@@\" Name=\"Read\" PoolResrc=\"stars.pda\"/>");
    const SEngineCaught read = CatchEngineException([&] { new CStaticParticleRenderer(*element.node, node); });
    EXPECT_EQ(long(NGantrova::RESRC_NOT_FOUND), read.id);
    EXPECT_NE(std::string::npos, read.info.find("Object: Read\n")) << read.info;
    EXPECT_NE(std::string::npos, read.callers.find("154")) << read.callers;

    unsigned after = 0;
    Manager().VisitResources([&after](CBaseResrc&) { ++after; });
    EXPECT_EQ(open, after);
    // A constructor that throws has no object to delete later, so its link to the node must
    // already be undone.
    EXPECT_EQ(nullptr, node->FirstObj()) << "the failed renderers left the node";
    delete node;
}
} // namespace

namespace
{
// A corner of the expected quad, with its colour parts from 0 to 1.
struct SCornerColour
{
    float x, y; // on the screen
    CVector colour;
};

// The frame of one quad lying along the axes from its four corners, each colour interpolated over the two
// triangles 0-1-2 and 0-2-3 as the rasteriser does with an orthographic projection. Pixel centres are on whole
// coordinates, and a pixel on the right or lower edge is left to the neighbour.
std::vector<std::uint32_t> InterpolatedQuad(const SCornerColour (&corners)[4])
{
    // Works for corners given in order round the quad, where 0 and 2 lie opposite each other and
    // so give the bounds.
    std::vector<std::uint32_t> frame(64 * 64, 0);
    const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    const float left = std::min(corners[0].x, corners[2].x), right = std::max(corners[0].x, corners[2].x);
    const float top = std::min(corners[0].y, corners[2].y), bottom = std::max(corners[0].y, corners[2].y);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const float px = float(x), py = float(y);
            // Left and top edges belong to the quad, right and bottom ones do not: bounds 8 and 56
            // cover pixels 8 to 55.
            if (px < left || px >= right || py < top || py >= bottom)
                continue;
            for (const auto& t : triangles)
            {
                const SCornerColour &a = corners[t[0]], &b = corners[t[1]], &c = corners[t[2]];
                // Twice the signed area. The weights are divided by it, so its sign cancels and
                // either winding works.
                const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
                const float wb = ((px - a.x) * (c.y - a.y) - (c.x - a.x) * (py - a.y)) / area;
                const float wc = ((b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y)) / area;
                const float wa = 1 - wb - wc;
                // The slack keeps pixels on the diagonal, whose weight may come out just below
                // zero by rounding.
                if (wa < -1e-5f || wb < -1e-5f || wc < -1e-5f)
                    continue;
                const auto channel = [&](float CVector::*part)
                {
                    const float v = wa * (a.colour.*part) + wb * (b.colour.*part) + wc * (c.colour.*part);
                    return std::uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
                };
                frame[y * 64 + x] = channel(&CVector::x) << 16 | channel(&CVector::y) << 8 | channel(&CVector::z);
                // A pixel on the diagonal lies in both triangles and has the same colour in each,
                // so the first one is enough.
                break;
            }
        }
    return frame;
}

// Divides by the length without a check, so the vector must not be zero. The result is a direction
// with w = 0.
CVector Normalised3(const CVector& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return CVector(v.x / length, v.y / length, v.z / length, 0);
}

// One quad of half size 6 about the origin, seen from five units in front (so at depth 5 in the middle of the
// view), lit by one directional light towards (1, 2, 2) / 3 of diffuse colour (1, 0.5, 1) on a material of
// diffuse colour (0.8, 1, 0.5). The corner normals point away from the object's centre, the particle itself.
TEST_F(StaticRendererTest, ADirectionalLightColoursTheCornersByTheirNormalsInViewSpace)
{
    // Two records at one place, of which the fill limit leaves one to be drawn.
    CStaticParticleRenderer* renderer = Renderer(Pool("one", {CVector(0, 0, 0, 1), CVector(0, 0, 0, 1)}));
    renderer->Extend(CVector(6, 6, 0, 0));
    D3DMATERIAL8 material = renderer->_EffectContainer().Material();
    material.Diffuse = {0.8f, 1.0f, 0.5f, 1.0f};
    renderer->_EffectContainer().Material(material);
    CDirectionalLight* sun = Light<CDirectionalLight>("Sun", CMatrix4x3());
    // The light shines along this direction; the vector towards it, used for the shading below, is
    // its negative.
    sun->Direction(CVector(-1.0f / 3, -2.0f / 3, -2.0f / 3, 0));
    sun->Diffuse(CVector(1, 0.5f, 1, 1));
    scratchvector<CBaseLight*> lights;
    lights.push_back(sun);
    CMatrix4x4 view;
    view.m[3][2] = 5;
    m_renderer->SetViewMatrix(view);

    const CVector towards(1.0f / 3, 2.0f / 3, 2.0f / 3, 0);
    const float corner[4][2] = {{-6, 6}, {6, 6}, {6, -6}, {-6, -6}};
    SCornerColour corners[4];
    for (int k = 0; k < 4; ++k)
    {
        // The corner in view space less the object's centre, (0, 0, 5).
        const CVector n = Normalised3(CVector(corner[k][0], corner[k][1], 0, 0));
        // The upper right corner has the normal (0.707, 0.707, 0), so s = 0.707 x (1/3 + 2/3) =
        // 0.707. Corners facing away get 0 and no negative light.
        const float s = std::max(n.x * towards.x + n.y * towards.y + n.z * towards.z, 0.0f);
        // Light times material: 1 x 0.8, 0.5 x 1 and 1 x 0.5, each scaled by s. The corner (-6, 6)
        // lies at (8, 8) on the screen.
        corners[k] = {32 + 4 * corner[k][0], 32 - 4 * corner[k][1], CVector(s * 0.8f, s * 0.5f, s * 0.5f, 0)};
    }
    const std::vector<std::uint32_t> expected = InterpolatedQuad(corners);
    EXPECT_GT((expected[10 * kSize + 53] >> 16) & 0xFF, 100u) << "the upper right corner faces the light";
    const std::vector<std::uint32_t> drawn = Draw(*renderer, lights);
    EXPECT_TRUE(NearFrame(expected, drawn, 2));

    // The camera goes a quarter round the particle and the light's node with it: in view space nothing changed.
    CMatrix4x4 turned;
    turned.m[0][0] = 0, turned.m[0][2] = 1, turned.m[2][0] = -1, turned.m[2][2] = 0;
    // The turn applies before the shift by 5, so the particle at the origin stays in the middle of
    // the view at depth 5.
    CMatrix4x4::Multiply(turned, view, turned);
    m_renderer->SetViewMatrix(turned);
    sun->_ParentNode()->Dynamic(true);
    sun->_ParentNode()->LocalTrfm(QuarterTurn());
    sun->_ParentNode()->Transform();
    // Compared with the frame drawn before and not with the computed one, so no tolerance is
    // needed.
    EXPECT_TRUE(NearFrame(drawn, Draw(*renderer, lights), 0));
    m_renderer->SetViewMatrix(CMatrix4x4());
    Drop(renderer);
    Drop(sun);
}

// Two corners on the right of a quad 4 x 1 about (0, 0, 5) are 2 from a point light at (2 + sqrt (3.75), 0, 5);
// the left ones face away. Attenuation (0, 0, 1) divides by the distance squared, 4, where (1, 0, 0) divides by 1.
TEST_F(StaticRendererTest, APointLightWeakensWithTheSquareOfTheDistance)
{
    CStaticParticleRenderer* renderer = Renderer(Pool("one", {CVector(0, 0, 5, 1), CVector(0, 0, 5, 1)}));
    renderer->Extend(CVector(2, 0.5f, 0, 0));
    D3DMATERIAL8 material = renderer->_EffectContainer().Material();
    material.Diffuse = {1, 1, 1, 1};
    renderer->_EffectContainer().Material(material);
    // The corner at (2, 0.5) is then the root of (3.75 + 0.25) = 2 away.
    CPointLight* lamp = Light<CPointLight>("Lamp", Translation(2 + std::sqrt(3.75f), 0, 5));
    lamp->Diffuse(CVector(1, 1, 1, 1));
    scratchvector<CBaseLight*> lights;
    lights.push_back(lamp);
    lamp->Att0(1);
    lamp->Att1(0);
    lamp->Att2(0);
    const std::vector<std::uint32_t> near = Draw(*renderer, lights);
    lamp->Att0(0);
    lamp->Att2(1);
    const std::vector<std::uint32_t> far = Draw(*renderer, lights);
    // Lit on the right: n . l at the right corners is (2 x 1.936 - 0.25) / (2 x 2.06) = 0.879.
    // Pixel centres lie on whole coordinates: column 39 is 15/16 of the way from the dark corners.
    const std::uint32_t right = near[32 * kSize + 39];
    // About 210 of 255.
    EXPECT_NEAR(0.879 * 15 / 16 * 255, double(right & 0xFF), 2.0) << std::hex << right;
    std::vector<std::uint32_t> quarter(near.size());
    for (std::size_t i = 0; i < near.size(); ++i)
    {
        // The near frame is already rounded to whole steps before it is divided, 210 / 4 = 52.5
        // for example, hence the tolerance of 1 below.
        const auto part = [&](int shift) { return std::uint32_t(std::lround(((near[i] >> shift) & 0xFF) / 4.0)); };
        quarter[i] = part(16) << 16 | part(8) << 8 | part(0);
    }
    EXPECT_TRUE(NearFrame(quarter, far, 1));
    Drop(renderer);
    Drop(lamp);
}
} // namespace

namespace
{
// The draw must restore the device's state when it ends normally and when it ends by an exception.
TEST_F(StaticRendererTest, SoftwareProcessingIsPutBackAlsoWhenTheEffectIsMissing)
{
    CStaticParticleRenderer* renderer = Renderer(Pool("two", {kLeftOut, kLeftOut}));
    // Set to TRUE so that a state left switched off after the draw would show.
    RenderDevice()->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, TRUE);
    EXPECT_EQ(2u, renderer->RenderParticles(m_noLights, {1, 0, 0}));
    DWORD value = 0;
    RenderDevice()->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &value);
    EXPECT_EQ(DWORD(TRUE), value);

    // An empty container has no effect, which makes the next draw throw.
    renderer->_EffectContainer() = CEffectContainer();
    const SEngineCaught caught = CatchEngineException([&] { renderer->RenderParticles(m_noLights, {1, 0, 0}); });
    EXPECT_EQ(0, caught.id);
    EXPECT_EQ("No effect specified !\n", caught.info);
    RenderDevice()->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &value);
    EXPECT_EQ(DWORD(TRUE), value);
    RenderDevice()->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE);

    // The renderer has a single effect container, at index 0; another index throws.
    const SEngineCaught index = CatchEngineException([&] { renderer->EffectContainer(1); });
    EXPECT_EQ(1, index.id);
    EXPECT_NE(std::string::npos, index.thrower.find("World\\Objects\\Particles\\StaticParticleRenderer"))
        << index.thrower;
    EXPECT_NE(std::string::npos, index.thrower.find("83")) << index.thrower;
    EXPECT_EQ(&renderer->_EffectContainer(), renderer->EffectContainer(0));
    EXPECT_EQ(1u, renderer->EffectContainerNumber());
    // The renderer refuses new particles with a null pointer, and its record count stays the same.
    EXPECT_EQ(nullptr, renderer->AddParticle(SParticleSpawn{}));
    EXPECT_EQ(2u, renderer->LiveCount());
    Drop(renderer);
}

TEST_F(StaticRendererTest, ACloneSharesThePoolAndCopiesEveryMemberButTheBuffers)
{
    CStaticParticleRenderer* source = Renderer(Pool("three", {kLeftOut, kLeftOut, kLeftOut}), 1);
    CTransformationNode* mast = new CTransformationNode("Mast", Root(), CMatrix4x3(), CMatrix4x3());
    source->Extend(CVector(2, 3, 0, 0));
    source->QuadCenter(CVector(0.25f, 0, 0, 0));
    source->LookAt(CStaticParticleRenderer::LOOKAT_OBJECT, "Mast");
    // Drawn once so that the source has a vertex buffer; otherwise the clone's null would prove
    // nothing.
    source->RenderParticles(m_noLights, {1, 0, 0});
    ASSERT_NE(nullptr, source->VertexBuffer());
    const unsigned references = source->Pool()->RefCount();
    auto* clone = dynamic_cast<CStaticParticleRenderer*>(source->Clone(source->ParentNode(), "Copy", 0));
    ASSERT_NE(nullptr, clone);
    EXPECT_TRUE(clone->WhoAreYou(NGantrova::RTTI_STATICPARTICLERENDERER));
    EXPECT_TRUE(clone->WhoAreYou(NGantrova::RTTI_BASEPARTICLEANIMATOR));
    EXPECT_FALSE(clone->WhoAreYou(NGantrova::RTTI_DYNAMICPARTICLEANIMATOR));
    EXPECT_EQ(source->Pool(), clone->Pool());
    // The clone takes a reference of its own on the shared pool.
    EXPECT_EQ(references + 1, source->Pool()->RefCount());
    EXPECT_EQ(3u, clone->LiveCount());
    EXPECT_EQ(CStaticParticleRenderer::SHAPE_TRIANGLE, clone->Shape());
    EXPECT_EQ(3.0f, clone->Extend().y);
    EXPECT_EQ(0.25f, clone->QuadCenter().x);
    EXPECT_EQ(CStaticParticleRenderer::LOOKAT_OBJECT, clone->LookAtMode());
    EXPECT_EQ(static_cast<CBaseObject*>(mast), clone->LookAtObject());
    EXPECT_TRUE(clone->_EffectContainer() == source->_EffectContainer());
    EXPECT_EQ(source->_SpcExt().x, clone->_SpcExt().x);
    EXPECT_EQ(nullptr, clone->VertexBuffer());
    // The looked-at object deleted, the renderers look at the eye instead of following a dead pointer.
    delete mast;
    EXPECT_EQ(nullptr, clone->LookAtObject());
    Device().constantWrites.clear();
    // Two of the three records at two primitives each.
    EXPECT_EQ(4u, clone->RenderParticles(m_noLights, {1, 0, 0}));
    EXPECT_EQ((std::array<float, 4>{0, 0, 0, 0}), Constant(10));
    // The clone hangs on the same node and is deleted too.
    Drop(source);
}

// A failed Init must throw and leave no linker in the state, even though SetUp had already made
// one.
TEST_F(StaticRendererTest, ABlockWithoutEveryFragmentFailsTheDevicesCreation)
{
    std::string missing = NStaticParticleFragments::kBlock;
    const std::size_t from = missing.find("fragment spf_light_point_3");
    // Erases one fragment up to and including its "end" line; the 4 is the length of that word and
    // its line break.
    missing.erase(from, missing.find("end\n", from) + 4 - from);
    struct SCase
    {
        const char* name;
        std::string block;
    };
    const SCase cases[] = {{"a fragment missing", missing}, {"a block the linker refuses", "fragment\n"}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SEngineCaught caught =
            CatchEngineException([&] { NStaticParticleShader::Init(c.block.data(), c.block.size()); });
        EXPECT_EQ(long(NGantrova::UNKNOWN), caught.id);
        EXPECT_EQ("Error while initializing INVLink\n", caught.info);
        EXPECT_NE(std::string::npos, caught.thrower.find("World\\Objects\\Particles\\StaticParticleRenderer"))
            << caught.thrower;
        EXPECT_NE(std::string::npos, caught.thrower.find("385")) << caught.thrower;
        EXPECT_EQ(nullptr, NStaticParticleShader::State().linker) << "no half-made linker is kept";
    }
    // Without a linker nothing is drawn and the debugger hears of it once.
    CStaticParticleRenderer* renderer = Renderer(Pool("two", {kLeftOut, kLeftOut}));
    m_debug.lines.clear();
    Device().draws.clear();
    // Drawn twice, so that a message given on each draw would be found twice below.
    EXPECT_EQ(0u, renderer->RenderParticles(m_noLights, {1, 0, 0}));
    EXPECT_EQ(0u, renderer->RenderParticles(m_noLights, {1, 0, 0}));
    EXPECT_TRUE(Device().draws.empty());
    const std::string line = "CStaticParticleRenderer: no shader linker\n";
    EXPECT_NE(std::string::npos, m_debug.lines.find(line)) << m_debug.lines;
    // The first and last places found are the same, so the line occurs once.
    EXPECT_EQ(m_debug.lines.find(line), m_debug.lines.rfind(line));
    Drop(renderer);
}

// The plug-in's own listener builds the program again with the device.
TEST_F(StaticRendererTest, AfterAResetTheRendererDrawsAsBefore)
{
    CStaticParticleRenderer* renderer = Renderer(Pool("two", {CVector(0, 0, 5, 1), kLeftOut}));
    renderer->Extend(CVector(2, 1, 0, 0));
    Emissive(*renderer, 1, 1, 1);
    const std::vector<std::uint32_t> before = Draw(*renderer, m_noLights);
    EXPECT_TRUE(NearFrame(RectangleFrame(24, 39, 28, 35), before, 0));
    INVLink* linker = NStaticParticleShader::State().linker;
    ASSERT_NE(nullptr, linker);
    m_graphics->RegisterDeviceResetListener(NParticleSystem::DeviceResetListener());
    // The reset is made outside a scene, and a new scene is begun before anything is drawn again.
    RenderDevice()->EndScene();
    m_graphics->Reset(Windowed());
    m_graphics->UnregisterDeviceResetListener(NParticleSystem::DeviceResetListener());
    RenderDevice()->BeginScene();
    // The reset puts the viewport back to the whole target, so the test's own is set again.
    m_graphics->Viewport({0, 0, kSize, kSize, 0.0f, 1.0f});
    EXPECT_NE(nullptr, NStaticParticleShader::State().linker);
    // The listener makes the linker anew but links nothing; the program comes with the next draw.
    EXPECT_EQ(NStaticParticleShader::kNoKey, NStaticParticleShader::State().key);
    EXPECT_EQ(0u, NStaticParticleShader::State().linked);
    EXPECT_TRUE(NearFrame(before, Draw(*renderer, m_noLights), 0));
    Drop(renderer);
}

// A sorted draw takes every record of its list, the later over the earlier.
TEST_F(StaticRendererTest, ASortedDrawTakesEveryRecordInTheListsOrder)
{
    CStaticParticleRenderer* renderer = Renderer(Pool("two", {CVector(0, 0, 5, 1), CVector(1, 0, 6, 1)}));
    renderer->Extend(CVector(2, 2, 0, 0));
    Emissive(*renderer, 1, 1, 1);
    // The nearer record comes last. The list is taken as it stands, so the caller does the
    // sorting.
    const SParticleSortEntry entries[2] = {{renderer->Pool()->Record(1), renderer, 6},
                                           {renderer->Pool()->Record(0), renderer, 5}};
    Clear();
    // Both records count, though the fill limit would have left one of the two.
    EXPECT_EQ(4u, renderer->RenderSortedParticles(m_noLights, {1, 0, 0}, entries, 2));
    // The squares cover columns 24 to 39 and 28 to 43, so together 24 to 43.
    EXPECT_TRUE(NearFrame(RectangleFrame(24, 43, 24, 39), Viewport(), 0));
    // An empty list may come as a null pointer and gives 0.
    EXPECT_EQ(0u, renderer->RenderSortedParticles(m_noLights, {1, 0, 0}, nullptr, 0));
    Drop(renderer);
}
} // namespace
