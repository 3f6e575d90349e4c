/*
 * Draws particle quads on a test device and compares the pixels with rectangles worked out
 * beforehand, then looks at the draw calls, render states, saved text and clones. Renderer makes a
 * renderer under a node of its own, DrawOne puts one record in its pool, sets the ring and draws,
 * SameFrame compares the frames, and Drop deletes node and renderer together. A draw comes after
 * both the records and the ring are set. The dynamic buffers are shared between renderers, so some
 * tests draw with two of them or reset the device to see when the index pattern is written again.
 */
#include "BillBoardParticleRenderer.h"
#include "RendererFixture.h"
#include "ResrcDynIndexBuffer.h"
#include "ResrcDynVertexBuffer.h"
#include "TransformationNode.h"

#include <cmath>
#include <memory>

namespace
{
// The fixture keeps no pointer to the renderers it makes, so the test that asks for one ends it
// with Drop. Tests that loop over cases do so in each pass, which keeps settings of one case out
// of the next.
class BillBoardRendererTest : public ParticleRenderTest
{
protected:
    void SetUp() override
    {
        ParticleRenderTest::SetUp();
        StandardFiles();
    }

    // A renderer under its own node with a pool of that many records and the effect and texture.
    CBillBoardParticleRenderer* Renderer(unsigned capacity = 8, const char* effect = "plain.fx",
                                         const char* texture = "white.vyr", const char* name = "Rects")
    {
        CTransformationNode* node = new CTransformationNode(name, Root(), CMatrix4x3(), CMatrix4x3());
        auto* renderer = new CBillBoardParticleRenderer(name, NGantrova::SCreateParticleRenderer{node, capacity});
        renderer->_EffectContainer().Effect(effect);
        renderer->_EffectContainer().Texture(texture, 0);
        return renderer;
    }

    // The renderer goes with its node.
    static void Drop(CBaseObject* renderer) { delete renderer->_ParentNode(); }

    // One particle at (0, 0, 5) of the velocity and age, drawn alone on black; the viewport.
    std::vector<std::uint32_t> DrawOne(CBillBoardParticleRenderer& renderer, const CVector& velocity = {0, 0, 0, 0},
                                       float age = 0.0f, D3DCOLOR background = 0)
    {
        // The record goes to index 0 and the ring is one record long from there, so nothing else
        // in the pool is drawn. The result of RenderParticles counts triangles, hence 2 for one
        // live particle.
        PutParticle(*renderer.Pool(), 0, CVector(0, 0, 5, 1), velocity, age);
        renderer._SetRing(0, 1);
        Clear(background);
        EXPECT_EQ(2u, renderer.RenderParticles(m_noLights, {1, 0, 0.02f}));
        return Viewport();
    }

    ::testing::AssertionResult SameFrame(const std::vector<std::uint32_t>& expected,
                                         const std::vector<std::uint32_t>& drawn)
    {
        // The frames have to match to the bit. On a difference both are kept, the expected one
        // under its own suffix, and the first differing pixel in row order is named: index i is
        // column i % kSize of row i / kSize. Both vectors need kSize * kSize pixels.
        if (expected == drawn)
            return ::testing::AssertionSuccess();
        KeepViewport(drawn);
        KeepViewport(expected, ".expected");
        for (int i = 0; i < kSize * kSize; ++i)
            if (expected[i] != drawn[i])
                return ::testing::AssertionFailure() << "first difference at (" << i % kSize << ", " << i / kSize
                                                     << "): " << std::hex << drawn[i] << " for " << expected[i];
        // Reached only when the first kSize * kSize pixels agree and the vectors still differ,
        // that is, in their lengths.
        return ::testing::AssertionFailure();
    }

    scratchvector<CBaseLight*> m_noLights;
};

struct SGeometryCase
{
    const char* name;
    CVector extents;
    CVector scale;
    CVector centre;
    float viewScale;
    // 0x02 lays the quad along the velocity and lets it grow with the speed; with 0x04 set only
    // the velocity's direction counts, so speeds 1 and 3 give the same size. 0x100 takes the up
    // vector as already in view space. For 0x02 at speed 3 and extents (1, 0.5), the half width is
    // 0.5 * 3 = 1.5 and the half height 1 * 3 = 3: along a velocity in x the two extents change
    // places.
    std::uint32_t renderFlags;
    CVector velocity;
    float age;
    // Units of the 16 x 16 view: the quad's half sizes and its centre's shift; 4 pixels a unit.
    float halfX, halfY, shiftX;
};

// Expected sizes from the corner table: corner = (+-extent - centre) x s, times the size factor
// scale.x + age (scale.y - scale.x); velocity alignment puts the corner's y along n = up x V and its x along V.
const SGeometryCase kGeometryCases[] = {
    {"extents (2, 1)", {2, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}, 1, 0x101, {0, 0, 0, 0}, 0, 2, 1, 0},
    {"scale (1, 3) at age 0.5 doubles",
     {2, 1, 0, 0},
     {1, 3, 0, 0},
     {0, 0, 0, 0},
     1,
     0x101,
     {0, 0, 0, 0},
     0.5f,
     4,
     2,
     0},
    {"centre (1, 0, 0, 0) moves left", {2, 1, 0, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}, 1, 0x101, {0, 0, 0, 0}, 0, 2, 1, -1},
    {"a view scaled by 2", {2, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}, 2, 0x101, {0, 0, 0, 0}, 0, 4, 2, 0},
    {"0x06 at speed 1", {2, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}, 1, 0x106, {1, 0, 0, 0}, 0, 1, 2, 0},
    {"0x06 at speed 3", {2, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}, 1, 0x106, {3, 0, 0, 0}, 0, 1, 2, 0},
    {"0x04 at speed 3", {2, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}, 1, 0x104, {3, 0, 0, 0}, 0, 1, 2, 0},
    {"0x02 at speed 1", {2, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}, 1, 0x102, {1, 0, 0, 0}, 0, 1, 2, 0},
    {"0x02 stretches at speed 3", {1, 0.5f, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}, 1, 0x102, {3, 0, 0, 0}, 0, 1.5f, 3, 0},
};

// Each case gets a fresh renderer, so a setting that one row changes cannot reach the next row.
// The velocity and the age go into the record itself; the rest are settings of the renderer and of
// the view.
TEST_F(BillBoardRendererTest, QuadsHaveTheSizeAndPlaceOfTheirSettings)
{
    for (const SGeometryCase& c : kGeometryCases)
    {
        SCOPED_TRACE(c.name);
        CBillBoardParticleRenderer* renderer = Renderer();
        renderer->Extends(c.extents);
        renderer->Scale(c.scale);
        renderer->QuadCenter(c.centre);
        renderer->RenderFlags(c.renderFlags);
        CMatrix4x4 view;
        view.m[0][0] = view.m[1][1] = view.m[2][2] = c.viewScale;
        m_renderer->SetViewMatrix(view);
        const std::vector<std::uint32_t> drawn = DrawOne(*renderer, c.velocity, c.age);
        // Half sizes and shift become pixel edges about the middle, 32. For centre (1, 0, 0, 0)
        // with half width 2 and shift -1, x0 = 32 + 4 * (-3) = 20 and x1 = 32 + 4 * 1 = 36.
        // RectangleFrame counts its last column and row as inside, so 1 comes off the far edges
        // and columns 20 to 35 are filled.
        const int x0 = int(std::lround(32 + 4 * (c.shiftX - c.halfX))),
                  x1 = int(std::lround(32 + 4 * (c.shiftX + c.halfX)));
        const int y0 = int(std::lround(32 - 4 * c.halfY)), y1 = int(std::lround(32 + 4 * c.halfY));
        EXPECT_TRUE(SameFrame(RectangleFrame(x0, x1 - 1, y0, y1 - 1), drawn));
        Drop(renderer);
        // The view was set on the render object and not on the particle renderer, so dropping the
        // latter does not undo it.
        m_renderer->SetViewMatrix(CMatrix4x4());
    }
}
} // namespace

namespace
{
// Under a parent turned 90 degrees about y (z goes to x), the local direction (0, 0, 1) is x in view space: with
// the up vector z the quad lies along R = D x U = -y and D = x, so a corner (x, y) lands at (y, -x). Taken in
// world space the same direction is parallel to the up vector and the quad has no area.
TEST_F(BillBoardRendererTest, AFixedDirectionInLocalSpaceTurnsWithTheParent)
{
    struct SCase
    {
        const char* name;
        std::uint32_t flags;
        bool seen;
    };
    // 0x08 takes the direction in local space and 0x10 in world space. 0x128 has the bits for
    // local and view space both set, and the local one must win: a direction taken straight as
    // view space would be parallel to the up vector and draw nothing.
    const SCase cases[] = {
        {"local space", 0x108, true}, {"bit 3 before bit 5", 0x128, true}, {"world space", 0x110, false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CBillBoardParticleRenderer* renderer = Renderer();
        CTransformationNode* node = renderer->_ParentNode();
        CMatrix4x3 turned;
        // Vectors are rows here: the third row becomes (1, 0, 0), which takes z to x, and the
        // first becomes (0, 0, -1), which takes x to -z.
        turned.m[0][0] = 0, turned.m[0][2] = -1, turned.m[2][0] = 1, turned.m[2][2] = 0;
        node->LocalTrfm(turned);
        node->Transform();
        renderer->Extends(CVector(2, 1, 0, 0));
        renderer->RenderFlags(c.flags);
        // The 7 in w is there to be dropped: the setter must store a pure direction, with w = 0.
        renderer->Direction(CVector(0, 0, 1, 7));
        EXPECT_EQ(0.0f, renderer->Direction().w);
        const std::vector<std::uint32_t> drawn = DrawOne(*renderer);
        // The corners (+-2, +-1) land at (+-1, +-2), so the quad is 8 pixels wide, columns 28 to
        // 35, and 16 high, rows 24 to 39. RectangleFrame(0, -1, 0, -1) has its end before its
        // start and gives a frame with no rectangle, which is what the quad without area must
        // leave.
        EXPECT_TRUE(SameFrame(c.seen ? RectangleFrame(28, 35, 24, 39) : RectangleFrame(0, -1, 0, -1), drawn));
        Drop(renderer);
    }
}

struct SFrameCase
{
    float age;
    std::uint32_t colour;
};

TEST_F(BillBoardRendererTest, TheFramesRunThroughTheTilesOverTheLife)
{
    CBillBoardParticleRenderer* renderer = Renderer(8, "plain.fx", "tiles.vyr");
    renderer->Extends(CVector(2, 2, 0, 0));
    renderer->Animation({4, 2, 2});
    // The frame is the whole part of age times frames: 0.1 * 4 = 0.4 shows tile 0, 0.3 * 4 = 1.2
    // tile 1, 0.6 * 4 = 2.4 tile 2 and 0.85 * 4 = 3.4 tile 3. Each tile of the texture has its own
    // colour, so the colour tells which one was drawn.
    const SFrameCase cases[] = {{0.1f, 0xFF0000}, {0.3f, 0x00FF00}, {0.6f, 0x0000FF}, {0.85f, 0xFFFFFF}};
    for (const SFrameCase& c : cases)
    {
        SCOPED_TRACE(c.age);
        const std::vector<std::uint32_t> drawn = DrawOne(*renderer, {0, 0, 0, 0}, c.age);
        // Each quad shows one whole tile.
        EXPECT_TRUE(SameFrame(RectangleFrame(24, 39, 24, 39, c.colour), drawn));
    }
    // One frame: the first tile whatever the age.
    renderer->Animation({1, 2, 2});
    EXPECT_TRUE(SameFrame(RectangleFrame(24, 39, 24, 39, 0xFF0000), DrawOne(*renderer, {0, 0, 0, 0}, 0.85f)));
    Drop(renderer);
}

TEST_F(BillBoardRendererTest, SixtyFourFramesSetOnlyThirtyTwoOffsets)
{
    CBillBoardParticleRenderer* renderer = Renderer();
    renderer->Animation({64, 8, 8});
    // The frame offsets begin at c16 and 32 of them end at c47. The mark in c48 is set before the
    // draw, so a loop that went on to the 33rd frame would overwrite it.
    const float mark[4] = {9, 9, 9, 9};
    RenderDevice()->SetVertexShaderConstant(48, mark, 1);
    DrawOne(*renderer, {0, 0, 0, 0}, 0.2f);
    float registers[33][4];
    ASSERT_EQ(D3D_OK, RenderDevice()->GetVertexShaderConstant(16, registers, 33));
    for (unsigned k = 0; k < 32; ++k)
    {
        SCOPED_TRACE(k);
        // Tiles run along a row first and then down: frame 9 of the 8 x 8 tiles has column 1 and
        // row 1, so its offset is (0.125, 0.125). The integer division in k / 8 is meant, as it
        // gives the row.
        EXPECT_FLOAT_EQ(float(k % 8) / 8, registers[k][0]);
        EXPECT_FLOAT_EQ(float(k / 8) / 8, registers[k][1]);
    }
    EXPECT_FLOAT_EQ(9.0f, registers[32][0]) << "c48 is not a frame register";
    Drop(renderer);
}

struct SBlendCase
{
    const char* name;
    char mode;
    const char* effect;
    const char* texture;
    D3DCOLOR background;
    std::uint32_t colour;
};

TEST_F(BillBoardRendererTest, BlendOutFadesAlphaOrAlphaAndRed)
{
    // At age 0.25: red 1 - 0.25 over white is 191; alpha 0.75 of black over white leaves 0.25 of white, 64; no
    // colour output keeps the texture's.
    const SBlendCase cases[] = {
        {"alpha and red", 9, "plain.fx", "white.vyr", 0, 0xBF0000},
        {"alpha over white", 1, "blend.fx", "white.vyr", 0xFFFFFFFF, 0x404040},
        {"another mode", 5, "plain.fx", "tiles.vyr", 0, 0xFF0000},
    };
    for (const SBlendCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CBillBoardParticleRenderer* renderer = Renderer(8, c.effect, c.texture);
        renderer->Extends(CVector(1, 1, 0, 0));
        renderer->BlendOut(c.mode);
        renderer->Animation({1, 2, 2});
        const std::vector<std::uint32_t> drawn = DrawOne(*renderer, {0, 0, 0, 0}, 0.25f, c.background);
        // The expected colours have no alpha, so it is masked off the background too.
        // RectangleFrame knows nothing of a background, hence the loop below paints it around the
        // 8 x 8 pixel quad.
        const std::uint32_t outside = c.background & 0xFFFFFF;
        std::vector<std::uint32_t> expected = RectangleFrame(28, 35, 28, 35, c.colour);
        for (int i = 0; i < kSize * kSize; ++i)
            if ((i % kSize < 28 || i % kSize > 35 || i / kSize < 28 || i / kSize > 35))
                expected[i] = outside;
        // The fade goes through the blender's rounding: one step either way.
        bool near = true;
        // Red, green and blue are compared one by one over the whole frame. SameFrame would be too
        // strict here, as it allows no rounding difference.
        for (int i = 0; i < kSize * kSize; ++i)
            for (int shift : {0, 8, 16})
                near = near && std::abs(int((expected[i] >> shift) & 0xFF) - int((drawn[i] >> shift) & 0xFF)) <= 1;
        if (!near)
            KeepViewport(drawn);
        EXPECT_TRUE(near) << std::hex << drawn[32 * kSize + 32];
        Drop(renderer);
    }
}
} // namespace

namespace
{
// Live records from the ring's head; the ones at the dead indices have their dead bit.
void FillRing(CBillBoardParticleRenderer& renderer, unsigned head, unsigned live, unsigned deadFrom = ~0u,
              unsigned deadTo = 0)
{
    // The dead range is in record indices, not in places counted from the head, and excludes
    // deadTo. The defaults describe an empty range. Indices wrap at the capacity: head 8 with 4
    // live records in a pool of 10 fills 8, 9, 0 and 1. Dead records still count in the ring's
    // length; the renderer has to skip them as it draws.
    const unsigned capacity = renderer.Pool()->ParticleCount();
    for (unsigned i = 0; i < live; ++i)
    {
        const unsigned index = (head + i) % capacity;
        const bool dead = index >= deadFrom && index < deadTo;
        PutParticle(*renderer.Pool(), index, CVector(0, 0, 5, 1), CVector(0, 0, 0, 0), 0.1f,
                    dead ? std::uint32_t(SParticle::FLAG_DEAD) : 0u);
    }
    renderer._SetRing(head, live);
}

struct SBatchCase
{
    const char* name;
    unsigned capacity, head, live, deadFrom, deadTo;
    // In each draw the second number is the vertices, four a particle, and the last one the
    // triangles, two a particle. The result is the sum of the triangles.
    std::vector<CCountingDevice::SIndexedDraw> draws;
    unsigned result;
};

// 300 particles make a batch of 256 (1024 vertices, 512 triangles) and one of 44 (176 and 88), 600
// triangles in all. Batches are cut by records, dead ones included: with 10 dead the first batch
// draws 246 particles, 984 vertices, and is not filled up from the second. A batch with only dead
// records makes no draw call. A ring that wraps is cut at the pool's end, so its 4 particles take
// two draws of 2.
const SBatchCase kBatchCases[] = {
    {"no live particle", 8, 0, 0, ~0u, 0, {}, 0},
    {"300 particles", 300, 0, 300, ~0u, 0, {{0, 1024, 0, 512}, {0, 176, 0, 88}}, 600},
    {"a batch of dead records", 300, 0, 300, 256, 300, {{0, 1024, 0, 512}}, 512},
    {"some dead records", 300, 0, 300, 10, 20, {{0, 984, 0, 492}, {0, 176, 0, 88}}, 580},
    {"a ring that wraps", 10, 8, 4, ~0u, 0, {{0, 8, 0, 4}, {0, 8, 0, 4}}, 8},
};

TEST_F(BillBoardRendererTest, TheRingIsDrawnInRunsAndBatchesOf256)
{
    for (const SBatchCase& c : kBatchCases)
    {
        SCOPED_TRACE(c.name);
        CBillBoardParticleRenderer* renderer = Renderer(c.capacity);
        FillRing(*renderer, c.head, c.live, c.deadFrom, c.deadTo);
        // The counting device adds to its list, so the draws of the case before have to go first.
        Device().indexedDraws.clear();
        EXPECT_EQ(c.result, renderer->RenderParticles(m_noLights, {1, 0, 0.02f}));
        EXPECT_EQ(c.draws, Device().indexedDraws);
        Drop(renderer);
    }
}

// The index buffer's user value holds the address of the renderer that last wrote the pattern. A
// renderer that finds its own address there leaves the content alone; one that finds another's
// writes the pattern and puts in its own address.
TEST_F(BillBoardRendererTest, TheIndexPatternIsWrittenWhenAnotherRendererFilledTheBuffer)
{
    CBillBoardParticleRenderer* first = Renderer(8, "plain.fx", "white.vyr", "First");
    CBillBoardParticleRenderer* second = Renderer(8, "plain.fx", "white.vyr", "Second");
    first->Extends(CVector(2, 1, 0, 0));
    second->Extends(CVector(2, 1, 0, 0));
    const std::vector<std::uint32_t> quad = RectangleFrame(24, 39, 28, 35);
    EXPECT_TRUE(SameFrame(quad, DrawOne(*first)));
    // The second renderer has not drawn yet and may have no buffer; that is accepted here, and the
    // comparison after its draw shows that the two share one.
    ASSERT_EQ(first->IndexBuffer(), second->IndexBuffer() ? second->IndexBuffer() : first->IndexBuffer());
    CResrcDynIndexBuffer* indices = first->IndexBuffer();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first), indices->UserValue());
    // Spoil the pattern in the first renderer's name: drawn again, it does not write it, and draws nothing.
    std::memset(indices->Lock(reinterpret_cast<std::uintptr_t>(first), 0, 0, 0), 0, 6 * 256 * 2);
    indices->Unlock();
    EXPECT_TRUE(SameFrame(RectangleFrame(0, -1, 0, -1), DrawOne(*first)));
    // Another renderer writes it; the first one then writes it again.
    EXPECT_TRUE(SameFrame(quad, DrawOne(*second)));
    EXPECT_EQ(second->IndexBuffer(), indices);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second), indices->UserValue());
    EXPECT_TRUE(SameFrame(quad, DrawOne(*first)));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first), indices->UserValue());
    EXPECT_EQ(first->VertexBuffer(), second->VertexBuffer());
    Drop(first);
    Drop(second);
}

// The state starts as TRUE, unlike what the hardware device needs, so a draw has to switch it off
// and put it back. The second half shows that it is put back too when the draw ends in an
// exception.
TEST_F(BillBoardRendererTest, SoftwareProcessingIsPutBackAlsoWhenTheEffectIsMissing)
{
    CBillBoardParticleRenderer* renderer = Renderer();
    FillRing(*renderer, 0, 1);
    RenderDevice()->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, TRUE);
    // Clearing the log after the state is set leaves only the writes of the draw, among which the
    // switch to FALSE must stand exactly once.
    Device().writes.clear();
    EXPECT_EQ(2u, renderer->RenderParticles(m_noLights, {1, 0, 0.02f}));
    DWORD value = 0;
    RenderDevice()->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &value);
    EXPECT_EQ(DWORD(TRUE), value);
    const SStateWrite off{0xFFFFFFFFu, D3DRS_SOFTWAREVERTEXPROCESSING, FALSE};
    EXPECT_EQ(1, std::count(Device().writes.begin(), Device().writes.end(), off))
        << "the hardware device draws in hardware";

    // An empty container takes the effect away, so the draw throws after it has begun; the state
    // read below must still be TRUE.
    renderer->_EffectContainer() = CEffectContainer();
    const SEngineCaught caught = CatchEngineException([&] { renderer->RenderParticles(m_noLights, {1, 0, 0.02f}); });
    EXPECT_TRUE(caught.thrown);
    EXPECT_EQ(0, caught.id);
    EXPECT_EQ("No effect specified !\n", caught.info);
    EXPECT_NE(std::string::npos, caught.thrower.find("world\\objects\\Resrcbased\\EffectContainer")) << caught.thrower;
    EXPECT_NE(std::string::npos, caught.thrower.find("68")) << caught.thrower;
    RenderDevice()->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &value);
    EXPECT_EQ(DWORD(TRUE), value);
    RenderDevice()->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE);

    // There is one effect container, so index 0 is the only valid one. Index 1 throws, and the
    // exception's id is the index asked for.
    const SEngineCaught index = CatchEngineException([&] { renderer->EffectContainer(1); });
    EXPECT_EQ(1, index.id);
    EXPECT_NE(std::string::npos, index.thrower.find("World\\Objects\\Particles\\FlyingRectsRenderer")) << index.thrower;
    EXPECT_NE(std::string::npos, index.thrower.find("84")) << index.thrower;
    EXPECT_EQ(&renderer->_EffectContainer(), renderer->EffectContainer(0));
    EXPECT_EQ(1u, renderer->EffectContainerNumber());
    Drop(renderer);
}

// Settings at their defaults are left out of the text, and a count of 0 is one of them; the Dim
// and Animation elements are written even with nothing in them. The second half saves a renderer
// with changed settings and builds another from that text under a different node.
TEST_F(BillBoardRendererTest, ARendererWithItsDefaultsSavesOnlyItsCountAndTwoEmptyElements)
{
    CTransformationNode* node = new CTransformationNode("Node", Root(), CMatrix4x3(), CMatrix4x3());
    auto* renderer = new CBillBoardParticleRenderer("Rects", NGantrova::SCreateParticleRenderer{node, 0});
    const std::string empty = ObjectsSavedText(*renderer);
    EXPECT_NE(std::string::npos, empty.find("Type=\".?AVCBillBoardParticleRenderer@@\"")) << empty;
    EXPECT_EQ(std::string::npos, empty.find("ParticleCount")) << empty;
    EXPECT_NE(std::string::npos, empty.find("<Dim/>")) << empty;
    EXPECT_NE(std::string::npos, empty.find("<Animation/>")) << empty;
    for (const char* name : {"RenderFlags", "UpVector", "Extends", "Frames", "EffectContainer"})
        EXPECT_EQ(std::string::npos, empty.find(name)) << name;
    delete node;

    node = new CTransformationNode("Node", Root(), CMatrix4x3(), CMatrix4x3());
    renderer = new CBillBoardParticleRenderer("Rects", NGantrova::SCreateParticleRenderer{node, 12});
    renderer->RenderFlags(0x82);
    renderer->UpVector(CVector(0, 1, 0, 0));
    renderer->Extends(CVector(2, 1, 0, 0));
    renderer->Scale(CVector(1, 3, 0, 0));
    renderer->Animation({4, 2, 2});
    renderer->_EffectContainer().Effect("plain.fx");
    const std::string text = ObjectsSavedText(*renderer);
    // What is read back is what was saved.
    const std::size_t start = text.find("<Object");
    ASSERT_NE(std::string::npos, start) << text;
    SObjectsElement element(text.substr(start));
    CBillBoardParticleRenderer* back = nullptr;
    CTransformationNode* other = new CTransformationNode("Other", Root(), CMatrix4x3(), CMatrix4x3());
    // The constructor runs inside the catcher, so a refused element shows its message and the
    // text. The assertion ends the test before back, still null then, is used.
    const SEngineCaught failed =
        CatchEngineException([&] { back = new CBillBoardParticleRenderer(*element.node, other); });
    ASSERT_FALSE(failed.thrown) << failed.info << failed.thrower << text;
    EXPECT_EQ(12u, back->Pool()->ParticleCount());
    EXPECT_EQ(0x82u, back->RenderFlags());
    EXPECT_EQ(1.0f, back->UpVector().y);
    EXPECT_EQ(2.0f, back->Extends().x);
    EXPECT_EQ(3.0f, back->Scale().y);
    EXPECT_EQ(4u, back->Animation().frames);
    EXPECT_EQ(2u, back->Animation().tilesY);
    EXPECT_EQ(std::string("plain.fx"), back->_EffectContainer().Effect());
    EXPECT_EQ(0.0f, back->BoundingPad().x) << "a renderer read from a scene has no pad until its extents are set";
    EXPECT_NE(back->Pool(), renderer->Pool());
    delete node;
    delete other;
}

TEST_F(BillBoardRendererTest, ACloneCopiesEveryMemberButTheBuffersAndTheParticles)
{
    CBillBoardParticleRenderer* source = Renderer(20);
    source->Extends(CVector(2, 1, 0, 0));
    source->QuadCenter(CVector(0.5f, 0, 0, 0));
    source->Scale(CVector(1, 2, 0, 0));
    source->Animation({4, 2, 2});
    source->BlendOut(9);
    source->RenderFlags(0x4A);
    source->Direction(CVector(0, 1, 0, 0));
    source->UpVector(CVector(1, 0, 0, 0));
    FillRing(*source, 0, 3);
    // The draw gives the source its buffers. Without it the null buffers of the clone would prove
    // nothing.
    DrawOne(*source);
    ASSERT_NE(nullptr, source->VertexBuffer());
    auto* clone = dynamic_cast<CBillBoardParticleRenderer*>(source->Clone(source->ParentNode(), "Copy", 0));
    ASSERT_NE(nullptr, clone);
    EXPECT_TRUE(clone->WhoAreYou(NGantrova::RTTI_BILLBOARDPARTICLERENDERER));
    EXPECT_TRUE(clone->WhoAreYou(NGantrova::RTTI_DYNAMICPARTICLEANIMATOR));
    EXPECT_EQ(2.0f, clone->Extends().x);
    EXPECT_EQ(source->BoundingPad().x, clone->BoundingPad().x);
    // The pad is the length of the extents, sqrt(2 * 2 + 1 * 1).
    EXPECT_FLOAT_EQ(std::sqrt(5.0f), clone->BoundingPad().x);
    EXPECT_EQ(0.5f, clone->QuadCenter().x);
    EXPECT_EQ(2.0f, clone->Scale().y);
    EXPECT_EQ(4u, clone->Animation().frames);
    EXPECT_EQ(9, clone->BlendOut());
    EXPECT_EQ(0x4Au, clone->RenderFlags());
    // 0x4A splits into the orientation 0x0A, from the low six bits, and the up vector's space
    // 0x40.
    EXPECT_EQ(0x0Au, clone->Orientation());
    EXPECT_EQ(0x40u, clone->UpVectorSpace());
    EXPECT_EQ(1.0f, clone->Direction().y);
    EXPECT_EQ(1.0f, clone->UpVector().x);
    EXPECT_TRUE(clone->_EffectContainer() == source->_EffectContainer());
    EXPECT_EQ(nullptr, clone->VertexBuffer());
    EXPECT_EQ(nullptr, clone->IndexBuffer());
    EXPECT_NE(source->Pool(), clone->Pool());
    EXPECT_EQ(20u, clone->Pool()->ParticleCount());
    EXPECT_EQ(0u, clone->LiveCount());
    // The clone was made under the same parent node, so it goes with the source.
    Drop(source);
}

TEST_F(BillBoardRendererTest, TheBoxIsPaddedByTheExtentsLength)
{
    CBillBoardParticleRenderer* renderer = Renderer();
    renderer->Extends(CVector(3, 4, 0, 0));
    renderer->UpdateBounds(CVector(-1, -1, -1, 1), CVector(1, 1, 1, 1));
    // The extents (3, 4) have length 5, and the box reaches 1 from its middle, so its half size
    // becomes 1 + 5 = 6 on the axes looked at, z included.
    EXPECT_FLOAT_EQ(6.0f, renderer->TrfmSpcExt().x);
    EXPECT_FLOAT_EQ(6.0f, renderer->TrfmSpcExt().z);
    renderer->Orientation(0x1FF);
    // The two setters share one flag word. From 0x1FF the low six bits get in, while bits 6 and 7
    // do not. UpVectorSpace(0x80) then leaves those six as they are and puts bit 7 in the place of
    // bit 8: 0x3F + 0x80 = 0xBF.
    EXPECT_EQ(0x13Fu, renderer->RenderFlags());
    renderer->UpVectorSpace(0x80);
    EXPECT_EQ(0xBFu, renderer->RenderFlags());
    Drop(renderer);
}
} // namespace

namespace
{
// The device's own reset listener stands in for the plug-in's, which the plug-in's entry registers.
class CBillBoardResetListener : public NGantrova::IDeviceResetListener
{
public:
    void InitVertexShader() override { NBillBoardVertexShader::Init(); }
    void KillVertexShader() override { NBillBoardVertexShader::Kill(); }
};

TEST_F(BillBoardRendererTest, AfterAResetTheIndexPatternIsWrittenAgain)
{
    CBillBoardParticleRenderer* renderer = Renderer();
    renderer->Extends(CVector(2, 1, 0, 0));
    const std::vector<std::uint32_t> before = DrawOne(*renderer);
    EXPECT_TRUE(SameFrame(RectangleFrame(24, 39, 28, 35), before));
    CBillBoardResetListener listener;
    m_graphics->RegisterDeviceResetListener(listener);
    // The reset must not fall inside a scene, so the scene is closed before it and opened again
    // afterwards. The listener is a local object and is unregistered before it goes out of scope.
    // The viewport is set again because a reset gives it back its default.
    RenderDevice()->EndScene();
    m_graphics->Reset(Windowed());
    m_graphics->UnregisterDeviceResetListener(listener);
    RenderDevice()->BeginScene();
    m_graphics->Viewport({0, 0, kSize, kSize, 0.0f, 1.0f});
    // No renderer has the address 0, so the next draw sees a foreign buffer and writes the pattern
    // anew.
    EXPECT_EQ(0u, renderer->IndexBuffer()->UserValue()) << "the buffer's content went with the device";
    EXPECT_TRUE(SameFrame(before, DrawOne(*renderer)));
    Drop(renderer);
}

TEST_F(BillBoardRendererTest, AProgramThatCannotBeLinkedDrawsNothingAndTouchesNoState)
{
    std::string block = NDynamicRects::kBlock;
    const std::size_t from = block.find("fragment spf_opmode2");
    // Cuts the fragment out from its first word through its closing "end" line, whose 4 characters
    // are added to the position found.
    block.erase(from, block.find("end\n", from) + 4 - from);
    NBillBoardVertexShader::Init(block.data(), block.size());
    CBillBoardParticleRenderer* renderer = Renderer();
    // Orientation 0x02 needs exactly the fragment that was cut out, so the program cannot be
    // linked although the ring holds three live particles.
    renderer->RenderFlags(0x02);
    FillRing(*renderer, 0, 3);
    DWORD shader = 0;
    RenderDevice()->GetVertexShader(&shader);
    // Loading the cut block can leave lines of its own; cleared here, the log holds what the three
    // frames say.
    m_debug.lines.clear();
    for (int frame = 0; frame < 3; ++frame)
    {
        Device().writes.clear();
        Device().draws.clear();
        Device().vertexShaders.clear();
        EXPECT_EQ(0u, renderer->RenderParticles(m_noLights, {1, 0, 0.02f}));
        EXPECT_TRUE(Device().writes.empty());
        EXPECT_TRUE(Device().draws.empty());
        EXPECT_TRUE(Device().vertexShaders.empty());
    }
    DWORD after = 0;
    RenderDevice()->GetVertexShader(&after);
    EXPECT_EQ(shader, after);
    // The second search starts behind the first hit, so it finds a repeat from a later frame. The
    // failure has to be remembered between frames for this to hold.
    const std::string line = "CBillBoardParticleRenderer: the shader fragment \"spf_opmode2\" is missing\n";
    const std::size_t first = m_debug.lines.find(line);
    EXPECT_NE(std::string::npos, first) << m_debug.lines;
    EXPECT_EQ(std::string::npos, m_debug.lines.find(line, first + 1)) << "one line, not one a frame";
    Drop(renderer);
}
} // namespace

namespace
{
// A sorted draw takes the records in the list's order, the later over the earlier, each aged by the part of the
// step that has passed: life 1 s, step 0.2 s and w = 1 move the frame on by 0.2.
TEST_F(BillBoardRendererTest, ASortedListIsDrawnInItsOrderWithTheStepsAge)
{
    CBillBoardParticleRenderer* renderer = Renderer(8, "plain.fx", "tiles.vyr");
    renderer->Extends(CVector(2, 2, 0, 0));
    renderer->Animation({4, 2, 2});
    PutParticle(*renderer->Pool(), 0, CVector(0, 0, 8, 1), CVector(0, 0, 0, 0), 0.1f);  // frame 0 (1 with the step)
    PutParticle(*renderer->Pool(), 1, CVector(1, 0, 4, 1), CVector(0, 0, 0, 0), 0.65f); // frame 3
    renderer->_SetRing(0, 2);
    // The last number of an entry repeats the depth of its record. The renderer must not sort by
    // it: the second case hands over the near quad first and expects the far one on top of it.
    const SParticleSortEntry near{renderer->Pool()->Record(1), renderer, 4};
    const SParticleSortEntry far{renderer->Pool()->Record(0), renderer, 8};
    struct SCase
    {
        const char* name;
        SParticleSortEntry entries[2];
        std::uint32_t overlap; // the colour where the two quads overlap
    };
    // With the step, record 0 has the age 0.1 + 0.2 = 0.3 and shows tile 1, green; record 1 has
    // 0.65 + 0.2 = 0.85 and shows tile 3, white. Without the step they would be on tiles 0 and 2,
    // so the colours prove the ageing as well as the order.
    const SCase cases[] = {{"back to front", {far, near}, 0xFFFFFF}, {"front to back", {near, far}, 0x00FF00}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Clear();
        EXPECT_EQ(4u, renderer->RenderSortedParticles(m_noLights, {1, 0, 0.2f}, c.entries, 2));
        const std::vector<std::uint32_t> drawn = Viewport();
        // The far quad covers columns 24 to 39, the near one 28 to 43.
        std::vector<std::uint32_t> expected = RectangleFrame(24, 43, 24, 39, 0x00FF00);
        // Columns 40 to 43 belong to the near quad alone and are white in both cases. Columns 28
        // to 39 are covered twice and take the colour of the entry drawn last.
        for (int y = 24; y <= 39; ++y)
            for (int x = 28; x <= 43; ++x)
                if (x > 39 || c.overlap == 0xFFFFFF)
                    expected[y * kSize + x] = 0xFFFFFF;
        EXPECT_TRUE(SameFrame(expected, drawn));
    }
    // An empty list may come with a null pointer and draws nothing.
    EXPECT_EQ(0u, renderer->RenderSortedParticles(m_noLights, {1, 0, 0.2f}, nullptr, 0));
    Drop(renderer);
}
} // namespace
